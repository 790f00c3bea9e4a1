// The data layer on both engines: the same declarations, statements and values give
// the same results on SQLite and on PostgreSQL.

#include "data/bound_sql.h"
#include "data/record_set.h"
#include "data/record_writer.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "support/engine_db.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace db = lumbra::db;
using db::Engine;
using lumbra::data::BoundSql;

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class Engines : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        const QString skip = store_.open(GetParam());
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        db::createMissingTables(db(), db::paySchema());
        db::createMissingTables(db(), db::geomaticsSchema(), u("geo"));
    }

    QSqlDatabase db() const { return store_.db(); }
    Engine engine() const { return GetParam(); }
    QString name(const char *identifier) const { return db::sqlName(u(identifier), engine()); }

    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = BoundSql{sql, values}.run(db());
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    void exec(const QString &sql, const QVariantList &values = {}) { BoundSql{sql, values}.run(db()); }

    lumbra::test::EngineDb store_;
};

TEST_P(Engines, DeclarationsMakeBothDatabasesAndTheCheckAgrees)
{
    EXPECT_EQ(db::checkSchema(db(), db::paySchema()), QStringList());
    EXPECT_EQ(db::checkSchema(db(), db::geomaticsSchema(), u("geo")), QStringList());
    EXPECT_EQ(db::tableNames(db()).size(), qsizetype(db::paySchema().tables.size()));
    // Columns in their declared order, the row key left out.
    QStringList declared;
    for (const db::ColumnDef &c : db::paySchema().table(u("SDERP"))->columns)
        declared << c.name.toLower();
    QStringList there;
    for (const db::CatalogColumn &c : db::catalogColumns(db(), u("SDERP")))
        there << c.name.toLower();
    EXPECT_EQ(there, declared);
    // Again on complete databases: nothing to add.
    db::createMissingTables(db(), db::paySchema());
    EXPECT_EQ(db::addMissingColumns(db(), db::paySchema()), QStringList());
    EXPECT_EQ(db::createMissingIndexes(db(), db::paySchema()), QStringList());
}

TEST_P(Engines, UpgradeAddsTheMissingColumnsOnce)
{
    // Not prepared: PostgreSQL prepares no DDL.
    QSqlQuery drop(db());
    ASSERT_TRUE(drop.exec(u("DROP TABLE %1").arg(name("CONST_T")))) << drop.lastError().text().toStdString();
    db::TableDef old = *db::paySchema().table(u("CONST_T"));
    old.columns.resize(6);  // the five rates and POS_DEPL, before the twenty flags
    db::SchemaDef before;
    before.tables.push_back(old);
    db::createMissingTables(db(), before);
    exec(u("INSERT INTO CONST_T (TAUX_KM_C1) VALUES (?)"), {0.45});

    EXPECT_TRUE(db::checkSchema(db(), db::paySchema()).contains(u("colonne CONST_T.REV_TRAN1 absente")));
    const QStringList added = db::addMissingColumns(db(), db::paySchema(), u("CONST_T"));
    ASSERT_EQ(added.size(), 20);
    EXPECT_EQ(added.first(), u("CONST_T.REV_TRAN1"));
    EXPECT_EQ(added.last(), u("CONST_T.REV_HRE10"));
    EXPECT_EQ(db::addMissingColumns(db(), db::paySchema(), u("CONST_T")), QStringList());
    // The row already there reads the new yes/no columns as "no".
    EXPECT_EQ(column(u("SELECT REV_HRE10 FROM CONST_T WHERE TAUX_KM_C1 = ?"), {0.45}), QStringList{u("0")});
}

TEST_P(Engines, TextComparesWithoutCaseAndSortsAccentsBesideTheirLetter)
{
    for (const char *code : {"effet", "École", "abat", "ecole", "Zèbre", "éa"})
        exec(u("INSERT INTO ACTIVITE (CODE_ACT, NOM_ACT) VALUES (?, ?)"), {u(code), u(code)});
    EXPECT_EQ(column(u("SELECT CODE_ACT FROM ACTIVITE WHERE CODE_ACT = ?"), {u("ÉCOLE")}),
              QStringList{u("École")});
    EXPECT_EQ(column(u("SELECT CODE_ACT FROM ACTIVITE WHERE CODE_ACT = ?"), {u("ZÈBRE")}),
              QStringList{u("Zèbre")});
    // "éa" sorts with the e's, before "ecole"; "Zèbre" last, not after every
    // unaccented word as bytes would put it.
    EXPECT_EQ(column(u("SELECT NOM_ACT FROM ACTIVITE ORDER BY CODE_ACT")),
              QStringList({u("abat"), u("éa"), u("ecole"), u("École"), u("effet"), u("Zèbre")}));
    // The unique code refuses the same code in another case.
    QSqlQuery dup(db());
    dup.prepare(u("INSERT INTO ACTIVITE (CODE_ACT) VALUES (?)"));
    dup.addBindValue(u("ABAT"));
    EXPECT_FALSE(dup.exec());
    // An expression (not a column) compared through the dialect.
    EXPECT_EQ(column(u("SELECT CODE_ACT FROM ACTIVITE WHERE %1 = ?")
                         .arg(db::caseBlind(u("NOM_ACT || ''"), engine())),
                     {u("EFFET")}),
              QStringList{u("effet")});
}

