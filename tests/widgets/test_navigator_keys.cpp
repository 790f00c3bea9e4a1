// The keys every screen answers, driven as a clerk types them: Insert, Ctrl+S, Esc and
// Ctrl+Del on a navigator's boxes and in a grid, Tab inside a grid, and a locked row.

#include "widget_fixture.h"

#include "widgets/data_grid.h"
#include "widgets/close_guard.h"
#include "widgets/record_form.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"
#include "widgets/screen_frame.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace lumbra;
using namespace lumbra::ui;
using lumbra::test::WidgetTest;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

/// A screen as the program builds one: a description box bound to the rates, their
/// navigator, a grid of the activities, a box after it, and the close button.
class KeysScreen : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        addRate(u("A"), 1.5, u("Bois franc"));
        addRate(u("A"), 2.0, u("Abattage"));
        addActivity(u("ABAT"), u("Travaux"));
        addActivity(u("ECL"), u("Éclaircie"));
        rates_ = model(u("TX"), {ColumnSpec(u("DESCRIP"), u("Description"))});
        activities_ = model(u("ACT"), {ColumnSpec(u("CODE_ACT"), u("Code act.")),
                                       ColumnSpec(u("NOM_ACT"), u("Nom"))});

        screen_ = std::make_unique<QWidget>();
        auto *root = new QVBoxLayout(screen_.get());
        box_ = new QLineEdit(screen_.get());
        root->addWidget(box_);
        form_ = new RecordForm(rates_, screen_.get());
        form_->bindLineEdit(box_, u("DESCRIP"));
        navigator_ = addNavigator(root, rates_, u("nav"), screen_.get());
        grid_ = new DataGrid(screen_.get());
        grid_->setRecordModel(activities_);
        root->addWidget(grid_);
        after_ = new QLineEdit(screen_.get());
        root->addWidget(after_);
        addButtonRow(root, screen_.get());
        guardEditsOnClose(screen_.get(), {rates_, activities_});
        screen_->resize(500, 400);
        screen_->show();
        screen_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    }
    void TearDown() override
    {
        screen_.reset();
        models_.clear();
        WidgetTest::TearDown();
    }

    RecordTableModel *model(const QString &table, std::vector<ColumnSpec> columns)
    {
        models_.push_back(std::make_unique<RecordTableModel>(*writer_, nullptr, &schema_));
        RecordTableModel *m = models_.back().get();
        m->setTable(table);
        m->setOrderBy(u("rowid"));
        m->setColumns(std::move(columns));
        EXPECT_TRUE(m->select());
        return m;
    }

    /// Types text in the box as a clerk does: the row does not know it yet.
    void typeInBox(const QString &text)
    {
        box_->setFocus();
        box_->selectAll();
        QTest::keyClicks(box_, text);
    }
    int rateCount() { return scalar(u("SELECT count(*) FROM TX")).toInt(); }
    QString storedDescrip(int rowid)
    {
        return scalar(u("SELECT DESCRIP FROM TX WHERE rowid = ?"), {rowid}).toString();
    }

    std::vector<std::unique_ptr<RecordTableModel>> models_;
    RecordTableModel *rates_ = nullptr;
    RecordTableModel *activities_ = nullptr;
    std::unique_ptr<QWidget> screen_;
    QLineEdit *box_ = nullptr;
    QLineEdit *after_ = nullptr;
    RecordForm *form_ = nullptr;
    RecordNavigator *navigator_ = nullptr;
    DataGrid *grid_ = nullptr;
};

