// The record model on its own and in master/detail, as screens wire it.

#include "widget_fixture.h"

#include "widgets/data_grid.h"
#include "widgets/record_table_model.h"

#include <QLineEdit>
#include <QTest>

using namespace lumbra;
using namespace lumbra::ui;
using lumbra::test::WidgetTest;

namespace {

// Two models share one writer: activities ordered by code, and rates ordered by description that
// follow the current activity through the CODE_ACT link.
class MasterDetailTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        addActivity(QStringLiteral("A"), QStringLiteral("Abattage"));
        addActivity(QStringLiteral("B"), QStringLiteral("Bûchage"));
        // Sorted by CODE_ACT the activities come out A, B, D'AB, so master row 2 is the code
        // holding a quote.
        addActivity(QStringLiteral("D'AB"), QStringLiteral("Débardage"));
        // Four rates split 2/1/1 over the activities, giving the expected lists {A1, A2}, {B1} and
        // {Q1}.
        addRate(QStringLiteral("A"), 1, QStringLiteral("A1"));
        addRate(QStringLiteral("A"), 2, QStringLiteral("A2"));
        addRate(QStringLiteral("B"), 3, QStringLiteral("B1"));
        addRate(QStringLiteral("D'AB"), 4, QStringLiteral("Q1"));

        activities_ = std::make_unique<RecordTableModel>(*writer_, nullptr, &schema_);
        activities_->setTable(QStringLiteral("ACT"));
        activities_->setOrderBy(QStringLiteral("CODE_ACT"));
        activities_->setColumns({{QStringLiteral("CODE_ACT"), QStringLiteral("Code act.")},
                                 {QStringLiteral("NOM_ACT"), QStringLiteral("Nom")}});
        rates_ = std::make_unique<RecordTableModel>(*writer_, nullptr, &schema_);
        rates_->setTable(QStringLiteral("TX"));
        rates_->setOrderBy(QStringLiteral("DESCRIP"));
        rates_->setColumns({{QStringLiteral("DESCRIP"), QStringLiteral("Descrip")},
                            ColumnSpec(QStringLiteral("TAUX_CLAS"), QStringLiteral("Taux"))
                                .picture(QStringLiteral("0.000"))});
        // rates_ is never selected directly in these tests; its rows come through this link
        // whenever the current activity changes.
        rates_->setMaster(activities_.get(), {{QStringLiteral("CODE_ACT"), QStringLiteral("CODE_ACT")}});
        ASSERT_TRUE(activities_->select());
    }
    void TearDown() override
    {
        // The detail goes first because it keeps a pointer to the master given in setMaster.
        rates_.reset();
        activities_.reset();
        // The base teardown closes the database, so both models must already be gone.
        WidgetTest::TearDown();
    }

    // Reads DESCRIP of every loaded rate in model order, e.g. {"A1", "A2"} while activity A is
    // current.
    QStringList rateNames() const
    {
        QStringList out;
        for (int r = 0; r < rates_->rowCount(); ++r)
            out << rates_->value(r, QStringLiteral("DESCRIP")).toString();
        return out;
    }

    std::unique_ptr<RecordTableModel> activities_;
    std::unique_ptr<RecordTableModel> rates_;
};

TEST_F(MasterDetailTest, DetailFollowsTheCurrentMasterRow)
{
    struct Case {
        const char *name;
        int masterRow;
        QStringList rates;
    };
    const Case cases[] = {
        {"first activity", 0, {"A1", "A2"}},
        {"second activity", 1, {"B1"}},
        {"a code with a quote is bound, not spliced", 2, {"Q1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // setCurrentRow returns false when a move is refused, so the assertion stops a case that
        // would otherwise compare the wrong rates.
        ASSERT_TRUE(activities_->setCurrentRow(c.masterRow));
        EXPECT_EQ(rateNames(), c.rates);
        EXPECT_EQ(rates_->currentRow(), 0);
    }
}

TEST_F(MasterDetailTest, NewDetailRowTakesTheMasterLinkAndTheRuleDefaults)
{
    // Row 2 is D'AB under the CODE_ACT order.
    activities_->setCurrentRow(2);
    // The new rate takes CODE_ACT from the current activity and TYPE_ACT "H" from the fixture's
    // NewRecord rule.
    ASSERT_TRUE(rates_->insertRecord(true));
    EXPECT_EQ(rates_->value(rates_->currentRow(), QStringLiteral("CODE_ACT")).toString(),
              QStringLiteral("D'AB"));
    EXPECT_EQ(rates_->value(rates_->currentRow(), QStringLiteral("TYPE_ACT")).toString(),
              QStringLiteral("H"));
    ASSERT_TRUE(rates_->setValue(rates_->currentRow(), QStringLiteral("DESCRIP"),
                                 QStringLiteral("D'AB 2")));
    ASSERT_TRUE(rates_->post());
    // The check binds both quoted values, so it does not itself depend on quoting.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TX WHERE CODE_ACT = ? AND DESCRIP = ?"),
                     {QStringLiteral("D'AB"), QStringLiteral("D'AB 2")})
                  .toInt(),
              1);
}

