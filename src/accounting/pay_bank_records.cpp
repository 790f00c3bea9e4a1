/*
 * Finds in AVANTAGE's BANQUE the machine-rental and contract payments the pay transfer recorded
 * for one cheque date and bank-record type. One template walks the records in BDAT order and hands
 * each matching one to a callback; payTransferPayments keeps those of one employee's supplier
 * number, payTransferPaymentsBySupplier groups them all by BFRN.
 */
#include "accounting/pay_bank_records.h"

#include "data/avantage/ava_table.h"

namespace lumbra::accounting {

QString partyNumberOf(const QString &number)
{
    // The prefix is added with no trimming or padding: "42" gives "00000042".
    return QStringLiteral("000000") + number;
}

namespace {

/// Calls take(record) for each machine or contract payment of the pay transfer dated
/// chequeDate of type, in the BDAT order.
template <typename Take>
void eachPayTransferPayment(avantage::AvaTable &banque, const QString &chequeDate,
                            const QString &type, Take take)
{
    banque.setOrder(QStringLiteral("BDAT"));
    // The lookup on (date, type) under the BDAT order lands on the first record of that pair; when
    // none exists there are no payments.
    if (!banque.findKey({chequeDate, type}))
        return;
    // The walk stops at the first record whose date or type differs, so only the block of records
    // with that date and type is read.
    for (; !banque.eof(); banque.next()) {
        if (banque.text(QStringLiteral("BDAT")) != chequeDate
            || banque.text(QStringLiteral("BTYP")) != type)
            break;
        const QString name = banque.text(QStringLiteral("BNOM"));
        // A prefix test: the contract name "CONTRAT EMPL. :" matches "CONTRAT EMPL.", and any
        // other name is skipped.
        if (!(name.startsWith(QLatin1String("LOCATION MACH"))
              || name.startsWith(QLatin1String("CONTRAT EMPL."))))
            continue;
        take(PayBankRecord{banque.text(QStringLiteral("BNUM")), banque.text(QStringLiteral("BFRN")),
                           name, banque.number(QStringLiteral("BMNT"))});
    }
}

}  // namespace

std::vector<PayBankRecord> payTransferPayments(avantage::AvaTable &banque,
                                               const QString &chequeDate,
                                               const QString &type, const QString &epnum)
{
    std::vector<PayBankRecord> out;
    const QString supplier = partyNumberOf(epnum);
    eachPayTransferPayment(banque, chequeDate, type, [&](PayBankRecord r) {
        if (r.supplier == supplier)
            out.push_back(std::move(r));
    });
    return out;
}

std::map<QString, std::vector<PayBankRecord>> payTransferPaymentsBySupplier(
    avantage::AvaTable &banque, const QString &chequeDate, const QString &type)
{
    std::map<QString, std::vector<PayBankRecord>> out;
    eachPayTransferPayment(banque, chequeDate, type,
                           [&](PayBankRecord r) { out[r.supplier].push_back(std::move(r)); });
    return out;
}

}  // namespace lumbra::accounting
