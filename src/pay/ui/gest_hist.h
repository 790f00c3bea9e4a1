#pragma once

#include "data/record_writer.h"
#include "widgets/messages.h"

#include <QWidget>

class QStandardItemModel;

namespace lumbra::ui {

class DataGrid;
class DateEdit;
class LookupCombo;
class RecordTableModel;

/// "Lumbra - Mise à jour de l'historique": for one AVANTAGE employee and a range of
/// period ends (both included), the archived pays and the paid work lines, newest
/// first, edited in place (a row is saved when left).
class TGest_hist : public QWidget {
    Q_OBJECT
public:
    explicit TGest_hist(QWidget *parent = nullptr);
    ~TGest_hist() override;

    LookupCombo *employee() const { return employee_; }
    DateEdit *fromDate() const { return from_; }
    DateEdit *toDate() const { return to_; }
    RecordTableModel *pays() const { return pays_; }
    RecordTableModel *lines() const { return lines_; }

    /// Reads both lists again for the chosen employee and dates.
    void reload();

private:
    MessageBoxInteraction interaction_;
    data::RecordWriter writer_;
    QStandardItemModel *employees_ = nullptr;
    LookupCombo *employee_ = nullptr;
    DateEdit *from_ = nullptr;
    DateEdit *to_ = nullptr;
    RecordTableModel *pays_ = nullptr;
    RecordTableModel *lines_ = nullptr;
};

}  // namespace lumbra::ui
