#pragma once

// The deposit list, the cheque list and the forestry pay statements of the current
// period: the work table TEMP_DEP filled from the pay rows, the cumulatives per
// contract and AVANTAGE's pay results, then printed through the report engine.

#include "reports/report.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumbra::data {
class TDataModule1;
}

namespace lumbra::pay {

/// The two lists of the period's payments.
enum class PayList {
    Deposits,  ///< "Imprimer la liste des dépôts": employees with a bank account
    Cheques,   ///< "Imprimer la liste des chèques ": employees without one
};

/// "Ordre de présentation": the TEMP_DEP index the rows are printed in.
enum class PresentationOrder {
    Number,        ///< "Numéro d'employé": EPNUM
    Name,          ///< "Nom d'employé": EPNOM
    TransitFolio,  ///< "Transit-Folio": TRANSIT, FOLIO
};

/// "Sélection": every employee of the pay, or the employees chosen by number. A
/// number is taken whole: "12" does not select "1234".
class EmployeeSelection {
public:
    /// "Tous les employé".
    static EmployeeSelection everyone();
    /// "Choix dans la liste": these numbers (trimmed); none selects nobody.
    static EmployeeSelection only(const QStringList &numbers);

    bool isEveryone() const { return everyone_; }
    bool contains(const QString &epnum) const;
    const QSet<QString> &numbers() const { return numbers_; }

private:
    bool everyone_ = true;
    QSet<QString> numbers_;
};

/// Where a run reads from: the pay database, the current AVANTAGE company folder and
/// the Lumbra data path (switch files "Lumbra.ini" and "Lumbra_vac_cour.ini", folder
/// "PDF").
struct StatementSources {
    QSqlDatabase db;
    QString avantageFolder;
    QString dataFolder;

    /// The pay connection and the folders of the open company.
    static StatementSources of(const data::TDataModule1 &company);
};

/// Empties TEMP_DEP and fills it with the list: for each selected employee of the pay,
/// his net pay (AVANTAGE's WAGE of the period) when his account (EFOLIO) is filled for
/// the deposit list or empty for the cheque list, then each machine or contract payment
/// of the transfer (BANQUE, cheque date, type deposit or cheque) as a row of its own.
/// One transaction: a failure leaves the previous content. Returns the rows written.
/// Throws UserError (French).
int fillPayList(const StatementSources &sources, PayList list,
                const EmployeeSelection &selection);

/// Empties TEMP_DEP and fills one statement row per selected employee of the pay:
/// identity, period pay from SDERP, cumulatives per contract, AVANTAGE's WAGE of the
/// period and the year's CUMyy (yy: characters 3–4 of CONSTANT.Date_e_chq), the
/// general remark, the tax numbers of his supplier record. One transaction. Returns
/// the rows written. Throws UserError (French): an empty cheque date, a missing CUMyy
/// table or an unreadable AVANTAGE folder stop the run and TEMP_DEP keeps what it had.
int fillStatements(const StatementSources &sources, const EmployeeSelection &selection,
                   const QString &generalRemark);

/// The list report "rap_depot" over TEMP_DEP in the chosen order; the parameter
/// "title" names the list, "periode" is the period end.
std::unique_ptr<reports::Report> payListReport(QSqlDatabase db, PayList list, PresentationOrder order);

/// The statement report "releve_p": TEMP_DEP in the chosen order (only the row of
/// `epnum` when given), the employee's work lines of the period not postponed (with
/// their project and activity names) and his pay rows, both linked on EPNUM.
std::unique_ptr<reports::Report> statementReport(QSqlDatabase db, PresentationOrder order,
                                        const QString &epnum = {});

/// The PDF file of one employee's statement: data folder + "PDF/" + EPNUM + "_" +
/// DATE_FIN + ".pdf", every character that is not a letter, a digit, "-" or "_"
/// ("/" of the date included) replaced by "_", so a number can never leave the folder.
QString statementPdfPath(const QString &dataFolder, const QString &epnum,
                         const QString &dateFin);

/// The file of each employee's statement (EPNUM, DATE_FIN in the chosen order) in one
/// run: statementPdfPath(), except that an employee whose name an earlier one of the
/// run already has (equal or differing only in case, as "1/3" and "1_3") gets
/// "-2", "-3"… before ".pdf", never the name of another employee of the run. Pairs
/// (EPNUM, file), in the order given.
QList<QPair<QString, QString>> statementFiles(const QString &dataFolder,
                                              const QList<QPair<QString, QString>> &employees);

/// Writes one statement per row of TEMP_DEP (the selected employees, as filled by
/// fillStatements) into statementFiles(), creating the folder "PDF" when missing.
/// `write` prints a report into a file (the engine's PDF output) and returns false
/// when nothing was written. Returns the files written, in the chosen order.
/// Throws UserError.
using PdfWriter = std::function<bool(reports::Report &report, const QString &file)>;
QStringList writeStatementPdfs(const StatementSources &sources, PresentationOrder order,
                               const PdfWriter &write);

}  // namespace lumbra::pay
