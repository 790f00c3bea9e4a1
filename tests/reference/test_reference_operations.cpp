/*
 * Tests the multi-table reference operations: species rename, complete project deletion, project
 * transfer, the contract filter on the project list, and crew role toggling. Each runs on an empty
 * scratch database that its fixture seeds. Every fixture pairs a row whose code contains a quote
 * with a neighbour that must not change, so each test checks both the quoting and that the change
 * stays on its key. Failures are forced with a duplicate code or an aborting trigger, and the
 * tests then check that every table is back as it was. The fixture's interaction_ records the
 * questions asked and the messages shown, and supplies the user's answer.
 */
#include "reference_fixture.h"

#include "reference/crews.h"
#include "reference/projects.h"
#include "reference/species.h"

using namespace lumbra;
using lumbra::testing::u;

namespace {

// Seeds one row per species in every table the rename touches. Both Taux_cd rows use activity
// ABAT, so the rate reload can be checked after the rename.
class SpeciesRename : public lumbra::testing::ReferenceDb {
protected:
    void SetUp() override
    {
        ReferenceDb::SetUp();
        // The species with a quote and a neighbour that must not move.
        for (const char *code : {"D'AB", "SAB"}) {
            const QString c = u(code);
            insert(u("Mesuapp"), {{u("NO_FEUILLE"), c}, {u("CODEARB"), c}});
            insert(u("Invpe"), {{u("ID_TRANSAC"), c}, {u("CODEARB"), c}});
            insert(u("Tra_real"), {{u("NO_FEUILLE"), c}, {u("CODEARB"), c}});
            insert(u("TRAV_PAY"), {{u("NO_FEUILLE"), c}, {u("CODEARB"), c}});
            insert(u("Taux_cd"), {{u("ACTIVITE"), u("ABAT")}, {u("CODEARB"), c}});
            insert(u("Ess_inv"), {{u("ARBRE"), c}, {u("CODEARB"), c}});
        }
    }
    // Follows whatever list speciesRenameTables returns, counting CODEARB = code in each table.
    // SCOPED_TRACE names the table on any failed count.
    void expectEverywhere(const QString &code, int rows)
    {
        for (const QString &table : reference::speciesRenameTables()) {
            SCOPED_TRACE(table.toStdString());
            EXPECT_EQ(count(table, u("CODEARB"), code), rows);
        }
    }
};

TEST_F(SpeciesRename, QuotedCodeIsRenamedInTheSixTables)
{
    // The list spells Trav_pay while the setup inserts into TRAV_PAY; SQLite table names ignore
    // case, so both name the same table.
    EXPECT_EQ(reference::speciesRenameTables(),
              (QStringList{u("Mesuapp"), u("Invpe"), u("Tra_real"), u("Trav_pay"), u("Taux_cd"),
                           u("Ess_inv")}));
    // The new code comes with surrounding spaces and is stored trimmed, as "B'OU". The neighbour
    // SAB still has exactly one row per table.
    EXPECT_TRUE(reference::renameSpecies(writer(), u("D'AB"), u("  B'OU ")));
    expectEverywhere(u("D'AB"), 0);
    expectEverywhere(u("B'OU"), 1);
    expectEverywhere(u("SAB"), 1);

    // The rate reload finds the renamed species by its quoted code.
    QSqlQuery q = reference::speciesRatesQuery(u("B'OU")).run(db_);
    // The reload only finds the ABAT row if the quote in "B'OU" reaches the query intact.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(u("ACTIVITE")).toString(), u("ABAT"));
}

TEST_F(SpeciesRename, EmptyBoxDoesNothing)
{
    // Only spaces trims to an empty code, so renameSpecies returns false without writing.
    EXPECT_FALSE(reference::renameSpecies(writer(), u("SAB"), u("   ")));
    expectEverywhere(u("SAB"), 1);
}

// Renaming onto an existing species fails at the last table; the five tables
// changed before it must come back.
TEST_F(SpeciesRename, FailureLeavesEveryTableAsItWas)
{
    // After the throw, one D'AB row per table shows that the earlier tables' changes were rolled
    // back.
    EXPECT_THROW(reference::renameSpecies(writer(), u("D'AB"), u("SAB")), UserError);
    expectEverywhere(u("D'AB"), 1);
    expectEverywhere(u("SAB"), 1);
    // A sixteen-character new code is refused with UserError as well.
    EXPECT_THROW(reference::renameSpecies(writer(), u("SAB"), u("SEIZE-CARACTERES")), UserError);
}

// Fixture with two projects, each having one row in six sheet tables and one Invpe row. The Invpe
// key links to Transact and Livraiso: "P'1" gives key "K1" and "P2" gives "K2".
class ProjectOperations : public lumbra::testing::ReferenceDb {
protected:
    // Project "P'1" with everything that hangs on it, and project "P2" beside it.
    void SetUp() override
    {
        ReferenceDb::SetUp();
        for (const char *code : {"P'1", "P2"}) {
            const QString p = u(code);
            const QString key = u("K") + p.right(1);
            insert(u("PROJET"), {{u("PROJET"), p}, {u("NOMPROJ"), u("Ancien")},
                                 {u("ID_PROP"), u("OLD")}});
            for (const char *table : {"Tra_real", "TRAV_PAY", "Mesuapp", "Mesutig", "Mesupmp",
                                      "Debardsc"})
                insert(u(table), {{u("PROJET"), p}});
            insert(u("Invpe"), {{u("PROJET"), p}, {u("ID_TRANSAC"), key}, {u("ID_PROP"), u("OLD")}});
            insert(u("Transact"), {{u("ID_TRANSAC"), key}, {u("TYPE_TRANS"), u("R")}});
            insert(u("Livraiso"), {{u("ID_TRANSAC"), key}, {u("NO_LIVRAIS"), key}});
        }
    }
};

TEST_F(ProjectOperations, CompleteDeletionRemovesTheProjectAndWhatHangsOnIt)
{
    // Returns true only after the single question, kDeleteQuestion, is answered yes; the
    // completion message is shown once.
    ASSERT_TRUE(reference::deleteProjectCompletely(writer(), u("P'1")));
    EXPECT_EQ(interaction_.asked, QStringList{reference::project_texts::kDeleteQuestion});
    EXPECT_EQ(interaction_.shown, QStringList{u("Épuration terminée !!!")});

    for (const char *table : {"Tra_real", "TRAV_PAY", "Mesuapp", "Mesutig", "Debardsc", "Invpe",
                              "PROJET"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(u(table), u("PROJET"), u("P'1")), 0);
        EXPECT_EQ(count(u(table), u("PROJET"), u("P2")), 1);
    }
    // Found through the inventory rows, so they went before those rows.
    EXPECT_EQ(count(u("Transact")), 1);
    EXPECT_EQ(count(u("Livraiso")), 1);
    EXPECT_EQ(count(u("Transact"), u("ID_TRANSAC"), u("K2")), 1);
    // Board-feet sheets stay.
    EXPECT_EQ(count(u("Mesupmp"), u("PROJET"), u("P'1")), 1);

    // The statement order: transactions and deliveries before the inventory.
    QStringList order;
    // Takes the third space-separated word of each statement, which is the table in a "DELETE FROM
    // table ..." statement, to check the order. Mesupmp does not appear in the list.
    for (const data::BoundSql &s : reference::projectDeletionStatements(u("X")))
        order << s.sql.section(u(" "), 2, 2);
    EXPECT_EQ(order, (QStringList{u("Tra_real"), u("Trav_pay"), u("Mesuapp"), u("Mesutig"),
                                  u("Debardsc"), u("Transact"), u("Livraiso"), u("Invpe"),
                                  u("PROJET")}));
}

TEST_F(ProjectOperations, AFailingStatementUndoesTheWholeDeletion)
{
    // The trigger aborts at Invpe, after seven statements have already run. The whole deletion
    // must still roll back and show no completion message.
    data::execBound(db_, u("CREATE TRIGGER keep_inv BEFORE DELETE ON Invpe "
                                "BEGIN SELECT RAISE(ABORT, 'inventaire verrouillé'); END"));
    EXPECT_THROW(reference::deleteProjectCompletely(writer(), u("P'1")), UserError);
    EXPECT_TRUE(interaction_.shown.isEmpty());
    for (const char *table : {"Tra_real", "TRAV_PAY", "Mesuapp", "Mesutig", "Debardsc", "Invpe",
                              "PROJET"})
        EXPECT_EQ(count(u(table), u("PROJET"), u("P'1")), 1) << table;
    EXPECT_EQ(count(u("Transact")), 2);
    EXPECT_EQ(count(u("Livraiso")), 2);
}

TEST_F(ProjectOperations, AnsweringNoDeletesNothing)
{
    // A "no" answer makes both deletion and transfer return false without writing anything.
    interaction_.answer = false;
    EXPECT_FALSE(reference::deleteProjectCompletely(writer(), u("P'1")));
    EXPECT_EQ(count(u("PROJET")), 2);
    EXPECT_FALSE(reference::transferProject(writer(), u("P'1"), u("NEW"), u("Tremblay")));
    EXPECT_EQ(count(u("Invpe"), u("ID_PROP"), u("NEW")), 0);
}

TEST_F(ProjectOperations, TransferMovesInventoryAndProjectToTheNewOwner)
{
    // A 40-character name is stored cut to 35; the P2 inventory keeps owner OLD.
    const QString longName = QString(40, QLatin1Char('T'));
    ASSERT_TRUE(reference::transferProject(writer(), u("P'1"), u("NEW"), longName));
    EXPECT_EQ(interaction_.shown, QStringList{u("Transfert Terminé ")});
    EXPECT_EQ(count(u("Invpe"), u("ID_PROP"), u("NEW")), 1);
    EXPECT_EQ(single(u("SELECT ID_PROP FROM Invpe WHERE PROJET = ?"), {u("P2")}), QVariant(u("OLD")));
    EXPECT_EQ(single(u("SELECT NOMPROJ FROM PROJET WHERE PROJET = ?"), {u("P'1")}),
              QVariant(longName.left(35)));

    // An empty new owner and an unknown project both throw.
    EXPECT_THROW(reference::transferProject(writer(), u("P'1"), u(""), u("X")), UserError);
    EXPECT_THROW(reference::transferProject(writer(), u("ABSENT"), u("NEW"), u("X")), UserError);
}

TEST_F(ProjectOperations, FilterShowsOnlyProjectsWithoutContract)
{
    data::execBound(db_, u("UPDATE PROJET SET CONTRAT = ? WHERE PROJET = ?"), {u("C-10"), u("P2")});
    // P3's contract is an empty string and P'1's is NULL; the filter treats both as having no
    // contract, so only P2 drops out.
    insert(u("PROJET"), {{u("PROJET"), u("P3")}, {u("CONTRAT"), u("")}});  // empty, not null

    // Collects PROJET in the order the query returns rows.
    auto listed = [this](bool only) {
        QStringList out;
        QSqlQuery q = reference::projectsQuery(only).run(db_);
        while (q.next())
            out << q.value(u("PROJET")).toString();
        return out;
    };
    EXPECT_EQ(listed(true), (QStringList{u("P'1"), u("P3")}));
    EXPECT_EQ(listed(false), (QStringList{u("P'1"), u("P2"), u("P3")}));
}

class CrewRoles : public lumbra::testing::ReferenceDb {};

TEST_F(CrewRoles, PressingARoleButtonTwiceAssignsThenFrees)
{
    // Crew E1 starts with cutter 2 held by 0007 and every other role empty.
    insert(u("EQUIPE"), {{u("EQUIPE"), u("E1")}, {u("BUCHERON2"), u("0007")}});
    data::Record crew = writer().load(u("EQUIPE"), single(u("SELECT rowid FROM EQUIPE")).toLongLong());

    // The return value is the code now holding the role, or an empty QString once freed. The
    // second press with the same code clears DEBARD_M to ''.
    EXPECT_EQ(reference::toggleCrewRole(writer(), crew, reference::CrewRole::SkidderMachine,
                                        u("0012")),
              u("0012"));
    EXPECT_EQ(single(u("SELECT DEBARD_M FROM EQUIPE")), QVariant(u("0012")));
    EXPECT_EQ(reference::toggleCrewRole(writer(), crew, reference::CrewRole::SkidderMachine,
                                        u("0012")),
              QString());
    EXPECT_EQ(single(u("SELECT DEBARD_M FROM EQUIPE")), QVariant(u("")));

    // A held role is freed whoever is selected; the other roles stay.
    reference::toggleCrewRole(writer(), crew, reference::CrewRole::Cutter2, u("0099"));
    EXPECT_EQ(single(u("SELECT BUCHERON2 FROM EQUIPE")), QVariant(u("")));

    const reference::CrewRoleColumns &role = reference::crewRole(reference::CrewRole::Cutter3);
    EXPECT_EQ(role.caption, u("Coupe 3"));
    EXPECT_EQ(role.shareColumn, u("PART_BUC3"));
}

}  // namespace
