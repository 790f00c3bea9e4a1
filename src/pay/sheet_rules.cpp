/*
 * Gives the three sheet kinds their letters, tables and six pay roles. It proposes and checks
 * sheet numbers, computes volumes, totals and per-role amounts, and registers the record rules
 * that run on every write to the three tables. A rate comes from Taux_cd by species and activity
 * and is scaled by the crew's share. Apparent amounts follow the pile volumes, stem amounts the
 * stem classes, and board-feet amounts the log columns under a log rule. The rules use the
 * writer's SheetEntryContext, when there is one, for numbering, the carried heading and the log
 * rule; without it only the number checks, the lock, the initial values and the empty members
 * apply.
 */
#include "pay/sheet_rules.h"
#include "app/text.h"

#include "app/errors.h"
#include "app/money.h"
#include "data/record_writer.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "pay/pay_settings.h"
#include "pay/sheet_entry_context.h"
#include "data/bound_sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace lumbra::pay {

namespace {

const QString kNumber = QStringLiteral("NO_FEUILLE");
const QString kReported = QStringLiteral("REPORT_C");

/// A number column of a sheet; empty or missing counts 0.
double numberOf(const data::Record &r, const QString &column)
{
    return r.contains(column) ? r.value(column).toDouble() : 0.0;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/// w without its last character c, followed by c + 1.
QString nextAfterDigit(const QString &w)
{
    // Called only when the last character is a digit. The digit 9 becomes "10", so "P-19" gives
    // "P-110", not "P-20".
    const int digit = w.back().unicode() - '0';
    return w.left(w.size() - 1) + QString::number(digit + 1);
}

QString stemColumn(const char *prefix, int diameter)
{
    // stemColumn("TIGE", 12) gives "TIGE12".
    return QString::fromLatin1(prefix) + QString::number(diameter);
}

}  // namespace

std::optional<data::Record> firstRecord(QSqlQuery &q, const QString &table)
{
    // An empty result gives nullopt, which callers read as "no such row".
    if (!q.next())
        return std::nullopt;
    data::Record r(table);
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        // PostgreSQL's "*" holds the row key too.
        if (rec.fieldName(i).compare(QLatin1String(db::kRowKey), Qt::CaseInsensitive) != 0)
            r.setValue(rec.fieldName(i), q.value(i));
    }
    r.markSaved();
    return r;
}

// --- Kinds and roles ---------------------------------------------------------------

QString sheetLetter(SheetKind kind)
{
    switch (kind) {
    case SheetKind::Apparent: return u("A");
    case SheetKind::Stems: return u("T");
    case SheetKind::BoardFeet: return u("P");
    }
    return {};
}

std::optional<SheetKind> sheetKindOfLetter(const QString &letter)
{
    for (SheetKind k : {SheetKind::Apparent, SheetKind::Stems, SheetKind::BoardFeet}) {
        if (letter == sheetLetter(k))
            return k;
    }
    return std::nullopt;
}

QString sheetTable(SheetKind kind)
{
    switch (kind) {
    case SheetKind::Apparent: return u("Mesuapp");
    case SheetKind::Stems: return u("Mesutig");
    case SheetKind::BoardFeet: return u("Mesupmp");
    }
    return {};
}

std::optional<SheetKind> sheetKindOfTable(const QString &table)
{
    for (SheetKind k : {SheetKind::Apparent, SheetKind::Stems, SheetKind::BoardFeet}) {
        // The comparison ignores case, so "MESUAPP" and "mesuapp" both give Apparent.
        if (table.compare(sheetTable(k), Qt::CaseInsensitive) == 0)
            return k;
    }
    return std::nullopt;
}

