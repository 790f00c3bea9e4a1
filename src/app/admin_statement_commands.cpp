// Command line: deposit and cheque lists, pay statements.
#include "app/text.h"
#include "app/admin_support.h"

#include "app/errors.h"
#include "app/output_file.h"
#include "pay/statements/pay_statements.h"
#include "reports/render/report_output.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace lumbra::admin {

namespace {

using pay::EmployeeSelection;
using pay::PresentationOrder;

/// The options of both commands, as read; `error` says why they cannot be used.
struct Options {
    // Collected in order; each command checks how many it expects.
    QStringList words;  ///< arguments that are not options
    // A repeated option overwrites the earlier value, so the last one wins.
    std::optional<QString> order, employees, remark, pdf;
    bool perEmployee = false;
    // Empty when parsing succeeded; otherwise parsing stopped at the first problem.
    QString error;
};

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Points at the field of a value-taking option, or null for any other argument.
        std::optional<QString> *valued = a == u("--order")       ? &o.order
                                         : a == u("--employees") ? &o.employees
                                         : a == u("--remark")    ? &o.remark
                                         : a == u("--pdf")       ? &o.pdf
                                                                 : nullptr;
        if (valued) {
            if (i + 1 >= args.size()) {
                o.error = u("L'option %1 attend une valeur.").arg(a);
                return o;
            }
            *valued = args[++i];
        } else if (a == u("--pdf-per-employee")) {
            o.perEmployee = true;
        } else if (a.startsWith(u("--"))) {
            o.error = u("Option inconnue : %1").arg(a);
            return o;
        } else {
            o.words << a;
        }
    }
    return o;
}

/// "--employees 12,1234": those numbers; without the option, every employee.
EmployeeSelection selectionOf(const Options &o)
{
    if (!o.employees)
        return EmployeeSelection::everyone();
    // Split on commas as written: "12,1234" gives "12" and "1234".
    return EmployeeSelection::only(o.employees->split(u','));
}

/// Refuses a target the PDF may not go to before the work table is filled: a refused
/// command writes nothing.
void checkTarget(const std::optional<QString> &file)
{
    // No --pdf means per-employee output, which has no single target to check.
    if (!file)
        return;
    // Thrown rather than returned, so the handler stops before any table is filled or any line is
    // printed.
    if (const QString why = outputTargetRefusal(*file, InstallationFiles::current());
        !why.isEmpty())
        throw UserError(why);
}

