/*
 * Checks the declared pay and geomatics schemas against real SQLite files created from those
 * declarations. The fixture creates the geomatics file through a handle scoped to one block, then
 * creates the pay file and attaches the geomatics file to it as "geo". Every query therefore runs
 * on pay() and reaches geomatics tables through the geo prefix. The tests compare table lists,
 * column type classes and widths, numbered column families, column order, named indexes,
 * case-insensitive text, text dates, stored value forms, and a join across both files. The
 * SchemaUpgrade tests build older tables by hand and check what adding columns and keys reports,
 * and that a second run adds nothing.
 */
#include "data/schema.h"

#include "test_schema_support.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lumbra::testing::columnNames;
using lumbra::testing::columnsOf;
using lumbra::testing::ScratchDb;
namespace db = lumbra::db;

namespace {

// Converts UTF-8 literals to QString, as the other test file's helper does.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

/// Both databases created from their declarations in a scratch folder, the
/// geomatics file attached to the pay connection as "geo" (as the cross-file
/// queries of the program read it).
class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An invalid scratch folder would leave no path for either file.
        ASSERT_TRUE(dir_.isValid());
        const QString geoFile = dir_.filePath(q("geo.sqlite"));
        {
            // This handle lives only inside the block; the file stays on disk for the ATTACH
            // below.
            ScratchDb geo(geoFile);
            ASSERT_TRUE(geo.db().isOpen());
            db::createMissingTables(geo.db(), db::geomaticsSchema());
        }
        pay_ = std::make_unique<ScratchDb>(dir_.filePath(q("pay.sqlite")));
        ASSERT_TRUE(pay().isOpen());
        db::createMissingTables(pay(), db::paySchema());
        QSqlQuery attach(pay());
        // The file path is bound as a value rather than pasted into the SQL text.
        attach.prepare(q("ATTACH DATABASE ? AS geo"));
        attach.addBindValue(geoFile);
        ASSERT_TRUE(attach.exec()) << attach.lastError().text().toStdString();
    }

    // Each call returns the pay connection; geomatics tables are reached through it with the geo
    // prefix.
    QSqlDatabase pay() const { return pay_->db(); }

    /// Runs a prepared statement with its bound values; fails the test on error.
    QSqlQuery run(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(pay());
        // EXPECT rather than ASSERT, so a bad statement is reported and the caller still gets back
        // a query, which then yields no rows.
        EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant &v : values)
            query.addBindValue(v);
        EXPECT_TRUE(query.exec()) << sql.toStdString() << ": "
                                  << query.lastError().text().toStdString();
        return query;
    }

    // Returns the first result column as strings, in the order the query gives them.
    QStringList firstColumn(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query = run(sql, values);
        QStringList out;
        while (query.next())
            out << query.value(0).toString();
        return out;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ScratchDb> pay_;
};

TEST_F(SchemaTest, FreshFilesHoldTheWholeDeclaration)
{
    // On fresh files checkSchema must report nothing; the geomatics check reads through the
    // attachment named geo.
    EXPECT_EQ(db::checkSchema(pay(), db::paySchema()), QStringList());
    EXPECT_EQ(db::checkSchema(pay(), db::geomaticsSchema(), q("geo")), QStringList());
    const QStringList payTables = {
        q("CONSTANT"), q("CONST_T"), q("ACTIVITE"), q("TAUX"), q("Ess_inv"), q("Taux_cd"),
        q("EQUIPE"), q("PROJET"), q("Droit_c"), q("Usine"), q("Camion"), q("Taux_tr"),
        q("Employ"), q("CONTRA"), q("Mesuapp"), q("Mesutig"), q("Mesupmp"), q("Debardsc"),
        q("Emp_pay"), q("Tra_real"), q("SDERP"), q("TRAV_PAY"), q("PAYEE"), q("CUMULE"),
        q("Tmp_vac"), q("TEMP_DEP"), q("EMP_TECH"), q("Feuille_t"), q("Horaire_j"),
        q("VkAccesD"), q("VkAccesD_liste"), q("Invpe"), q("Transact"), q("Livraiso"),
        q("Mesuliv"), q("Tmp_ced"), q("Tmp_inv"), q("Tmp_r1"), q("tmp_mult"), q("tmp_m_c"),
        // Our own: vacation balance and supplier totals changes waiting for AVANTAGE,
        // the periods reversed, what the AVANTAGE copies were taken from.
        q("EVAD_JOURNAL"), q("FOURNI_JOURNAL"), q("RENVERSEMENT"), q("COPIE_AVANTAGE")};
    // Sorted without case so the list matches the query's ORDER BY name COLLATE NOCASE.
    const auto sorted = [](QStringList names) {
        names.sort(Qt::CaseInsensitive);
        return names;
    };
    // Names starting with sqlite belong to SQLite's own tables, such as sqlite_sequence, which the
    // declaration does not list.
    EXPECT_EQ(firstColumn(q("SELECT name FROM sqlite_master WHERE type = 'table' "
                            "AND name NOT LIKE 'sqlite%' ORDER BY name COLLATE NOCASE")),
              sorted(payTables));
    // The geo listing has no sqlite filter, so any internal table there would show up as a
    // mismatch.
    EXPECT_EQ(firstColumn(q("SELECT name FROM geo.sqlite_master WHERE type = 'table' "
                            "ORDER BY name COLLATE NOCASE")),
              sorted({q("Inf_prod"), q("Inf_prop"), q("Inf_pres"), q("List_lot"),
                      q("Municipa"), q("U_cadast"), q("ACTION")}));
    // Running the creation and the upgrade again on complete files changes nothing.
    db::createMissingTables(pay(), db::paySchema());
    // addMissingColumns returns the names it added as Table.COLUMN; on a complete file the list is
    // empty.
    EXPECT_EQ(db::addMissingColumns(pay(), db::paySchema()), QStringList());
}