const std::array<SheetRole, kRoleCount> &sheetRoles()
{
    // The order fixes the role index used everywhere (applyRoleRate, ExecuteDb25, the amount
    // arrays): index 0 is the first entry and index 5 the last. The array is built on the first
    // call only.
    static const std::array<SheetRole, kRoleCount> roles = {{
        {u("Déb. h"), u("DEBARD_H"), u("ACT_DEBH"), u("PRIX_DEBH"), u("MONT_D_H"), u("DEBARD_H"),
         u("DEBARD"), u("PART_DEBH")},
        {u("Déb.m"), u("DEBARD_M"), u("ACT_DEBM"), u("PRIX_DEBM"), u("MONT_D_M"), u("DEBARD_M"),
         u("DEBARD"), u("PART_DEBM")},
        {u("Coupe 1"), u("BUCHERON1"), u("ACT_BUC1"), u("PRIX_BUC1"), u("MONT_C_1"), u("COUPE"),
         u("COUPE"), u("PART_BUC1")},
        {u("Coupe 2"), u("BUCHERON2"), u("ACT_BUC2"), u("PRIX_BUC2"), u("MONT_C_2"), u("COUPE"),
         u("COUPE"), u("PART_BUC2")},
        {u("Coupe 3"), u("BUCHERON3"), u("ACT_BUC3"), u("PRIX_BUC3"), u("MONT_C_3"), u("COUPE"),
         u("COUPE"), u("PART_BUC3")},
        {u("Coupe 4"), u("BUCHERON4"), u("ACT_BUC4"), u("PRIX_BUC4"), u("MONT_C_4"), u("COUPE"),
         u("COUPE"), u("PART_BUC4")},
    }};
    return roles;
}

QString duplicateNumberMessage()
{
    return u("No de feuille existante !!!!");
}

QString lockedEditMessage()
{
    return u("Impossible de modifier, feuille reportée !!");
}

QString lockedDeleteMessage()
{
    return u("Impossible de détruire, feuille reportée !!");
}

// --- Numbering ---------------------------------------------------------------------

QString proposeSheetNumber(SheetKind kind, const std::optional<QString> &current)
{
    // Stem sheets are always proposed "0", as is any kind with no sheet to follow.
    if (kind == SheetKind::Stems || !current)
        return u("0");
    if (kind == SheetKind::Apparent) {
        const QString number = current->trimmed();
        // Nothing to follow: the first number again rather than a failure.
        if (number.isEmpty())
            return u("0");
        // "A12" gives "A13". A last character that is not a digit is replaced by 0, so "12B" gives
        // "120".
        if (isDigit(number.back()))
            return nextAfterDigit(number);
        return number.left(number.size() - 1) + u("0");
    }
    // Only the text before the first blank counts, so "P-12 nord" gives "P-13". A word not ending
    // in a digit is refused rather than guessed.
    const qsizetype blank = current->indexOf(QLatin1Char(' '));
    const QString w = blank < 0 ? *current : current->left(blank);
    if (w.isEmpty())
        return u("0");
    if (!isDigit(w.back())) {
        throw data::RuleRefusal(u("Impossible de proposer le numéro de la feuille suivante : "
                                  "« %1 » ne se termine pas par un chiffre.")
                                    .arg(w));
    }
    return nextAfterDigit(w);
}

// exceptRowId lets a sheet's own row be left out of the count; beforeInsert calls without it.
bool sheetNumberExists(QSqlDatabase db, SheetKind kind, const QString &number, qint64 exceptRowId)
{
    // Text columns compare without case on both engines, accented letters included.
    QSqlQuery q = data::BoundSql{u("SELECT count(*) FROM %1 WHERE NO_FEUILLE = ? AND rowid <> ?")
                                          .arg(db::sqlName(sheetTable(kind), db::engineOf(db))),
                                      {number, exceptRowId}}
                      .run(db);
    return q.next() && q.value(0).toInt() > 0;
}

// --- Look-ups ----------------------------------------------------------------------

SpeciesRateLookup speciesRates(QSqlDatabase db)
{
    // The lambda captures the connection so the lookup can be passed along and called once per
    // role. Each call runs one query and takes the first row by rowid.
    return [db](const QString &species, const QString &activity) {
        QSqlQuery q = data::BoundSql{u("SELECT * FROM Taux_cd WHERE CODEARB = ? AND ACTIVITE = ? "
                                            "ORDER BY rowid LIMIT 1"),
                                          {species, activity}}
                          .run(db);
        return firstRecord(q, u("Taux_cd"));
    };
}

