/*
 * Prepares company 01 for the deposit files. It first rewrites the originator's return account in
 * the pay database. Then, unless BANQUE already holds a type "4" row, it writes bank details onto
 * the carriers' FOURNI records and appends the waiting payments to BANQUE. The payments are
 * numbered from SOLDE's SNEXTB counter, which is then written back advanced past them.
 */
#include "demo/demo_deposit.h"
#include "app/text.h"

#include "app/errors.h"
#include "app/paths.h"
#include "app/settings.h"
#include "data/avantage/ava_table.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace lumbra::demo {

namespace {

using avantage::AvaTable;

/// The carriers' bank details: institution, transit, account, the enterprise number
/// the files carry as cross-reference.
struct CarrierBank {
    // Key looked up in FOURNI under the FNUM order; a carrier with no matching record is skipped.
    const char *fnum;
    const char *institution;
    const char *transit;
    const char *account;
    const char *enterprise;
};
const CarrierBank kCarriers[] = {{"000401", "815", "20301", "7700123", "1144558899"},
                                 {"000402", "815", "20455", "7700456", "2255669900"},
                                 {"000403", "006", "01234", "3301987", "3366770011"}};

/// Payments to deposit: carrier, days before today, description, amount.
struct Waiting {
    const char *fnum;
    int daysBefore;
    const char *description;
    double amount;
};
// daysBefore is subtracted from today, so 6 gives a BDAT six days back, written as yyyy/MM/dd.
const Waiting kWaiting[] = {{"000401", 6, "Transport bois - semaine", 1842.35},
                            {"000402", 5, "Transport bois - semaine", 975.60},
                            {"000403", 3, "Transport bois - livraison usine", 2410.00},
                            {"000401", 2, "Transport supplémentaire", 312.15}};

/// The bank files carry the account for returns zero-padded to 12 digits: the demo
/// gives it whole, as the bank prints it.
void completeOriginator(const QString &payDatabase)
{
    // A fixed connection name, removed at the end of each call so a later call can add it again.
    const QString name = u("lumbra-demo-deposit");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), name);
        db.setDatabaseName(payDatabase);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // Only rows still holding the short form match, so running this again changes nothing.
            q.prepare(u("UPDATE VkAccesD SET NO_FOLIO = ? WHERE NO_FOLIO = ?"));
            q.addBindValue(u("004567800012"));
            q.addBindValue(u("0045678"));
            if (!q.exec())
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Thrown only after the connection is closed and removed, so a failure leaves no named
    // connection behind.
    if (!error.isEmpty())
        throw UserError(u("Impossible de préparer le dépôt de démonstration : %1").arg(error));
}

}  // namespace

void createDemoDeposits(const QString &avantageRoot, const QString &lumbraRoot,
                        const QDate &today)
{
    // Runs before the done-once check below, so it runs on every call; the guarded UPDATE keeps
    // that harmless.
    completeOriginator(
        QDir(lumbraRoot).filePath(u("01/MDB/") + QString::fromLatin1(kPayDatabaseName)));
    const QString folder = paths::avantageCompanyFolder(avantageRoot, u("01"));
    {
        // Done once: a company that already has payments waiting is left as it is.
        auto banque = AvaTable::open(folder, u("BANQUE"), true);
        for (bool more = banque->first(); more; more = banque->next()) {
            // Returning here also skips the FOURNI edits and the SOLDE counter.
            if (banque->text(u("BTYP")) == u("4"))
                return;
        }
    }
    {
        auto fourni = AvaTable::open(folder, u("FOURNI"));
        fourni->setOrder(u("FNUM"));
        for (const CarrierBank &c : kCarriers) {
            if (!fourni->findKey({u(c.fnum)}))
                continue;
            fourni->edit();
            fourni->setValue(u("FINSTITUT"), u(c.institution));
            fourni->setValue(u("FTRANSIT"), u(c.transit));
            fourni->setValue(u("FFOLIO"), u(c.account));
            fourni->setValue(u("FNOENT"), u(c.enterprise));
            fourni->post();
        }
    }
    auto solde = AvaTable::open(folder, u("SOLDE"));
    auto banque = AvaTable::open(folder, u("BANQUE"));
    // Without a SOLDE row there is no counter, so no payment is appended.
    if (!solde->first())
        return;
    qint64 next = solde->integer(u("SNEXTB"));
    for (const Waiting &w : kWaiting) {
        // Six digits, zero-padded: a counter of 125 numbers the four payments 000125 to 000128 and
        // leaves next at 129.
        const QString bnum = QString::number(next++).rightJustified(6, u'0');
        banque->append();
        banque->setValue(u("BNUM"), bnum);
        banque->setValue(u("BGLB"), u("10100"));
        banque->setValue(u("BDAT"), today.addDays(-w.daysBefore).toString(u("yyyy/MM/dd")));
        banque->setValue(u("BNOM"), u(w.description));
        banque->setValue(u("BTYP"), u("4"));
        banque->setValue(u("BFRN"), u(w.fnum));
        banque->setValue(u("BGL1"), u("20100"));
        banque->setValue(u("BMONT1"), w.amount);
        banque->setValue(u("BMNT"), w.amount);
        banque->setValue(u("BCBA"), false);
        banque->setValue(u("BFLOT"), false);
        banque->post();
    }
    solde->edit();
    // Stored back as a double, one past the last number used.
    solde->setValue(u("SNEXTB"), double(next));
    solde->post();
}

}  // namespace lumbra::demo
