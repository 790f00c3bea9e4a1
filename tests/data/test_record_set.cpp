/*
 * Tests a record set bound to one table of a scratch SQLite file, which writes through a record
 * writer that runs per-table rules. The fixture opens the database and creates the two-table
 * schema. It then registers NewRecord and BeforePost rules for Maitre and Detail, builds the
 * writer from the connection, a silent interaction object and those rules, and loads fixed rows.
 * Each test builds its own sets from that shared writer. The tests cover editing states, refusals
 * that keep the edit, misspelt columns, failed queries, a detail following its master, and values
 * handed to new rows. TearDown drops the writer before it closes and removes the named connection.
 */
#include "app/errors.h"
#include "data/data_module.h"
#include "data/record_rules.h"
#include "data/record_set.h"
#include "data/record_writer.h"
#include "data/schema.h"
#include "data/schema_builder.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace lumbra;
using namespace lumbra::data;
using State = RecordSet::State;

namespace {

// Converts UTF-8 literals so the accented French in rule names and messages reaches QString
// intact.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

db::SchemaDef testSchema()
{
    db::SchemaDef s;
    // Detail repeats Maitre's six-wide text CODE as the link to its master, and adds the LIGNE
    // label and the currency MONTANT that its rules read and check.
    s.tables.push_back(db::build::Table(u("Maitre")).text(u("CODE"), 6).text(u("NOM")).done());
    s.tables.push_back(db::build::Table(u("Detail"))
                           .text(u("CODE"), 6)
                           .text(u("LIGNE"))
                           .currency(u("MONTANT"))
                           .done());
    return s;
}

class RecordSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The connection is named "set-test" here, and TearDown removes it by that same name.
        db_ = TDataModule1::openDatabaseForCreation(dir_.filePath(u("t.sqlite")), u("set-test"));
        db::createMissingTables(db_, schema_);
        // An empty CODE makes every post of a Maitre row fail, which the refusal test relies on.
        rules_.add(u("Maitre"), RecordEvent::BeforePost, u("code requis"), [](RuleContext &, Record &r) {
            if (r.text(u("CODE")).isEmpty())
                throw RuleRefusal(u("Le code est obligatoire."));
        });
        // This default is why a new row posted with only its CODE set reads back as "D=Nouveau".
        rules_.add(u("Maitre"), RecordEvent::NewRecord, u("nom par défaut"),
                   [](RuleContext &, Record &r) { r.setValue(u("NOM"), u("Nouveau")); });
        // The detail's rule builds on the master key the record set gives the new row.
        rules_.add(u("Detail"), RecordEvent::NewRecord, u("ligne d'après le code"),
                   [](RuleContext &, Record &r) {
                       r.setValue(u("LIGNE"), u("Ligne de ") + r.text(u("CODE")));
                   });
        // A negative MONTANT refuses the post; the master-detail test uses this to hold the master
        // on its row.
        rules_.add(u("Detail"), RecordEvent::BeforePost, u("montant positif"),
                   [](RuleContext &, Record &r) {
                       if (r.number(u("MONTANT")) < 0)
                           throw RuleRefusal(u("Le montant doit être positif."));
                   });
        // TearDown resets this writer before it closes the database the writer was given.
        writer_ = std::make_unique<RecordWriter>(db_, silent_, rules_, &schema_);
        fill();
    }

    /// Rows A, B, C of Maitre; the details of A and B.
    void fill()
    {
        // Emptying both tables first lets the case loop call fill again, so each case starts from
        // the same three masters and three details.
        exec(u("DELETE FROM Maitre"));
        exec(u("DELETE FROM Detail"));
        exec(u("INSERT INTO Maitre (CODE, NOM) VALUES ('A', 'Alpha'), ('B', 'Bravo'), "
               "('C', 'Charlie')"));
        exec(u("INSERT INTO Detail (CODE, LIGNE, MONTANT) VALUES ('A', 'a1', 1), ('A', 'a2', 2), "
               "('B', 'b1', 3)"));
    }
    void TearDown() override
    {
        writer_.reset();
        db_.close();
        // Dropping the last handle before removeDatabase keeps Qt from warning that the connection
        // is still in use.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(u("set-test"));
    }

    void exec(const QString &sql)
    {
        QSqlQuery q(db_);
        // An ASSERT in a void helper returns only from this helper, so the calling test keeps
        // running after a failed statement.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    /// The stored names of Maitre, by code.
    QStringList storedNames()
    {
        QSqlQuery q(db_);
        // coalesce keeps a row whose CODE is NULL visible as "=NOM" instead of turning the whole
        // string into NULL.
        q.exec(u("SELECT coalesce(CODE, '') || '=' || NOM FROM Maitre ORDER BY rowid"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // Selected and ordered by CODE, so rows 0, 1 and 2 are A, B and C.
    std::unique_ptr<RecordSet> masters()
    {
        auto set = std::make_unique<RecordSet>(*writer_, &schema_);
        set->setTable(u("Maitre"));
        set->setOrderBy(u("CODE"));
        set->select();
        return set;
    }

    QTemporaryDir dir_;
    db::SchemaDef schema_ = testSchema();
    QSqlDatabase db_;
    RecordRules rules_;
    SilentInteraction silent_;
    std::unique_ptr<RecordWriter> writer_;
};

// Each case drives the set from a fresh select on rows A, B, C (current row 0), then
// checks its state, its rows and what the database holds.
TEST_F(RecordSetTest, EditingStatesAsADatasetHasThem)
{
    // steps drive the set; state, rows, current and stored are what must hold afterwards.
    struct Case {
        const char *name;
        std::function<void(RecordSet &)> steps;
        State state;
        int rows;
        int current;
        QStringList stored;
    };
    const QStringList untouched = {u("A=Alpha"), u("B=Bravo"), u("C=Charlie")};
    const Case cases[] = {
        {"a change starts the edit and waits", [](RecordSet &s) { s.setValue(1, u("NOM"), u("B2")); },
         State::Edit, 3, 1, untouched},
        {"post writes the change",
         [](RecordSet &s) {
             s.setValue(0, u("NOM"), u("A2"));
             s.post();
         },
         State::Browse, 3, 0, {u("A=A2"), u("B=Bravo"), u("C=Charlie")}},
        {"moving away posts the change",
         [](RecordSet &s) {
             s.setValue(0, u("NOM"), u("A2"));
             s.setCurrentRow(2);
         },
         State::Browse, 3, 2, {u("A=A2"), u("B=Bravo"), u("C=Charlie")}},
        {"cancel drops the change",
         [](RecordSet &s) {
             s.setValue(0, u("NOM"), u("A2"));
             s.cancel();
         },
         State::Browse, 3, 0, untouched},
        {"a new row takes its defaults and is stored on post",
         [](RecordSet &s) {
             // insertRecord(true) puts the new row last, at index 3 of four, which is why the CODE
             // is set on row 3.
             s.insertRecord(true);
             s.setValue(3, u("CODE"), u("D"));
             s.post();
         },
         State::Browse, 4, 3, untouched + QStringList{u("D=Nouveau")}},
        // A new row left as its defaults made it is dropped, not stored.
        {"an untouched new row is dropped on leaving",
         [](RecordSet &s) {
             s.insertRecord();
             // The new row sits before index 2, so once it is dropped the row reached at index 2
             // shifts down to index 1.
             s.setCurrentRow(2);
         },
         State::Browse, 3, 1, untouched},
        {"removing deletes the current row",
         [](RecordSet &s) {
             s.setCurrentRow(1);
             // After B is removed the current index stays 1, which now points at C.
             s.removeCurrent();
         },
         State::Browse, 2, 1, {u("A=Alpha"), u("C=Charlie")}},
        {"reselect keeps the current row by rowid",
         [](RecordSet &s) {
             // Under CODE order row 2 is C; under CODE DESC C comes first, so the kept row is at
             // index 0.
             s.setCurrentRow(2);
             s.setOrderBy(u("CODE DESC"));
             s.select();
         },
         State::Browse, 3, 0, untouched},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases post, delete and insert rows, so the tables are reset before each case.
        fill();
        auto set = masters();
        ASSERT_EQ(set->currentRow(), 0);
        ASSERT_NO_THROW(c.steps(*set));
        EXPECT_EQ(set->state(), c.state);
        EXPECT_EQ(set->rowCount(), c.rows);
        EXPECT_EQ(set->currentRow(), c.current);
        EXPECT_EQ(storedNames(), c.stored);
    }
}

// A refused step throws and leaves the set where it was: the edit stays, with its values.
TEST_F(RecordSetTest, RefusalsThrowAndKeepTheEdit)
{
    auto set = masters();
    // Emptying CODE makes the BeforePost rule refuse.
    set->setValue(0, u("CODE"), QString());
    EXPECT_THROW(set->post(), RuleRefusal);
    EXPECT_EQ(set->state(), State::Edit);
    // Leaving the row first tries to post, so it hits the same refusal and the set stays on row 0.
    EXPECT_THROW(set->setCurrentRow(2), RuleRefusal);
    EXPECT_EQ(set->currentRow(), 0);
    EXPECT_EQ(set->value(0, u("CODE")), QVariant(QString()));
    set->cancel();
    // cancel restores the value that select read.
    EXPECT_EQ(set->value(0, u("CODE")), QVariant(u("A")));
    EXPECT_EQ(storedNames().first(), u("A=Alpha"));
}

TEST_F(RecordSetTest, AMisspeltColumnThrowsInsteadOfReadingNull)
{
    auto set = masters();
    // Reading, setting and record access all throw on the misspelt name; the failed setValue
    // leaves the set in Browse.
    EXPECT_THROW(set->value(0, u("NMO")), UnknownColumn);
    EXPECT_THROW(set->setValue(0, u("NMO"), u("x")), UnknownColumn);
    EXPECT_EQ(set->state(), State::Browse);
    EXPECT_THROW(set->record(0).value(u("NMO")), UnknownColumn);
    // A declared column not yet set on a new record is simply empty.
    EXPECT_FALSE(writer_->newRecord(u("Detail")).value(u("MONTANT")).isValid());
    // The misspelt name throws on the same kind of new record, so the empty read above comes from
    // the declared column and not from a lenient lookup.
    EXPECT_THROW(writer_->newRecord(u("Detail")).value(u("MONTNAT")), UnknownColumn);
}

TEST_F(RecordSetTest, AFailedQueryThrowsAFrenchErrorAndLeavesNoRow)
{
    auto set = masters();
    // The filter names a column that Maitre lacks, so the engine rejects the select.
    set->setFilter(u("NO_SUCH_COLUMN = ?"), {1});
    try {
        set->select();
        FAIL() << "select should throw";
    } catch (const UserError &e) {
        // French, without the engine's own words, which go to the log.
        EXPECT_TRUE(e.message().startsWith(u("Erreur de la base de données :")))
            << e.message().toStdString();
        // The bad column name appears only in the engine's text, so its absence shows that text
        // was kept out of the message.
        EXPECT_FALSE(e.message().contains(u("NO_SUCH_COLUMN")));
    }
    // After the failure the set holds no rows, and its current row is -1.
    EXPECT_EQ(set->rowCount(), 0);
    EXPECT_EQ(set->currentRow(), -1);
}

TEST_F(RecordSetTest, DetailFollowsItsMasterByExplicitKey)
{
    auto master = masters();
    RecordSet detail(*writer_, &schema_);
    detail.setTable(u("Detail"));
    detail.setOrderBy(u("LIGNE"));
    // The pair links detail CODE to master CODE; selecting the master then fills the detail from
    // master row A, which has two lines.
    detail.setMaster(master.get(), {{u("CODE"), u("CODE")}});
    master->select();
    EXPECT_EQ(detail.rowCount(), 2);

    master->setCurrentRow(1);
    // Moving the master to B reselects the detail to B's single line, b1.
    ASSERT_EQ(detail.rowCount(), 1);
    EXPECT_EQ(detail.value(0, u("LIGNE")), QVariant(u("b1")));

    // The new row has the master's key before its NewRecord rules fire.
    detail.insertRecord(true);
    // The new row lands at index 1 after b1, carrying B's CODE, and the rule builds "Ligne de B"
    // from it.
    EXPECT_EQ(detail.value(1, u("CODE")), QVariant(u("B")));
    EXPECT_EQ(detail.value(1, u("LIGNE")), QVariant(u("Ligne de B")));

    // The master stays while the detail holds a change it cannot post.
    detail.setValue(1, u("MONTANT"), -5.0);
    // Moving the master first posts the detail's pending row, and the BeforePost rule refuses it
    // for -5.
    EXPECT_THROW(master->setCurrentRow(2), RuleRefusal);
    EXPECT_EQ(master->currentRow(), 1);
    detail.setValue(1, u("MONTANT"), 5.0);
    // With 5 the detail row posts, then the master moves to C, which has no details.
    master->setCurrentRow(2);
    EXPECT_EQ(detail.rowCount(), 0);
    EXPECT_FALSE(detail.canInsert() && master->currentRow() < 0);

    master->setCurrentRow(1);
    // Back on B, the detail shows b1 plus the line posted above, so two rows.
    EXPECT_EQ(detail.rowCount(), 2);
}

TEST_F(RecordSetTest, NewRecordValuesReachTheRules)
{
    RecordSet detail(*writer_, &schema_);
    detail.setTable(u("Detail"));
    // With no master set, this callback gives each new row its CODE before the NewRecord rules
    // run.
    detail.setNewRecordValues([] { return QVariantMap{{u("CODE"), u("Z")}}; });
    detail.select();
    detail.insertRecord(true);
    // The Detail rule read Z from CODE to build the label.
    EXPECT_EQ(detail.value(detail.currentRow(), u("LIGNE")), QVariant(u("Ligne de Z")));
}

}  // namespace
