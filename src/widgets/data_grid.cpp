/*
 * A QTableView over a RecordTableModel that keeps the view's current row and the model's current
 * row in step. It sends editing keys to the model's post, cancel, insert and remove, and adds a
 * painted totals footer and optional frozen left columns. Row moves go from view to model through
 * currentChanged and from model to view through followModelRow; the syncing_ flag stops each from
 * echoing the other. Cell editors get the grid as an event filter when they open, so row keys
 * still work while typing. The footer and the frozen view are child widgets placed over the
 * viewport in updateGeometries.
 */
#include "widgets/data_grid.h"

#include "widgets/messages.h"
#include "widgets/record_delegate.h"
#include "widgets/record_navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace lumbra::ui {

namespace {

bool isTab(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

/// Whether a cell editor holds text the clerk typed.
bool editorTyped(QWidget *editor)
{
    // isModified becomes true only when the user edits the text, not through setText, so an editor
    // merely filled with the stored value counts as untouched.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit->isModified();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->lineEdit() && combo->lineEdit()->isModified();
    return false;
}

}  // namespace

/// The row of totals under the columns, kept aligned with them as they scroll.
class DataGrid::FooterBar : public QWidget {
public:
    explicit FooterBar(DataGrid *grid) : QWidget(grid), grid_(grid) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().mid().color());
        p.drawLine(0, 0, width(), 0);
        const RecordTableModel *m = grid_->recordModel();
        if (!m)
            return;
        // Cells are placed in footer coordinates, which start under the vertical header, so its
        // width is added to each x.
        const int left = grid_->verticalHeader()->isVisible() ? grid_->verticalHeader()->width() : 0;
        // frozenRight is the right edge of the frozen columns. Scrolling cells are clipped to the
        // right of it so they never paint into the frozen area.
        int frozenRight = left;
        for (int c = 0; c < grid_->frozenCount_ && c < m->columnCount(); ++c)
            frozenRight += grid_->isColumnHidden(c) ? 0 : grid_->columnWidth(c);
        // Scrolling columns first, clipped right of the frozen ones, then the frozen ones.
        for (int pass = 0; pass < 2; ++pass) {
            // Pass 0 paints scrolling columns and pass 1 paints frozen ones, so frozen cells are
            // drawn last and lie on top.
            for (int c = 0; c < m->columnCount(); ++c) {
                const bool frozen = c < grid_->frozenCount_;
                if (frozen != (pass == 1) || grid_->isColumnHidden(c))
                    continue;
                const QString text = grid_->footerText(c);
                // A cell with neither text nor a background colour is left as the plain footer
                // background.
                if (text.isEmpty() && !grid_->footerStyle(c).background.isValid())
                    continue;
                // columnViewportPosition follows horizontal scrolling. Frozen cells instead sit at
                // a fixed x summed from the visible columns before them: after widths 80 and 60, a
                // frozen third column starts at left + 140.
                int x = left + grid_->columnViewportPosition(c);
                if (frozen) {
                    x = left;
                    for (int k = 0; k < c; ++k)
                        x += grid_->isColumnHidden(k) ? 0 : grid_->columnWidth(k);
                }
                QRect cell(x, 1, grid_->columnWidth(c), height() - 1);
                p.save();
                if (!frozen)
                    p.setClipRect(QRect(frozenRight, 0, width() - frozenRight, height()));
                const CellStyle style = grid_->footerStyle(c);
                if (style.background.isValid())
                    p.fillRect(cell, style.background);
                p.setPen(style.foreground.isValid() ? style.foreground
                                                    : palette().windowText().color());
                const bool numeric = m->column(c).isNumeric();
                // Numeric footers are right-aligned like their cells, with 3 pixels of padding on
                // each side.
                p.drawText(cell.adjusted(3, 0, -3, 0),
                           Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft), text);
                p.restore();
            }
        }
    }

