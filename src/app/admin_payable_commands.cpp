// Command line: payables, receivables and repayments; master-data synchronisation.
#include "app/text.h"
#include "app/admin_support.h"

#include "accounting/master_data_sync.h"
#include "accounting/payables.h"
#include "app/errors.h"
#include "app/formats.h"
#include "app/settings.h"
#include "data/data_module.h"
#include "data/operation_lock.h"

#include <QMap>

#include <algorithm>
#include <optional>

namespace lumbra::admin {

namespace {

/// Options of the form "--name value", "--name" alone for the switches; the names
/// that may repeat keep every value.
struct Options {
    QMultiMap<QString, QString> values;
    QStringList switches;
    QString problem;

    // Looks a name up in the multimap, which yields the value inserted last when the option was
    // repeated and an empty string when it is absent; callers that must tell "absent" from "given
    // empty" test values.contains() instead, as readDocument does for --amount.
    QString value(const char *name) const { return values.value(u(name)); }
    // Every value of a repeatable option in command-line order, so "--contract A=1 --contract B=2"
    // gives [A=1, B=2] and contract A lands in the first slot.
    QStringList all(const char *name) const
    {
        QStringList list = values.values(u(name));
        std::reverse(list.begin(), list.end());  // QMultiMap gives the latest first
        return list;
    }
    bool has(const char *name) const { return switches.contains(u(name)); }
};

// Scans left to right and stops at the first argument it cannot place, setting problem; a
// positional word, an unknown name or a value option given last with nothing after it all end the
// scan, and the partly filled Options is returned as is.
Options parseOptions(const QStringList &args, const QStringList &withValue,
                     const QStringList &switches)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Switches are tested first, so a name listed both as switch and as value option is taken
        // as a switch.
        if (switches.contains(a)) {
            o.switches << a;
        } else if (withValue.contains(a) && i + 1 < args.size()) {
            o.values.insert(a, args[++i]);
        } else {
            o.problem = u("Option inconnue ou sans valeur : %1").arg(a);
            return o;
        }
    }
    return o;
}

/// "I=MONTANT" with I from 1 to 5; the amount goes through the amount reader (a
/// deduction is never negative), which refuses it in French.
bool slotAmount(const QString &text, int &slot, double &amount)
{
    // Splits at the first '=', so "3=12.50" gives slot text "3" and amount text "12.50"; without
    // '=' the text is refused.
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return false;
    bool ok = false;
    // A failed conversion (empty slot text, as in "=5") or a slot outside 1..kDocumentSlots
    // ("0=5", "6=5") returns false; only the slot part can make this function fail.
    slot = text.left(eq).toInt(&ok);
    if (!ok || slot < 1 || slot > accounting::kDocumentSlots)
        return false;
    // The amount text is handled entirely by amountArgument with the NotNegative sign rule.
    amount = amountArgument(text.mid(eq + 1), u("Déduction %1").arg(slot),
                            fmt::AmountSign::NotNegative);
    return true;
}