std::optional<data::Record> findCrew(QSqlDatabase db, const QString &crew)
{
    // A blank crew gives nullopt without a query.
    if (crew.trimmed().isEmpty())
        return std::nullopt;
    QSqlQuery q = data::BoundSql{u("SELECT * FROM EQUIPE WHERE EQUIPE = ? ORDER BY rowid LIMIT 1"),
                                      {crew}}
                      .run(db);
    return firstRecord(q, u("EQUIPE"));
}

SheetSettings readSheetSettings(QSqlDatabase db)
{
    SheetSettings settings;
    const PaySettings row = readPaySettings(db);
    if (row.rowId != 0) {
        // Without a settings row (rowId 0), both fields keep their SheetSettings defaults.
        settings.divisor = row.apparentInCords ? 32.0 : 1.0;
        settings.stemsPaidByVolume = row.stemsPaidByVolume;
    }
    return settings;
}

// --- Computations ------------------------------------------------------------------

double roleRate(const data::Record &sheet, int role, const std::optional<data::Record> &rateRow,
                const std::optional<data::Record> &crew)
{
    // When there is no rate row for the species and the role's activity, the role earns nothing.
    if (!rateRow)
        return 0.0;
    const SheetRole &r = sheetRoles().at(role);
    const double flat = numberOf(*rateRow, r.flatRate);
    // A sheet without a crew pays each role the whole flat rate. With a crew, for example, a flat
    // rate of 4.00 and a share of 0.25 give 1.00.
    if (sheet.text(QStringLiteral("EQUIPE")).trimmed().isEmpty())
        return flat;
    // The share comes from the sheet's own crew: a crew that no longer exists shares
    // nothing, rather than paying each role the whole flat rate.
    return flat * (crew ? numberOf(*crew, r.share) : 0.0);
}

PileVolume pileVolume(const data::Record &sheet, int pile, double divisor)
{
    const QString n = QString::number(pile);
    PileVolume v;
    // Pile 1 with HAUT1 4, LONGEUR 8, LONG1 4 and a divisor of 32 gives 4 × (8 × 4) / 32 = 4; with
    // RED1 0.5, after is 3.5.
    v.before = numberOf(sheet, u("HAUT") + n)
        * (numberOf(sheet, u("LONGEUR")) * numberOf(sheet, u("LONG") + n)) / divisor;
    v.after = v.before - numberOf(sheet, u("RED") + n);
    return v;
}

SheetTotals apparentTotals(const data::Record &sheet, double divisor)
{
    SheetTotals t;
    for (int n = 1; n <= kPileCount; ++n) {
        const PileVolume v = pileVolume(sheet, n, divisor);
        t.gross += v.before;
        // The reduction is summed on its own so that gross − reduction equals net across the
        // piles.
        t.reduction += numberOf(sheet, u("RED") + QString::number(n));
        t.net += v.after;
    }
    return t;
}

std::array<double, kRoleCount> apparentAmounts(const data::Record &sheet)
{
    std::array<double, kRoleCount> amounts{};
    // TOTAL_NET is read from the record, so its totals must already be set;
    // applyApparentQuantities writes them first.
    const double net = numberOf(sheet, u("TOTAL_NET"));
    for (int role = 0; role < kRoleCount; ++role) {
        // Apparent sheets: the "%.2f" round trip, the same cents on every desktop.
        amounts[role] =
            money::twoDecimalRoundTrip(net * numberOf(sheet, sheetRoles()[role].rate));
    }
    return amounts;
}

