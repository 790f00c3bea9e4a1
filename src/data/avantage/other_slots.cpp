/*
 * Reads the twenty-slot definitions of other revenues and other deductions from consecutive
 * records of REVADD and DEDADD; both readers share readSlots and differ only in table, first
 * record and field names.
 */
#include "data/avantage/other_slots.h"

#include "data/avantage/ava_table.h"

namespace lumbra::avantage {

namespace {

OtherSlots readSlots(const QString &folder, const char *table, int firstRecord,
                     const char *caption, const char *account, const char *flags,
                     const char *notSubject)
{
    OtherSlots read;
    auto t = AvaTable::open(folder, QString::fromLatin1(table), true);
    t->setOrder(QString());
    const quint32 count = t->recordCount();
    for (int i = 0; i < kOtherCount; ++i) {
        const quint32 recno = static_cast<quint32>(firstRecord + i);
        // Record numbers start at 1: with firstRecord 331 and a file of 340 records, slots 0 to 9
        // get records 331 to 340, and slots 10 onward stay undefined with empty text.
        if (recno > count)
            break;
        t->goTo(recno);
        OtherSlot &slot = read[i];
        slot.defined = true;
        slot.caption = t->text(QString::fromLatin1(caption));
        slot.account = t->text(QString::fromLatin1(account));
        slot.flags = t->text(QString::fromLatin1(flags));
        // DEDADD passes no field here, so a deduction's notSubject stays false.
        if (notSubject)
            slot.notSubject = t->flag(QString::fromLatin1(notSubject));
    }
    return read;
}

}  // namespace

OtherSlots readOtherRevenues(const QString &folder)
{
    return readSlots(folder, "REVADD", kFirstOtherRevenueRecord, "SDREV", "RPOST", "REPREV",
                     "SAVIMPOS");
}

OtherSlots readOtherDeductions(const QString &folder)
{
    return readSlots(folder, "DEDADD", kFirstOtherDeductionRecord, "SDDED", "DPOST", "REPDED",
                     nullptr);
}

QStringList captions(const OtherSlots &defined)
{
    QStringList out;
    for (const OtherSlot &slot : defined)
        out << slot.caption;
    return out;
}

}  // namespace lumbra::avantage
