// What a clerk types is never lost or stored wrong: the open editor is taken before a
// save, closing saves (or asks), keys are required and unique with French messages,
// and search and sort treat accents and case as the database does.

#include "widget_fixture.h"

#include "widgets/close_guard.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_delegate.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

using namespace lumbra;
using namespace lumbra::ui;
using lumbra::test::WidgetTest;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class ClerkEdits : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        addRate(u("A"), 1.5, u("Bois franc"));
        addRate(u("A"), 2.0, u("Abattage"));
        addActivity(u("ABAT"), u("Travaux"));
        addActivity(u("ECL"), u("Éclaircie"));
        addActivity(u("LEV"), u("Lévesque"));
    }
    void TearDown() override
    {
        grid_.reset();
        models_.clear();
        WidgetTest::TearDown();
    }

    RecordTableModel *rates()
    {
        auto *m = model(u("TX"));
        m->setColumns({ColumnSpec(u("DESCRIP"), u("Description")),
                       ColumnSpec(u("TAUX_CLAS"), u("Taux")).picture(u("0.000"))});
        return m;
    }
    RecordTableModel *activities()
    {
        auto *m = model(u("ACT"));
        m->setColumns({ColumnSpec(u("CODE_ACT"), u("Code act.")), ColumnSpec(u("NOM_ACT"), u("Nom"))});
        return m;
    }
    RecordTableModel *model(const QString &table)
    {
        models_.push_back(std::make_unique<RecordTableModel>(*writer_, nullptr, &schema_));
        RecordTableModel *m = models_.back().get();
        m->setTable(table);
        m->setOrderBy(u("rowid"));
        EXPECT_TRUE(m->select());
        return m;
    }
    DataGrid *showGrid(RecordTableModel *m)
    {
        grid_ = std::make_unique<DataGrid>();
        grid_->setRecordModel(m);
        grid_->resize(500, 300);
        grid_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(grid_.get()));
        return grid_.get();
    }
    /// Opens the cell's editor and types text, leaving the editor open.
    void typeInto(RecordTableModel *m, int row, int column, const QString &text)
    {
        const QModelIndex index = m->index(row, column);
        grid_->setCurrentIndex(index);
        grid_->edit(index);
        QLineEdit *editor = nullptr;
        for (auto *child : grid_->viewport()->findChildren<QLineEdit *>()) {
            if (child->isVisible())
                editor = child;
        }
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
    QString storedDescrip(int rowid)
    {
        return scalar(u("SELECT DESCRIP FROM TX WHERE rowid = ?"), {rowid}).toString();
    }

    std::vector<std::unique_ptr<RecordTableModel>> models_;
    std::unique_ptr<DataGrid> grid_;
};

// Regression: a rate typed, then a description left in its open editor, then "✓":
// the description was lost.
TEST_F(ClerkEdits, SaveTakesTheValueStillInTheOpenEditor)
{
    RecordTableModel *m = rates();
    showGrid(m);
    RecordNavigator nav;
    nav.setModel(m);
    typeInto(m, 1, 1, u("3.5"));
    typeInto(m, 1, 0, u("Eclaircie"));
    ASSERT_EQ(m->state(), RecordTableModel::State::Edit);
    nav.trigger(RecordNavigator::Post);
    EXPECT_EQ(m->state(), RecordTableModel::State::Browse);
    EXPECT_EQ(storedDescrip(2), u("Eclaircie"));
    EXPECT_EQ(scalar(u("SELECT TAUX_CLAS FROM TX WHERE rowid = 2")).toDouble(), 3.5);
}

// Regression: closing some screens dropped the row being edited without a word.
TEST_F(ClerkEdits, ClosingSavesThePendingEditOrAsks)
{
    RecordTableModel *m = rates();
    DataGrid *grid = showGrid(m);
    guardEditsOnClose(grid, {m});

    typeInto(m, 0, 0, u("Ferme"));
    EXPECT_TRUE(grid->close());
    EXPECT_EQ(storedDescrip(1), u("Ferme"));

    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
    typeInto(m, 0, 0, u("REFUS"));
    answerYes_ = false;  // "Non": stay on the row
    messages_.clear();
    EXPECT_FALSE(grid->close());
    EXPECT_TRUE(grid->isVisible());
    ASSERT_EQ(messages_.size(), 2);
    EXPECT_EQ(messages_[0], u("Description refusée."));
    EXPECT_TRUE(messages_[1].startsWith(u("Les modifications n'ont pu être enregistrées.")));
    EXPECT_EQ(m->state(), RecordTableModel::State::Edit);

    answerYes_ = true;  // "Oui": close without saving
    EXPECT_TRUE(grid->close());
    EXPECT_EQ(m->state(), RecordTableModel::State::Browse);
    EXPECT_EQ(storedDescrip(1), u("Ferme"));
}

