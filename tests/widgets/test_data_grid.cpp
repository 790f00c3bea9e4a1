// The grid driven with the keyboard and the mouse, checking what reaches the database.

#include "widget_fixture.h"

#include "app/formats.h"
#include "widgets/data_grid.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace lumbra;
using namespace lumbra::ui;
using lumbra::test::WidgetTest;

namespace {

// Three rates are added in rowid order, so rows 0, 1 and 2 are Bois franc (rate 1.5, amount
// 10.25), Abattage (2.0, 20.50) and Chemin (9999, 5.00), and rowid is always row plus one.
class DataGridTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        addRate(QStringLiteral("A"), 1.5, QStringLiteral("Bois franc"), 10.25);
        addRate(QStringLiteral("A"), 2.0, QStringLiteral("Abattage"), 20.50);
        addRate(QStringLiteral("B"), 9999, QStringLiteral("Chemin"), 5.00);
        // The fixture owns this model through a raw pointer and deletes it in TearDown, after the
        // grid that was given it.
        model_ = new RecordTableModel(*writer_, nullptr, &schema_);
        model_->setTable(QStringLiteral("TX"));
        model_->setOrderBy(QStringLiteral("rowid"));
        // Column indexes used by every test: 0 CODE_ACT, 1 DESCRIP, 2 TAUX_CLAS shown with three
        // decimals, 3 MONTANT shown as money.
        model_->setColumns({ColumnSpec(QStringLiteral("CODE_ACT"), QStringLiteral("Code")),
                            ColumnSpec(QStringLiteral("DESCRIP"), QStringLiteral("Descrip")),
                            ColumnSpec(QStringLiteral("TAUX_CLAS"), QStringLiteral("Taux"))
                                .picture(QStringLiteral("0.000")),
                            ColumnSpec(QStringLiteral("MONTANT"), QStringLiteral("$$$")).money()});
        ASSERT_TRUE(model_->select());
        grid_ = std::make_unique<DataGrid>();
        grid_->setRecordModel(model_);
        grid_->resize(600, 300);
        grid_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid_.get()));
    }
    void TearDown() override
    {
        // The grid goes first so it never outlives the model it was pointed at.
        grid_.reset();
        delete model_;
        WidgetTest::TearDown();
    }

    /// Opens the editor of a cell and types text into it (replacing its content).
    QLineEdit *typeInto(int row, int column, const QString &text)
    {
        const QModelIndex index = model_->index(row, column);
        grid_->setCurrentIndex(index);
        grid_->edit(index);
        // The first line edit in the viewport is taken as the editor; null means no editor opened,
        // and each caller asserts on that.
        auto *editor = grid_->viewport()->findChild<QLineEdit *>();
        if (!editor)
            return nullptr;
        // Selecting all makes the typed text replace the cell's value instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        return editor;
    }

    QString storedDescrip(int rowid)
    {
        return scalar(QStringLiteral("SELECT DESCRIP FROM TX WHERE rowid = ?"), {rowid}).toString();
    }

    RecordTableModel *model_ = nullptr;
    std::unique_ptr<DataGrid> grid_;
};