SheetTotals stemTotals(const data::Record &sheet)
{
    SheetTotals t;
    // The classes step by 2 from kFirstStemClass up to kLastStemClass, so only every other
    // diameter has columns.
    for (int d = kFirstStemClass; d <= kLastStemClass; d += 2) {
        t.gross += numberOf(sheet, stemColumn("TIGE", d));
        t.reduction += numberOf(sheet, stemColumn("RED", d));
    }
    t.net = t.gross - t.reduction;
    return t;
}

std::array<double, kRoleCount> stemAmounts(const data::Record &sheet,
                                           const SpeciesRateLookup &rates, bool paidByVolume)
{
    std::array<double, kRoleCount> amounts{};
    const QString species = sheet.text(u("CODEARB"));
    for (int role = 0; role < kRoleCount; ++role) {
        const SheetRole &r = sheetRoles()[role];
        const std::optional<data::Record> row = rates(species, sheet.text(r.activity));
        // A role whose activity has no rate row keeps an amount of 0.
        if (!row)
            continue;
        const QByteArray prefix = r.stemFactor.toLatin1();
        const double rate = numberOf(sheet, r.rate);
        double amount = 0;
        for (int d = kFirstStemClass; d <= kLastStemClass; d += 2) {
            // Each class pays (stems − reductions) × the rate row's factor under the role's prefix
            // × the sheet's rate. For example, 10 stems, 2 reduced, a factor of 0.5 and a rate of
            // 3 give 12 before any CUBE factor.
            double part = (numberOf(sheet, stemColumn("TIGE", d))
                           - numberOf(sheet, stemColumn("RED", d)))
                * numberOf(*row, stemColumn(prefix.constData(), d)) * rate;
            if (paidByVolume)
                part *= numberOf(*row, stemColumn("CUBE", d));
            amount += part;
        }
        // Stem amounts keep all their decimals.
        amounts[role] = amount;
    }
    return amounts;
}

double boardFeetTotal(const data::Record &sheet, LogRule rule)
{
    double total = 0;
    for (int length : kLogLengths) {
        for (int suffix = kFirstLogSuffix; suffix <= kLastLogSuffix; ++suffix) {
            // Each column's count is multiplied by its board feet under the rule, expressed in
            // thousands, so 2 logs of 500 board feet add 1.0.
            total += numberOf(sheet, logColumn(length, suffix))
                * (boardFeetOfColumn(rule, length, suffix) / 1000.0);
        }
    }
    return total;
}

std::array<double, kRoleCount> boardFeetAmounts(const data::Record &sheet,
                                                const SpeciesRateLookup &rates, LogRule rule)
{
    std::array<double, kRoleCount> amounts{};
    const QString species = sheet.text(u("CODEARB"));
    for (int role = 0; role < kRoleCount; ++role) {
        const SheetRole &r = sheetRoles()[role];
        // The rate row is only checked for existence; the amount uses the rate stored on the
        // sheet.
        if (!rates(species, sheet.text(r.activity)))
            continue;
        const double rate = numberOf(sheet, r.rate);
        double amount = 0;
        for (int length : kLogLengths) {
            for (int suffix = kFirstLogSuffix; suffix <= kLastLogSuffix; ++suffix) {
                amount += numberOf(sheet, logColumn(length, suffix))
                    * (boardFeetOfColumn(rule, length, suffix) / 1000.0) * rate;
            }
        }
        // Board-feet amounts keep all their decimals.
        amounts[role] = amount;
    }
    return amounts;
}

// --- Applying ----------------------------------------------------------------------

void applyRoleRate(QSqlDatabase db, data::Record &sheet, int role)
{
    const SheetRole &r = sheetRoles().at(role);
    const std::optional<data::Record> rateRow =
        speciesRates(db)(sheet.text(u("CODEARB")), sheet.text(r.activity));
    // The crew is read again on each call, so the share follows the sheet's current EQUIPE.
    sheet.setValue(r.rate, roleRate(sheet, role, rateRow, findCrew(db, sheet.text(u("EQUIPE")))));
}