/// The inputs both documents share; a French problem when one is wrong.
QString readDocument(const Options &o, const char *partyOption, const char *counterpartOption,
                     const char *distributionOption, accounting::DocumentInput &in)
{
    in.party = o.value(partyOption);
    in.date = fmt::parseDate(o.value("--date"));
    // --amount is checked with contains() rather than value(), so an option given with an empty
    // value passes here and is left to amountArgument.
    if (in.party.isEmpty() || !in.date.isValid() || !o.values.contains(u("--amount")))
        return u("%1, --date aaaa-mm-jj et --amount sont obligatoires.").arg(u(partyOption));
    in.amount = amountArgument(o.value("--amount"), u("Montant"));
    // The two accounts, the reference and the description stay empty when their options are
    // absent.
    in.counterpartAccount = o.value(counterpartOption);
    in.distributionAccount = o.value(distributionOption);
    in.reference = o.value("--reference");
    in.description = o.value("--description");
    // Contracts are taken in command-line order, so the Nth --contract fills contract slot N.
    for (const QString &c : o.all("--contract")) {
        const qsizetype eq = c.indexOf(u'=');
        // eq <= 0 refuses both a missing '=' and an empty contract name, as in "=100".
        if (eq <= 0)
            return u("--contract s'écrit CONTRAT=MONTANT : %1").arg(c);
        // The amount is read before the slot check, so a bad amount on a sixth contract is still
        // refused.
        const double a = amountArgument(c.mid(eq + 1), u("Montant du contrat %1").arg(c.left(eq)));
        // Only the first kDocumentSlots contracts get an amount; later names are still appended to
        // contracts, which can then be longer than the amounts filled in.
        if (in.contracts.size() < accounting::kDocumentSlots)
            in.contractAmounts[in.contracts.size()] = a;
        in.contracts << c.left(eq);
    }
    for (const QString &d : o.all("--deduction")) {
        int slot = 0;
        double a = 0;
        if (!slotAmount(d, slot, a))
            return u("--deduction s'écrit N=MONTANT, N de 1 à 5 : %1").arg(d);
        // Deductions are stored by slot, so repeating a slot keeps the value given last.
        in.deductions[slot - 1] = a;
    }
    for (const QString &t : o.all("--taxable")) {
        // toInt without an ok flag turns "abc" into 0, which the range check below refuses; naming
        // the same slot twice just sets the same flag again.
        const int slot = t.toInt();
        if (slot < 1 || slot > accounting::kDocumentSlots)
            return u("--taxable attend un numéro de déduction de 1 à 5 : %1").arg(t);
        in.taxFlags[slot - 1] = u("O");
    }
    // An empty result means every input was accepted; on a problem the caller stops, so the
    // half-filled DocumentInput is never used.
    return {};
}

// Value options common to both documents; createDocument appends the three party-specific ones.
const QStringList kDocumentOptions = {u("--date"),        u("--amount"),  u("--reference"),
                                      u("--description"), u("--contract"), u("--deduction"),
                                      u("--taxable")};

/// Runs one document command: payable (with its supplier options) or receivable.
int createDocument(const QStringList &args, const QString &config, bool payable)
{
    // The payable and receivable option sets differ only in the party and its two accounts; both
    // feed the same DocumentInput fields through readDocument.
    QStringList withValue = kDocumentOptions;
    if (payable)
        withValue << u("--supplier") << u("--payable-account") << u("--expense-account");
    else
        withValue << u("--client") << u("--receivable-account") << u("--revenue-account");
    // --pay-now is a switch only for payables; on create-receivable it falls into "unknown option"
    // and is refused.
    const Options o = parseOptions(args, withValue, payable ? QStringList{u("--pay-now")}
                                                            : QStringList{});
    if (!o.problem.isEmpty())
        return usageError(o.problem);
    accounting::DocumentInput in;
    const QString problem =
        payable ? readDocument(o, "--supplier", "--payable-account", "--expense-account", in)
                : readDocument(o, "--client", "--receivable-account", "--revenue-account", in);
    if (!problem.isEmpty())
        return usageError(problem);
    // Always false for a receivable, since --pay-now can never be parsed there.
    in.payNow = o.has("--pay-now");

    // The installation is opened only after every argument has been checked, so a usage error
    // returns before it.
    data::TDataModule1 &dm = openInstallation(config);
    const accounting::LedgerSettings ledger = accounting::ledgerSettings(dm.pay());
    // Both documents are written into the folder at settings().avantagePath with ledger settings
    // read from the pay database.
    const QString number = payable ? accounting::CreateCAP(settings().avantagePath, ledger, in)
                                   : accounting::CreateCAR(settings().avantagePath, ledger, in);
    // Nothing written (party not on file, nothing to bill): nothing printed.
    if (!number.isEmpty())
        printValue(payable ? u("PCOMPTE") : u("RCOMPTE"), number);
    // kDone is returned whether or not a number came back.
    return kDone;
}

// Wrapper with the handler signature the command table expects.
int createPayable(const QStringList &args, const QString &config)
{
    return createDocument(args, config, true);
}

// Wrapper with the handler signature the command table expects.
int createReceivable(const QStringList &args, const QString &config)
{
    return createDocument(args, config, false);
}