TEST_F(MasterDetailTest, EnteringTheDetailGridPostsTheNewMasterRow)
{
    DataGrid activityGrid;
    DataGrid rateGrid;
    activityGrid.setRecordModel(activities_.get());
    rateGrid.setRecordModel(rates_.get());
    activityGrid.show();
    rateGrid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rateGrid));

    // The new activity exists only in the model: no rates follow it yet and ACT holds no 'N'.
    ASSERT_TRUE(activities_->insertRecord(true));
    activities_->setValue(activities_->currentRow(), QStringLiteral("CODE_ACT"), QStringLiteral("N"));
    EXPECT_EQ(rates_->rowCount(), 0);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT 1 FROM ACT WHERE CODE_ACT = 'N'")).isValid());

    // A FocusIn sent straight to the grid does not depend on the window manager moving focus;
    // entering the detail grid must post the pending master row.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&rateGrid, &focusIn);
    EXPECT_EQ(activities_->state(), RecordTableModel::State::Browse);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT 1 FROM ACT WHERE CODE_ACT = 'N'")).isValid());

    // With the master posted, a new rate links to code "N".
    ASSERT_TRUE(rates_->insertRecord());
    EXPECT_EQ(rates_->value(rates_->currentRow(), QStringLiteral("CODE_ACT")).toString(),
              QStringLiteral("N"));
}

TEST_F(MasterDetailTest, MasterStaysWhileItsDetailCannotBePosted)
{
    activities_->setCurrentRow(0);
    // The edited rate stays pending; moving the master then has to post it, and the fixture's
    // BeforePost rule refuses "REFUS".
    ASSERT_TRUE(rates_->setValue(0, QStringLiteral("DESCRIP"), QStringLiteral("REFUS")));
    // The refusal keeps the master on row 0 and its message reaches the hook once.
    EXPECT_FALSE(activities_->setCurrentRow(1));
    EXPECT_EQ(activities_->currentRow(), 0);
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Description refusée.")});
    // With nothing pending the move succeeds and the rates reload for activity B.
    rates_->cancel();
    EXPECT_TRUE(activities_->setCurrentRow(1));
    EXPECT_EQ(rateNames(), QStringList{"B1"});
}

TEST_F(MasterDetailTest, UntouchedNewRowIsDroppedWhenLeavingButPostedOnRequest)
{
    activities_->setCurrentRow(0);
    // Activity A has two rates, so the blank row makes three.
    ASSERT_TRUE(rates_->insertRecord());
    EXPECT_EQ(rates_->rowCount(), 3);
    // The blank row sits above row 2, so leaving it drops it unwritten and the target moves up; TX
    // still holds the four seeded rates.
    EXPECT_TRUE(rates_->setCurrentRow(2));
    EXPECT_EQ(rates_->rowCount(), 2);
    EXPECT_EQ(rates_->currentRow(), 1);  // the row it moved to, now one higher
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TX")).toInt(), 4);

    // An untouched row that is posted explicitly is written anyway, giving 5.
    ASSERT_TRUE(rates_->insertRecord());
    ASSERT_TRUE(rates_->post());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TX")).toInt(), 5);
}

TEST_F(MasterDetailTest, QuotedValueRoundTripsThroughEditAndSearch)
{
    activities_->setCurrentRow(0);
    // Two quotes and an accented letter check the round trip through post, search and filter.
    ASSERT_TRUE(activities_->setValue(0, QStringLiteral("NOM_ACT"), QStringLiteral("D'AB l'été")));
    ASSERT_TRUE(activities_->post());
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOM_ACT FROM ACT WHERE CODE_ACT = 'A'")).toString(),
              QStringLiteral("D'AB l'été"));
    // Lowercase "d'a" still finds row 2 by its code D'AB, and "D'AB L" finds row 0 by its new
    // name, so the prefix match ignores case.
    EXPECT_EQ(activities_->findPrefix(0, QStringLiteral("d'a")), 2);
    EXPECT_EQ(activities_->findPrefix(1, QStringLiteral("D'AB L")), 0);

    // The filter keeps a placeholder and the value travels in the list, so the quotes never enter
    // the SQL text.
    activities_->setFilter(QStringLiteral("NOM_ACT = ?"), {QStringLiteral("D'AB l'été")});
    ASSERT_TRUE(activities_->select());
    EXPECT_EQ(activities_->rowCount(), 1);
}

