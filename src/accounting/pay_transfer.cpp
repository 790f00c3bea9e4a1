/*
 * Runs the transfer of the period's pay into AVANTAGE in a fixed order: check the input, take the
 * operation lock, read settings and switches, replay unfinished supplier totals, plan and check
 * the whole transfer, then write payables, payroll entries and finally the cheque date. The counts
 * returned carry the AVANTAGE counters as they stand after the writes.
 */
#include "accounting/pay_transfer.h"
#include "data/operation_lock.h"
#include "app/text.h"
#include "pay/pay_settings.h"

#include "accounting/avantage_documents.h"
#include "accounting/pay_transfer_plan.h"
#include "accounting/pay_transfer_writing.h"
#include "accounting/supplier_totals_journal.h"
#include "app/errors.h"
#include "data/avantage/write_group.h"
#include "data/record_writer.h"

#include <QLocale>

namespace lumbra::accounting {

QString emptyChequeDateMessage()
{
    return u("Vous devez entrer une date d'émission des chèques");
}

PayTransferCounts transferPay(data::RecordWriter &writer, const PayTransferInput &input,
                              const PayTransferHooks &hooks)
{
    // Refused before the lock is taken or any file is opened.
    if (input.chequeDate.isNull() || !input.chequeDate.isValid())
        throw UserError(emptyChequeDateMessage());
    // The C locale keeps the yyyy/MM/dd text independent of the user's locale; this string is the
    // one compared with the stored Date_e_chq below.
    const QString chequeDate = QLocale::c().toString(input.chequeDate, u("yyyy/MM/dd"));
    const qint64 firstCheque = transfer::chequeNumberOf(input.firstCheque);
    QSqlDatabase db = writer.database();
    // The lock is held until the function returns, across every write below.
    const data::OperationLock lock(db, data::operation::payTransfer());
    const pay::PaySettings settings = transfer::readSettings(db);
    const transfer::Switches switches = transfer::readSwitches(input.dataFolder);

    avantage::WriteGroup group;
    transfer::PayrollTables tables(input.avantageFolder);
    AvantageDocuments docs(input.avantageFolder, hooks.stage);
    // A stopped transfer's supplier totals first, so that the re-run's payables find
    // them whole.
    const QStringList unfinished =
        SupplierTotalsJournal::replay(db, *tables.fourni, docs.payables());
    transfer::Plan plan = transfer::planTransfer(db, tables, docs, settings, switches,
                                                 input.avantageFolder, chequeDate);
    // The check runs before the first write; only when it reports cheques to give does the cheque
    // counter start at the typed first number.
    const int chequesToGive =
        transfer::checkPlan(plan, tables, docs, settings, firstCheque, chequeDate);

    PayTransferCounts counts;
    counts.warnings = unfinished;
    transfer::TransferWriting run(tables, docs, writer, hooks, counts);
    run.stage("checked");
    if (chequesToGive > 0)
        docs.startChequesAt(firstCheque);
    run.payables(plan, settings.periodEnd);
    run.payroll(plan);

    // The date is saved only when it changed, so a re-run with the same date writes nothing here
    // and reaches no "cheque-date" stage.
    if (settings.chequeDate != chequeDate) {
        data::Record constant = pay::editPaySettings(writer);
        constant.setValue(u("Date_e_chq"), chequeDate);
        pay::savePaySettings(writer, constant);
        run.stage("cheque-date");
    }

    // The counters are read after all writes, so they report the next free numbers.
    const Counters next = docs.counters();
    counts.nextPayable = next.nextPayable;
    counts.nextBankRecord = next.nextBank;
    counts.nextCheque = next.nextCheque;
    return counts;
}

}  // namespace lumbra::accounting