private:
    DataGrid *grid_;
};

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent), delegate_(new RecordDelegate(this)), footer_(new FooterBar(this))
{
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setAlternatingRowColors(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // Every grid uses its whole width: the last column takes what is left.
    horizontalHeader()->setStretchLastSection(true);
    // Section -1 clears the arrow, so no column shows as sorted until one is clicked.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setHighlightSections(false);
    // Rows have a fixed height of font height plus 6. footerHeight, placeFooter and scrollTo all
    // compute with this default size.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MM")));
    // Clicking the ascending sort column again sorts it descending; any other click sorts
    // ascending. The arrow is set only when the model's sortColumn is then that column, so a
    // column the model did not sort shows no arrow.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (!model_)
            return;
        const Qt::SortOrder order = model_->sortColumn() == section
                && model_->sortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        model_->sort(section, order);
        if (model_->sortColumn() == section)
            horizontalHeader()->setSortIndicator(section, order);
    });
    // Resizing a column moves the footer cells, so the footer is repainted.
    connect(horizontalHeader(), &QHeaderView::sectionResized, footer_,
            qOverload<>(&QWidget::update));
    // The footer stays hidden until placeFooter finds a footer sum or text.
    footer_->hide();
}

DataGrid::~DataGrid() = default;

void DataGrid::setRecordModel(RecordTableModel *model)
{
    // Only the old model's connections to this grid are dropped, so its other listeners keep
    // theirs.
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    setModel(model);
    if (!model)
        return;
    model->setMessageParent(this);
    connect(model, &RecordTableModel::currentRowChanged, this, &DataGrid::followModelRow);
    connect(model, &RecordTableModel::commitEditors, this, &DataGrid::commitOpenEditor);
    // After a reset the sort is gone and the rows are new, so the arrow is cleared, widths are
    // refitted and the model's current row is shown again.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        fitColumns();
        followModelRow(model_->currentRow());
    });
    connect(model, &QAbstractItemModel::layoutChanged, this,
            [this] { followModelRow(model_->currentRow()); });
    connect(model, &RecordTableModel::totalsChanged, this, &DataGrid::updateFooter);
    connect(model, &QAbstractItemModel::dataChanged, this, &DataGrid::updateFooter);
    // setModel gives the grid a new selection model, so the frozen view is pointed at the new
    // model and at that same selection model. A selection made in either view then shows in both.
    if (frozen_) {
        frozen_->setModel(model);
        frozen_->setSelectionModel(selectionModel());
    }
    fitColumns();
    followModelRow(model->currentRow());
}

// The width in characters is the column's own, else the schema's width for its field, else a
// default by format, capped at 40. Pixels are characters × width of '0' + 12, but never less than
// the title + 24. With a 7-pixel digit, a money column gets 13 × 7 + 12 = 103.
void DataGrid::fitColumns()
{
    if (!model_)
        return;
    const QFontMetrics fm(font());
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < model_->columnCount(); ++c) {
        const ColumnSpec &spec = model_->column(c);
        int chars = spec.width;
        if (chars <= 0 && !spec.field.isEmpty())
            chars = model_->schemaWidth(spec.field);
        if (chars <= 0) {
            switch (spec.format) {
            case ColumnFormat::Money: chars = 13; break;
            case ColumnFormat::Date: chars = 10; break;
            case ColumnFormat::Check: chars = 3; break;
            case ColumnFormat::Number:
            case ColumnFormat::Quantity:
            case ColumnFormat::Rate:
            case ColumnFormat::Picture: chars = 10; break;
            case ColumnFormat::Text: chars = 15; break;
            }
        }
        chars = std::min(chars, 40);
        const int title = fm.horizontalAdvance(spec.caption) + 24;
        setColumnWidth(c, std::max(chars * digit + 12, title));
        if (frozen_)
            frozen_->setColumnWidth(c, columnWidth(c));
    }
}

