#include "accounting/pay_bank_records.h"

#include "data/avantage/ava_table.h"

namespace lumbra::accounting {

QString partyNumberOf(const QString &number)
{
    return QStringLiteral("000000") + number;
}

std::vector<PayBankRecord> payTransferPayments(avantage::AvaTable &banque,
                                               const QString &chequeDate,
                                               const QString &type, const QString &epnum)
{
    std::vector<PayBankRecord> out;
    const QString supplier = partyNumberOf(epnum);
    banque.setOrder(QStringLiteral("BDAT"));
    if (!banque.findKey({chequeDate, type}))
        return out;
    for (; !banque.eof(); banque.next()) {
        if (banque.text(QStringLiteral("BDAT")) != chequeDate
            || banque.text(QStringLiteral("BTYP")) != type)
            break;
        const QString name = banque.text(QStringLiteral("BNOM"));
        if (banque.text(QStringLiteral("BFRN")) != supplier
            || !(name.startsWith(QLatin1String("LOCATION MACH"))
                 || name.startsWith(QLatin1String("CONTRAT EMPL."))))
            continue;
        out.push_back({banque.text(QStringLiteral("BNUM")), supplier, name,
                       banque.number(QStringLiteral("BMNT"))});
    }
    return out;
}

}  // namespace lumbra::accounting