TEST_P(Engines, YesNoDatesAndAmountsReadTheSame)
{
    exec(u("INSERT INTO Tra_real (ID, EPNUM, DATE_FIN, MONTANT, PAYE, DATE_MESU) "
           "VALUES (?, ?, ?, ?, ?, ?)"),
         {1, u("1001"), u("2023/02/01"), 1234.5678, db::yesNoValue(true),
          db::dateTimeText(QDateTime(QDate(2023, 1, 31), QTime(0, 0)))});
    exec(u("INSERT INTO Tra_real (ID, EPNUM, DATE_FIN, MONTANT) VALUES (?, ?, ?, ?)"),
         {2, u("1001"), u("2023/01/31"), 0.1});
    // Yes/no: 0 when not given, "= 1" finds the paid line.
    EXPECT_EQ(column(u("SELECT ID FROM Tra_real WHERE PAYE = 1")), QStringList{u("1")});
    EXPECT_EQ(column(u("SELECT PAYE FROM Tra_real ORDER BY ID")), QStringList({u("1"), u("0")}));
    // Text dates sort as dates.
    EXPECT_EQ(column(u("SELECT DATE_FIN FROM Tra_real ORDER BY DATE_FIN")),
              QStringList({u("2023/01/31"), u("2023/02/01")}));
    EXPECT_EQ(column(u("SELECT DATE_MESU FROM Tra_real WHERE ID = ?"), {1}),
              QStringList{u("2023-01-31T00:00:00")});
    QSqlQuery sum = BoundSql{u("SELECT sum(MONTANT) FROM Tra_real"), {}}.run(db());
    ASSERT_TRUE(sum.next());
    EXPECT_EQ(sum.value(0).toDouble(), 1234.5678 + 0.1);

    // Currency keeps its four decimals and reads back as a number.
    exec(u("INSERT INTO SDERP (EPNUM, AUTRD1) VALUES (?, ?)"), {u("1001"), 12.3456});
    QSqlQuery money = BoundSql{u("SELECT AUTRD1 FROM SDERP"), {}}.run(db());
    ASSERT_TRUE(money.next());
    EXPECT_EQ(money.value(0).toDouble(), 12.3456);
}

TEST_P(Engines, UpsertReturningKeysLimitAndRowKey)
{
    const QStringList cols = {u("FICHIER"), u("TAILLE"), u("MODIFIE"), u("NB_ENREG")};
    const QString upsert = db::upsertSql(u("COPIE_AVANTAGE"), {u("FICHIER")}, cols, engine());
    // Nanoseconds since 1970: past 32 bits.
    const qint64 modified = Q_INT64_C(1765000000123456789);
    exec(upsert, {u("EMPLOY.DBF"), 100, modified, 3});
    exec(upsert, {u("employ.dbf"), 200, modified + 1, 4});
    exec(upsert, {u("CONTRA.DBF"), 50, modified, 1});
    EXPECT_EQ(column(u("SELECT TAILLE || '/' || MODIFIE FROM COPIE_AVANTAGE WHERE FICHIER = ?"),
                     {u("EMPLOY.DBF")}),
              QStringList{u("200/%1").arg(modified + 1)});

    // Generated keys come back from the insert itself.
    const QString insert = db::insertReturningSql(u("SDERP"), {u("EPNUM")}, u("ID"), engine());
    QSqlQuery first = BoundSql{insert, {u("1001")}}.run(db());
    ASSERT_TRUE(first.next());
    QSqlQuery second = BoundSql{insert, {u("1002")}}.run(db());
    ASSERT_TRUE(second.next());
    EXPECT_EQ(second.value(0).toLongLong(), first.value(0).toLongLong() + 1);

    // Rows copied with their keys: the next generated key follows the highest.
    exec(u("INSERT INTO SDERP (ID, EPNUM) VALUES (?, ?)"), {40, u("1003")});
    db::resetKeyGenerators(db(), *db::paySchema().table(u("SDERP")));
    QSqlQuery next = BoundSql{insert, {u("1004")}}.run(db());
    ASSERT_TRUE(next.next());
    EXPECT_EQ(next.value(0).toLongLong(), 41);

    EXPECT_EQ(column(u("SELECT EPNUM FROM SDERP ORDER BY ID") + db::limitClause(), {2}),
              QStringList({u("1001"), u("1002")}));

    // Every table has its row key, on both engines.
    QSqlQuery key = BoundSql{u("SELECT rowid FROM Tmp_vac"), {}}.run(db());
    EXPECT_FALSE(key.next());
    exec(u("INSERT INTO Tmp_vac (CONTRAT) VALUES (?)"), {u("C-1")});
    const QStringList keys = column(u("SELECT rowid FROM Tmp_vac"));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(column(u("SELECT CONTRAT FROM Tmp_vac WHERE rowid = ?"), {keys.first()}),
              QStringList{u("C-1")});
}