// Rows typed from the description of the two databases, one per column kind and
// table family: the type class SQLite reports and, for text, the declared width.
struct ExpectedColumn {
    const char *table;
    const char *column;
    const char *typeClass;  // affinity: TEXT, REAL, INTEGER, NUMERIC
    int width;              // VARCHAR(width); 0: no width checked
};

// Pay tables only; the geomatics rows have their own test, which reads them through geo.
const ExpectedColumn kExpected[] = {
    {"CONSTANT", "DATE_DEBUT", "TEXT", 10},
    {"CONSTANT", "Date_e_chq", "TEXT", 10},
    {"CONSTANT", "POUR_REV20", "REAL", 0},
    {"CONSTANT", "POS_VAC", "TEXT", 0},
    {"CONSTANT", "RECH_PROJ3", "TEXT", 0},
    {"CONSTANT", "NO_GL_BANQ", "TEXT", 5},
    {"CONSTANT", "NO_GL_D_I5", "TEXT", 5},
    {"CONSTANT", "CONTRAT_US", "TEXT", 10},
    {"CONSTANT", "DED_INV5", "TEXT", 0},
    {"CONSTANT", "TIGE_PAY_V", "NUMERIC", 0},  // yes/no
    {"CONSTANT", "APP_CORDE", "TEXT", 1},
    {"CONSTANT", "GET_NO_EMP", "TEXT", 1},
    {"CONST_T", "TAUX_KM_C5", "REAL", 0},
    {"CONST_T", "POS_DEPL", "REAL", 0},
    {"CONST_T", "REV_HRE10", "NUMERIC", 0},
    {"ACTIVITE", "ID", "INTEGER", 0},
    {"ACTIVITE", "CODE_KORVO", "TEXT", 4},
    {"ACTIVITE", "NO_CSST", "REAL", 0},
    {"TAUX", "TAUX_CLAS", "REAL", 0},
    {"TAUX", "TYPE_ACT", "TEXT", 1},
    {"Ess_inv", "ARBRE", "TEXT", 40},
    {"Ess_inv", "CAMION_PAY", "NUMERIC", 0},
    {"Ess_inv", "DED_TAUX5", "REAL", 0},
    {"Ess_inv", "PRIX_PREL", "REAL", 0},
    {"Taux_cd", "CUBE98", "REAL", 0},
    {"Taux_cd", "ID", "INTEGER", 0},
    {"EQUIPE", "PART_BUC4", "REAL", 0},
    {"EQUIPE", "DATE_MAJ", "NUMERIC", 0},  // date/time
    {"PROJET", "NOMPROJ", "TEXT", 35},
    {"PROJET", "NO_ACT", "TEXT", 4},
    {"PROJET", "ID_PROP", "TEXT", 10},
    {"Droit_c", "VOL_ESTIME", "REAL", 0},
    {"Usine", "TRANS_FACT", "NUMERIC", 0},
    {"Camion", "NO_FOUNI", "TEXT", 0},
    {"Taux_tr", "CODEARB", "TEXT", 15},
    {"Employ", "EACTIF", "TEXT", 1},
    {"Employ", "EVAD", "TEXT", 0},  // copied as text
    {"CONTRA", "CONOM", "TEXT", 0},
    {"Mesuapp", "DATE_MESU", "NUMERIC", 0},
    {"Mesuapp", "REPORT_C", "NUMERIC", 0},
    {"Mesuapp", "MONT_D_M", "REAL", 0},
    {"Mesuapp", "PILE10", "TEXT", 0},
    {"Mesuapp", "HAUT10", "REAL", 0},
    {"Mesutig", "TIGE96", "REAL", 0},
    {"Mesutig", "RED10", "REAL", 0},
    {"Mesupmp", "TIGE_16_19", "REAL", 0},
    {"Mesupmp", "BUCHERON4", "TEXT", 0},
    {"Debardsc", "REPORT_I", "NUMERIC", 0},
    {"Emp_pay", "EFLAGREV", "TEXT", 20},
    {"Emp_pay", "EPRCEMP20", "REAL", 0},
    {"Emp_pay", "TVQ", "NUMERIC", 0},
    {"Tra_real", "CLASSE", "TEXT", 25},
    {"Tra_real", "NO_FEUILLE", "TEXT", 20},
    {"TRAV_PAY", "TRANS_PAY", "NUMERIC", 0},
    {"SDERP", "ID", "INTEGER", 0},
    {"SDERP", "AUTRD10", "NUMERIC", 0},  // currency
    {"SDERP", "AUTRD11", "REAL", 0},
    {"SDERP", "NB_SEMAINE", "INTEGER", 0},  // short integer
    {"SDERP", "REMARQUE2", "TEXT", 35},
    {"PAYEE", "ID", "INTEGER", 0},
    {"CUMULE", "C_DED_S20", "REAL", 0},
    {"Tmp_vac", "Nomcontrat", "TEXT", 0},
    {"TEMP_DEP", "NB_SEMAINE", "TEXT", 0},
    {"TEMP_DEP", "CVAC_AN_PR", "REAL", 0},
    {"TEMP_DEP", "C_DED20", "REAL", 0},
    {"TEMP_DEP", "BANQ_CAIS", "TEXT", 0},
    {"EMP_TECH", "AFF_REV10", "NUMERIC", 0},
    {"EMP_TECH", "MAX_DED2", "REAL", 0},
    {"Feuille_t", "Date_jour", "TEXT", 10},
    {"Feuille_t", "Couleur", "INTEGER", 0},
    {"Horaire_j", "P1730", "TEXT", 10},
    {"Horaire_j", "C0600", "REAL", 0},
    {"Horaire_j", "EPNUM", "TEXT", 4},
    {"Horaire_j", "ID", "INTEGER", 0},
    {"VkAccesD", "NO_SEQUENT", "TEXT", 0},
    {"VkAccesD_liste", "NAS", "TEXT", 19},
    {"Invpe", "ID_INVPE", "INTEGER", 0},
    {"Invpe", "ID_TRANSAC", "TEXT", 10},
    {"Invpe", "DATE_MAJ_F", "NUMERIC", 0},
    {"Invpe", "Inv_final", "REAL", 0},
    {"Transact", "LIVREE", "NUMERIC", 0},
    {"Transact", "CEDULE", "TEXT", 0},
    {"Livraiso", "DED_TRANS1", "REAL", 0},
    {"Livraiso", "Ref_car_u", "TEXT", 0},
    {"Mesuliv", "Cree", "NUMERIC", 0},
    {"Mesuliv", "MONT_C_4", "REAL", 0},
    {"Tmp_ced", "DATE_A_LIV", "TEXT", 0},
    {"Tmp_ced", "VOL_A_LIVR", "REAL", 0},
    {"Tmp_inv", "Vol_a_livr", "REAL", 0},
    {"Tmp_inv", "Provenance", "TEXT", 0},
    {"Tmp_r1", "Essence15", "TEXT", 0},
    {"Tmp_r1", "Vol_cont15", "REAL", 0},
    {"Tmp_r1", "Solde_date", "REAL", 0},
    {"Tmp_r1", "PASSE", "TEXT", 0},
    {"tmp_mult", "RESUL_TOT", "REAL", 0},
    {"tmp_m_c", "CONUM", "TEXT", 0},
};