// syncing_ stops the currentChanged that this move triggers from sending the row back to the
// model. A negative row clears the current cell. Otherwise the column is kept and the row is moved
// to.
void DataGrid::followModelRow(int row)
{
    if (!model_ || syncing_)
        return;
    syncing_ = true;
    const QModelIndex cur = currentIndex();
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
    } else if (cur.row() != row) {
        const int column = cur.isValid() ? cur.column() : 0;
        // Only single selection moves the selection with the row. In extended mode NoUpdate leaves
        // the clerk's multiple selection untouched.
        const auto flags = selectionMode() == QAbstractItemView::SingleSelection
            ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
            : QItemSelectionModel::NoUpdate;
        selectionModel()->setCurrentIndex(model_->index(row, column), flags);
        scrollTo(model_->index(row, column));
    }
    syncing_ = false;
    updateFooter();
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Only a row change made in the view is sent to the model. Column moves within a row, and
    // moves the grid makes while syncing, go straight to the base class.
    const bool rowMove = model_ && !syncing_ && current.row() != previous.row();
    if (!rowMove) {
        QTableView::currentChanged(current, previous);
        return;
    }
    // The open editor is committed but not posted here: the model posts once, as it
    // leaves the row, so that a refusal shows its message once.
    changingRow_ = true;
    QTableView::currentChanged(current, previous);
    changingRow_ = false;
    // When the model will not leave its row, the view's current cell is put back on the model's
    // row. syncing_ is set so that this move is not sent back to the model.
    if (!model_->setCurrentRow(current.isValid() ? current.row() : -1)) {
        syncing_ = true;
        const QModelIndex back = model_->index(model_->currentRow(), previous.column());
        selectionModel()->setCurrentIndex(back, QItemSelectionModel::ClearAndSelect
                                                    | QItemSelectionModel::Rows);
        syncing_ = false;
    }
}

void DataGrid::commitOpenEditor()
{
    // committing_ stops re-entry, since commitData writes into the model while this runs. Outside
    // editing there is no editor to commit.
    if (committing_ || state() != QAbstractItemView::EditingState)
        return;
    // The open editor is the focus widget, or holds it (a combo's line edit); the
    // window may not hold the focus at all: then it is the viewport's editor child.
    QWidget *editor = QApplication::focusWidget();
    // The editor is the viewport's direct child, so the walk climbs from the focus widget until
    // the parent is the viewport. A focus widget outside the grid climbs to null.
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (!editor) {
        for (QWidget *child : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // An index widget on the current cell is a permanent widget, not an editor, so it is
            // skipped.
            if (child->isVisible() && child != indexWidget(currentIndex())) {
                editor = child;
                break;
            }
        }
    }
    if (!editor)
        return;
    committing_ = true;
    commitData(editor);
    // The base closeEditor is called with NoHint so this class's override does not post, cancel or
    // ask.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    committing_ = false;
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Esc with an editor open. During a row change the model handles the row itself, so this
    // question is skipped.
    if (hint == QAbstractItemDelegate::RevertModelCache && model_ && !changingRow_) {
        // Esc: nothing typed is dropped without the clerk's word; "Non" keeps the
        // editor open with its text.
        const bool typed = model_->isModified() || editorTyped(editor);
        // Answering "Non" returns before anything is closed, so the editor stays open with its
        // text.
        if (typed && !askYesNo(this, dropEditQuestion()))
            return;
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        confirmDropEdit(model_, this, false);
        return;
    }
    // Tab past the row's last cell (Shift-Tab before its first) leaves the grid.
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    // This is computed before the base closeEditor, which moves the current cell for the next and
    // previous hints. An invalid cell from moveCursor means Tab went past the row's end.
    const bool leaving = (next || hint == QAbstractItemDelegate::EditPreviousItem)
        && !moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier).isValid();
    // Enter in a cell editor posts the row, Esc cancels it; a change of row posts
    // through the model as it leaves the row.
    QTableView::closeEditor(editor, hint == QAbstractItemDelegate::SubmitModelCache
                                || hint == QAbstractItemDelegate::RevertModelCache
                            ? QAbstractItemDelegate::NoHint
                            : hint);
    if (leaving) {
        leaveGrid(next);
        return;
    }
    // During a row change the model posts as it leaves the row, so nothing more is done here.
    if (!model_ || changingRow_)
        return;
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        model_->post();
    else if (hint == QAbstractItemDelegate::RevertModelCache)
        model_->cancel();
}

