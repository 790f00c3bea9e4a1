/*
 * These tests check how RecordWriter runs the RecordRules callbacks for a one-table schema in a
 * temporary SQLite file. The fixture opens a named connection, creates the table, and registers a
 * new-record default, a refusal before post, a trail after post and a refusal before delete. It
 * registers them under table names in three different cases, and they all fire for "Essai". A
 * screen-style and an import-style write both pass through these rules, and a late refusal rolls
 * the write back. Other tests check the stored forms of typed columns, nested Transaction objects,
 * and CachedStatement reuse inside a transaction.
 */
#include "app/errors.h"
#include "data/bound_sql.h"
#include "data/data_module.h"
#include "data/record_rules.h"
#include "data/record_writer.h"
#include "data/schema.h"
#include "data/schema_builder.h"
#include "data/transaction.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumbra;
using namespace lumbra::data;

namespace {

// CODE is limited to 6 characters, and StoredFormsFollowTheSchema writes 7 to get a refusal.
db::SchemaDef testSchema()
{
    db::SchemaDef s;
    s.tables.push_back(db::build::Table(QStringLiteral("Essai"))
                           .text(QStringLiteral("CODE"), 6)
                           .text(QStringLiteral("NOM"))
                           .currency(QStringLiteral("MONTANT"))
                           .yesNo(QStringLiteral("ACTIF"))
                           .dateTime(QStringLiteral("DATE_MAJ"))
                           .done());
    return s;
}

class RecordRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The connection is named so TearDown can remove it by that name.
        db_ = TDataModule1::openDatabaseForCreation(dir_.filePath(QStringLiteral("t.sqlite")),
                                                    QStringLiteral("rules-test"));
        db::createMissingTables(db_, schema_);
        // A dummy rule set: a default on new records, a refusal, and an after-post trail.
        rules_.add(QStringLiteral("ESSAI"), RecordEvent::NewRecord, QStringLiteral("défaut"),
                   [](RuleContext &ctx, Record &r) {
                       // In import mode the default NOM is skipped, but ACTIF is still set to
                       // true.
                       if (!ctx.importMode)
                           r.setValue(QStringLiteral("NOM"), QStringLiteral("Nouveau"));
                       r.setValue(QStringLiteral("ACTIF"), true);
                   });
        rules_.add(QStringLiteral("Essai"), RecordEvent::BeforePost, QStringLiteral("code requis"),
                   [](RuleContext &, Record &r) {
                       // An empty CODE is refused before writing, for imports as well as screen
                       // records.
                       if (r.text(QStringLiteral("CODE")).isEmpty())
                           throw RuleRefusal(QStringLiteral("Le code est obligatoire."));
                   });
        rules_.add(QStringLiteral("essai"), RecordEvent::AfterPost, QStringLiteral("trace"),
                   [this](RuleContext &, Record &r) { trail_ << r.text(QStringLiteral("CODE")); });
        rules_.add(QStringLiteral("essai"), RecordEvent::BeforeDelete, QStringLiteral("protégé"),
                   [](RuleContext &, Record &r) {
                       // Only a record whose CODE is "GARDE" is refused on delete.
                       if (r.text(QStringLiteral("CODE")) == QStringLiteral("GARDE"))
                           throw RuleRefusal(QStringLiteral("Suppression refusée."));
                   });
    }
    void TearDown() override
    {
        // db_ is closed and reset to an empty handle before removeDatabase, so no copy in the
        // fixture still refers to the connection when it is removed.
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("rules-test"));
    }

    int rows()
    {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("SELECT count(*) FROM Essai"));
        // It returns -1 when the count query fails, which keeps a failure apart from an empty
        // table.
        return q.next() ? q.value(0).toInt() : -1;
    }

    // dir_ is declared first, so it is destroyed last, after the connection to the file inside it.
    QTemporaryDir dir_;
    db::SchemaDef schema_ = testSchema();
    QSqlDatabase db_;
    RecordRules rules_;
    SilentInteraction silent_;
    QStringList trail_;
};

}  // namespace

