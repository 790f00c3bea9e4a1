// Owners and employees made suppliers and clients of a stand-in AVANTAGE company, and
// the owners' share counts, checked in the DBF files.

#include "accounting/master_data_sync.h"
#include "app/errors.h"
#include "data/data_module.h"
#include "data/schema.h"

#include "stand_in_company.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace lumbra::testing;
namespace acc = lumbra::accounting;

namespace {

// The fixture adds a SQLite geomatics database on the connection "sync-geo" to the company folder.
// It inserts three owners out of name order and two employees, of whom 1002 has no address or
// telephone.
class MasterDataSync : public StandInCompany {
protected:
    void SetUp() override
    {
        StandInCompany::SetUp();
        geo_ = lumbra::data::TDataModule1::openDatabaseForCreation(dir_.filePath(u("geo.sqlite")),
                                                                   u("sync-geo"));
        lumbra::db::createMissingTables(geo_, lumbra::db::geomaticsSchema());
        // Names sort Bouchard, Côté, Lavoie: the order of the owners query.
        owner("0102", "Lavoie, Jeanne", "12, rang Sud", "418 555-0102 p.12", "");
        owner("0101", "Bouchard, Paul", "3, route 365", "418 555-0101", "Marie Bouchard");
        owner("0103", "Côté, Rémi",
              "Une adresse de plus de quarante caractères, rang Saint-Jacques", "", "");
        add(u("EMPLOY"), {{u("EPNUM"), u("1001")}, {u("EPNOM"), u("Tremblay  ")},
                          {u("EPNOM2"), u("Jean")}, {u("EADR"), u("212, rue Saint-Joseph")},
                          {u("EPVIL"), u("Saint-Raymond")}, {u("ECOD"), u("G3L 1A1")},
                          {u("ETEL"), u("418 555-1001")}});
        add(u("EMPLOY"), {{u("EPNUM"), u("1002")}, {u("EPNOM"), u("Gagnon")},
                          {u("EPNOM2"), u("Marc")}});
    }
    // The connection handle is closed and dropped before removeDatabase, since Qt will not remove
    // a connection that a QSqlDatabase object still refers to.
    void TearDown() override
    {
        geo_.close();
        geo_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(u("sync-geo"));
    }

