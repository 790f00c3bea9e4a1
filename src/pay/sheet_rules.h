#pragma once

// Measurement sheets: the rules every sheet obeys whoever writes it (numbering,
// locks on reported sheets, "0000" for no employee) and the computations that turn
// a sheet's measures into quantities and into the amount of each crew role.
//
// The computations are plain functions of a sheet record, so that a batch (the
// report of sheets to inventory and pay, an import) reads the same figures the
// entry screen shows:
//
//     const pay::SpeciesRateLookup rates = pay::speciesRates(db);
//     auto amounts = pay::boardFeetAmounts(sheet, rates, pay::LogRule::Roy);
//     double total = pay::boardFeetTotal(sheet, pay::LogRule::Roy);
//
// What a save recomputes is decided by the SheetEntryContext the write goes through
// (sheet_entry_context.h): without one, a save prices nothing and numbers nothing
// by itself.

#include "data/record.h"
#include "data/record_rules.h"
#include "pay/board_feet.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace lumbra::pay {

/// The three kinds of measurement sheet.
enum class SheetKind {
    Apparent,   ///< "A", `Mesuapp`: piles of solid or apparent volume
    Stems,      ///< "T", `Mesutig`: stems per diameter class
    BoardFeet,  ///< "P", `Mesupmp`: logs per length and diameter
};

/// "A", "T", "P".
QString sheetLetter(SheetKind kind);
/// The kind of a letter (upper case only); nullopt for any other text.
std::optional<SheetKind> sheetKindOfLetter(const QString &letter);
/// `Mesuapp`, `Mesutig`, `Mesupmp`.
QString sheetTable(SheetKind kind);
/// The kind stored in table (without regard to case); nullopt for another table.
std::optional<SheetKind> sheetKindOfTable(const QString &table);

/// One of the six crew roles of a sheet with its columns, in role order: skidding
/// by a worker, skidding by a machine, cutters 1 to 4.
struct SheetRole {
    QString caption;       ///< "Déb. h", "Déb.m", "Coupe 1" …
    QString employee;      ///< `DEBARD_H` … `BUCHERON4` (same name in `EQUIPE`)
    QString activity;      ///< `ACT_DEBH` … `ACT_BUC4` (same name in `EQUIPE`)
    QString rate;          ///< `PRIX_DEBH` … `PRIX_BUC4`
    QString amount;        ///< `MONT_D_H` … `MONT_C_4`
    QString flatRate;      ///< `Taux_cd` column: `DEBARD_H`, `DEBARD_M` or `COUPE`
    QString stemFactor;    ///< `Taux_cd` prefix of the stem factors: `DEBARD` or `COUPE`
    QString share;         ///< `EQUIPE` column: `PART_DEBH` … `PART_BUC4`
};
inline constexpr int kRoleCount = 6;
/// The six roles in role order (the order amounts are computed and printed in).
const std::array<SheetRole, kRoleCount> &sheetRoles();

/// The employee number that stands for no employee on a saved sheet.
inline constexpr char kNoEmployee[] = "0000";
/// Number of piles of an apparent sheet.
inline constexpr int kPileCount = 10;
/// Diameter classes of a stem sheet: 10, 12 … 96 cm.
inline constexpr int kFirstStemClass = 10;
inline constexpr int kLastStemClass = 96;

// --- Messages ----------------------------------------------------------------------
QString duplicateNumberMessage();   ///< "No de feuille existante !!!!"
QString lockedEditMessage();        ///< "Impossible de modifier, feuille reportée !!"
QString lockedDeleteMessage();      ///< "Impossible de détruire, feuille reportée !!"

/// A refusal the clerk chose: the number prompt cancelled. Its message is empty, so
/// screens show nothing.
class SheetInsertCancelled : public data::RuleRefusal {
public:
    SheetInsertCancelled() : data::RuleRefusal(QString()) {}
};

// --- Numbering ---------------------------------------------------------------------
/// The number proposed for a new sheet of kind, after the current sheet's number
/// (nullopt when there is no current sheet, i.e. the table is empty):
/// - "A": the number trimmed, its last character c replaced by c + 1 when c is a
///   digit ("F-17" → "F-18", "F-19" → "F-110"), else by "0" ("F-A" → "F-0"); an
///   empty number proposes "0";
/// - "T": always "0";
/// - "P": the number up to its first blank, last character c replaced by c + 1; a c
///   that is not a digit throws RuleRefusal (the proposal cannot be made).
QString proposeSheetNumber(SheetKind kind, const std::optional<QString> &current);