void applyApparentQuantities(data::Record &sheet, double divisor)
{
    const SheetTotals t = apparentTotals(sheet, divisor);
    sheet.setValue(u("TOTAL_BRUT"), t.gross);
    sheet.setValue(u("TOTAL_RED"), t.reduction);
    sheet.setValue(u("TOTAL_NET"), t.net);
    // The totals are set before apparentAmounts reads TOTAL_NET back; in the other order, the
    // amounts would use the old net.
    const std::array<double, kRoleCount> amounts = apparentAmounts(sheet);
    for (int role = 0; role < kRoleCount; ++role)
        sheet.setValue(sheetRoles()[role].amount, amounts[role]);
}

void applyStemTotals(data::Record &sheet)
{
    const SheetTotals t = stemTotals(sheet);
    sheet.setValue(u("TOTAL_BRUT"), t.gross);
    sheet.setValue(u("TOTAL_RED"), t.reduction);
    sheet.setValue(u("TOTAL_NET"), t.net);
}

void applyStemAmounts(QSqlDatabase db, data::Record &sheet)
{
    const std::array<double, kRoleCount> amounts =
        stemAmounts(sheet, speciesRates(db), readSheetSettings(db).stemsPaidByVolume);
    for (int role = 0; role < kRoleCount; ++role)
        sheet.setValue(sheetRoles()[role].amount, amounts[role]);
}

void applyBoardFeet(QSqlDatabase db, data::Record &sheet, LogRule rule)
{
    const std::array<double, kRoleCount> amounts = boardFeetAmounts(sheet, speciesRates(db), rule);
    for (int role = 0; role < kRoleCount; ++role)
        sheet.setValue(sheetRoles()[role].amount, amounts[role]);
    // The gross, reduction and net totals all receive the same board-feet total, since board-feet
    // sheets have no reduction here.
    applyEmptyMembers(sheet);
    const double total = boardFeetTotal(sheet, rule);
    for (const char *column : {"TOTAL_BRUT", "TOTAL_RED", "TOTAL_NET"})
        sheet.setValue(u(column), total);
}

void applyEmptyMembers(data::Record &sheet)
{
    for (const SheetRole &r : sheetRoles()) {
        if (sheet.text(r.employee).isEmpty())
            sheet.setValue(r.employee, QString::fromLatin1(kNoEmployee));
    }
}

// --- Rules -------------------------------------------------------------------------

