/*
 * Implements the entry context that the sheet rules reach through the rule context's interaction.
 * It holds the divisor and log rule from the pay settings, a heading that can be shared through a
 * shared pointer, and the means to answer the number question. During an insertion the rules call
 * currentSheet, askNumber and rememberHeading. The entry screen calls ExecuteDb25, chooseCrew and
 * chooseSpecies as boxes are left; these reprice the record in place through the sheet_rules
 * functions without posting it.
 */
#include "pay/sheet_entry_context.h"
#include "app/text.h"

#include "data/schema.h"
#include "data/sql_dialect.h"
#include "data/bound_sql.h"

namespace lumbra::pay {

// memory_ starts as a heading of its own, so a context works alone until shareMemory replaces it.
SheetEntryContext::SheetEntryContext(data::Interaction &inner)
    : inner_(&inner), memory_(std::make_shared<RememberedHeading>())
{
}

SheetEntryContext::~SheetEntryContext() = default;

SheetEntryContext *SheetEntryContext::of(const data::RuleContext &context)
{
    // The cast yields nullptr for any other Interaction; that is how the rules tell a sheet entry
    // from an import or a report.
    return dynamic_cast<SheetEntryContext *>(&context.interaction);
}

void SheetEntryContext::initialise(QSqlDatabase db)
{
    // readSheetSettings gives 32 when apparent volumes are in cords and 1 otherwise; it keeps the
    // SheetSettings default when CONSTANT has no row (rowId 0).
    divisor_ = readSheetSettings(db).divisor;
    logRule_ = LogRule::Roy;
}

void SheetEntryContext::shareMemory(std::shared_ptr<RememberedHeading> memory)
{
    // A null pointer is ignored so that memory_ is never null: remembered() and rememberHeading
    // dereference it without a check.
    if (memory)
        memory_ = std::move(memory);
}

void SheetEntryContext::rememberHeading(const data::Record &sheet)
{
    RememberedHeading &h = *memory_;
    h.set = true;
    h.date = sheet.value(u("DATE_MESU"));
    h.species = sheet.text(u("CODEARB"));
    h.project = sheet.text(u("PROJET"));
    h.crew = sheet.text(u("EQUIPE"));
}

std::optional<data::Record> SheetEntryContext::currentSheet(QSqlDatabase db, SheetKind kind) const
{
    // A CurrentSheet callback, once set, replaces the table read entirely, even when it returns
    // nullopt.
    if (current_)
        return current_();
    const QString table = sheetTable(kind);
    // "Last" means the highest rowid, not the highest number. An empty table gives nullopt, and
    // proposeSheetNumber then answers "0".
    QSqlQuery q = data::BoundSql{QStringLiteral("SELECT * FROM %1 ORDER BY rowid DESC LIMIT 1")
                                          .arg(db::sqlName(table, db::engineOf(db))),
                                      {}}
                      .run(db);
    return firstRecord(q, table);
}

QString SheetEntryContext::askNumber(QSqlDatabase db, SheetKind kind)
{
    // The stored answer is cleared before it is returned, so it serves one insertion only; the
    // next one goes to the prompt.
    if (answer_) {
        const QString answer = *answer_;
        answer_.reset();
        return answer.trimmed();
    }
    if (!prompt_)
        throw data::RuleRefusal(u("Aucun numéro de feuille n'a été donné."));
    const std::optional<data::Record> current = currentSheet(db, kind);
    const QString proposal = proposeSheetNumber(
        kind, current ? std::optional<QString>(current->text(u("NO_FEUILLE"))) : std::nullopt);
    const std::optional<QString> answer = prompt_(kind, proposal);
    if (!answer)
        throw SheetInsertCancelled();
    return answer->trimmed();
}

void SheetEntryContext::ExecuteDb25(QSqlDatabase db, data::Record &sheet, bool recalculateRate,
                                    int role) const
{
    if (sheetKindOfTable(sheet.table()) != SheetKind::Apparent)
        return;
    // The range check keeps a bad role away from sheetRoles().at, which would throw; volumes and
    // amounts are recomputed in every case.
    if (recalculateRate && role >= 0 && role < kRoleCount)
        applyRoleRate(db, sheet, role);
    applyApparentQuantities(sheet, divisor_);
}

bool SheetEntryContext::chooseCrew(QSqlDatabase db, data::Record &sheet,
                                   const QString &crew) const
{
    const std::optional<data::Record> row = findCrew(db, crew);
    if (!row)
        return false;
    sheet.setValue(u("EQUIPE"), row->text(u("EQUIPE")));
    for (const SheetRole &r : sheetRoles()) {
        sheet.setValue(r.employee, row->text(r.employee));
        sheet.setValue(r.activity, row->text(r.activity));
        sheet.setValue(r.rate, 0.0);
    }
    // Rates are computed again after EQUIPE and the members are set from the crew row, because
    // applyRoleRate looks up the share through the sheet's own EQUIPE.
    for (int role = 0; role < kRoleCount; ++role)
        applyRoleRate(db, sheet, role);
    // The amounts of an apparent sheet follow its new rates at once.
    if (sheetKindOfTable(sheet.table()) == SheetKind::Apparent)
        applyApparentQuantities(sheet, divisor_);
    return true;
}

void SheetEntryContext::chooseSpecies(QSqlDatabase db, data::Record &sheet,
                                      const QString &species) const
{
    sheet.setValue(u("CODEARB"), species);
    // Choosing the crew again is what makes the rates follow the species. When the crew is
    // unknown, chooseCrew returns false and only CODEARB changes.
    chooseCrew(db, sheet, sheet.text(u("EQUIPE")));
}

}  // namespace lumbra::pay
