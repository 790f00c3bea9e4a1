#pragma once

#include "widgets/record_table_model.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QTableView>

#include <functional>

class QLineEdit;

namespace lumbra::ui {

class RecordDelegate;

/// The program's grid over a RecordTableModel: column titles, click-on-title sort,
/// incremental search, multi-row selection, footers, per-cell colouring (the model's
/// setCellStyle), frozen columns and the keyboard of a data grid:
///
/// | Key           | Action                                                   |
/// |---------------|----------------------------------------------------------|
/// | Tab/Shift-Tab | next/previous cell of the row; past its last (first) cell|
/// |               | the focus leaves the grid: Tab never changes the row     |
/// | Ctrl+Tab      | leaves the grid (Ctrl+Shift+Tab backwards)               |
/// | Enter         | posts the row in edit (also from an open cell editor)    |
/// | Ctrl+S        | posts the row in edit (also from an open cell editor)    |
/// | Esc           | cancels the row in edit (a new row disappears), asking   |
/// |               | first when values were typed                             |
/// | Insert        | new row, where the model allows it                       |
/// | Ctrl+Del      | deletes the current row after the question, where allowed|
///
/// These keys act on the grid's own model even inside a screen whose navigator
/// answers the same keys for another model.
///
/// Moving to another row posts the row in edit; when the post is refused the grid
/// stays on the row. Entering the grid posts the pending changes of its model's
/// masters, so that a new master row is saved before its first detail is typed.
///
///     grid->setRecordModel(rates);
///     grid->setSearchEdit(searchBox);             // "Rechercher "
///     grid->setFooterSum(rates->columnOf("MONTANT"));
///     grid->setMultiSelect(true);
///     QVariantList keys = grid->selectedKeys("EPNUM");
///     printStatements(keys);                      // the operation binds the keys
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    using QTableView::edit;

    /// Shows model (not owned) and follows its current row both ways.
    void setRecordModel(RecordTableModel *model);
    RecordTableModel *recordModel() const { return model_; }

    // --- Incremental search ---------------------------------------------------------
    /// Typing in edit positions the grid on the first row whose search column starts
    /// with the text (without regard to case).
    void setSearchEdit(QLineEdit *edit);
    /// Column searched: the sort column when the rows were sorted by a title click,
    /// else this one (the first column by default).
    void setSearchColumn(int column) { searchColumn_ = column; }
    int searchColumn() const;
    /// Positions on the first row matching prefix; false (and no move) when none.
    bool locate(const QString &prefix);

    // --- Selection -------------------------------------------------------------------
    /// Several rows can be selected (Ctrl/Shift-click), for operations on a key list.
    void setMultiSelect(bool on);
    /// Selected rows in shown order; the current row when nothing is selected.
    QList<int> selectedRows() const;
    /// Values of field in the selected rows, to bind in an "IN (…)" list.
    QVariantList selectedKeys(const QString &field) const;

    // --- Footers ---------------------------------------------------------------------
    /// Shows under column the sum of its values, formatted as the column.
    void setFooterSum(int column, bool on = true);
    /// Shows text under column (totals computed elsewhere); empty text removes it.
    void setFooterText(int column, const QString &text);
    /// Colours of the footer cells, by column.
    void setFooterStyle(std::function<CellStyle(int column)> style);
    /// Text shown under column; empty when it has no footer.
    QString footerText(int column) const;
    CellStyle footerStyle(int column) const;
    bool hasFooter() const { return !footerSums_.isEmpty() || !footerTexts_.isEmpty(); }

    // --- Frozen columns ----------------------------------------------------------------
    /// The first count columns stay in place when scrolling horizontally.
    void setFrozenColumns(int count);
    int frozenColumns() const { return frozenCount_; }

    /// Sets each column's width from its declared width, the schema's text width, or
    /// its format, and at least its title.
    void fitColumns();

signals:
    /// The grid received the focus (after the masters were posted).
    void entered();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void updateGeometries() override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    /// Pushes the value of the open cell editor into the row (before a post or a move).
    void commitOpenEditor();
    /// The keys that act the same with or without an open cell editor; true when
    /// key was one of them.
    bool rowKey(QKeyEvent *key);
    /// Gives the focus to the widget after (before) the grid.
    void leaveGrid(bool forward);
    class FooterBar;
    void followModelRow(int row);
    void updateFooter();
    void placeFooter();
    int footerHeight() const;
    void updateFrozenGeometry();
    void setupFrozenView();

    QPointer<RecordTableModel> model_;
    RecordDelegate *delegate_;
    QPointer<QLineEdit> searchEdit_;
    int searchColumn_ = 0;
    QMap<int, bool> footerSums_;
    QMap<int, QString> footerTexts_;
    std::function<CellStyle(int)> footerStyle_;
    FooterBar *footer_;
    QTableView *frozen_ = nullptr;
    int frozenCount_ = 0;
    bool changingRow_ = false;
    bool committing_ = false;
    bool syncing_ = false;
};

}  // namespace lumbra::ui
