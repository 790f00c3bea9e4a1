// Command line: report of measurement to inventory and pay.
#include "app/admin_support.h"
#include "app/settings.h"
#include "data/data_module.h"
#include "pay/measurement_report.h"

namespace lumbra::admin {

namespace {

// The checks run in this order, which is also the order of the printed counts and messages.
constexpr pay::ReportSource kSources[] = {pay::ReportSource::Apparent, pay::ReportSource::Stems,
                                          pay::ReportSource::Skidding,
                                          pay::ReportSource::BoardFeet};

// Takes no argument. For each source it prints the count of unreported records, writes each
// failure message to stderr and combines the pass results, so the exit code is kFailed when any
// source fails and kDone otherwise.
int reportCheck(const QStringList &args, const QString &config)
{
    if (!args.isEmpty())
        return usageError();
    data::TDataModule1 &dm = openInstallation(config);
    bool failed = false;
    for (pay::ReportSource source : kSources) {
        const pay::ReportCheck check = pay::checkReport(dm.pay(), source);
        printValue(pay::reportSourceLetter(source) + QStringLiteral("_NON_REPORTEES"),
                   QString::number(check.unreported));
        for (const QString &message : check.failures)
            err() << message.trimmed() << "\n";
        // The flag is accumulated instead of returning early, so every source is checked and
        // counted even after one fails.
        failed = failed || !check.passes();
    }
    return failed ? kFailed : kDone;
}

int reportSheets(const QStringList &args, const QString &config)
{
    if (args.size() != 1)
        return usageError();
    // An unknown letter is a usage error before the installation is opened.
    const std::optional<pay::ReportSource> source = pay::reportSourceFromLetter(args[0]);
    if (!source)
        return usageError(QStringLiteral("Sorte inconnue : « %1 » (A, T, P ou B).").arg(args[0]));
    data::TDataModule1 &dm = openInstallation(config);
    // Built after openInstallation, because that call is what loads settings().avantagePath.
    pay::AvantageFilesEnrolment avantage(settings().avantagePath);
    const pay::ReportCounts counts = pay::reportMeasurements(dm.writer(), *source, avantage);
    // The four counts are printed only after reportMeasurements has returned.
    printValue(QStringLiteral("FEUILLES"), QString::number(counts.records));
    printValue(QStringLiteral("LIGNES"), QString::number(counts.lines));
    printValue(QStringLiteral("TRANSACTIONS"), QString::number(counts.transactions));
    printValue(QStringLiteral("EMPLOYES_AJOUTES"), QString::number(counts.employeesAdded));
    return kDone;
}

// Each entry gives the name, the synopsis line of the general usage, the --help text and the
// handler that reportCommands() exposes.
const Command kCommands[] = {
    {"report-check",
     "  report-check               vérifie les feuilles à reporter\n",
     "Usage : lumbra-admin [--config FICHIER] report-check\n"
     "Fait les vérifications de la fenêtre de report pour chaque sorte (A solide/apparent,\n"
     "T tiges, B débardage sans coupe, P P.M.P) : affiche A_NON_REPORTEES=, T_NON_REPORTEES=,\n"
     "B_NON_REPORTEES=, P_NON_REPORTEES=, et un message par enregistrement refusé ;\n"
     "code 1 quand un enregistrement est refusé.\n",
     reportCheck},
    {"report-sheets",
     "  report-sheets A|T|P|B      reporte à l'inventaire et à la paie\n",
     "Usage : lumbra-admin [--config FICHIER] report-sheets A|T|P|B\n"
     "Reporte à l'inventaire et à la paie les feuilles non reportées d'une sorte, comme le\n"
     "bouton « Reporter » : tout ou rien. Affiche FEUILLES=, LIGNES=, TRANSACTIONS=,\n"
     "EMPLOYES_AJOUTES=. Code 1, sans rien écrire, quand une vérification échoue.\n",
     reportSheets},
};

}  // namespace

std::span<const Command> reportCommands()
{
    return kCommands;
}

}  // namespace lumbra::admin
