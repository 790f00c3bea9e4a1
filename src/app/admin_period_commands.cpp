// Command line: pay periods, cumulatives, year closing and history.
#include "app/text.h"
#include "app/admin_support.h"

#include "app/settings.h"
#include "data/data_module.h"
#include "data/database_error.h"
#include "pay/cumulatives.h"
#include "pay/history.h"
#include "pay/periods.h"
#include "pay/year_closing.h"
#include "data/bound_sql.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace lumbra::admin {

namespace {

/// A date typed as "yyyy/mm/dd" or "yyyy-mm-dd"; invalid otherwise.
QDate typedDate(const QString &text)
{
    // The slash form is tried first; text with dashes fails it and is taken by the second form,
    // and anything matching neither returns an invalid QDate.
    for (const char *form : {"yyyy/MM/dd", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(text, u(form));
        if (d.isValid())
            return d;
    }
    return {};
}

void printCount(const char *name, int value)
{
    printValue(u(name), QString::number(value));
}

/// The balances left alone, one French line each; the operation itself is done.
void reportConflicts(const QStringList &conflicts)
{
    // Each conflict goes to err() rather than out(), so the counts on out() stay apart from these
    // French lines.
    for (const QString &c : conflicts)
        err() << c << '\n';
}

// Prints the five counts in a fixed order, then the balance conflicts.
void printCumulativeCounts(const pay::CumulativeCounts &c)
{
    printCount("CUMULATIFS_MIS_A_JOUR", c.updated);
    printCount("CUMULATIFS_CREES", c.created);
    printCount("CUMULATIFS_SUPPRIMES", c.deleted);
    printCount("GROUPES_SANS_CUMULATIF", c.skipped);
    printCount("SOLDES_VACANCES_CHANGES", c.balancesChanged);
    reportConflicts(c.balanceConflicts);
}

/// The whole-table operations ask a question on screen; here the answer is --yes.
bool confirmed(const QStringList &args)
{
    // Only the single argument "--yes" confirms; no argument, extra arguments or another spelling
    // all fail.
    return args == QStringList{u("--yes")};
}

int periodDates(const QStringList &args, const QString &config)
{
    if (!args.isEmpty())
        return usageError(u("period-dates ne prend aucun argument."));
    // The installation is opened before settings().avantagePath is read; its data module is not
    // needed here.
    openInstallation(config);
    // The dates the period screen offers: a period may end after the calendar runs out.
    const QStringList dates = pay::periodEndChoices(settings().avantagePath);
    out() << "NO\tDATE_FIN\n";
    // Choices are numbered from 1 on output, although the list is indexed from 0.
    for (int n = 0; n < dates.size(); ++n)
        out() << n + 1 << '\t' << dates[n] << '\n';
    return kDone;
}

int periodStart(const QStringList &args, const QString &config)
{
    if (args.size() != 2)
        return usageError(u("period-start attend la date de début et la date de fin."));
    // Both dates must parse in either typed form before anything is opened.
    const QDate start = typedDate(args[0]);
    const QDate end = typedDate(args[1]);
    if (!start.isValid() || !end.isValid())
        return usageError(u("Les dates s'écrivent aaaa/mm/jj."));
    data::TDataModule1 &dm = openInstallation(config);
    // The start goes in as a QDate, the end as the text periodDateText makes of it.
    const auto c = pay::startPeriod(dm.writer(), settings().avantagePath, start,
                                    pay::periodDateText(end));
    printCount("CUMULATIFS_MIS_A_JOUR", c.cumulativesUpdated);
    printCount("CUMULATIFS_CREES", c.cumulativesCreated);
    printCount("PAIES_ARCHIVEES", c.paysArchived);
    printCount("TRAVAUX_ARCHIVES", c.linesArchived);
    printCount("TRAVAUX_GARDES", c.linesKept);
    printCount("TRAVAUX_SUPPRIMES", c.linesDeleted);
    printCount("SOLDES_VACANCES_CHANGES", c.balancesChanged);
    reportConflicts(c.balanceConflicts);
    return kDone;
}

int cumulReverse(const QStringList &args, const QString &config)
{
    if (args.size() != 1)
        return usageError(u("cumul-reverse attend la date de fin à renverser."));
    data::TDataModule1 &dm = openInstallation(config);
    // The date is compared as typed, as the screen's prompt does.
    printCumulativeCounts(pay::reversePeriod(dm.writer(), settings().avantagePath, args[0]));
    return kDone;
}

int cumulRebuild(const QStringList &args, const QString &config)
{
    if (!confirmed(args))
        return usageError(u("cumul-rebuild demande --yes."));
    data::TDataModule1 &dm = openInstallation(config);
    // The year rebuilt is the current year of the system clock, not a value from the command line.
    printCumulativeCounts(pay::rebuildCumulatives(dm.writer(), QDate::currentDate().year()));
    return kDone;
}

int cumulMerge(const QStringList &args, const QString &config)
{
    if (!confirmed(args))
        return usageError(u("cumul-merge demande --yes."));
    data::TDataModule1 &dm = openInstallation(config);
    printCumulativeCounts(pay::mergeCumulatives(dm.writer()));
    return kDone;
}

int yearClose(const QStringList &args, const QString &config)
{
    if (!confirmed(args))
        return usageError(u("year-close demande --yes."));
    data::TDataModule1 &dm = openInstallation(config);
    // The year printed as ANNEE_FERMEE comes from yearToClose; closeYear below is not passed it.
    const int year = pay::yearToClose();
    // The warning about later pays is only printed; the closing goes ahead either way.
    const QString warning = pay::laterPayWarning(pay::checkYearToClose(dm.pay(), year));
    if (!warning.isEmpty())
        err() << warning << '\n';
    const pay::CumulativeCounts counts = pay::closeYear(dm.writer(), settings().avantagePath);
    printCount("ANNEE_FERMEE", year);
    printCumulativeCounts(counts);
    // A summary message for the closed year goes to err() after the counts on out().
    err() << pay::yearClosedMessage(year, counts) << '\n';
    return kDone;
}

/// One history table: its header line, then its rows, tab-separated.
void printHistory(QSqlDatabase db, const pay::HistoryQuery &query, const QStringList &columns)
{
    // The header line is printed even when the query returns no rows.
    out() << columns.join(u'\t') << '\n';
    // The query text and its bound values both come from the HistoryQuery built in pay.
    QSqlQuery q = data::BoundSql{query.sql, query.values}.run(db);
    while (q.next()) {
        QStringList values;
        for (const QString &c : columns)
            values << q.value(c).toString();
        out() << values.join(u'\t') << '\n';
    }
    // A row that could not be read ends the loop as the last row would.
    if (q.lastError().isValid())
        data::throwDatabaseError(q.lastError());
}

int history(const QStringList &args, const QString &config)
{
    // The employee number in args[0] is passed on unchecked; only the two dates are validated.
    if (args.size() != 3)
        return usageError(u("history attend le numéro d'employé et deux dates."));
    const QDate from = typedDate(args[1]);
    const QDate to = typedDate(args[2]);
    if (!from.isValid() || !to.isValid())
        return usageError(u("Les dates s'écrivent aaaa/mm/jj."));
    data::TDataModule1 &dm = openInstallation(config);
    printHistory(dm.pay(), pay::archivedPays(args[0], from, to), pay::archivedPayGridColumns());
    // The blank line separates the archived pays table from the paid lines table.
    out() << '\n';
    printHistory(dm.pay(), pay::paidLines(args[0], from, to), pay::paidLineGridColumns());
    return kDone;
}

// Same layout as the payable table: name, one-line summary, full usage text and handler.
const Command kPeriodCommands[] = {
    {"period-dates",
     "  period-dates               les dates de fin de période offertes\n",
     "Usage : lumbra-admin [--config FICHIER] period-dates\n"
     "Affiche les dates de fin de période offertes au départ d'une période : les 52 du\n"
     "calendrier de paie d'AVANTAGE, puis, au même intervalle, celles qui suivent jusqu'à\n"
     "la fin de l'année suivante. Une par ligne, dans l'ordre (numéro et date, séparés\n"
     "par une tabulation).\n",
     periodDates},
    {"period-start",
     "  period-start DEBUT FIN     part une nouvelle période de paie forestière\n",
     "Usage : lumbra-admin [--config FICHIER] period-start DEBUT FIN\n"
     "Ferme la période courante et part celle de DEBUT à FIN (aaaa/mm/jj ; FIN est une\n"
     "des dates de period-dates) : cumulatifs par contrat, historique des paies et des\n"
     "travaux payés, vacances payées tirées du solde d'AVANTAGE, nouvelles dates.\n"
     "Refusé sans rien changer si une paie n'est pas transférée, si FIN ne suit pas la\n"
     "fin de la période courante ou si DEBUT n'en est pas le lendemain. Affiche les nombres\n"
     "de cumulatifs mis à jour et créés, de paies et de travaux archivés, de travaux\n"
     "gardés et supprimés et de soldes de vacances changés.\n",
     periodStart},
    {"cumul-reverse",
     "  cumul-reverse DATE         renverse les cumulatifs d'une période\n",
     "Usage : lumbra-admin [--config FICHIER] cumul-reverse aaaa/mm/jj\n"
     "Retire des cumulatifs par contrat les paies de l'historique dont la date de fin\n"
     "est DATE et rend les vacances payées au solde d'AVANTAGE. Affiche les nombres.\n"
     "Une période ne se renverse qu'une fois : une seconde fois est refusée.\n",
     cumulReverse},
    {"cumul-rebuild",
     "  cumul-rebuild --yes        reconstruit les cumulatifs à partir de l'historique\n",
     "Usage : lumbra-admin [--config FICHIER] cumul-rebuild --yes\n"
     "Remplace les montants des cumulatifs par contrat existants par les sommes de\n"
     "l'historique des paies de l'année courante (les avances de début restent).\n",
     cumulRebuild},
    {"cumul-merge",
     "  cumul-merge --yes          fusionne les cumulatifs en double\n",
     "Usage : lumbra-admin [--config FICHIER] cumul-merge --yes\n"
     "Fusionne les cumulatifs d'un même employé et d'un même contrat en une seule\n"
     "rangée qui porte leurs sommes.\n",
     cumulMerge},
    {"year-close",
     "  year-close --yes           ferme l'année\n",
     "Usage : lumbra-admin [--config FICHIER] year-close --yes\n"
     "Ferme l'année : les vacances accumulées non payées s'ajoutent au solde des années\n"
     "précédentes d'AVANTAGE, les cumulatifs sans avance sont supprimés, les autres\n"
     "gardent leurs avances et tout le reste revient à 0.\n",
     yearClose},
    {"history",
     "  history EMPLOYE DU AU      l'historique des paies d'un employé\n",
     "Usage : lumbra-admin [--config FICHIER] history EMPLOYE DU AU\n"
     "Affiche les paies archivées puis les travaux payés de l'employé dont la date de\n"
     "fin est entre DU et AU (aaaa/mm/jj, inclus), la plus récente d'abord : deux\n"
     "tableaux séparés par une ligne vide, chacun avec sa ligne d'en-tête.\n",
     history},
};

}  // namespace

// Returns a span over the static table, which outlives every caller.
std::span<const Command> periodCommands()
{
    return kPeriodCommands;
}

}  // namespace lumbra::admin