TEST_F(SchemaTest, SampleColumnsHaveTheirTypeClassAndWidth)
{
    for (const ExpectedColumn &e : kExpected) {
        SCOPED_TRACE(std::string(e.table) + "." + e.column);
        QString declared;
        // columnsOf yields name and declared-type pairs; the name match ignores case, as SQLite
        // does for column names.
        for (const auto &[name, type] : columnsOf(pay(), q(e.table))) {
            if (name.compare(q(e.column), Qt::CaseInsensitive) == 0)
                declared = type;
        }
        // declared stays empty unless a column of that name with a declared type was found.
        ASSERT_FALSE(declared.isEmpty()) << "column missing";
        // affinityOf turns the declared type text into one of the four classes that typeClass
        // names.
        EXPECT_EQ(db::affinityOf(declared), q(e.typeClass));
        if (e.width > 0) {
            // Only the start of the declared type is compared, so anything after the parenthesis
            // is not checked.
            EXPECT_TRUE(declared.startsWith(QStringLiteral("VARCHAR(%1)").arg(e.width)))
                << declared.toStdString();
        }
    }
}

TEST_F(SchemaTest, GeomaticsColumnsHaveTheirTypeClass)
{
    // The geomatics rows carry no widths, so their width stays 0 and only the type class is
    // checked.
    const ExpectedColumn rows[] = {
        {"Inf_prod", "NO_ACT", "TEXT", 0},   {"Inf_prod", "Liste_lot", "TEXT", 0},
        {"Inf_prop", "Id_prop", "TEXT", 0},  {"Inf_prop", "DATE_PSG", "NUMERIC", 0},
        {"Inf_prop", "REFERENCE", "TEXT", 0}, {"Inf_pres", "No_presc", "TEXT", 0},
        {"List_lot", "No_act", "TEXT", 0},   {"Municipa", "NOM_MUNIC", "TEXT", 0},
        {"U_cadast", "Code_cadas", "TEXT", 0}, {"ACTION", "Nb_act", "INTEGER", 0},
        {"ACTION", "ANNULE", "TEXT", 0},
    };
    for (const ExpectedColumn &e : rows) {
        SCOPED_TRACE(std::string(e.table) + "." + e.column);
        QString declared;
        // The third argument names the attached schema, so the lookup reads geo's tables through
        // the pay connection.
        for (const auto &[name, type] : columnsOf(pay(), q(e.table), q("geo"))) {
            if (name.compare(q(e.column), Qt::CaseInsensitive) == 0)
                declared = type;
        }
        ASSERT_FALSE(declared.isEmpty()) << "column missing";
        EXPECT_EQ(db::affinityOf(declared), q(e.typeClass));
    }
}

