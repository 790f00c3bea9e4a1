#pragma once

class QStandardItemModel;
class QWidget;

namespace lumbra::ui {

/// The AVANTAGE employees for the two pickers of one employee column: by name and
/// by first name, each row "Nom", "Prénom", "No.", "Adresse" (the number is the key,
/// column 2). A failure to read AVANTAGE is shown on parent and leaves the lists empty.
void fillEmployeeLists(QStandardItemModel *byName, QStandardItemModel *byFirstName,
                       QWidget *parent);

/// An empty list model with those four titles.
QStandardItemModel *employeeListModel(QWidget *parent);

}  // namespace lumbra::ui