    // Every owner gets the same municipality and postal code; the other five values are bound in
    // column order.
    void owner(const char *noAct, const char *name, const char *address, const char *phone,
               const char *representative)
    {
        QSqlQuery q(geo_);
        q.prepare(u("INSERT INTO Inf_prod (NO_ACT, NOM_PROD, ADRESSE, MUNICIP, CODE_POST, "
                    "TEL_RES, Repres) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (const char *v : {noAct, name, address, "Saint-Raymond", "G3L 2B2", phone, representative})
            q.addBindValue(u(v));
        ASSERT_TRUE(q.exec());
    }
    void shares(const char *noAct, int count, const char *cancelled)
    {
        QSqlQuery q(geo_);
        q.prepare(u("INSERT INTO ACTION (No_act, Nb_act, ANNULE) VALUES (?, ?, ?)"));
        q.addBindValue(u(noAct));
        q.addBindValue(count);
        q.addBindValue(u(cancelled));
        ASSERT_TRUE(q.exec());
    }

    QSqlDatabase geo_;
};

// NO_ACT "0101" becomes FNUM "0000000101", so the existing supplier is updated rather than
// duplicated. FNOM and FRESP are overwritten and FCAP is kept, while the other two owners are
// created. A second run creates nothing, updates all three, and FOURNI stays at three rows.
TEST_F(MasterDataSync, OwnersBecomeSuppliersOnceAndKeepTheirAccounts)
{
    // An existing supplier keeps its FCAP; its empty FRAP gets the default.
    add(u("FOURNI"), {{u("FNUM"), u("0000000101")}, {u("FNOM"), u("Ancien nom")},
                      {u("FCAP"), u("20900")}, {u("FRESP"), u("Gardé")}});
    const acc::SyncCounts first = acc::MaJProd_fourni(folder_, geo_);
    EXPECT_EQ(first.created, 2);
    EXPECT_EQ(first.updated, 1);

    auto f = find(u("FOURNI"), u("FNUM"), {u("0000000101")});
    EXPECT_EQ(f->text(u("FNOM")), u("Bouchard, Paul"));
    EXPECT_EQ(f->text(u("FCAP")), u("20900"));
    EXPECT_EQ(f->text(u("FRAP")), u("20100"));
    EXPECT_EQ(f->text(u("FRESP")), u("Marie Bouchard"));
    EXPECT_FALSE(f->flag(u("FESCTAX")));
    EXPECT_TRUE(f->flag(u("FFRA")));
    EXPECT_FALSE(f->flag(u("FCONDJR")));

    // A newly created supplier gets FCAP "20100".
    f = find(u("FOURNI"), u("FNUM"), {u("0000000102")});
    EXPECT_EQ(f->text(u("FCAP")), u("20100"));
    // A telephone of 17 characters keeps its first 12.
    EXPECT_EQ(f->text(u("FTEL")), u("418 555-0102"));
    EXPECT_EQ(f->text(u("FVIL")), u("Saint-Raymond"));
    EXPECT_EQ(f->text(u("FCOD")), u("G3L 2B2"));
    // An address longer than the field is cut to its 40 characters.
    EXPECT_EQ(find(u("FOURNI"), u("FNUM"), {u("0000000103")})->text(u("FADR")),
              u("Une adresse de plus de quarante caractèr"));

    const acc::SyncCounts second = acc::MaJProd_fourni(folder_, geo_);
    EXPECT_EQ(second.created, 0);
    EXPECT_EQ(second.updated, 3);
    EXPECT_EQ(rows(u("FOURNI")), 3);
    EXPECT_EQ(problems(), "");
}

// Owners and employees both become clients. EPNUM "1001" becomes CNUM "0000001001", and the padded
// surname "Tremblay  " is trimmed and joined with the first name as "Tremblay, Jean".
TEST_F(MasterDataSync, OwnersAndEmployeesBecomeClients)
{
    EXPECT_EQ(acc::MaJProd_client(folder_, geo_).created, 3);
    EXPECT_EQ(acc::MaJEmp_client(folder_).created, 2);
    auto c = find(u("CLIENT"), u("CNUM"), {u("0000001001")});
    EXPECT_EQ(c->text(u("CNOM")), u("Tremblay, Jean"));
    EXPECT_EQ(c->text(u("CADR")), u("212, rue Saint-Joseph"));
    EXPECT_EQ(c->text(u("CVIL")), u("Saint-Raymond"));
    EXPECT_EQ(c->text(u("CCOD")), u("G3L 1A1"));
    EXPECT_EQ(c->text(u("CTELR")), u("418 555-1001"));
    EXPECT_EQ(c->text(u("CCAR")), u("11000"));
    EXPECT_EQ(c->integer(u("CNIVTAX")), 1);
    EXPECT_EQ(c->integer(u("CCPRIXV")), 1);
    EXPECT_TRUE(c->flag(u("CFRA")));
    EXPECT_EQ(find(u("CLIENT"), u("CNUM"), {u("0000000101")})->text(u("CRESP")),
              u("Marie Bouchard"));

    // Employees also become suppliers, with the same FCAP default as owners.
    EXPECT_EQ(acc::MaJEmp_fourni(folder_).created, 2);
    auto f = find(u("FOURNI"), u("FNUM"), {u("0000001002")});
    EXPECT_EQ(f->text(u("FNOM")), u("Gagnon, Marc"));
    EXPECT_EQ(f->text(u("FCAP")), u("20100"));
    EXPECT_EQ(problems(), "");
}

// Rows are read in stored order, and each run of consecutive rows for one owner replaces that
// owner's count. 0101 sums 2 + 3 = 5. 0103's first run of 1 + 1 = 2 is replaced by 6. 0102's last
// run is the row of 0, and 0104 has no supplier, which gives the one skipped row.
TEST_F(MasterDataSync, ShareCountsByConsecutiveRowsInStoredOrder)
{
    acc::MaJProd_fourni(folder_, geo_);
    shares("0101", 2, "N");
    shares("0101", 3, "N");
    shares("0101", 5, "O");  // cancelled: not counted
    shares("0102", 4, "O");  // only cancelled shares: 0
    shares("0104", 7, "N");  // no supplier: skipped
    shares("0103", 1, "N");
    shares("0103", 1, "N");
    shares("0102", 0, "N");
    // 0103 again after another owner: his last run alone counts.
    shares("0103", 6, "N");
    const acc::SyncCounts counts = acc::MaJAction_prod(folder_, geo_);
    EXPECT_EQ(counts.skipped, 1);
    const std::pair<const char *, int> expected[] = {{"0000000101", 5}, {"0000000102", 0},
                                                     {"0000000103", 6}};
    for (const auto &[fnum, count] : expected)
        EXPECT_EQ(find(u("FOURNI"), u("FNUM"), {u(fnum)})->integer(u("FDEB")), count) << fnum;
    EXPECT_EQ(problems(), "");
}

// The five-character owner number is refused before any supplier is written: FOURNI stays empty
// even though the other three owners are valid.
TEST_F(MasterDataSync, AnOwnerNumberTooLongForTheKeyRefusesEverything)
{
    owner("01234", "Zénon, Albert", "", "", "");
    EXPECT_THROW(acc::MaJProd_fourni(folder_, geo_), lumbra::UserError);
    EXPECT_EQ(rows(u("FOURNI")), 0);
}

}  // namespace