// Two different writers — what a screen does and what an import does — go through
// the same rules.
TEST_F(RecordRulesTest, RulesFireFromEveryWriter)
{
    // Passing &schema_ lets the writer apply each column's declared type and length; schema_
    // outlives the writer.
    RecordWriter writer(db_, silent_, rules_, &schema_);

    // "Screen": new record with defaults, user types the code, posts.
    Record screenRow = writer.newRecord(QStringLiteral("Essai"));
    // NOM comes from the NewRecord rule, because import mode is off.
    EXPECT_EQ(screenRow.text(QStringLiteral("NOM")), QStringLiteral("Nouveau"));
    screenRow.setValue(QStringLiteral("CODE"), QStringLiteral("D'AB"));
    writer.post(screenRow);

    // "Import": import mode skips the defaults but the refusal still holds.
    {
        writer.setImportMode(true);
        Record imported = writer.newRecord(QStringLiteral("Essai"));
        // In import mode NOM is not set at all, so the record does not contain the field.
        EXPECT_FALSE(imported.contains(QStringLiteral("NOM")));
        EXPECT_THROW(writer.post(imported), RuleRefusal);
        // After a refusal the record is still new, so it can be corrected and posted again.
        EXPECT_TRUE(imported.isNew());
        imported.setValue(QStringLiteral("CODE"), QStringLiteral("IMP"));
        writer.post(imported);
        writer.setImportMode(false);
    }
    // The refused post added nothing to the trail; only the two successful posts appear.
    EXPECT_EQ(trail_, (QStringList{QStringLiteral("D'AB"), QStringLiteral("IMP")}));
    EXPECT_EQ(rows(), 2);

    // Edit and delete go through the rules too.
    Record loaded = writer.load(QStringLiteral("Essai"), screenRow.rowId());
    // Reading "code" in lower case finds CODE, so field lookup on a Record ignores case.
    EXPECT_EQ(loaded.text(QStringLiteral("code")), QStringLiteral("D'AB"));
    loaded.setValue(QStringLiteral("CODE"), QStringLiteral("GARDE"));
    writer.post(loaded);
    // The delete rule refuses, and the row count stays at 2.
    EXPECT_THROW(writer.remove(loaded), RuleRefusal);
    EXPECT_EQ(rows(), 2);
    // Row key 2 is the imported row, the second row written to the fresh table.
    Record other = writer.load(QStringLiteral("Essai"), 2);
    writer.remove(other);
    EXPECT_EQ(rows(), 1);
}

TEST_F(RecordRulesTest, AfterRuleRefusalUndoesTheWrite)
{
    // This extra AfterPost rule throws only after the insert has run.
    rules_.add(QStringLiteral("Essai"), RecordEvent::AfterPost, QStringLiteral("refus tardif"),
               [](RuleContext &, Record &r) {
                   if (r.text(QStringLiteral("CODE")) == QStringLiteral("NON"))
                       throw RuleRefusal(QStringLiteral("Refusé après l'écriture."));
               });
    RecordWriter writer(db_, silent_, rules_, &schema_);
    Record r = writer.newRecord(QStringLiteral("Essai"));
    r.setValue(QStringLiteral("CODE"), QStringLiteral("NON"));
    EXPECT_THROW(writer.post(r), RuleRefusal);
    // No row remains and the record is still new, so the write was undone and the record's state
    // was restored.
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(r.isNew());
}