// The new row gets TYPE_ACT "H" before anything is typed, and Enter must post it so that the table
// ends with four rows: three from SetUp plus this one.
TEST_F(DataGridTest, InsertKeyStartsRowWithDefaultsAndEnterPostsThroughRules)
{
    grid_->setCurrentIndex(model_->index(0, 1));
    QTest::keyClick(grid_.get(), Qt::Key_Insert);
    ASSERT_EQ(model_->state(), RecordTableModel::State::Insert);
    const int row = model_->currentRow();
    EXPECT_EQ(model_->value(row, QStringLiteral("TYPE_ACT")).toString(), QStringLiteral("H"));

    QLineEdit *editor = typeInto(row, 1, QStringLiteral("Nouveau"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits Enter through the event loop

    EXPECT_EQ(model_->state(), RecordTableModel::State::Browse);
    EXPECT_EQ(posted_, QStringList{QStringLiteral("Nouveau")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYPE_ACT FROM TX WHERE DESCRIP = ?"),
                     {QStringLiteral("Nouveau")})
                  .toString(),
              QStringLiteral("H"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TX")).toInt(), 4);
}

// Bug 2026-12-13: a line ended with Enter in "Taux", then Insert: the new row opened on
// "Taux" and the project typed next was refused as a rate.
TEST_F(DataGridTest, InsertStartsTheNewRowOnItsFirstBox)
{
    // Column 3 is the last column, so this test checks that Insert resets the current column to 0
    // instead of keeping the current one.
    grid_->setCurrentIndex(model_->index(0, 3));
    QTest::keyClick(grid_.get(), Qt::Key_Insert);
    ASSERT_EQ(model_->state(), RecordTableModel::State::Insert);
    EXPECT_EQ(grid_->currentIndex().row(), model_->currentRow());
    EXPECT_EQ(grid_->currentIndex().column(), 0);
}

TEST_F(DataGridTest, EditedCellIsWrittenWhenTheGridMovesToAnotherRow)
{
    // Tab commits the cell to the model only, so the row stays in Edit and rowid 1 still holds its
    // old description.
    QLineEdit *editor = typeInto(0, 1, QStringLiteral("Change"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);  // commits the cell, stays on the row
    EXPECT_EQ(model_->state(), RecordTableModel::State::Edit);
    EXPECT_EQ(storedDescrip(1), QStringLiteral("Bois franc"));

    // Moving to row 1 is what posts row 0, leaving the model in Browse with the new text stored.
    QTest::keyClick(grid_.get(), Qt::Key_Down);
    EXPECT_EQ(model_->currentRow(), 1);
    EXPECT_EQ(storedDescrip(1), QStringLiteral("Change"));
    EXPECT_EQ(model_->state(), RecordTableModel::State::Browse);
}

// Esc asks before dropping typed values: "Non" keeps the editor and the row,
// "Oui" restores the row and writes nothing.
TEST_F(DataGridTest, EscapeAsksThenRestoresTheRowAndWritesNothing)
{
    QLineEdit *editor = typeInto(1, 1, QStringLiteral("Oublie"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);  // the cell is committed: the row is in edit
    ASSERT_EQ(model_->state(), RecordTableModel::State::Edit);
    EXPECT_EQ(model_->value(1, QStringLiteral("DESCRIP")).toString(), QStringLiteral("Oublie"));

    // Esc in the editor Tab opened on the next cell.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The deferred deletes flushed just above remove the editor Tab closed, so findChild can only
    // return the editor opened on the next cell.
    QLineEdit *next = grid_->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(next, nullptr);
    // A "Non" answer to the drop question must leave both the editor and the Edit state in place.
    answerYes_ = false;
    QTest::keyClick(next, Qt::Key_Escape);
    EXPECT_EQ(messages_, QStringList{dropEditQuestion()});
    EXPECT_EQ(model_->state(), RecordTableModel::State::Edit);
    EXPECT_TRUE(next->isVisible());
    answerYes_ = true;
    QTest::keyClick(next, Qt::Key_Escape);
    // The second Esc asks again, hence two messages; "Oui" then restores Abattage in the model, in
    // the displayed cell and in rowid 2.
    EXPECT_EQ(messages_.size(), 2);
    EXPECT_EQ(model_->state(), RecordTableModel::State::Browse);
    EXPECT_EQ(model_->value(1, QStringLiteral("DESCRIP")).toString(), QStringLiteral("Abattage"));
    EXPECT_EQ(model_->index(1, 1).data().toString(), QStringLiteral("Abattage"));
    EXPECT_EQ(storedDescrip(2), QStringLiteral("Abattage"));
    EXPECT_TRUE(posted_.isEmpty());
}

TEST_F(DataGridTest, RefusedPostShowsTheMessageKeepsTheRowAndWritesNothing)
{
    // The fixture's rules refuse this description, so Enter shows one message and the row stays in
    // Edit without writing.
    QLineEdit *editor = typeInto(0, 1, QStringLiteral("REFUS"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits Enter through the event loop
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Description refusée.")});
    EXPECT_EQ(model_->state(), RecordTableModel::State::Edit);
    EXPECT_EQ(storedDescrip(1), QStringLiteral("Bois franc"));

    // Moving away posts again: refused once more (one message), the grid stays.
    messages_.clear();
    // Down tries to post the same row again; the refusal is shown once more and both the model and
    // the grid stay on row 0.
    QTest::keyClick(grid_.get(), Qt::Key_Down);
    EXPECT_EQ(messages_.size(), 1);
    EXPECT_EQ(model_->currentRow(), 0);
    EXPECT_EQ(grid_->currentIndex().row(), 0);
    EXPECT_EQ(storedDescrip(1), QStringLiteral("Bois franc"));
}

TEST_F(DataGridTest, CtrlDeleteAsksAndDeletesOnlyOnYes)
{
    struct Case {
        const char *name;
        bool answer;
        int rowsLeft;
    };
    // Both cases act on row 1 (Abattage): "No" leaves all three rows, then "Yes" removes it,
    // leaving two, which the last check confirms by its description.
    const Case cases[] = {{"No keeps the row", false, 3}, {"Yes deletes it", true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        answerYes_ = c.answer;
        grid_->setCurrentIndex(model_->index(1, 0));
        QTest::keyClick(grid_.get(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(messages_,
                  QStringList{QStringLiteral("Désirez-vous réellement supprimer cet enregistrement ?")});
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TX")).toInt(), c.rowsLeft);
        EXPECT_EQ(model_->rowCount(), c.rowsLeft);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TX WHERE DESCRIP = 'Abattage'")).toInt(),
              0);
}

TEST_F(DataGridTest, SearchBoxPositionsOnFirstRowStartingWithText)
{
    QLineEdit search;
    grid_->setSearchEdit(&search);
    grid_->setSearchColumn(1);
    // "ch" matches only Chemin by prefix, so the search moves both the model and the grid to row
    // 2.
    QTest::keyClicks(&search, QStringLiteral("ch"));
    EXPECT_EQ(model_->currentRow(), 2);
    EXPECT_EQ(grid_->currentIndex().row(), 2);
    search.clear();
    // With no row starting with "zz", the current row stays where the last match put it.
    QTest::keyClicks(&search, QStringLiteral("zz"));  // nothing matches: no move
    EXPECT_EQ(model_->currentRow(), 2);
}

TEST_F(DataGridTest, TitleClickSortsAndSearchFollowsTheSortColumn)
{
    QHeaderView *header = grid_->horizontalHeader();
    // Clicks the middle of a column's title so the header takes it as a click on that section.
    auto clickTitle = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    auto descrips = [&] {
        QStringList out;
        for (int r = 0; r < model_->rowCount(); ++r)
            out << model_->value(r, QStringLiteral("DESCRIP")).toString();
        return out;
    };
    // The first click sorts column 1 ascending, the second reverses it, and sorting column 2
    // compares numbers (1.5 < 2 < 9999) and makes it the search column, where locate finds 9999 on
    // the last row.
    clickTitle(1);
    EXPECT_EQ(descrips(), (QStringList{"Abattage", "Bois franc", "Chemin"}));
    clickTitle(1);
    EXPECT_EQ(descrips(), (QStringList{"Chemin", "Bois franc", "Abattage"}));
    clickTitle(2);  // numbers sort by value: 1.5, 2, 9999
    EXPECT_EQ(descrips(), (QStringList{"Bois franc", "Abattage", "Chemin"}));
    EXPECT_EQ(grid_->searchColumn(), 2);
    EXPECT_TRUE(grid_->locate(QStringLiteral("9999")));
    EXPECT_EQ(model_->currentRow(), 2);
}

TEST_F(DataGridTest, MultiSelectionGivesKeysForABoundInList)
{
    grid_->setMultiSelect(true);
    const QPoint row0 = grid_->visualRect(model_->index(0, 1)).center();
    const QPoint row2 = grid_->visualRect(model_->index(2, 1)).center();
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, row0);
    // Ctrl keeps row 0 selected while adding row 2, giving rows 0 and 2 in order.
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::ControlModifier, row2);
    EXPECT_EQ(grid_->selectedRows(), (QList<int>{0, 2}));
    const QVariantList keys = grid_->selectedKeys(QStringLiteral("DESCRIP"));
    EXPECT_EQ(keys, (QVariantList{QStringLiteral("Bois franc"), QStringLiteral("Chemin")}));
    // The IN list gets one bound mark per key, so the sum covers only the chosen rows: 10.25 +
    // 5.00 = 15.25.
    const QString sql = QStringLiteral("SELECT sum(MONTANT) FROM TX WHERE DESCRIP IN (")
        + RecordTableModel::placeholders(int(keys.size())) + QLatin1Char(')');
    EXPECT_DOUBLE_EQ(scalar(sql, keys).toDouble(), 15.25);
}

TEST_F(DataGridTest, FooterShowsFormattedSumAndFollowsEdits)
{
    // The footer sums column 3 over all rows: 10.25 + 20.50 + 5.00 = 35.75; after row 0 is set to
    // 100 it becomes 100 + 20.50 + 5.00 = 125.50.
    grid_->setFooterSum(3);
    EXPECT_EQ(grid_->footerText(3), fmt::money(35.75));
    // A column with no sum and no text has an empty footer.
    EXPECT_EQ(grid_->footerText(1), QString());
    model_->setValue(0, QStringLiteral("MONTANT"), 100.0);
    EXPECT_EQ(grid_->footerText(3), fmt::money(125.50));
    grid_->setFooterText(2, QStringLiteral("Total"));
    EXPECT_EQ(grid_->footerText(2), QStringLiteral("Total"));
}

TEST_F(DataGridTest, CellStyleColoursTheCellsItNames)
{
    // Only Chemin has a rate of 9999 or more, so only row 2 turns red; an empty CellStyle leaves
    // the foreground role unset, and the style leaves the text format unchanged.
    model_->setCellStyle([](const RowView &row, int) {
        return row.number(QStringLiteral("TAUX_CLAS")) >= 9999 ? CellStyle{Qt::red, {}}
                                                               : CellStyle{};
    });
    EXPECT_EQ(model_->index(2, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::red));
    EXPECT_FALSE(model_->index(0, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(model_->index(2, 2).data().toString(), QStringLiteral("9999.000"));
}

TEST_F(DataGridTest, FrozenColumnsStayWhenScrollingSideways)
{
    // The narrow width forces a horizontal scroll bar; the frozen columns are drawn by a child
    // table view that shows only column 0 and must stay at x 0 after scrolling right to the end.
    grid_->resize(220, 200);
    grid_->setFrozenColumns(1);
    // The short wait lets the resize and layout events run before the child view is checked.
    QTest::qWait(10);
    auto *frozen = grid_->findChild<QTableView *>();
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_FALSE(frozen->isColumnHidden(0));
    EXPECT_TRUE(frozen->isColumnHidden(1));
    grid_->horizontalScrollBar()->setValue(grid_->horizontalScrollBar()->maximum());
    EXPECT_EQ(frozen->columnViewportPosition(0), 0);
    grid_->setFrozenColumns(0);
    EXPECT_FALSE(frozen->isVisible());
}

}  // namespace