// Focus may still be in the closed editor or elsewhere, so the grid takes it first;
// focusNextPrevChild then moves along the tab chain from the grid.
void DataGrid::leaveGrid(bool forward)
{
    // From the window's focus: the grid itself once its editor is closed.
    if (!hasFocus() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);
    QWidget::focusNextPrevChild(forward);
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Only Tab and Shift-Tab are confined to the row; every other cursor action keeps the base
    // behaviour.
    if (action != MoveNext && action != MovePrevious)
        return QTableView::moveCursor(action, modifiers);
    // Within the row only: moving to another row (another employee) is never a side
    // effect of Tab.
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return {};
    const QHeaderView *header = horizontalHeader();
    const int step = action == MoveNext ? 1 : -1;
    // The walk goes in visual order, so moved columns are followed and hidden ones skipped. It
    // returns an invalid cell at either end of the row, which callers take as leaving the grid.
    for (int v = header->visualIndex(current.column()) + step; v >= 0 && v < header->count();
         v += step) {
        const int column = header->logicalIndex(v);
        if (!isColumnHidden(column))
            return model()->index(current.row(), column);
    }
    return {};
}

// After the base opens an editor, each new direct child of the viewport gets this filter once. The
// lumbraGridKeys property marks the widgets already done.
bool DataGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    // The row keys reach the grid from its cell editors too (installed after the
    // delegate, this filter sees the keys first).
    for (QWidget *child : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->property("lumbraGridKeys").toBool() && child != indexWidget(index)) {
            child->setProperty("lumbraGridKeys", true);
            child->installEventFilter(this);
        }
    }
    return true;
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the viewport's children, the cell editors, are checked. A key that
    // rowKey handles is consumed before the editor sees it.
    if (event->type() == QEvent::KeyPress && watched->parent() == viewport()
        && rowKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QTableView::eventFilter(watched, event);
}