TEST_F(RecordRulesTest, StoredFormsFollowTheSchema)
{
    RecordWriter writer(db_, silent_, rules_, &schema_);
    Record r = writer.newRecord(QStringLiteral("Essai"));
    r.setValue(QStringLiteral("CODE"), QStringLiteral("A1"));
    r.setValue(QStringLiteral("MONTANT"), 12.345678);
    r.setValue(QStringLiteral("DATE_MAJ"), QDateTime(QDate(2023, 4, 1), QTime(8, 30)));
    writer.post(r);
    QSqlQuery q(db_);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT MONTANT, ACTIF, DATE_MAJ FROM Essai")) && q.next());
    // Currency is stored to four decimals: 12.345678 is rounded to 12.3457.
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 12.3457);
    // ACTIF is 1 because the NewRecord rule set it to true.
    EXPECT_EQ(q.value(1).toInt(), 1);
    // The date-time is stored as ISO text without a zone.
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("2023-04-01T08:30:00"));

    // Too long for VARCHAR(6): refused, nothing written.
    Record tooLong = writer.newRecord(QStringLiteral("Essai"));
    tooLong.setValue(QStringLiteral("CODE"), QStringLiteral("ABCDEFG"));
    // A length overflow throws UserError, not RuleRefusal, and the row count stays 1.
    EXPECT_THROW(writer.post(tooLong), UserError);
    EXPECT_EQ(rows(), 1);
}

TEST_F(RecordRulesTest, TransactionRollsBackUnlessCommitted)
{
    {
        // The outer transaction is never committed, so leaving scope rolls back both rows. The
        // inner commit only ends its share of the joined transaction.
        Transaction tx(db_);
        QSqlQuery(db_).exec(QStringLiteral("INSERT INTO Essai (CODE) VALUES ('X')"));
        {
            Transaction inner(db_);  // joins the outer one
            QSqlQuery(db_).exec(QStringLiteral("INSERT INTO Essai (CODE) VALUES ('Y')"));
            inner.commit();
        }
    }
    EXPECT_EQ(rows(), 0);
    {
        Transaction tx(db_);
        QSqlQuery(db_).exec(QStringLiteral("INSERT INTO Essai (CODE) VALUES ('X')"));
        tx.commit();
    }
    EXPECT_EQ(rows(), 1);
}

// Inside a transaction a statement text is prepared once and reused; two runs of the
// same text open at once each read their own rows; a failing run reports and the
// runs after it work, inside the transaction and after it.
TEST_F(RecordRulesTest, CachedStatementsKeepEachRunApart)
{
    const QString insert = QStringLiteral("INSERT INTO Essai (CODE, MONTANT) VALUES (?, ?)");
    const QString byCode = QStringLiteral("SELECT MONTANT FROM Essai WHERE CODE >= ? ORDER BY CODE");
    // Everything up to tx.commit() runs inside one transaction.
    Transaction tx(db_);
    for (const auto &[code, amount] : {std::pair{"A", 1.0}, {"B", 2.0}, {"C", 3.0}})
        EXPECT_EQ(execBound(db_, insert, {QString::fromLatin1(code), amount}), 1);

    for (int run = 0; run < 2; ++run) {  // the second run takes the statements back
        // outer reads A, then inner opens on the same text while outer is still open and reads C,
        // and outer then continues with B. This shows each run has its own statement.
        CachedStatement outer(db_, byCode, {QStringLiteral("A")});
        ASSERT_TRUE(outer.next());
        EXPECT_EQ(outer.value(0).toDouble(), 1.0);
        {
            CachedStatement inner(db_, byCode, {QStringLiteral("C")});
            ASSERT_TRUE(inner.next());
            EXPECT_EQ(inner.value(0).toDouble(), 3.0);
        }
        ASSERT_TRUE(outer.next());
        EXPECT_EQ(outer.value(0).toDouble(), 2.0);
    }

    // A statement on a missing table throws UserError. The reads after it still work, inside the
    // transaction and after the commit.
    EXPECT_THROW(execBound(db_, QStringLiteral("INSERT INTO Absente VALUES (?)"), {1}), UserError);
    // cachedFirstValue takes column 0 of the first row: CODE >= 'B' ordered by CODE gives B, and
    // so 2.0.
    EXPECT_EQ(cachedFirstValue(db_, byCode, {QStringLiteral("B")}).toDouble(), 2.0);
    tx.commit();
    EXPECT_EQ(cachedFirstValue(db_, byCode, {QStringLiteral("C")}).toDouble(), 3.0);
}
