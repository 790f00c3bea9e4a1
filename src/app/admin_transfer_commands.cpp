// Command line: transfer of the pay to AVANTAGE.
#include "app/text.h"
#include "app/admin_support.h"

#include "accounting/pay_transfer.h"
#include "app/settings.h"
#include "data/avantage/ava_table.h"
#include "data/data_module.h"

#include <QDate>

namespace lumbra::admin {

namespace {

/// The next cheque number of AVANTAGE (SOLDE.SNOCHQB1), as the screen shows it on
/// opening.
QString nextChequeNumber()
{
    // A table with no first record gives "0".
    auto solde = avantage::AvaTable::open(settings().avantagePath, u("SOLDE"), true);
    return solde->first() ? QString::number(solde->integer(u("SNOCHQB1"))) : u("0");
}

int payTransfer(const QStringList &args, const QString &config)
{
    QString dateText, firstCheque;
    bool chequeGiven = false;
    // Every option takes a value, so each one consumes two arguments. An argument with nothing
    // after it is reported as missing its value before its name is checked.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return usageError(u("L'option %1 attend une valeur.").arg(args[i]));
        if (args[i] == u("--cheque-date")) {
            dateText = args[++i];
        } else if (args[i] == u("--first-cheque")) {
            firstCheque = args[++i];
            chequeGiven = true;
        } else {
            return usageError(u("Option inconnue : %1").arg(args[i]));
        }
    }
    if (dateText.isEmpty())
        return usageError(u("pay-transfer demande --cheque-date aaaa-mm-jj."));
    // Only the strict yyyy-MM-dd form is accepted. An impossible date fails here, before the
    // installation is opened.
    const QDate chequeDate = QDate::fromString(dateText, u("yyyy-MM-dd"));
    if (!chequeDate.isValid())
        return usageError(u("La date d'émission s'écrit aaaa-mm-jj."));

    data::TDataModule1 &dm = openInstallation(config);
    accounting::PayTransferInput input;
    input.chequeDate = chequeDate;
    // chequeGiven records that the option was present, not its content. The AVANTAGE counter is
    // read only after openInstallation, because that call loads avantagePath.
    input.firstCheque = chequeGiven ? firstCheque : nextChequeNumber();
    input.avantageFolder = settings().avantagePath;
    input.dataFolder = settings().lumbraDataPath;
    const accounting::PayTransferCounts c = accounting::transferPay(dm.writer(), input);
    // These lines are held back until the command ends, while the warnings below go to stderr at
    // once.
    printValue(u("PAYABLES"), QString::number(c.payables));
    printValue(u("BANK_RECORDS"), QString::number(c.bankRecords));
    printValue(u("PAYROLL_ENTRIES"), QString::number(c.payrollEntries));
    printValue(u("ROWS_TRANSFERRED"), QString::number(c.rowsTransferred));
    printValue(u("SNEXTP"), QString::number(c.nextPayable));
    printValue(u("SNEXTB"), QString::number(c.nextBankRecord));
    printValue(u("SNOCHQB1"), QString::number(c.nextCheque));
    // Warnings do not change the exit code, which stays kDone.
    for (const QString &warning : c.warnings)
        err() << u("Attention : ") << warning << Qt::endl;
    return kDone;
}

const Command kTransferCommands[] = {
    {"pay-transfer",
     "  pay-transfer --cheque-date AAAA-MM-JJ [--first-cheque N]\n"
     "                             transfère la paie de la période dans AVANTAGE\n",
     "Usage : lumbra-admin [--config FICHIER] pay-transfer --cheque-date AAAA-MM-JJ\n"
     "                     [--first-cheque N]\n"
     "Transfère la paie de la période courante dans AVANTAGE, comme le bouton\n"
     "« Transfert des paies dans AVANTAGE » : factures payées des machines et des\n"
     "contrats (fournisseur, paiement, écriture de banque, répartition par contrat),\n"
     "saisies de paie des salaires avec leurs retenues et leurs revenus. Les chèques\n"
     "sont datés de --cheque-date et numérotés à partir de --first-cheque (par défaut,\n"
     "le prochain numéro de chèque d'AVANTAGE). Une nouvelle exécution complète ce qui\n"
     "manque et n'écrit rien de plus. Affiche les nombres de factures, d'écritures de\n"
     "banque, de saisies de paie et de paies transférées, puis les compteurs SNEXTP,\n"
     "SNEXTB et SNOCHQB1 après le transfert.\n",
     payTransfer},
};

}  // namespace

std::span<const Command> transferCommands()
{
    return kTransferCommands;
}

}  // namespace lumbra::admin