// Regression: "+" then "✓" stored a row with no code, and a duplicate code reached the
// clerk as "UNIQUE constraint failed: …".
TEST_F(ClerkEdits, KeysAreRequiredAndUniqueWithFrenchMessages)
{
    RecordTableModel *m = activities();
    ASSERT_TRUE(m->insertRecord(true));
    const int row = m->currentRow();
    ASSERT_TRUE(m->setValue(row, u("NOM_ACT"), u("Sans code")));

    struct Case {
        const char *name;
        QVariant code;
        QString message;
    };
    const Case cases[] = {
        {"no code", QVariant(), u("Le champ « Code act. » doit être rempli.")},
        {"blank code", u("  "), u("Le champ « Code act. » doit être rempli.")},
        {"existing code", u("ABAT"), u("Le code ABAT existe déjà.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        if (c.code.isValid()) {
            ASSERT_TRUE(m->setValue(row, u("CODE_ACT"), c.code));
        }
        EXPECT_FALSE(m->post());
        EXPECT_EQ(messages_, QStringList{c.message});
        EXPECT_EQ(m->state(), RecordTableModel::State::Insert);
        EXPECT_EQ(scalar(u("SELECT count(*) FROM ACT")).toInt(), 3);
    }
    ASSERT_TRUE(m->setValue(row, u("CODE_ACT"), u("DEBH")));
    EXPECT_TRUE(m->post());
    EXPECT_EQ(scalar(u("SELECT count(*) FROM ACT")).toInt(), 4);
}

// Regression: typing over a stored activity's code in the grid renamed it, and its
// rates kept pointing at the old code. A code is typed once, on a new row.
TEST_F(ClerkEdits, AStoredRowKeepsItsCode)
{
    RecordTableModel *m = activities();
    const int code = 0, name = 1;
    EXPECT_FALSE(m->flags(m->index(0, code)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, name)) & Qt::ItemIsEditable);
    ASSERT_TRUE(m->insertRecord(true));
    EXPECT_TRUE(m->flags(m->index(m->currentRow(), code)) & Qt::ItemIsEditable);
}

// Regression: a look-up cell given a code its list lacks saved the row with an empty
// value, and an empty cell took an unknown code without a word.
TEST_F(ClerkEdits, LookupCellRefusesACodeItsListLacks)
{
    QStandardItemModel list;
    for (const char *code : {"A", "B"})
        list.appendRow(new QStandardItem(u(code)));
    const QString refused = u("La valeur saisie n'existe pas dans la liste « Activité ».");
    const struct {
        const char *name;
        int row;  // row 0 holds "A", row 1 is empty
        const char *typed;
        QStringList messages;
        const char *kept;
    } cases[] = {
        {"unknown code over a code", 0, "XYZ", {refused}, "A"},
        {"unknown code in an empty cell", 1, "XYZ", {refused}, ""},
        {"known code typed in lower case", 1, "b", {}, "B"},
    };
    exec(u("UPDATE TX SET CODE_ACT = '' WHERE rowid = 2"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        RecordTableModel *m = model(u("TX"));
        m->setColumns({ColumnSpec(u("CODE_ACT"), u("Activité")).lookup(&list, 0)});
        DataGrid *grid = showGrid(m);
        typeInto(m, c.row, 0, u(c.typed));
        // Tab leaves the cell, as a clerk does.
        for (auto *editor : grid->viewport()->findChildren<QLineEdit *>()) {
            if (editor->isVisible())
                QTest::keyClick(editor, Qt::Key_Tab);
        }
        EXPECT_EQ(messages_, c.messages);
        EXPECT_EQ(m->value(c.row, u("CODE_ACT")).toString(), u(c.kept));
        m->cancel();
    }
}

// Regression: a grid's amount cell took "nan", "1e12" or a negative the field does not
// allow, or refused text with a message that did not say why.
TEST_F(ClerkEdits, AmountCellReadsAsEveryAmountIsRead)
{
    const struct {
        const char *typed;
        const char *message;  // empty: taken
        double kept;
    } cases[] = {
        {"abc", "Taux invalide : « abc » n'est pas un nombre.", 1.5},
        {"nan", "Taux invalide : « nan » n'est pas un nombre.", 1.5},
        {"-5", "Taux invalide : « -5 » ; le montant ne peut pas être négatif.", 1.5},
        {"1e12", "Taux invalide : « 1e12 » dépasse 999 999 999.99.", 1.5},
        {"1 234,5", "", 1234.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        messages_.clear();
        RecordTableModel *m = model(u("TX"));
        m->setColumns({ColumnSpec(u("TAUX_CLAS"), u("Taux")).money().notNegative()});
        DataGrid *grid = showGrid(m);
        EXPECT_EQ(m->index(0, 0).data().toString(), u("1.50 $"));
        typeInto(m, 0, 0, u(c.typed));
        for (auto *editor : grid->viewport()->findChildren<QLineEdit *>()) {
            if (editor->isVisible())
                QTest::keyClick(editor, Qt::Key_Tab);
        }
        EXPECT_EQ(messages_, *c.message ? QStringList{u(c.message)} : QStringList());
        EXPECT_EQ(m->value(0, u("TAUX_CLAS")).toDouble(), c.kept);
        m->cancel();
    }
}

TEST_F(ClerkEdits, ColumnsStretchToTheGridWidth)
{
    DataGrid *grid = showGrid(rates());
    grid->resize(900, 300);
    QApplication::processEvents();
    const QHeaderView *header = grid->horizontalHeader();
    EXPECT_EQ(header->sectionViewportPosition(1) + header->sectionSize(1),
              grid->viewport()->width());
}

// Search and sort in grids follow the database collation: accents and case aside.
TEST_F(ClerkEdits, SearchAndSortIgnoreAccentsAndCase)
{
    RecordTableModel *m = activities();
    m->sort(1, Qt::AscendingOrder);
    QStringList names;
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->value(r, u("NOM_ACT")).toString();
    EXPECT_EQ(names, (QStringList{u("Éclaircie"), u("Lévesque"), u("Travaux")}));

    const std::pair<const char *, const char *> searches[] = {
        {"lev", "Lévesque"}, {"ECL", "Éclaircie"}, {"tr", "Travaux"}, {"é", "Éclaircie"}};
    for (const auto &[typed, found] : searches) {
        SCOPED_TRACE(typed);
        const int row = m->findPrefix(1, u(typed));
        ASSERT_GE(row, 0);
        EXPECT_EQ(m->value(row, u("NOM_ACT")), QVariant(u(found)));
    }
    EXPECT_EQ(m->findPrefix(1, u("zz")), -1);
}

}  // namespace
