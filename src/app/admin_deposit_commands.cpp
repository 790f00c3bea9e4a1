// Command line: bank deposit files.
#include "app/text.h"
#include "app/admin_support.h"

#include "accounting/deposit_file.h"
#include "app/paths.h"
#include "app/settings.h"
#include "data/data_module.h"

#include <QDate>
#include <QHash>

namespace lumbra::admin {

namespace {

/// The options of a command: "--name value" pairs; false when one is unknown, repeated
/// or lacks its value.
bool readOptions(const QStringList &args, const QStringList &known, QHash<QString, QString> &values)
{
    // Reads pairs two at a time. For {"--out","f","--out","g"} the repeat fails, and an odd count
    // fails because the last name has no value. An empty list succeeds with no values.
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (!known.contains(args[i]) || values.contains(args[i]) || i + 1 >= args.size())
            return false;
        values.insert(args[i], args[i + 1]);
    }
    return true;
}

// Only the form aaaa-mm-jj parses. Empty or other text gives an invalid QDate, which the caller
// checks.
QDate isoDate(const QString &text)
{
    return QDate::fromString(text, u("yyyy-MM-dd"));
}

// Splits on commas, dropping empty parts, and trims each number; "12, 13,,14" gives 12, 13 and 14.
QStringList paymentNumbers(const QString &text)
{
    QStringList numbers;
    for (const QString &n : text.split(u',', Qt::SkipEmptyParts))
        numbers << n.trimmed();
    return numbers;
}

// Prints cents as units with two decimals through a double; 123456 gives "1234.56".
QString amountText(qint64 cents)
{
    return QString::number(double(cents) / 100.0, 'f', 2);
}

int depositFile(const QStringList &args, const QString &config)
{
    // The first argument chooses the file type, and the options start after it.
    if (args.isEmpty() || (args[0] != u("salary") && args[0] != u("suppliers")))
        return usageError(u("deposit-file attend salary ou suppliers."));
    const bool salary = args[0] == u("salary");
    QHash<QString, QString> o;
    if (!readOptions(args.mid(1), {u("--created"), u("--funds"), u("--out"), u("--payments")}, o))
        return usageError(u("Options de deposit-file : --created, --funds, --out, --payments."));
    const QDate created = isoDate(o.value(u("--created")));
    const QDate funds = isoDate(o.value(u("--funds")));
    if (!created.isValid() || !funds.isValid())
        return usageError(u("--created et --funds s'écrivent aaaa-mm-jj."));
    // Salary files take no --payments and supplier files need it. The single equality catches both
    // wrong cases: salary with --payments, or suppliers without it.
    if (salary == o.contains(u("--payments"))) {
        return usageError(salary ? u("Le fichier des salaires ne prend pas --payments.")
                                 : u("Le fichier des fournisseurs demande --payments."));
    }

    data::TDataModule1 &dm = openInstallation(config);
    const QString name = u(salary ? accounting::kSalaryDepositFileName
                                  : accounting::kSupplierDepositFileName);
    // By default the file goes in the Lumbra data folder under the name that belongs to its type.
    const QString file = o.value(u("--out"), paths::join(settings().lumbraDataPath, name));
    const accounting::DepositFileResult r =
        salary ? accounting::createSalaryDepositFile(dm.pay(), settings().avantagePath, file,
                                                     created, funds)
               : accounting::createSupplierDepositFile(dm.pay(), settings().avantagePath, file,
                                                       created, funds,
                                                       paymentNumbers(o.value(u("--payments"))));
    printValue(u("FILE"), r.file);
    printValue(u("PAYEES"), QString::number(r.payees));
    printValue(u("TOTAL"), amountText(r.totalCents));
    return kDone;
}

int depositValidate(const QStringList &args, const QString &config)
{
    QHash<QString, QString> o;
    // o.size() != 2 requires both options, each given once.
    if (!readOptions(args, {u("--payments"), u("--reference")}, o) || o.size() != 2)
        return usageError(u("deposit-validate demande --payments et --reference."));
    const QStringList payments = paymentNumbers(o.value(u("--payments")));
    if (payments.isEmpty())
        return usageError(u("--payments attend des numéros séparés par des virgules."));
    data::TDataModule1 &dm = openInstallation(config);
    const accounting::DepositValidation v = accounting::validateDeposit(
        dm.pay(), settings().avantagePath, payments, o.value(u("--reference")));
    // PAYMENTS= is the number of payments that validateDeposit marked.
    printValue(u("PAYMENTS"), QString::number(v.marked));
    return kDone;
}

// Entries follow the same layout as the base commands: name, synopsis, help and handler.
const Command kDepositCommands[] = {
    {"deposit-file",
     "  deposit-file salary|suppliers --created D --funds D [--out F] [--payments N,…]\n"
     "                             écrit le fichier de dépôt Accès D\n",
     "Usage : lumbra-admin [--config FICHIER] deposit-file salary|suppliers\n"
     "          --created aaaa-mm-jj --funds aaaa-mm-jj [--out FICHIER] [--payments N,…]\n"
     "Écrit le fichier de dépôt bancaire Accès D (norme 005 de l'ACP) : salary, les\n"
     "salaires nets d'AVANTAGE de la période et les paiements de machine et de contrat du\n"
     "transfert, pour les employés payés par dépôt ; suppliers, les paiements aux\n"
     "fournisseurs en attente de dépôt dont les numéros (BNUM) suivent --payments, dans\n"
     "cet ordre, chacun une fois. --created est la date de création du fichier,\n"
     "--funds celle de disponibilité des fonds. Le fichier va dans le dossier des\n"
     "données de Lumbra\n"
     "(Depot_sal.txt ou Depot_four.txt), ou dans FICHIER. Refusé sans rien écrire si\n"
     "la banque lirait mal une donnée. Affiche FILE=, PAYEES= et TOTAL=.\n",
     depositFile},
    {"deposit-validate",
     "  deposit-validate --payments N,… --reference TEXTE\n"
     "                             validation finale du dépôt des fournisseurs\n",
     "Usage : lumbra-admin [--config FICHIER] deposit-validate --payments N,…\n"
     "          --reference TEXTE\n"
     "Validation finale du dépôt : chaque paiement (BNUM) reçoit le numéro séquentiel du\n"
     "fichier et la référence, et quitte la liste des paiements en attente de dépôt.\n"
     "Affiche PAYMENTS= (le nombre de paiements marqués). Refusé sans rien écrire si un\n"
     "paiement n'attend pas de dépôt (introuvable, chèque, déjà validé) ou revient deux\n"
     "fois.\n",
     depositValidate},
};

}  // namespace

std::span<const Command> depositCommands()
{
    return kDepositCommands;
}

}  // namespace lumbra::admin
