/*
 * Works on one stored sheet outside the rule events: it proposes a number, finds a sheet by its
 * number, reads an agency's search text and recomputes a saved sheet. recomputeSheet goes through
 * a RecordWriter over the given entry, so that the registered sheet rules (the edit lock, pricing
 * and empty members) run when it saves.
 */
#include "pay/sheet_operations.h"

#include "app/errors.h"
#include "data/record_writer.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "pay/pay_settings.h"
#include "data/bound_sql.h"

#include <QSqlQuery>

namespace lumbra::pay {

QString nextSheetNumber(QSqlDatabase db, SheetKind kind, const std::optional<QString> &after)
{
    if (after)
        return proposeSheetNumber(kind, after);
    // A silent context is used only for currentSheet's read of the table; no prompt is set on it,
    // so it never asks.
    data::SilentInteraction silent;
    const SheetEntryContext entry(silent);
    const std::optional<data::Record> last = entry.currentSheet(db, kind);
    return proposeSheetNumber(
        kind, last ? std::optional<QString>(last->text(QStringLiteral("NO_FEUILLE")))
                   : std::nullopt);
}

qint64 findSheet(QSqlDatabase db, SheetKind kind, const QString &number)
{
    // NO_FEUILLE is text: it compares without case on both engines.
    QSqlQuery q = data::BoundSql{QStringLiteral("SELECT rowid FROM %1 WHERE NO_FEUILLE = ? "
                                                     "ORDER BY rowid LIMIT 1")
                                          .arg(db::sqlName(sheetTable(kind), db::engineOf(db))),
                                      {number}}
                      .run(db);
    // A rowid of 0 stands for "none", and recomputeSheet tests for it.
    return q.next() ? q.value(0).toLongLong() : 0;
}

QString agencySearch(QSqlDatabase db, int agency)
{
    if (agency < 1 || agency > 3)
        return {};
    // Agency n reads index n − 1, so agency 2 gives agencySearch[1].
    return readPaySettings(db).agencySearch[agency - 1];
}

data::Record recomputeSheet(QSqlDatabase db, SheetEntryContext &entry, SheetKind kind,
                            const QString &number, bool recalculateRates,
                            const data::RecordRules &rules)
{
    const qint64 id = findSheet(db, kind, number);
    if (id == 0) {
        throw UserError(QStringLiteral("La feuille « %1 » n'existe pas (%2).")
                            .arg(number, sheetTable(kind)));
    }
    data::RecordWriter writer(db, entry, rules);
    data::Record sheet = writer.load(sheetTable(kind), id);
    // edit fires BeforeEdit, which refuses a reported sheet before any value changes.
    writer.edit(sheet);
    if (recalculateRates) {
        for (int role = 0; role < kRoleCount; ++role)
            applyRoleRate(db, sheet, role);
    }
    if (kind == SheetKind::Apparent)
        entry.ExecuteDb25(db, sheet, false, 0);
    else if (kind == SheetKind::Stems)
        applyStemTotals(sheet);
    writer.post(sheet);
    // Loading again returns what the save wrote, including the BeforePost amounts and the "0000"
    // members.
    return writer.load(sheetTable(kind), id);
}

}  // namespace lumbra::pay
