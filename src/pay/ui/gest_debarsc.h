#pragma once

#include <QDialog>

class QGridLayout;
class QStandardItemModel;

namespace lumbra::ui {

class LookupCombo;

/// "Gestion du débardage sans coupe": the frame of the skidding-without-cutting
/// window. Its lists are bound to no table and its actions store nothing yet.
class TGest_debarsc : public QDialog {
    Q_OBJECT
public:
    explicit TGest_debarsc(QWidget *parent = nullptr);
    ~TGest_debarsc() override;

    /// The message shown when the employee list cannot be narrowed to machines.
    static QString missingFilterFieldMessage();

private:
    void addEmployeePickers(QGridLayout *grid, int row, const QString &field);
    void loadEmployees();
    /// Dropping down an employee picker: the window's own list would keep the
    /// employees whose `Epex` is above 99999; the shared list is never filtered.
    void narrowEmployees();

    QStandardItemModel *byName_ = nullptr;
    QStandardItemModel *byFirstName_ = nullptr;
    bool filterExplained_ = false;
};

}  // namespace lumbra::ui
