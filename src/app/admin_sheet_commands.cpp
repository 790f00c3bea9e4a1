// Command line: measurement sheets.
#include "app/admin_support.h"

#include "app/errors.h"
#include "data/data_module.h"
#include "data/record_rules.h"
#include "data/record_writer.h"
#include "pay/sheet_entry_context.h"
#include "pay/sheet_operations.h"

#include <charconv>
#include <optional>

namespace lumbra::admin {

namespace {

// Declared ahead because the table below names them, and each handler reads its own help text back
// from that table.
int sheetNextNumber(const QStringList &args, const QString &config);
int sheetRecompute(const QStringList &args, const QString &config);

// The handlers take their help from indices 0 and 1, so the entries must stay in this order.
const Command kSheetCommands[] = {
    {"sheet-next-number",
     "  sheet-next-number A|T|P [--after NUMÉRO]  numéro proposé pour une nouvelle feuille\n",
     "Usage : lumbra-admin [--config FICHIER] sheet-next-number A|T|P [--after NUMÉRO]\n"
     "Affiche NO_FEUILLE=, le numéro que la saisie proposerait pour une nouvelle feuille\n"
     "de mesurage (A solide/apparent, T tiges, P p.m.p.) après la feuille NUMÉRO, ou\n"
     "après la dernière feuille saisie de ce genre. Code 1 quand aucun numéro ne peut\n"
     "être proposé.\n",
     sheetNextNumber},
    {"sheet-recompute",
     "  sheet-recompute A|T|P NUMÉRO [--rule R|I] [--rates]  recalcule une feuille\n",
     "Usage : lumbra-admin [--config FICHIER] sheet-recompute A|T|P NUMÉRO\n"
     "                     [--rule R|I] [--rates]\n"
     "Recalcule la feuille de mesurage NUMÉRO et l'enregistre : volumes, totaux et\n"
     "montants de chaque rôle, membres vides à « 0000 ». --rule choisit la table des\n"
     "p.m.p. (R Roy, par défaut ; I internationale) ; --rates recalcule d'abord les\n"
     "taux des six rôles à partir des taux par essence et des parts de l'équipe de la\n"
     "feuille. Une feuille reportée est refusée (code 1, rien n'est écrit).\n"
     "Affiche TOTAL_BRUT=, TOTAL_RED=, TOTAL_NET=, puis le taux et le montant de chaque\n"
     "rôle (PRIX_DEBH=, MONT_D_H= … PRIX_BUC4=, MONT_C_4=).\n",
     sheetRecompute},
};

bool isHelp(const QStringList &args)
{
    // The flag may stand anywhere among the arguments, so "A --help" also prints the help.
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

int help(const char *text)
{
    out() << QString::fromUtf8(text);
    return kDone;
}

/// A stored number with every decimal it holds and "." whatever the locale: the
/// shortest text that reads back as the same double.
QString storedNumber(double value)
{
    // Fixed notation of any finite double fits in 400 characters, since the largest has 309
    // integer digits.
    char buf[400];
    // Fixed format never uses an exponent and always writes ".": 0.1 gives "0.1", 1e20 gives
    // "100000000000000000000".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return QString::fromLatin1(buf, r.ptr - buf);
}

int sheetNextNumber(const QStringList &args, const QString &config)
{
    if (isHelp(args))
        return help(kSheetCommands[0].help);
    std::optional<pay::SheetKind> kind;
    std::optional<QString> after;
    // The first --after with a following value is taken once, and so is the first kind letter; any
    // repeat or other word is unexpected. "A --after 120" gives kind A and after "120".
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--after") && i + 1 < args.size() && !after) {
            after = args[++i];
        } else if (const auto k = pay::sheetKindOfLetter(args[i]); k && !kind) {
            kind = k;
        } else {
            return usageError(QStringLiteral("Argument inattendu : « %1 ».").arg(args[i]));
        }
    }
    if (!kind)
        return usageError(QStringLiteral("Indiquez le genre de feuille : A, T ou P."));
    data::TDataModule1 &dm = openInstallation(config);
    // Inside the try, a refusal thrown by nextSheetNumber prints no NO_FEUILLE line and exits with
    // kFailed.
    try {
        printValue(QStringLiteral("NO_FEUILLE"), pay::nextSheetNumber(dm.pay(), *kind, after));
    } catch (const data::RuleRefusal &refusal) {
        return refuse(refusal.message());
    }
    return kDone;
}

int sheetRecompute(const QStringList &args, const QString &config)
{
    if (isHelp(args))
        return help(kSheetCommands[1].help);
    std::optional<pay::SheetKind> kind;
    std::optional<QString> number;
    std::optional<QString> rule;
    bool rates = false;
    // --rule is checked at once against R and I, and --rates may repeat. The first kind letter
    // sets the kind, and the next non-option word after it becomes the number. "T 0042 --rule I"
    // gives kind T, number "0042" and rule I. A number placed before the letter is unexpected.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rule") && i + 1 < args.size() && !rule) {
            rule = args[++i];
            if (*rule != QLatin1String("R") && *rule != QLatin1String("I"))
                return usageError(QStringLiteral("--rule attend R ou I."));
        } else if (args[i] == QLatin1String("--rates")) {
            rates = true;
        } else if (const auto k = pay::sheetKindOfLetter(args[i]); k && !kind) {
            kind = k;
        } else if (kind && !number && !args[i].startsWith(QLatin1String("--"))) {
            number = args[i];
        } else {
            return usageError(QStringLiteral("Argument inattendu : « %1 ».").arg(args[i]));
        }
    }
    if (!kind || !number)
        return usageError(QStringLiteral("Indiquez le genre de feuille (A, T ou P) et son "
                                         "numéro."));
    data::TDataModule1 &dm = openInstallation(config);
    // No one answers questions here: a rule that would ask gets "Non".
    data::SilentInteraction silent;
    // The context takes the silent interaction, so a rule that would ask a question gets "Non". It
    // is initialised from the pay database before the log rule is set; without --rule the letter
    // is R.
    pay::SheetEntryContext entry(silent);
    entry.initialise(dm.pay());
    entry.setLogRule(pay::logRuleOfLetter(rule.value_or(QStringLiteral("R"))));
    data::Record sheet;
    try {
        // Returns the recomputed record; its stored fields are read back below.
        sheet = pay::recomputeSheet(dm.pay(), entry, *kind, *number, rates);
    } catch (const data::RuleRefusal &refusal) {
        return refuse(refusal.message());
    }
    // The three totals come first, then each role's rate and amount in sheetRoles() order, each
    // written with storedNumber.
    for (const char *total : {"TOTAL_BRUT", "TOTAL_RED", "TOTAL_NET"})
        printValue(QString::fromLatin1(total), storedNumber(sheet.number(QString::fromLatin1(total))));
    for (const pay::SheetRole &role : pay::sheetRoles()) {
        printValue(role.rate, storedNumber(sheet.number(role.rate)));
        printValue(role.amount, storedNumber(sheet.number(role.amount)));
    }
    return kDone;
}

}  // namespace

std::span<const Command> sheetCommands()
{
    return kSheetCommands;
}

}  // namespace lumbra::admin