int reimburse(const QStringList &args, const QString &config)
{
    // reimburse takes value options only; any switch is refused as unknown.
    const Options o = parseOptions(
        args, {u("--employee"), u("--receivable"), u("--deduction"), u("--amount")}, {});
    if (!o.problem.isEmpty())
        return usageError(o.problem);
    bool ok = false;
    const int deduction = o.value("--deduction").toInt(&ok);
    // The deduction number runs from 1 to 20 here, unlike the document deductions, which stop at
    // kDocumentSlots.
    if (o.value("--employee").isEmpty() || o.value("--receivable").isEmpty() || !ok
        || deduction < 1 || deduction > 20 || !o.values.contains(u("--amount")))
        return usageError(u("reimburse attend --employee, --receivable, --deduction (1 à 20) "
                            "et --amount."));
    // A repayment is money received: never negative (an empty amount writes nothing).
    if (!o.value("--amount").trimmed().isEmpty())
        amountArgument(o.value("--amount"), u("Montant à rembourser"),
                       fmt::AmountSign::NotNegative);

    data::TDataModule1 &dm = openInstallation(config);
    const QString folder = settings().avantagePath;
    const QString employee = o.value("--employee");
    const QString receivable = o.value("--receivable");
    // Only a receivable the window would list for the employee can be repaid from his pay.
    bool listed = false;
    // Linear scan of the employee's open receivables; once a match sets listed, the || keeps it
    // true.
    for (const accounting::OpenReceivable &r : accounting::openReceivables(folder, employee))
        listed = listed || r.rcompte == receivable;
    if (!listed)
        return refuse(u("Le compte à recevoir %1 n'est pas un compte ouvert de l'employé %2.")
                          .arg(receivable, employee));
    // repayReceivable receives the repayment amount as text.
    const auto paid = accounting::repayReceivable(folder, accounting::ledgerSettings(dm.pay()),
                                                  receivable, deduction, o.value("--amount"));
    // When repayReceivable returns no payment, nothing is printed and the command still returns
    // kDone.
    if (paid) {
        printValue(u("RANOPAI"), paid->payment);
        printValue(u("BNUM"), paid->sequence);
        printValue(u("MONTANT"), fmt::plain(paid->amount));
    }
    return kDone;
}

int syncAvantage(const QStringList &args, const QString &config)
{
    // The position of each name is its case number in the switch below, so reordering this list
    // means reordering the switch too.
    static const QStringList kWhat = {u("owners-suppliers"), u("owners-clients"),
                                      u("employees-clients"), u("employees-suppliers"),
                                      u("owner-shares")};
    // Exactly two arguments in this order: the target, then --yes; "--yes owners-clients" is
    // refused.
    if (args.size() != 2 || !kWhat.contains(args[0]) || args[1] != u("--yes"))
        return usageError(u("sync-avantage attend %1 puis --yes.").arg(kWhat.join(QLatin1Char('|'))));
    data::TDataModule1 &dm = openInstallation(config);
    const QString folder = settings().avantagePath;
    // The lock object lives until the function returns, so it spans the whole synchronisation and
    // the printing of its counts.
    const data::OperationLock lock(dm.pay(), data::operation::masterDataSync());
    accounting::SyncCounts c;
    // indexOf cannot return -1 here, since the target was checked against kWhat above; index 4,
    // owner-shares, is the default case.
    switch (kWhat.indexOf(args[0])) {
    case 0: c = accounting::MaJProd_fourni(folder, dm.geomatics()); break;
    case 1: c = accounting::MaJProd_client(folder, dm.geomatics()); break;
    // The employee synchronisations take only the folder, not the geomatics connection.
    case 2: c = accounting::MaJEmp_client(folder); break;
    case 3: c = accounting::MaJEmp_fourni(folder); break;
    default: c = accounting::MaJAction_prod(folder, dm.geomatics()); break;
    }
    printValue(u("CREES"), QString::number(c.created));
    printValue(u("MIS_A_JOUR"), QString::number(c.updated));
    // The skipped count is printed only for owner-shares.
    if (args[0] == u("owner-shares"))
        printValue(u("SANS_FOURNISSEUR"), QString::number(c.skipped));
    return kDone;
}