// Names that match a pattern, in stored order.
QStringList matching(const QStringList &names, const char *pattern)
{
    // Matching ignores case, as the column lookups elsewhere in this file do.
    const QRegularExpression re(q(pattern), QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    // The input's order is kept, and columnNames gives that order, which is what the first and
    // last checks rely on.
    for (const QString &n : names) {
        if (re.match(n).hasMatch())
            out << n;
    }
    return out;
}

TEST_F(SchemaTest, NumberedFamiliesAreComplete)
{
    struct Family {
        const char *table;
        const char *pattern;
        int count;
        const char *first;
        const char *last;
    };
    // The counts fit steps of two: 4 to 98 gives (98 − 4) / 2 + 1 = 48, and 10 to 96 gives 44. The
    // half-hour slots from 0600 to 1800 give 12 × 2 + 1 = 25, and Mesupmp's 70 is 5 lengths by 14
    // suffixes.
    const Family families[] = {
        {"Taux_cd", "^COUPE\\d+$", 48, "COUPE4", "COUPE98"},
        {"Taux_cd", "^DEBARD\\d+$", 48, "DEBARD4", "DEBARD98"},
        {"Taux_cd", "^CUBE\\d+$", 48, "CUBE4", "CUBE98"},
        {"Horaire_j", "^P\\d{4}$", 25, "P0600", "P1800"},
        {"Horaire_j", "^C\\d{4}$", 25, "C0600", "C1800"},
        {"Mesutig", "^TIGE\\d+$", 44, "TIGE10", "TIGE96"},
        {"Mesutig", "^RED\\d+$", 44, "RED10", "RED96"},
        {"Mesuapp", "^PILE\\d+$", 10, "PILE1", "PILE10"},
        {"Mesuapp", "^LONG\\d+$", 10, "LONG1", "LONG10"},
        {"Mesupmp", "^TIGE_\\d+_\\d+$", 70, "TIGE_8_6", "TIGE_16_19"},
        {"CONSTANT", "^POUR_REV\\d+$", 20, "POUR_REV1", "POUR_REV20"},
        {"SDERP", "^AUTRD\\d+$", 20, "AUTRD1", "AUTRD20"},
        {"SDERP", "^AUTD\\d+$", 20, "AUTD1", "AUTD20"},
        {"CUMULE", "^C_REV_S\\d+$", 20, "C_REV_S1", "C_REV_S20"},
        {"Emp_pay", "^EFIXREV\\d+$", 20, "EFIXREV1", "EFIXREV20"},
        {"TEMP_DEP", "^REV_SUP\\d+$", 20, "REV_SUP1", "REV_SUP20"},
        {"TEMP_DEP", "^C_DED\\d+$", 20, "C_DED1", "C_DED20"},
        {"EMP_TECH", "^REV_HRE\\d+$", 10, "REV_HRE1", "REV_HRE10"},
        {"Feuille_t", "^KM_CLASSE\\d+$", 5, "KM_CLASSE1", "KM_CLASSE5"},
        {"Tmp_r1", "^Volume\\d+$", 15, "Volume1", "Volume15"},
        {"Livraiso", "^DEDUCTION\\d+$", 5, "DEDUCTION1", "DEDUCTION5"},
        {"tmp_mult", "^Resultat\\d+$", 10, "Resultat1", "Resultat10"},
    };
    for (const Family &f : families) {
        SCOPED_TRACE(std::string(f.table) + " " + f.pattern);
        const QStringList names = matching(columnNames(pay(), q(f.table)), f.pattern);
        // ASSERT stops this family before first() and last() could read an empty list.
        ASSERT_EQ(names.size(), f.count);
        EXPECT_EQ(names.first(), q(f.first));
        EXPECT_EQ(names.last(), q(f.last));
    }
    // Every length and suffix of the board-feet grid, including the 5-inch column 18.
    const QStringList pmp = columnNames(pay(), q("Mesupmp"));
    // Lengths 8, 10, 12, 14 and 16 times suffixes 6 to 19 give 5 × 14 = 70 names; this loop proves
    // each exists, and the count above rules out extras.
    for (int length = 8; length <= 16; length += 2) {
        for (int k = 6; k <= 19; ++k) {
            const QString name = QStringLiteral("TIGE_%1_%2").arg(length).arg(k);
            EXPECT_TRUE(pmp.contains(name)) << name.toStdString();
        }
    }
    // Horaire_j steps by half hours: the second slot is 06:30, the 24th 17:30.
    const QStringList halfHours = matching(columnNames(pay(), q("Horaire_j")), "^P\\d{4}$");
    // Index 23 is 06:00 plus 23 half hours, which is 17:30.
    EXPECT_EQ(halfHours.at(1), q("P0630"));
    EXPECT_EQ(halfHours.at(23), q("P1730"));
}

TEST_F(SchemaTest, OrderedTablesKeepTheirColumnOrder)
{
    const QStringList workLines = {
        q("ID"), q("EPNUM"), q("DATE_FIN"), q("CODE_ACT"), q("PROJET"), q("CONTRAT"),
        q("CLASSE"), q("TAUX"), q("QUANTITE"), q("MONTANT"), q("DATE_MESU"), q("NO_FEUILLE"),
        q("CODEARB"), q("VOLUME"), q("NB_TIGE_N"), q("EQUIPE"), q("RETARDE"), q("PAYE"),
        q("TRANS_PAY"), q("TYPE_ACT")};
    // TRAV_PAY keeps Tra_real's exact order, which the later INSERT INTO TRAV_PAY SELECT * from
    // Tra_real relies on.
    EXPECT_EQ(columnNames(pay(), q("Tra_real")), workLines);
    EXPECT_EQ(columnNames(pay(), q("TRAV_PAY")), workLines);

    EXPECT_EQ(columnNames(pay(), q("ACTIVITE")),
              QStringList({q("ID"), q("CODE_ACT"), q("NOM_ACT"), q("CONTRAT"), q("CODE_KORVO"),
                           q("NO_CSST")}));
    EXPECT_EQ(columnNames(pay(), q("PROJET")),
              QStringList({q("ID"), q("PROJET"), q("NOMPROJ"), q("NO_ACT"), q("CONTRAT"),
                           q("ID_PROP"), q("REPORT_I"), q("ANCIEN_NOM")}));
    EXPECT_EQ(columnNames(pay(), q("VkAccesD_liste")),
              QStringList({q("ID"), q("NOM_EMPL"), q("TRANSIT"), q("FOLIO"), q("MONTANT"),
                           q("NAS")}));

    const QStringList species = columnNames(pay(), q("Ess_inv"));
    EXPECT_EQ(species.mid(0, 8),
              QStringList({q("CODEARB"), q("ARBRE"), q("UNITE_PAIE"), q("FACTEUR_C"),
                           q("UNITE_CLI"), q("CONTINGENT"), q("CAMION_PAY"), q("DED_POURC1")}));
    EXPECT_EQ(species.mid(species.size() - 4),
              QStringList({q("DED_T_POUR"), q("DED_T_TAUX"), q("PRIX_DROIT"), q("PRIX_PREL")}));

    const QStringList rates = columnNames(pay(), q("Taux_cd"));
    // Seven leading columns, three families of 48, then ID last: 7 + 144 + 1 = 152.
    EXPECT_EQ(rates.size(), 7 + 3 * 48 + 1);
    EXPECT_EQ(rates.mid(0, 8), QStringList({q("CODEARB"), q("ACTIVITE"), q("COUPE"),
                                            q("DEBARD_H"), q("DEBARD_M"), q("DEBARD_SCH"),
                                            q("DEBARD_SCM"), q("COUPE4")}));
    // DEBARD4 follows the 48 COUPE columns at 7 + 48 = 55; CUBE4 follows the DEBARD columns at 7 +
    // 96 = 103.
    EXPECT_EQ(rates.at(7 + 48), q("DEBARD4"));
    EXPECT_EQ(rates.at(7 + 96), q("CUBE4"));
    EXPECT_EQ(rates.last(), q("ID"));

    const QStringList sderp = columnNames(pay(), q("SDERP"));
    EXPECT_EQ(sderp.mid(0, 5), QStringList({q("ID"), q("EPNUM"), q("CONTRAT"), q("DATE_FIN"),
                                            q("EPOUR_VAC")}));
    // Ten positions separate AUTRD1 at 5 from AUTD1 at 15, and AUTRD11 at 47 from AUTD11 at 57.
    EXPECT_EQ(sderp.at(5), q("AUTRD1"));
    EXPECT_EQ(sderp.at(15), q("AUTD1"));
    EXPECT_EQ(sderp.at(25), q("VACACC"));
    EXPECT_EQ(sderp.indexOf(q("NB_SEMAINE")), 36);
    EXPECT_EQ(sderp.indexOf(q("CUM_VAC_PR")), 46);
    EXPECT_EQ(sderp.at(47), q("AUTRD11"));
    EXPECT_EQ(sderp.at(57), q("AUTD11"));
    EXPECT_EQ(sderp.last(), q("AUTD20"));
    // PAYEE must match SDERP column for column, because archiving copies rows with SELECT *.
    EXPECT_EQ(columnNames(pay(), q("PAYEE")), sderp);

    const QStringList day = columnNames(pay(), q("Horaire_j"));
    // The 25 P slots fill positions 0 to 24 and the 25 C slots fill 25 to 49, then EPNUM,
    // DATE_JOUR and ID take 50 to 52.
    EXPECT_EQ(day.first(), q("P0600"));
    EXPECT_EQ(day.at(25), q("C0600"));
    EXPECT_EQ(day.mid(50), QStringList({q("EPNUM"), q("DATE_JOUR"), q("ID")}));
}

TEST_F(SchemaTest, NamedIndexesExistOnTheirColumns)
{
    struct Index {
        const char *table;
        const char *name;
        QStringList columns;
    };
    const Index indexes[] = {
        {"ACTIVITE", "CODE_ACT", {q("CODE_ACT")}},
        {"Ess_inv", "CODEARB", {q("CODEARB")}},
        {"Taux_cd", "COD_ACT", {q("CODEARB"), q("ACTIVITE")}},
        {"PROJET", "PROJET", {q("PROJET")}},
        {"Camion", "CODE", {q("CODE")}},
        {"Employ", "EPNUM", {q("EPNUM")}},
        {"EMP_TECH", "EPNOM", {q("EPNOM")}},
        {"TEMP_DEP", "CODE_ACT", {q("EPNUM")}},
        {"TEMP_DEP", "TRANSIT", {q("TRANSIT"), q("FOLIO")}},
        {"Tmp_r1", "LETTRE", {q("NOM_PROD"), q("NO_ACT"), q("Cadastre"), q("RANG"), q("LOT")}},
        {"Tmp_inv", "NOM", {q("Nom"), q("Codearb")}},
        {"Tmp_inv", "PROJET", {q("Projet"), q("Codearb")}},
        {"Tmp_inv", "CODEARB", {q("Codearb"), q("Nom")}},
        {"Tmp_inv", "CODEARB_P", {q("Codearb"), q("Projet")}},
        {"Tmp_inv", "MUNICIPAL", {q("Municipal"), q("Codearb")}},
        {"Tmp_inv", "CODEARB_M", {q("Codearb"), q("Municipal")}},
        {"Tmp_ced", "Non_livre", {q("NOM_PROD"), q("PROJET"), q("CODEARB"), q("DATE_TRANS")}},
        {"tmp_mult", "Section", {q("SECTION1"), q("SECTION2"), q("NO_GL")}},
    };
    for (const Index &ix : indexes) {
        // An index name is its table, an underscore and its key name, for example Taux_cd_COD_ACT.
        const QString name = q(ix.table) + QLatin1Char('_') + q(ix.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(firstColumn(q("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {name}),
                  ix.columns);
    }
}

TEST_F(SchemaTest, TextComparesWithoutCaseWithBoundValues)
{
    // The apostrophe travels as a bound value, so it needs no quoting; finding the row again with
    // "d'ab" needs a case-insensitive comparison on CODEARB.
    run(q("INSERT INTO Ess_inv (CODEARB, ARBRE) VALUES (?, ?)"), {q("D'AB"), q("Sapin")});
    EXPECT_EQ(firstColumn(q("SELECT ARBRE FROM Ess_inv WHERE CODEARB = ?"), {q("d'ab")}),
              QStringList({q("Sapin")}));
    // Joins ignore case too: a work line typed "p-01" belongs to project "P-01".
    run(q("INSERT INTO PROJET (PROJET, NOMPROJ) VALUES (?, ?)"), {q("P-01"), q("Tremblay")});
    run(q("INSERT INTO Tra_real (ID, PROJET) VALUES (?, ?)"), {1, q("p-01")});
    EXPECT_EQ(firstColumn(q("SELECT P.NOMPROJ FROM Tra_real T INNER JOIN PROJET P "
                            "ON T.PROJET = P.PROJET")),
              QStringList({q("Tremblay")}));
    // A key differing only by case is a duplicate.
    run(q("INSERT INTO ACTIVITE (CODE_ACT) VALUES (?)"), {q("ABAT")});
    QSqlQuery dup(pay());
    dup.prepare(q("INSERT INTO ACTIVITE (CODE_ACT) VALUES (?)"));
    dup.addBindValue(q("abat"));
    // The second insert fails on the unique key, because "ABAT" and "abat" compare as equal.
    EXPECT_FALSE(dup.exec());
}

TEST_F(SchemaTest, TextDatesSortAsDates)
{
    int id = 0;  // the lines' IDs are a key
    for (const char *date : {"2023/02/01", "2022/12/31", "2023/01/31"})
        run(q("INSERT INTO Tra_real (ID, DATE_FIN) VALUES (?, ?)"), {++id, q(date)});
    // Zero-padded year/month/day text sorts in date order: 2022/12/31 < 2023/01/31 < 2023/02/01.
    EXPECT_EQ(firstColumn(q("SELECT DATE_FIN FROM Tra_real ORDER BY DATE_FIN")),
              QStringList({q("2022/12/31"), q("2023/01/31"), q("2023/02/01")}));
    // The bound bound is compared as text and includes the equal date.
    EXPECT_EQ(firstColumn(q("SELECT DATE_FIN FROM Tra_real WHERE DATE_FIN <= ? "
                            "ORDER BY DATE_FIN"), {q("2023/01/31")}),
              QStringList({q("2022/12/31"), q("2023/01/31")}));
}

TEST_F(SchemaTest, ValuesKeepTheirStoredForms)
{
    // ID is left out, and EPNUM is bound as text so its leading zeros can survive.
    run(q("INSERT INTO SDERP (EPNUM, CONTRAT, AUTRD1, NB_SEMAINE) VALUES (?, ?, ?, ?)"),
        {q("0012"), q("C-100"), 12.3456, 2});
    QSqlQuery row = run(q("SELECT ID, AUTRD1, NB_SEMAINE, TRANS_PAIE, EPNUM FROM SDERP"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toInt(), 1);  // assigned by the database
    // The REAL column keeps all four decimals of 12.3456.
    EXPECT_DOUBLE_EQ(row.value(1).toDouble(), 12.3456);
    EXPECT_EQ(row.value(2).toInt(), 2);
    EXPECT_EQ(row.value(3).toInt(), 0);  // yes/no defaults to false
    EXPECT_EQ(row.value(4).toString(), q("0012"));  // employee numbers keep their zeros

    // Archiving copies the rows with their ID; the archive accepts an ID it has seen
    // (the same pay row archived again after a correction).
    run(q("INSERT INTO PAYEE SELECT * FROM SDERP"));
    // The second copy stores ID 1 again, so PAYEE cannot have a unique key on ID.
    run(q("INSERT INTO PAYEE SELECT * FROM SDERP"));
    EXPECT_EQ(firstColumn(q("SELECT ID FROM PAYEE")), QStringList({q("1"), q("1")}));
    // Tra_real is empty here, so this only checks that the statement runs, which needs both tables
    // to have the same number of columns.
    run(q("INSERT INTO TRAV_PAY SELECT * FROM Tra_real"));

    run(q("INSERT INTO Transact (ID_TRANSAC, DATE_TRANS, TYPE_TRANS) VALUES (?, ?, ?)"),
        {q("A1B2C3D4E5"), q("2026-12-08T00:00:00"), q("R")});
    // ISO text timestamps compare as text, so BETWEEN the week's first and last second finds the
    // 8th.
    EXPECT_EQ(firstColumn(q("SELECT DATE_TRANS FROM Transact WHERE DATE_TRANS BETWEEN ? AND ?"),
                          {q("2026-12-06T00:00:00"), q("2026-12-12T23:59:59")}),
              QStringList({q("2026-12-08T00:00:00")}));
}

TEST_F(SchemaTest, ProjectsJoinTheAttachedGeomaticsFile)
{
    // The geo prefix writes into the attached file.
    run(q("INSERT INTO geo.Inf_prop (Id_prop, NO_ACT, Municip) VALUES (?, ?, ?)"),
        {q("P000000001"), q("0042"), q("34030")});
    run(q("INSERT INTO geo.Municipa (CODE_MUNIC, NOM_MUNIC) VALUES (?, ?)"),
        {q("34030"), q("Saint-Raymond")});
    // ID_PROP is stored with a lowercase p, yet the join below still finds P000000001, so the
    // comparison ignores case across the attachment.
    run(q("INSERT INTO PROJET (PROJET, ID_PROP) VALUES (?, ?)"), {q("2026-001"), q("p000000001")});
    EXPECT_EQ(firstColumn(q("SELECT M.NOM_MUNIC FROM PROJET P "
                            "INNER JOIN geo.Inf_prop L ON P.ID_PROP = L.Id_prop "
                            "INNER JOIN geo.Municipa M ON L.Municip = M.CODE_MUNIC")),
              QStringList({q("Saint-Raymond")}));
}

// An older file: CONST_T without the twenty timesheet flags, Employ without EACTIF.
TEST(SchemaUpgrade, AddsTheMissingColumnsOnceInTheirDeclaredOrder)
{
    QTemporaryDir dir;
    ScratchDb old(dir.filePath(q("old.sqlite")));
    QSqlQuery query(old.db());
    // Only the distance rates and POS_DEPL, none of the columns declared after them.
    ASSERT_TRUE(query.exec(q("CREATE TABLE CONST_T (TAUX_KM_C1 REAL, TAUX_KM_C2 REAL, "
                             "TAUX_KM_C3 REAL, TAUX_KM_C4 REAL, TAUX_KM_C5 REAL, POS_DEPL REAL)")));
    ASSERT_TRUE(query.exec(q("CREATE TABLE Employ (EPNUM TEXT, EPNOM TEXT, EPNOM2 TEXT, "
                             "EADR TEXT, EVIL TEXT, ECOD TEXT, EPOURVAC TEXT, EVAD TEXT, "
                             "EPNAS TEXT)")));
    // Twenty for CONST_T plus one for Employ gives 21. CONST_T's columns come in declared order
    // from REV_TRAN1 to REV_HRE10 at index 19, followed by Employ.EACTIF.
    const QStringList added = db::addMissingColumns(old.db(), db::paySchema());
    ASSERT_EQ(added.size(), 21);
    EXPECT_EQ(added.first(), q("CONST_T.REV_TRAN1"));
    EXPECT_EQ(added.at(19), q("CONST_T.REV_HRE10"));
    EXPECT_EQ(added.last(), q("Employ.EACTIF"));
    // The second run finds nothing left to add.
    EXPECT_EQ(db::addMissingColumns(old.db(), db::paySchema()), QStringList());
}

// A file from before the crews and mills had keys: the duplicates already there are
// reported, not fatal, and the keys that hold are still made.
TEST(SchemaUpgrade, KeysTheRowsAlreadyBreakAreReportedNotFatal)
{
    QTemporaryDir dir;
    ScratchDb old(dir.filePath(q("old.sqlite")));
    QSqlQuery query(old.db());
    ASSERT_TRUE(query.exec(q("CREATE TABLE EQUIPE (EQUIPE TEXT)")));
    // EQ01 appears twice, so a unique key on EQUIPE cannot be built.
    ASSERT_TRUE(query.exec(q("INSERT INTO EQUIPE VALUES ('EQ01'), ('EQ01')")));
    ASSERT_TRUE(query.exec(q("CREATE TABLE Usine (CODE TEXT, NOM TEXT)")));
    // The two mill codes differ, so the key on Usine can be made.
    ASSERT_TRUE(query.exec(q("INSERT INTO Usine VALUES ('BCP', 'Un'), ('BCQ', 'Deux')")));
    // Work lines from before their ID was a key: two lines share one.
    ASSERT_TRUE(query.exec(q("CREATE TABLE Tra_real (ID INTEGER, EPNUM TEXT, DATE_FIN TEXT)")));
    ASSERT_TRUE(query.exec(q("INSERT INTO Tra_real VALUES (7, '1001', 'a'), (7, '1002', 'a')")));

    QStringList problems;
    // The call returns one French message for each key the existing rows break, and does not
    // throw.
    ASSERT_NO_THROW(problems = db::createMissingIndexes(old.db(), db::paySchema()));
    EXPECT_EQ(problems, (QStringList{q("La clé EQUIPE (EQUIPE) n'est pas imposée : la table "
                                       "contient des doublons à corriger."),
                                     q("La clé Tra_real (ID) n'est pas imposée : la table "
                                       "contient des doublons à corriger.")}));
    // The mills' key holds from now on; running again changes nothing.
    EXPECT_FALSE(query.exec(q("INSERT INTO Usine VALUES ('BCP', 'Trois')")));
    // The duplicates are still there, so a rerun returns the same two messages.
    EXPECT_EQ(db::createMissingIndexes(old.db(), db::paySchema()), problems);
}

}  // namespace