bool DataGrid::event(QEvent *event)
{
    // Accepting ShortcutOverride makes these keys arrive as key presses here instead of firing a
    // window shortcut. Esc is claimed only while a cell or the row is being edited, and is
    // otherwise left to the window.
    if (event->type() == QEvent::ShortcutOverride && model_) {
        // The grid's keys act on its own model, before a navigator's of the screen.
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is removed, so keypad Insert and Delete count as the plain keys.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool editing = state() == QAbstractItemView::EditingState
            || model_->state() != RecordTableModel::State::Browse;
        const bool mine = (key->key() == Qt::Key_Insert && mods == Qt::NoModifier)
            || (key->key() == Qt::Key_S && mods == Qt::ControlModifier)
            || (key->key() == Qt::Key_Delete && mods == Qt::ControlModifier)
            || (key->key() == Qt::Key_Escape && mods == Qt::NoModifier && editing);
        if (mine) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

// Each key that rowKey handles commits the open editor first, so its text reaches the model before
// the row is posted, a new row is inserted or the grid is left.
bool DataGrid::rowKey(QKeyEvent *event)
{
    if (!model_)
        return false;
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (isTab(event) && (mods & Qt::ControlModifier)) {
        commitOpenEditor();
        leaveGrid(event->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return true;
    }
    if (event->key() == Qt::Key_S && mods == Qt::ControlModifier) {
        commitOpenEditor();
        model_->post();
        return true;
    }
    if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        commitOpenEditor();
        // The new row opens on its first visible, editable column, or on column 0 when there is
        // none.
        if (model_->canInsert() && model_->insertRecord()) {
            // A new row is typed from its first box, whatever column the last one ended in.
            const int row = model_->currentRow();
            int column = 0;
            for (int c = 0; c < model_->columnCount(); ++c) {
                if (!isColumnHidden(c) && (model_->flags(model_->index(row, c)) & Qt::ItemIsEditable)) {
                    column = c;
                    break;
                }
            }
            setCurrentIndex(model_->index(row, column));
        }
        return true;
    }
    return false;
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (rowKey(event))
        return;
    // While a cell is being edited, other keys go to the base view and the editor.
    if (!model_ || state() == QAbstractItemView::EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        model_->post();
        return;
    case Qt::Key_Escape:
        // Esc in browse state is not the grid's, so it falls through to the base view.
        if (model_->state() != RecordTableModel::State::Browse) {
            confirmDropEdit(model_, this, model_->isModified());
            return;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool forward = event->key() == Qt::Key_Tab
            && !(event->modifiers() & Qt::ShiftModifier);
        // Outside editing, Tab also stays within the row and leaves the grid past either end.
        const QModelIndex next = moveCursor(forward ? MoveNext : MovePrevious, event->modifiers());
        if (next.isValid())
            setCurrentIndex(next);
        else
            leaveGrid(forward);
        return;
    }
    case Qt::Key_Delete:
        if (ctrl) {
            model_->removeCurrent();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    if (model_)
        model_->postMasters();
    emit entered();
}

// --- Incremental search ---------------------------------------------------------

void DataGrid::setSearchEdit(QLineEdit *edit)
{
    // Only the old edit's connections to this grid are dropped before the new one is attached.
    if (searchEdit_)
        disconnect(searchEdit_, nullptr, this, nullptr);
    searchEdit_ = edit;
    if (edit)
        connect(edit, &QLineEdit::textEdited, this, &DataGrid::locate);
}

// The search follows the model's sort column. searchColumn_ is used only when the model is
// unsorted.
int DataGrid::searchColumn() const
{
    if (model_ && model_->sortColumn() >= 0)
        return model_->sortColumn();
    return searchColumn_;
}

bool DataGrid::locate(const QString &prefix)
{
    if (!model_)
        return false;
    // When findPrefix finds no row, the current row is left as it is. setCurrentRow can still
    // refuse when the model will not leave its row.
    const int row = model_->findPrefix(searchColumn(), prefix);
    if (row < 0)
        return false;
    return model_->setCurrentRow(row);
}

// --- Selection ------------------------------------------------------------------

void DataGrid::setMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                        : QAbstractItemView::SingleSelection);
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    // With nothing selected, the model's current row is returned, so callers get at least that row
    // when there is one.
    if (rows.isEmpty() && model_ && model_->currentRow() >= 0)
        rows << model_->currentRow();
    return rows;
}

QVariantList DataGrid::selectedKeys(const QString &field) const
{
    return model_ ? model_->keys(selectedRows(), field) : QVariantList();
}

// --- Footers --------------------------------------------------------------------

void DataGrid::setFooterSum(int column, bool on)
{
    // updateGeometries is needed because adding or removing a footer can show or hide the footer
    // bar and change the scroll range.
    if (on)
        footerSums_.insert(column, true);
    else
        footerSums_.remove(column);
    updateGeometries();
    updateFooter();
}

void DataGrid::setFooterText(int column, const QString &text)
{
    if (text.isEmpty())
        footerTexts_.remove(column);
    else
        footerTexts_.insert(column, text);
    updateGeometries();
    updateFooter();
}

void DataGrid::setFooterStyle(std::function<CellStyle(int column)> style)
{
    footerStyle_ = std::move(style);
    updateFooter();
}

// A fixed text takes priority over a sum. A sum in a numeric column is shown through the column's
// display, so a money column shows its total as money; other columns show plain QString::number.
QString DataGrid::footerText(int column) const
{
    if (footerTexts_.contains(column))
        return footerTexts_.value(column);
    if (!footerSums_.contains(column) || !model_ || column >= model_->columnCount())
        return {};
    const ColumnSpec &spec = model_->column(column);
    const double total = model_->sum(column);
    return spec.isNumeric() ? spec.display(total) : QString::number(total);
}

CellStyle DataGrid::footerStyle(int column) const
{
    return footerStyle_ ? footerStyle_(column) : CellStyle{};
}

void DataGrid::updateFooter()
{
    footer_->update();
}

// --- Geometry: footer and frozen columns --------------------------------------------

int DataGrid::footerHeight() const
{
    // One row height plus 2 pixels, leaving room for the footer's top line.
    return hasFooter() ? verticalHeader()->defaultSectionSize() + 2 : 0;
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    placeFooter();
    updateFrozenGeometry();
}

// Scroll range example: 100 rows of 20 pixels, a 300-pixel viewport and a 22-pixel footer leave
// room = 278. Per item, 278 / 20 = 13 rows fit, so the range is 0 to 87. Per pixel, it is 2000 −
// 278 = 1722.
void DataGrid::placeFooter()
{
    const int fh = footerHeight();
    footer_->setVisible(fh > 0);
    if (fh == 0)
        return;
    // The footer covers the bottom of the rows area; the scroll range grows so that
    // the last rows can still come above it.
    const QRect vp = viewport()->geometry();
    const int left = verticalHeader()->isVisible() ? verticalHeader()->geometry().left() : vp.left();
    footer_->setGeometry(left, vp.bottom() + 1 - fh, vp.right() + 1 - left, fh);
    footer_->raise();
    footer_->update();
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    const int rows = model_ ? model_->rowCount() : 0;
    const int room = std::max(0, vp.height() - fh);
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        verticalScrollBar()->setRange(0, std::max(0, rows - std::max(1, room / rowHeight)));
    else
        verticalScrollBar()->setRange(0, std::max(0, rows * rowHeight - room));
}

void DataGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    const int fh = footerHeight();
    if (fh == 0 || !index.isValid())
        return;
    // hidden is how many pixels of the row lie under the footer. Per item, it is rounded up to
    // whole rows: 25 pixels with 20-pixel rows scrolls 2 rows.
    const int hidden = visualRect(index).bottom() - (viewport()->height() - fh);
    if (hidden > 0) {
        const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
        const int step = verticalScrollMode() == QAbstractItemView::ScrollPerItem
            ? (hidden + rowHeight - 1) / rowHeight
            : hidden;
        verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
    }
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateGeometries();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves footer cells; vertical scrolling leaves the footer
    // unchanged.
    if (dx != 0)
        footer_->update();
}

void DataGrid::setFrozenColumns(int count)
{
    // A negative count is treated as 0. The frozen view is created once and then only hidden when
    // the count goes back to 0.
    frozenCount_ = std::max(0, count);
    if (frozenCount_ > 0 && !frozen_)
        setupFrozenView();
    if (frozen_) {
        for (int c = 0; c < (model_ ? model_->columnCount() : 0); ++c) {
            // The frozen view shows only the frozen columns, at the main view's widths.
            frozen_->setColumnHidden(c, c >= frozenCount_);
            frozen_->setColumnWidth(c, columnWidth(c));
        }
        frozen_->setVisible(frozenCount_ > 0);
    }
    updateFrozenGeometry();
    footer_->update();
}

void DataGrid::setupFrozenView()
{
    // A second view over the same model and selection, laid over the left columns.
    frozen_ = new QTableView(this);
    frozen_->setItemDelegate(delegate_);
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setSelectionBehavior(selectionBehavior());
    frozen_->setEditTriggers(editTriggers());
    frozen_->setWordWrap(false);
    // Pixel scrolling keeps the scrolled columns aligned beside the frozen ones.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    frozen_->setAlternatingRowColors(alternatingRowColors());
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    // The viewport is placed below the frozen view, so the frozen view paints over the left
    // columns.
    viewport()->stackUnder(frozen_);
    if (model_) {
        frozen_->setModel(model_);
        frozen_->setSelectionModel(selectionModel());
    }
    // The two vertical scroll bars follow each other. setValue with an unchanged value emits
    // nothing, so the pair does not loop.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Resizing a frozen column in the main header resizes it in the frozen view and widens or
    // narrows that view.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (frozen_ && section < frozenCount_) {
                    frozen_->setColumnWidth(section, size);
                    updateFrozenGeometry();
                }
            });
}

void DataGrid::updateFrozenGeometry()
{
    if (!frozen_ || frozenCount_ == 0)
        return;
    int width = 0;
    for (int c = 0; c < frozenCount_ && model_ && c < model_->columnCount(); ++c)
        width += isColumnHidden(c) ? 0 : columnWidth(c);
    const int left = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    // The frozen view is as wide as the visible frozen columns and as tall as the viewport plus
    // the header, so its own header covers the main header's frozen sections.
    frozen_->setGeometry(frameWidth() + left, frameWidth(), width,
                         viewport()->height() + horizontalHeader()->height());
}

}  // namespace lumbra::ui