// Regression: the navigator's buttons never take the focus and Insert and Ctrl+S did
// nothing, so a record could not be made by keyboard.
TEST_F(KeysScreen, InsertTypeAndCtrlSSaveFromTheBox)
{
    box_->setFocus();
    QTest::keyClick(box_, Qt::Key_Insert);
    ASSERT_EQ(rates_->state(), RecordTableModel::State::Insert);
    QTest::keyClicks(box_, u("Nouveau"));
    // Ctrl+S takes the value still in the box.
    QTest::keyClick(box_, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(rates_->state(), RecordTableModel::State::Browse);
    EXPECT_EQ(posted_, QStringList{u("Nouveau")});
    EXPECT_EQ(rateCount(), 3);

    // Ctrl+Del in a text box deletes the record (after its question), not a word.
    answerYes_ = true;
    QTest::keyClick(box_, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(messages_, QStringList{u("Désirez-vous réellement supprimer cet enregistrement ?")});
    EXPECT_EQ(rateCount(), 2);
}

// Regression: Esc closed the screen and its close saved what was typed, without a
// word. Esc drops the edit, asking first; only with nothing in edit does it close.
TEST_F(KeysScreen, EscapeAsksBeforeDroppingTypedValuesAndClosesOnlyWhenNothingIsInEdit)
{
    rates_->setCurrentRow(0);
    typeInBox(u("Change"));
    answerYes_ = false;  // "Non": keep typing
    QTest::keyClick(box_, Qt::Key_Escape);
    EXPECT_EQ(messages_, QStringList{dropEditQuestion()});
    EXPECT_TRUE(screen_->isVisible());
    EXPECT_EQ(box_->text(), u("Change"));
    QTest::keyClick(box_, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(storedDescrip(1), u("Change"));

    // "Oui": the row and its box show the stored value again; nothing is written.
    messages_.clear();
    typeInBox(u("Perdu"));
    answerYes_ = true;
    QTest::keyClick(box_, Qt::Key_Escape);
    EXPECT_EQ(messages_, QStringList{dropEditQuestion()});
    EXPECT_TRUE(screen_->isVisible());
    EXPECT_EQ(box_->text(), u("Change"));
    EXPECT_EQ(rates_->state(), RecordTableModel::State::Browse);

    // A new record with nothing typed disappears without a question.
    messages_.clear();
    QTest::keyClick(box_, Qt::Key_Insert);
    QTest::keyClick(box_, Qt::Key_Escape);
    EXPECT_EQ(messages_, QStringList());
    EXPECT_EQ(rates_->rowCount(), 2);
    EXPECT_TRUE(screen_->isVisible());

    // Nothing in edit: Esc closes the screen, and nothing was saved on the way.
    QTest::keyClick(box_, Qt::Key_Escape);
    EXPECT_FALSE(screen_->isVisible());
    EXPECT_EQ(storedDescrip(1), u("Change"));
    EXPECT_EQ(rateCount(), 2);
    EXPECT_EQ(posted_, QStringList{u("Change")});
}

// The grid's keys act on its own rows even where a navigator answers them for others.
TEST_F(KeysScreen, GridKeysActOnTheGridsRows)
{
    grid_->setFocus();
    grid_->setCurrentIndex(activities_->index(0, 0));
    QTest::keyClick(grid_, Qt::Key_Insert);
    EXPECT_EQ(activities_->state(), RecordTableModel::State::Insert);
    EXPECT_EQ(rates_->state(), RecordTableModel::State::Browse);
    const QModelIndex code = activities_->index(activities_->currentRow(), 0);
    grid_->edit(code);
    auto *editor = grid_->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, u("DEB"));
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(activities_->state(), RecordTableModel::State::Browse);
    EXPECT_EQ(scalar(u("SELECT count(*) FROM ACT WHERE CODE_ACT = 'DEB'")).toInt(), 1);
    EXPECT_EQ(rateCount(), 2);
}

// Regression: Tab in a grid went on to the next row (on the pay screen, the next
// employee) and never left the grid. It moves within the row, then leaves.
TEST_F(KeysScreen, TabMovesWithinTheRowThenLeavesTheGrid)
{
    activities_->setCurrentRow(0);
    grid_->setFocus();
    grid_->setCurrentIndex(activities_->index(0, 0));
    QTest::keyClick(grid_, Qt::Key_Tab);
    EXPECT_EQ(grid_->currentIndex(), activities_->index(0, 1));
    EXPECT_TRUE(grid_->hasFocus());
    QTest::keyClick(grid_, Qt::Key_Tab);
    EXPECT_TRUE(after_->hasFocus());
    EXPECT_EQ(activities_->currentRow(), 0);

    // Shift-Tab before the first cell leaves backwards.
    grid_->setFocus();
    grid_->setCurrentIndex(activities_->index(0, 0));
    QTest::keyClick(grid_, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(grid_->hasFocus());
    EXPECT_EQ(activities_->currentRow(), 0);

    // From an open cell editor: Tab at the last cell keeps what was typed, stays on
    // the row and leaves the grid.
    grid_->setFocus();
    const QModelIndex name = activities_->index(0, 1);
    grid_->setCurrentIndex(name);
    grid_->edit(name);
    auto *editor = grid_->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, u("Abattage"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_TRUE(after_->hasFocus());
    EXPECT_EQ(activities_->currentRow(), 0);
    EXPECT_EQ(activities_->value(0, u("NOM_ACT")).toString(), u("Abattage"));

    // Ctrl+Tab leaves from any cell, an open editor included.
    grid_->setFocus();
    const QModelIndex second = activities_->index(1, 1);
    grid_->setCurrentIndex(second);
    EXPECT_EQ(activities_->currentRow(), 1);
    QTest::keyClick(grid_, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(after_->hasFocus());
    grid_->setFocus();
    grid_->edit(second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    editor = grid_->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(after_->hasFocus());
    EXPECT_EQ(activities_->currentRow(), 1);
}

// Regression: a locked record looked editable and one key gave its refusal twice.
TEST_F(KeysScreen, LockedRowIsShownReadOnlyAndRefusesOnceForEachKey)
{
    rules_.add(u("TX"), data::RecordEvent::BeforeEdit, u("verrou"),
               [](data::RuleContext &, data::Record &r) {
                   if (r.text(u("DESCRIP")) == u("Abattage"))
                       throw data::RuleRefusal(u("Impossible de modifier, verrouillé !!"));
               });
    form_->setRowLocked([this](int row) { return rates_->value(row, u("DESCRIP")) == u("Abattage"); });
    rates_->setCurrentRow(1);
    EXPECT_TRUE(box_->isReadOnly());
    box_->setFocus();
    QTest::keyClick(box_, Qt::Key_9);
    EXPECT_EQ(messages_, QStringList{u("Impossible de modifier, verrouillé !!")});
    QTest::keyClick(box_, Qt::Key_Backspace);
    EXPECT_EQ(messages_.size(), 2);
    EXPECT_EQ(box_->text(), u("Abattage"));
    EXPECT_EQ(rates_->state(), RecordTableModel::State::Browse);

    // Another row: the box is writable again.
    rates_->setCurrentRow(0);
    EXPECT_FALSE(box_->isReadOnly());
}

}  // namespace