TEST_F(MasterDetailTest, TooLongTextIsRefusedByTheWriterAndTheRowStaysInEdit)
{
    activities_->setCurrentRow(0);
    // The schema limits CODE_ACT to 6 characters and "TROPLONG" has 8; the model takes the value
    // and only the writer refuses it on post.
    ASSERT_TRUE(activities_->setValue(0, QStringLiteral("CODE_ACT"), QStringLiteral("TROPLONG")));
    EXPECT_FALSE(activities_->post());
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_.first().contains(QStringLiteral("trop longue")));
    // A failed post leaves the row in Edit so the value can be corrected.
    EXPECT_EQ(activities_->state(), RecordTableModel::State::Edit);
}

TEST_F(WidgetTest, QueryRowsWithoutTableAreReadOnly)
{
    // Two A rates with amounts 4 and 6, which the query sums to 10.
    addRate(QStringLiteral("A"), 1, QStringLiteral("A1"), 4);
    addRate(QStringLiteral("A"), 2, QStringLiteral("A2"), 6);
    RecordTableModel m(*writer_, nullptr, &schema_);
    m.setQuery(QStringLiteral("SELECT CODE_ACT, sum(MONTANT) AS TOTAL FROM TX "
                              "WHERE CODE_ACT = ? GROUP BY CODE_ACT"),
               {QStringLiteral("A")});
    ASSERT_TRUE(m.select());
    ASSERT_EQ(m.rowCount(), 1);
    // The column is aliased TOTAL but read as "total", so lookup by name ignores case.
    EXPECT_DOUBLE_EQ(m.value(0, QStringLiteral("total")).toDouble(), 10.0);
    // A model over a bare query has no table to write to, so inserts, edits and the editable flag
    // are all refused.
    EXPECT_FALSE(m.canInsert());
    EXPECT_FALSE(m.setValue(0, QStringLiteral("TOTAL"), 3));
    EXPECT_FALSE(m.flags(m.index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST_F(WidgetTest, StoredFormsFollowTheSchema)
{
    addRate(QStringLiteral("A"), 1, QStringLiteral("A1"));
    RecordTableModel m(*writer_, nullptr, &schema_);
    m.setTable(QStringLiteral("TX"));
    // Check without values stores ACTIF as 1, check("O", "N") stores the letter, the date column
    // stores text, and the calculated column reads TAUX_CLAS.
    m.setColumns({ColumnSpec(QStringLiteral("ACTIF"), QStringLiteral("Actif")).check(),
                  ColumnSpec(QStringLiteral("FLAG"), QStringLiteral("Flag"))
                      .check(QStringLiteral("O"), QStringLiteral("N")),
                  ColumnSpec(QStringLiteral("DATE_FIN"), QStringLiteral("Fin")).date(),
                  ColumnSpec::calculated(QStringLiteral("Double"), [](const RowView &r) {
                      return r.number(QStringLiteral("TAUX_CLAS")) * 2;
                  }).number()});
    ASSERT_TRUE(m.select());
    EXPECT_TRUE(m.setData(m.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(m.setData(m.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    // The date is stored and shown as "2024/03/09", which fits DATE_FIN's ten characters.
    EXPECT_TRUE(m.setData(m.index(0, 2), QDate(2024, 3, 9)));
    EXPECT_FALSE(m.setData(m.index(0, 3), 5));  // calculated: display only
    ASSERT_TRUE(m.post());
    QSqlQuery q(db_);
    q.exec(QStringLiteral("SELECT ACTIF, FLAG, DATE_FIN FROM TX"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("O"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("2024/03/09"));
    EXPECT_EQ(m.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(m.index(0, 2).data().toString(), QStringLiteral("2024/03/09"));
    // TAUX_CLAS 1 doubled gives 2.
    EXPECT_EQ(m.index(0, 3).data().toString(), QStringLiteral("2"));
}

}  // namespace