/// Whether table already holds a sheet numbered number, compared without regard to
/// case. exceptRowId leaves one stored row out (0: none).
bool sheetNumberExists(QSqlDatabase db, SheetKind kind, const QString &number,
                       qint64 exceptRowId = 0);

// --- Reference look-ups ------------------------------------------------------------
/// The `Taux_cd` row of (species, activity), compared without regard to case.
using SpeciesRateLookup =
    std::function<std::optional<data::Record>(const QString &species, const QString &activity)>;
/// The look-up on db's `Taux_cd`.
SpeciesRateLookup speciesRates(QSqlDatabase db);
/// The `EQUIPE` row of crew, compared without regard to case; nullopt when none.
std::optional<data::Record> findCrew(QSqlDatabase db, const QString &crew);

/// The next row of q as a record of table; nullopt when there is none.
std::optional<data::Record> firstRecord(QSqlQuery &q, const QString &table);

/// What `CONSTANT` says about sheets.
struct SheetSettings {
    double divisor = 1;          ///< D: 32 when `APP_CORDE` is "O" (cords), else 1
    bool stemsPaidByVolume = false;  ///< `TIGE_PAY_V`
};
SheetSettings readSheetSettings(QSqlDatabase db);

// --- Computations (pure) ---------------------------------------------------------
/// Rule of a role's rate: the species rate row's flat rate of the role, times the
/// crew's share of the role when the sheet has a crew; 0 without a rate row.
/// crew is the sheet's own crew row (nullopt when the sheet names none, or names
/// one that no longer exists: then the share is 0).
double roleRate(const data::Record &sheet, int role, const std::optional<data::Record> &rateRow,
                const std::optional<data::Record> &crew);

/// One pile of an apparent sheet: volume before and after its reduction.
struct PileVolume {
    double before = 0;  ///< `HAUT`n × (`LONGEUR` × `LONG`n) / D
    double after = 0;   ///< before − `RED`n
};
PileVolume pileVolume(const data::Record &sheet, int pile, double divisor);

/// Gross, reduction and net quantity of a sheet.
struct SheetTotals {
    double gross = 0;
    double reduction = 0;
    double net = 0;
};
/// Apparent sheet: sums over the ten piles.
SheetTotals apparentTotals(const data::Record &sheet, double divisor);
/// Apparent sheet: amount of each role, `TOTAL_NET` × rate brought to the cent by
/// money::twoDecimalRoundTrip.
std::array<double, kRoleCount> apparentAmounts(const data::Record &sheet);
/// Stem sheet: counts, reductions and their difference over the 44 classes.
SheetTotals stemTotals(const data::Record &sheet);
/// Stem sheet: for each role with a rate row, the sum over the classes of
/// (`TIGE`d − `RED`d) × factor × rate (× `CUBE`d when paid by volume); all decimals kept.
std::array<double, kRoleCount> stemAmounts(const data::Record &sheet,
                                           const SpeciesRateLookup &rates,
                                           bool paidByVolume);
/// Board-feet sheet: the sum over the cells of logs × board feet / 1000.
double boardFeetTotal(const data::Record &sheet, LogRule rule);
/// Board-feet sheet: for each role with a rate row, the sum over the cells of
/// logs × (board feet / 1000) × rate; all decimals kept.
std::array<double, kRoleCount> boardFeetAmounts(const data::Record &sheet,
                                                const SpeciesRateLookup &rates, LogRule rule);

// --- Applying them to a sheet --------------------------------------------------------
/// Rule of a role's rate on the sheet, reading db.
void applyRoleRate(QSqlDatabase db, data::Record &sheet, int role);
/// Volumes, totals and amounts of an apparent sheet.
void applyApparentQuantities(data::Record &sheet, double divisor);
/// Stem totals.
void applyStemTotals(data::Record &sheet);
/// Stem amounts.
void applyStemAmounts(QSqlDatabase db, data::Record &sheet);
/// Board-feet amounts and the three totals.
void applyBoardFeet(QSqlDatabase db, data::Record &sheet, LogRule rule);
/// Empty crew members become "0000".
void applyEmptyMembers(data::Record &sheet);

/// Registers the rules of `Mesuapp`, `Mesutig` and `Mesupmp`:
/// - before insert: the number (proposal, question, duplicates refused);
/// - new record: the number entered, `REPORT_C` false (and `LONG1`, `LONGEUR` 1 on
///   an apparent sheet unless an import runs);
/// - after insert: the heading remembered from the last sheet;
/// - before edit and before delete: a reported sheet is refused;
/// - before save: stem amounts, board-feet amounts and totals (through an entry
///   context only), then empty members "0000".
void registerSheetRules(data::RecordRules &rules);

}  // namespace lumbra::pay