TEST_P(Engines, GeomaticsTablesReadAsGeoFromThePayConnection)
{
    exec(u("INSERT INTO geo.Inf_prod (NO_ACT, NOM_PROD) VALUES (?, ?)"), {u("0042"), u("Côté")});
    exec(u("INSERT INTO PROJET (PROJET, NO_ACT) VALUES (?, ?)"), {u("P-1"), u("0042")});
    EXPECT_EQ(column(u("SELECT O.NOM_PROD FROM PROJET P INNER JOIN geo.Inf_prod O "
                       "ON P.NO_ACT = O.NO_ACT WHERE P.PROJET = ?"),
                     {u("p-1")}),
              QStringList{u("Côté")});
}

// The generic write path: a row written, read back, changed and deleted through the
// writer, and read through record sets, the same on both engines.
TEST_P(Engines, RecordWriterAndRecordSetsWork)
{
    using lumbra::data::Record;
    using lumbra::data::RecordRules;
    using lumbra::data::RecordSet;
    using lumbra::data::RecordWriter;
    // SDERP has a second generated key (ID): move it away from the row key, so that a
    // key read back from the wrong generator shows.
    exec(u("INSERT INTO SDERP (ID, EPNUM) VALUES (?, ?)"), {40, u("0001")});
    db::resetKeyGenerators(db(), *db::paySchema().table(u("SDERP")));

    lumbra::data::SilentInteraction silent;
    RecordRules rules;
    RecordWriter writer(db(), silent, rules);
    Record row = writer.newRecord(u("SDERP"), {{u("EPNUM"), u("1001")}, {u("CONTRAT"), u("C-1")}});
    writer.post(row);
    EXPECT_EQ(QString::number(row.rowId()),
              column(u("SELECT rowid FROM SDERP WHERE EPNUM = ?"), {u("1001")}).value(0));

    Record stored = writer.load(u("SDERP"), row.rowId());
    EXPECT_FALSE(stored.contains(u("rowid")));
    EXPECT_EQ(stored.value(u("CONTRAT")).toString(), u("C-1"));
    EXPECT_EQ(stored.value(u("ID")).toLongLong(), 41);
    writer.edit(stored);
    stored.setValue(u("CONTRAT"), u("C-2"));
    writer.post(stored);
    EXPECT_EQ(column(u("SELECT CONTRAT FROM SDERP WHERE ID = ?"), {41}), QStringList{u("C-2")});

    QStringList declared;
    for (const db::ColumnDef &c : db::paySchema().table(u("SDERP"))->columns)
        declared << c.name.toLower();
    const auto lower = [](QStringList names) {
        for (QString &n : names)
            n = n.toLower();
        return names;
    };
    RecordSet table(writer);
    table.setTable(u("SDERP"));
    table.setFilter(u("EPNUM = ?"), {u("1001")});
    table.select();
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(lower(table.fieldNames()), declared);
    EXPECT_EQ(table.rowId(0), row.rowId());

    // A query of its own, filtered and ordered: wrapped, the row key not among its fields.
    RecordSet query(writer);
    query.setQuery(u("SELECT * FROM SDERP"));
    query.setFilter(u("CONTRAT = ?"), {u("c-2")});
    query.setOrderBy(u("ID"));
    query.select();
    ASSERT_EQ(query.rowCount(), 1);
    EXPECT_EQ(lower(query.fieldNames()), declared);

    writer.remove(stored);
    EXPECT_EQ(column(u("SELECT EPNUM FROM SDERP ORDER BY ID")), QStringList{u("0001")});
}

INSTANTIATE_TEST_SUITE_P(BothEngines, Engines,
                         ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         lumbra::test::engineName);

}  // namespace