void printFile(const QString &file)
{
    // Printed as an absolute path with native separators.
    printValue(u("FICHIER"), QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

int payLists(const QStringList &args, const QString &config)
{
    const Options o = parse(args);
    if (!o.error.isEmpty())
        return usageError(o.error);
    // Checks run in order: parse error, then the single deposit|cheques word, then --pdf present
    // with --remark and --pdf-per-employee absent.
    if (o.words.size() != 1 || (o.words[0] != u("deposit") && o.words[0] != u("cheques")))
        return usageError(u("pay-lists attend « deposit » ou « cheques »."));
    if (!o.pdf || o.remark || o.perEmployee)
        return usageError(u("pay-lists demande --pdf FICHIER."));
    // Number is the default; "numero" is accepted explicitly and leaves it unchanged.
    PresentationOrder order = PresentationOrder::Number;
    if (o.order) {
        if (*o.order == u("nom"))
            order = PresentationOrder::Name;
        else if (*o.order == u("transit"))
            order = PresentationOrder::TransitFolio;
        else if (*o.order != u("numero"))
            return usageError(u("--order vaut numero, nom ou transit."));
    }
    const pay::PayList list =
        o.words[0] == u("deposit") ? pay::PayList::Deposits : pay::PayList::Cheques;
    const pay::StatementSources sources =
        pay::StatementSources::of(openInstallation(config));
    // Checked after opening the installation but before fillPayList writes the work table.
    checkTarget(o.pdf);
    const int rows = pay::fillPayList(sources, list, selectionOf(o));
    auto report = pay::payListReport(sources.db, list, order);
    const bool written = reports::writeReportPdf(*report, *o.pdf) == reports::OutputStatus::Done;
    // LIGNES is printed even when the PDF was not written; FICHIER only when it was. The exit code
    // is kDone in both cases.
    printValue(u("LIGNES"), QString::number(rows));
    if (written)
        printFile(*o.pdf);
    return kDone;
}

int payStatements(const QStringList &args, const QString &config)
{
    const Options o = parse(args);
    if (!o.error.isEmpty())
        return usageError(o.error);
    // Comparing has_value() with perEmployee rejects both "both given" and "neither given", so
    // exactly one of --pdf and --pdf-per-employee is required.
    if (!o.words.isEmpty() || o.order || o.pdf.has_value() == o.perEmployee)
        return usageError(u("pay-statements demande --pdf FICHIER ou --pdf-per-employee."));
    const pay::StatementSources sources =
        pay::StatementSources::of(openInstallation(config));
    checkTarget(o.pdf);
    // A file that cannot be written fails the command before any result line.
    const int rows = pay::fillStatements(sources, selectionOf(o), o.remark.value_or(QString()));
    QStringList files;
    if (o.pdf) {
        auto report = pay::statementReport(sources.db, PresentationOrder::Number);
        if (reports::writeReportPdf(*report, *o.pdf) == reports::OutputStatus::Done)
            files << *o.pdf;
    } else {
        QStringList written;
        try {
            files = pay::writeStatementPdfs(
                sources, PresentationOrder::Number,
                [&written](reports::Report &report, const QString &file) {
                    if (reports::writeReportPdf(report, file) != reports::OutputStatus::Done)
                        return false;
                    written << file;
                    return true;
                });
        } catch (const UserError &e) {
            // The statements written before the failure are whole: say which they are.
            QString message = e.message();
            // The count of files already written is appended, and the error is thrown again, so no
            // RELEVES or FICHIER line is printed.
            if (!written.isEmpty()) {
                message += u(" Relevés déjà écrits : %1.")
                               .arg(written.size());
            }
            throw UserError(message);
        }
    }
    // RELEVES is the count returned by fillStatements, followed by one FICHIER line per file
    // written.
    printValue(u("RELEVES"), QString::number(rows));
    for (const QString &file : files)
        printFile(file);
    return kDone;
}

const Command kStatementCommands[] = {
    {"pay-lists",
     "  pay-lists deposit|cheques --pdf FICHIER  liste des dépôts ou des chèques\n",
     "Usage : lumbra-admin [--config FICHIER] pay-lists deposit|cheques\n"
     "                     [--order numero|nom|transit] [--employees N,...] --pdf FICHIER\n"
     "Imprime dans le fichier PDF la liste des dépôts (deposit) ou des chèques (cheques)\n"
     "de la période courante : la paie nette de chaque employé (AVANTAGE) et chacun de\n"
     "ses paiements de machinerie ou de contrat. --order choisit l'ordre de présentation\n"
     "(numéro d'employé, nom, transit-folio) ; --employees ne prend que ces numéros.\n"
     "Affiche LIGNES= (le nombre de paiements) et FICHIER=.\n",
     payLists},
    {"pay-statements",
     "  pay-statements --pdf FICHIER|--pdf-per-employee  relevés de paie forestière\n",
     "Usage : lumbra-admin [--config FICHIER] pay-statements [--employees N,...]\n"
     "                     [--remark TEXTE] (--pdf FICHIER | --pdf-per-employee)\n"
     "Prépare les relevés de paie forestière de la période courante et les imprime tous\n"
     "dans le fichier PDF, ou un fichier par employé dans le dossier PDF des données\n"
     "(EPNUM_DATEFIN.pdf). --remark est la remarque générale imprimée sur chaque relevé ;\n"
     "--employees ne prend que ces numéros. Affiche RELEVES= puis une ligne FICHIER= par\n"
     "fichier écrit.\n",
     payStatements},
};

}  // namespace

std::span<const Command> statementCommands()
{
    return kStatementCommands;
}

}  // namespace lumbra::admin
