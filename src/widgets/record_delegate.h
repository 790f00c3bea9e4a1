#pragma once

#include <QStyledItemDelegate>

namespace lumbra::ui {

class RecordTableModel;

/// Cell editors of a grid over a RecordTableModel, chosen from the column: a list for
/// columns with choices, a LookupCombo for look-up columns, a DateEdit for dates, a
/// line edit limited to the schema's text width, or a number box read through
/// lumbra::fmt. A typed value that is not a number or a date is refused with a
/// message and the cell keeps its value.
class RecordDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RecordDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

}  // namespace lumbra::ui