namespace {

SheetKind kindOf(const data::Record &sheet)
{
    // A table that is not one of the three is treated as apparent.
    return sheetKindOfTable(sheet.table()).value_or(SheetKind::Apparent);
}

/// Apparent sheets written while an import runs, or while the delivery measures are
/// open, are numbered and filled by their writer.
bool numberedByWriter(const data::RuleContext &context, SheetKind kind)
{
    if (kind != SheetKind::Apparent)
        return false;
    const SheetEntryContext *entry = SheetEntryContext::of(context);
    // In those cases this rule, newRecord and the numbering step all leave the row to its writer.
    return context.importMode || (entry && entry->deliveryMeasuresOpen());
}

void beforeInsert(data::RuleContext &context, data::Record &sheet)
{
    const SheetKind kind = kindOf(sheet);
    if (numberedByWriter(context, kind))
        return;
    SheetEntryContext *entry = SheetEntryContext::of(context);
    QString number = sheet.contains(kNumber) ? sheet.text(kNumber).trimmed() : QString();
    if (entry) {
        // Apparent and stem sheets carry their heading to the next sheet; a board-feet
        // sheet receives what the last of those left.
        if (kind != SheetKind::BoardFeet) {
            // The sheet read here is the one before the insertion, so the heading it leaves is
            // what afterInsert copies into the new sheet. A board-feet insertion leaves the memory
            // as it is.
            if (const auto current = entry->currentSheet(context.db, kind))
                entry->rememberHeading(*current);
        }
        // A number already on the record wins; the question is asked only when it is blank.
        if (number.isEmpty())
            number = entry->askNumber(context.db, kind);
    }
    if (number.isEmpty())
        throw data::RuleRefusal(u("Aucun numéro de feuille n'a été donné."));
    // The duplicate check runs before setEnteredNumber, so a refused number is never kept in the
    // context.
    if (sheetNumberExists(context.db, kind, number))
        throw data::RuleRefusal(duplicateNumberMessage());
    if (entry)
        entry->setEnteredNumber(number);
    sheet.setValue(kNumber, number);
}

void newRecord(data::RuleContext &context, data::Record &sheet)
{
    const SheetKind kind = kindOf(sheet);
    if (numberedByWriter(context, kind))
        return;
    if (const SheetEntryContext *entry = SheetEntryContext::of(context))
        sheet.setValue(kNumber, entry->enteredNumber());
    if (kind == SheetKind::Apparent) {
        sheet.setValue(u("LONG1"), 1.0);
        sheet.setValue(u("LONGEUR"), 1.0);
    }
    // A new sheet starts unreported, so the edit and delete locks let it through.
    sheet.setValue(kReported, false);
}

void afterInsert(data::RuleContext &context, data::Record &sheet)
{
    const SheetEntryContext *entry = SheetEntryContext::of(context);
    // Before the first rememberHeading, nothing is copied into the new sheet.
    if (!entry || !entry->remembered().set)
        return;
    const RememberedHeading &h = entry->remembered();
    sheet.setValue(u("DATE_MESU"), h.date);
    sheet.setValue(u("PROJET"), h.project);
    sheet.setValue(u("EQUIPE"), h.crew);
    // An apparent sheet does not carry the species.
    if (kindOf(sheet) != SheetKind::Apparent)
        sheet.setValue(u("CODEARB"), h.species);
}

void refuseEditOfReported(data::RuleContext &, data::Record &sheet)
{
    // Once a sheet is reported, no writer may edit it, whatever its interaction.
    if (sheet.flag(kReported))
        throw data::RuleRefusal(lockedEditMessage());
}

void refuseDeleteOfReported(data::RuleContext &, data::Record &sheet)
{
    if (sheet.flag(kReported))
        throw data::RuleRefusal(lockedDeleteMessage());
}

void beforePost(data::RuleContext &context, data::Record &sheet)
{
    const SheetEntryContext *entry = SheetEntryContext::of(context);
    switch (kindOf(sheet)) {
    case SheetKind::Apparent:
        // Apparent amounts come from ExecuteDb25 as the screen's boxes are left, not from the
        // save.
        break;
    case SheetKind::Stems:
        // Without an entry context, the stored amounts are left as they are.
        if (entry)
            applyStemAmounts(context.db, sheet);
        break;
    case SheetKind::BoardFeet:
        if (entry)
            applyBoardFeet(context.db, sheet, entry->logRule());
        break;
    }
    // This runs for every kind and every writer, so no member is saved empty; for board feet it
    // repeats what applyBoardFeet already did.
    applyEmptyMembers(sheet);
}

}  // namespace

void registerSheetRules(data::RecordRules &rules)
{
    // Each of the three tables receives the same six rules under the same labels.
    for (SheetKind kind : {SheetKind::Apparent, SheetKind::Stems, SheetKind::BoardFeet}) {
        const QString table = sheetTable(kind);
        rules.add(table, data::RecordEvent::BeforeInsert, u("numéro de la feuille"), beforeInsert);
        rules.add(table, data::RecordEvent::NewRecord, u("feuille : valeurs initiales"),
                  newRecord);
        rules.add(table, data::RecordEvent::AfterInsert, u("feuille : en-tête reporté"),
                  afterInsert);
        rules.add(table, data::RecordEvent::BeforeEdit, u("feuille reportée : modification"),
                  refuseEditOfReported);
        rules.add(table, data::RecordEvent::BeforeDelete, u("feuille reportée : destruction"),
                  refuseDeleteOfReported);
        rules.add(table, data::RecordEvent::BeforePost, u("feuille : montants et membres"),
                  beforePost);
    }
}

}  // namespace lumbra::pay
