#include "pay/pay_rules_work.h"
#include "app/text.h"
#include "data/operation_lock.h"

#include "pay/pay_context.h"
#include "pay/pay_sql.h"
#include "pay/pay_store.h"

#include <algorithm>
#include <cmath>

namespace lumbra::pay {

using data::Record;
using data::RecordEvent;
using data::RecordWriter;
using data::RuleContext;

namespace {

// Rates are stored with three decimals: closer than this, two rates are the same.
constexpr double kSameRate = 0.0005;

/// The open batches, by writer (one thread writes the pay).
std::map<const RecordWriter *, PayBatch *> &openBatches()
{
    static std::map<const RecordWriter *, PayBatch *> batches;
    return batches;
}

EmployeePay readEmployee(QSqlDatabase db, const QString &epnum)
{
    EmployeePay employee = loadEmployeePay(db, epnum).value_or(EmployeePay{});
    employee.epnum = epnum;
    return employee;
}

/// Algorithm 1 then SderpMaj on the pay row of (epnum, contract); appends it when
/// missing and `create` holds. batch: the batch recomputing it, for what it read once.
bool refreshPayRow(RecordWriter &writer, const QString &epnum, const QString &contract,
                   bool create, PayBatch *batch = nullptr)
{
    QSqlDatabase db = writer.database();
    const PayContext context = batch ? batch->context() : payContext(writer);
    const qint64 id = findPayRow(db, epnum, context.periodEnd, contract);
    Record row;
    if (id != 0) {
        row = writer.load(u("SDERP"), id);
        writer.edit(row);
    } else if (!create) {
        return false;
    } else {
        try {
            row = writer.newRecord(u("SDERP"), {{u("EPNUM"), epnum}, {u("CONTRAT"), contract}});
        } catch (const PayRowRefused &) {
            return false;  // no contract: the line stays saved without a pay row
        }
    }
    const EmployeePay employee = batch ? batch->employee(epnum) : readEmployee(db, epnum);
    const Gross gross = grossOfContract(db, epnum, context.periodEnd, contract);
    const qint64 first = firstPayRow(db, epnum, context.periodEnd);
    const bool firstRow = row.isNew() ? first == 0 : first == row.rowId();

    PayRowValues values = payRowValues(row);
    updateAfterWorkLine(values, gross, employee, context);
    recomputePayRow(values, gross, employee, context, firstRow);
    const bool changed = setPayRowValues(row, values);
    if (!row.isNew() && !changed)
        return false;
    writer.post(row);
    return true;
}

bool sameText(const QVariant &a, const QVariant &b)
{
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

namespace rules {

/// The refusal of a work-line or pay-row write while running runs in another process.
void refuseIfRunning(const std::optional<QString> &running)
{
    if (!running)
        return;
    if (*running == data::operation::payTransfer())
        throw data::RuleRefusal(u("Le transfert de la paie est en cours : les lignes de travail "
                                  "et la paie ne peuvent pas être modifiées pendant ce temps. "
                                  "Réessayez quand il sera terminé."));
    throw data::RuleRefusal(data::OperationLock::busyMessage(*running));
}

/// Work lines and pay rows stay as they are while another process transfers the pay
/// (or runs another installation-wide operation): what it has read is what it books.
/// Asked once per transaction; a batch asks again before it commits (PayBatch::finish).
void refuseDuringOperation(RuleContext &context, Record &)
{
    refuseIfRunning(data::OperationLock::heldElsewhereInTransaction(context.db));
}

/// Refreshes the pay row at once, or notes it for the end of the open batch.
void payRowTouched(RuleContext &context, const QString &epnum, const QString &contract,
                   bool create)
{
    if (PayBatch *batch = PayBatch::of(context.writer))
        batch->touch(epnum, contract, create);
    else
        refreshPayRow(context.writer, epnum, contract, create);
}

void newWorkLine(RuleContext &context, Record &line)
{
    line.setValue(u("ID"), nextWorkLineId(context.db));
    const PayBatch *batch = PayBatch::of(context.writer);
    line.setValue(u("DATE_FIN"), batch ? batch->context().periodEnd : currentPeriodEnd(context.db));
    line.setValue(u("RETARDE"), false);
    line.setValue(u("PAYE"), false);
}

void workLineBeforePost(RuleContext &context, Record &line)
{
    if (line.isNew()) {
        // Two lines started before either was saved would share an ID: the one saved
        // second takes the next free one.
        const QVariant id = line.value(u("ID"));
        if (id.isNull() || !id.isValid()
            || firstValue(context.db, u("SELECT COUNT(*) FROM Tra_real WHERE ID = ?"), {id})
                       .toInt()
                   > 0)
            line.setValue(u("ID"), nextWorkLineId(context.db));
    }
    line.setValue(u("MONTANT"),
                  workLineAmount(line.number(u("QUANTITE")), line.number(u("TAUX"))));
    // A line without a type would count in no gross: whatever writes it (screen,
    // command, import), it takes the type its rate implies.
    QString type = line.text(u("TYPE_ACT")).trimmed().toUpper();
    if (type.isEmpty())
        type = defaultWorkLineType(context.db, line.text(u("CODE_ACT")), line.number(u("TAUX")));
    if (!isWorkLineType(type))
        throw data::RuleRefusal(unknownWorkLineTypeMessage(type));
    if (line.text(u("TYPE_ACT")) != type)
        line.setValue(u("TYPE_ACT"), type);
}

void workLineAfterPost(RuleContext &context, Record &line)
{
    const QString epnum = line.text(u("EPNUM"));
    const QString contract = line.text(u("CONTRAT"));
    if (!epnum.isEmpty())
        payRowTouched(context, epnum, contract, true);
    // The row the line left (another contract or employee) loses its amount too.
    const QVariant oldEpnum = line.oldValue(u("EPNUM"));
    const QVariant oldContract = line.oldValue(u("CONTRAT"));
    if (oldEpnum.isValid() && !oldEpnum.toString().isEmpty()
        && (!sameText(oldEpnum, epnum) || !sameText(oldContract, contract)))
        payRowTouched(context, oldEpnum.toString(), oldContract.toString(), false);
}

void workLineAfterDelete(RuleContext &context, Record &line)
{
    const QString epnum = line.text(u("EPNUM"));
    if (!epnum.isEmpty())
        payRowTouched(context, epnum, line.text(u("CONTRAT")), false);
}

void newPayRow(RuleContext &context, Record &row)
{
    if (!context.importMode
        && (row.text(u("CONTRAT")).trimmed().isEmpty() || row.text(u("EPNUM")).trimmed().isEmpty()))
        throw PayRowRefused();
    const PayBatch *batch = PayBatch::of(context.writer);
    row.setValue(u("DATE_FIN"), batch ? batch->context().periodEnd : currentPeriodEnd(context.db));
    row.setValue(u("TRANS_PAIE"), false);
    row.setValue(u("IMPRIME"), false);
    for (const char *c : {"GBRUTHOM", "GBRUTMAC", "GBRUTCON", "TPS", "TVQ", "VACACC",
                          "NB_HRE_CHO", "CUM_AV_H", "CUM_AV_M", "CUM_AV_C", "CUM_VAC_AC",
                          "CUM_VAC_PR",
                          // Not named by the rule; kept at 0 rather than empty so that
                          // sums and reports read a number.
                          "AVANCE_H", "AVANCE_M", "AVANCE_C", "VACPAY", "VACPAY_P"})
        row.setValue(u(c), 0.0);
    for (int k = 1; k <= kSlots; ++k) {
        row.setValue(revenueColumn(k), 0.0);
        row.setValue(deductionColumn(k), 0.0);
    }
}

void payRowInserted(RuleContext &context, Record &row)
{
    data::CachedStatement q(
        context.db,
        u("SELECT AVANCE_H, AVANCE_M, AVANCE_C, VAC_ACC_C, VAC_PAYE_C FROM CUMULE "
          "WHERE EPNUM = ? AND NO_CONTRAT = ? ORDER BY ID LIMIT 1"),
        {row.text(u("EPNUM")), row.text(u("CONTRAT"))});
    if (!q.next())
        return;
    row.setValue(u("CUM_AV_H"), q.value(0).toDouble());
    row.setValue(u("CUM_AV_M"), q.value(1).toDouble());
    row.setValue(u("CUM_AV_C"), q.value(2).toDouble());
    row.setValue(u("CUM_VAC_AC"), q.value(3).toDouble() - q.value(4).toDouble());
    row.setValue(u("CUM_VAC_PR"), 0.0);
}

void newCumulative(RuleContext &, Record &row)
{
    for (const char *c : {"REV_BRUT_H", "REV_BRUT_M", "REV_BRUT_C", "AVANCE_H", "AVANCE_M",
                          "AVANCE_C", "AV_PREC_H", "AV_PREC_M", "AV_PREC_C", "VAC_ACC_C",
                          "VAC_PAYE_C", "VAC_PAYE_P", "TPS", "TVQ"})
        row.setValue(u(c), 0.0);
    for (int k = 1; k <= kSlots; ++k) {
        row.setValue(QStringLiteral("C_REV_S%1").arg(k), 0.0);
        row.setValue(QStringLiteral("C_DED_S%1").arg(k), 0.0);
    }
}

}  // namespace rules

}  // namespace

QString defaultWorkLineType(QSqlDatabase db, const QString &codeAct, double taux)
{
    QString first;
    QSqlQuery q = runSql(db, u("SELECT TYPE_ACT, TAUX_CLAS FROM TAUX WHERE CODE_ACT = ? "
                               "ORDER BY rowid"),
                         {codeAct});
    while (q.next()) {
        const QString type = q.value(0).toString().trimmed().toUpper();
        if (type.isEmpty())
            continue;
        // The rate the clerk typed names the rate he meant.
        if (std::fabs(q.value(1).toDouble() - taux) < kSameRate)
            return type;
        if (first.isEmpty())
            first = type;
    }
    return first.isEmpty() ? u("H") : first;
}

bool isWorkLineType(const QString &type)
{
    static const QStringList known = {u("H"), u("M"), u("C"), u("A")};
    return known.contains(type);
}

QString unknownWorkLineTypeMessage(const QString &type)
{
    return QStringLiteral("Type de ligne « %1 » inconnu : H (homme), M (machine), C (contrat) "
                          "ou A (avance).")
        .arg(type);
}

qint64 nextWorkLineId(QSqlDatabase db)
{
    // The archive keeps the IDs it was given: a new line never takes one of them.
    // Two reads, not SQLite's two-argument MAX (an aggregate elsewhere).
    const qint64 current = firstValue(db, u("SELECT MAX(ID) FROM Tra_real")).toLongLong();
    const qint64 archived = firstValue(db, u("SELECT MAX(ID) FROM TRAV_PAY")).toLongLong();
    return std::max(current, archived) + 1;
}

PayBatch::PayBatch(RecordWriter &writer) : writer_(writer)
{
    if (of(writer))
        return;  // joins the open batch, which recomputes its rows
    state_ = std::make_unique<State>();
    state_->context = payContext(writer);
    openBatches()[&writer] = this;
    open_ = true;
}

PayBatch::~PayBatch()
{
    if (open_)
        openBatches().erase(&writer_);
}

PayBatch *PayBatch::of(const RecordWriter &writer)
{
    const auto it = openBatches().find(&writer);
    return it == openBatches().end() ? nullptr : it->second;
}

void PayBatch::touch(const QString &epnum, const QString &contract, bool create)
{
    // The same row whatever the case of its text, as the database compares it.
    const QString key = epnum.toUpper() + QChar(0) + contract.toUpper();
    const auto [it, added] = state_->index.try_emplace(key, state_->rows.size());
    if (added)
        state_->rows.push_back({epnum, contract, create});
    else
        state_->rows[it->second].create = state_->rows[it->second].create || create;
}

const EmployeePay &PayBatch::employee(const QString &epnum)
{
    auto it = state_->employees.find(epnum);
    if (it == state_->employees.end())
        it = state_->employees.emplace(epnum, readEmployee(writer_.database(), epnum)).first;
    return it->second;
}

int PayBatch::finish()
{
    if (!open_)
        return 0;
    // Still open while the rows are written, so that their own rules read the period
    // from the batch too.
    int written = 0;
    for (std::size_t i = 0; i < state_->rows.size(); ++i) {
        const Row row = state_->rows[i];
        written += refreshPayRow(writer_, row.epnum, row.contract, row.create, this) ? 1 : 0;
    }
    openBatches().erase(&writer_);
    open_ = false;
    // The rules asked at the batch's first write: an operation started since then
    // may already have read these rows.
    rules::refuseIfRunning(data::OperationLock::heldElsewhere(writer_.database()));
    return written;
}

bool updatePayRowAfterLine(RecordWriter &writer, const QString &epnum, const QString &contract)
{
    return refreshPayRow(writer, epnum, contract, true);
}

bool SderpMaj(RecordWriter &writer, qint64 sderpId)
{
    QSqlDatabase db = writer.database();
    Record row = writer.load(u("SDERP"), sderpId);
    const PayContext context = payContext(writer);
    const QString epnum = row.text(u("EPNUM"));
    EmployeePay employee = loadEmployeePay(db, epnum).value_or(EmployeePay{});
    employee.epnum = epnum;
    const Gross gross = grossOfContract(db, epnum, context.periodEnd, row.text(u("CONTRAT")));
    const bool firstRow = firstPayRow(db, epnum, context.periodEnd) == row.rowId();
    PayRowValues values = payRowValues(row);
    recomputePayRow(values, gross, employee, context, firstRow);
    writer.edit(row);
    if (!setPayRowValues(row, values))
        return false;
    writer.post(row);
    return true;
}

void registerPayComputationRules(data::RecordRules &registry)
{
    registry.add(u("Tra_real"), RecordEvent::NewRecord, u("nouvelle ligne de travail"),
                 rules::newWorkLine);
    registry.add(u("Tra_real"), RecordEvent::BeforePost, u("montant de la ligne au cent"),
                 rules::workLineBeforePost);
    registry.add(u("Tra_real"), RecordEvent::AfterPost, u("mise à jour de la paie du contrat"),
                 rules::workLineAfterPost);
    registry.add(u("Tra_real"), RecordEvent::AfterDelete, u("paie du contrat sans la ligne"),
                 rules::workLineAfterDelete);
    registry.add(u("SDERP"), RecordEvent::NewRecord, u("nouvelle ligne de paie"),
                 rules::newPayRow);
    registry.add(u("SDERP"), RecordEvent::AfterInsert, u("cumulatifs au début de la paie"),
                 rules::payRowInserted);
    for (const char *table : {"Tra_real", "SDERP"}) {
        for (RecordEvent event : {RecordEvent::BeforePost, RecordEvent::BeforeDelete})
            registry.add(u(table), event, u("refusé pendant une opération d'un autre poste"),
                         rules::refuseDuringOperation);
    }
    registry.add(u("CUMULE"), RecordEvent::NewRecord, u("nouveau cumulatif à zéro"),
                 rules::newCumulative);
}

}  // namespace lumbra::pay