// The options both documents share, spliced into their help texts.
#define DOCUMENT_OPTIONS_HELP \
    "  --date aaaa-mm-jj          date du compte (obligatoire)\n" \
    "  --amount MONTANT           montant de la ligne 1 (obligatoire)\n" \
    "  --contract CONTRAT=MONTANT répartition par contrat, cinq au plus (répétable)\n" \
    "  --deduction N=MONTANT      déduction N (1 à 5), montant positif (répétable)\n" \
    "  --taxable N                la déduction N réduit la base des taxes (répétable)\n" \
    "  --reference TEXTE          référence\n" \
    "  --description TEXTE        description\n"

// Each entry pairs a command name, its one-line summary, its full usage text and its handler; the
// help texts splice in DOCUMENT_OPTIONS_HELP at the end.
const Command kPayableCommands[] = {
    {"create-payable",
     "  create-payable OPTIONS     crée un compte à payer dans AVANTAGE\n",
     "Usage : lumbra-admin [--config FICHIER] create-payable --supplier NO --date DATE\n"
     "        --amount MONTANT [OPTIONS]\n"
     "Crée un compte à payer au fournisseur NO (PYBBIL) et sa répartition par contrat\n"
     "(TRANS) ; avec --pay-now, le paie aussitôt par chèque (PYBACM, BANQUE). Affiche\n"
     "PCOMPTE=numéro, ou rien quand rien n'est écrit (fournisseur absent, montant et\n"
     "déduction 4 nuls).\n"
     "  --supplier NO              numéro de fournisseur (obligatoire)\n"
     "  --payable-account COMPTE   compte à payer (PNOGL)\n"
     "  --expense-account COMPTE   compte de dépense (ligne 1 et répartition)\n"
     "  --pay-now                  payé aussitôt par chèque\n" DOCUMENT_OPTIONS_HELP,
     createPayable},
    {"create-receivable",
     "  create-receivable OPTIONS  crée un compte à recevoir dans AVANTAGE\n",
     "Usage : lumbra-admin [--config FICHIER] create-receivable --client NO --date DATE\n"
     "        --amount MONTANT [OPTIONS]\n"
     "Crée un compte à recevoir du client NO (RCVBIL) et sa répartition par contrat\n"
     "(TRANS). La description « Surpaie » retire les taxes du montant. Affiche\n"
     "RCOMPTE=numéro, ou rien quand le client est absent.\n"
     "  --client NO                numéro de client (obligatoire)\n"
     "  --receivable-account COMPTE compte à recevoir (RNOGL)\n"
     "  --revenue-account COMPTE   compte de revenu (ligne 1 et répartition)\n"
     DOCUMENT_OPTIONS_HELP,
     createReceivable},
    {"reimburse",
     "  reimburse OPTIONS          rembourse un compte à recevoir par la paie\n",
     "Usage : lumbra-admin [--config FICHIER] reimburse --employee NO --receivable COMPTE\n"
     "        --deduction N --amount MONTANT\n"
     "Enregistre le remboursement de MONTANT sur le compte à recevoir ouvert COMPTE de\n"
     "l'employé NO, retenu par la déduction N (1 à 20) de sa paie : encaissement\n"
     "(RCVACM), écriture de banque (BANQUE) et nouveau solde. Affiche RANOPAI, BNUM et\n"
     "MONTANT, ou rien pour un montant vide ou qui s'arrondit à 0,00. Refusé sans rien\n"
     "écrire pour un montant qui n'est pas un nombre, négatif ou qui dépasse le solde.\n",
     reimburse},
    {"sync-avantage",
     "  sync-avantage QUOI --yes   met à jour les fournisseurs et clients d'AVANTAGE\n",
     "Usage : lumbra-admin [--config FICHIER] sync-avantage QUOI --yes\n"
     "QUOI : owners-suppliers (Propriétaire vers Fournisseurs), owners-clients\n"
     "(Propriétaire vers Clients), employees-clients (Employés vers Clients),\n"
     "employees-suppliers (Employés vers Fournisseurs), owner-shares (Actions des\n"
     "propriétaires). Affiche CREES et MIS_A_JOUR (et SANS_FOURNISSEUR pour les\n"
     "actions).\n",
     syncAvantage},
};

}  // namespace

// Returns a span over the static table, which outlives every caller.
std::span<const Command> payableCommands()
{
    return kPayableCommands;
}

}  // namespace lumbra::admin
