#include "pay/pay_context.h"

#include "app/settings.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/avantage_schema.h"
#include "pay/pay_settings.h"
#include "pay/pay_sql.h"

#include <QDir>

namespace lumbra::pay {

namespace {

std::optional<PayContext> &fixedContext()
{
    static std::optional<PayContext> context;
    return context;
}

// Character 8 of REPREV says whether the revenue counts for vacation.
constexpr int kVacationFlagPosition = 7;

void readRevenueFlags(PayContext &context, const QString &avantageFolder)
{
    auto t = avantage::AvaTable::open(avantageFolder, QStringLiteral("REVADD"), true);
    t->setOrder(QString());
    const quint32 count = t->recordCount();
    for (int i = 0; i < kSlots; ++i) {
        const quint32 recno = static_cast<quint32>(avantage::kFirstOtherRevenueRecord + i);
        if (recno > count)
            break;
        t->goTo(recno);
        context.subject[i] = !t->flag(QStringLiteral("SAVIMPOS"));
        const QString reprev = t->text(QStringLiteral("REPREV"));
        context.vacation[i] = reprev.size() > kVacationFlagPosition
                              && reprev.at(kVacationFlagPosition) == QLatin1Char('O');
    }
}

QStringList captions(const QString &folder, const char *table, const char *field, int first)
{
    QStringList out;
    auto t = avantage::AvaTable::open(folder, QString::fromLatin1(table), true);
    t->setOrder(QString());
    const quint32 count = t->recordCount();
    for (int i = 0; i < kSlots; ++i) {
        const quint32 recno = static_cast<quint32>(first + i);
        if (recno > count) {
            out << QString();
            continue;
        }
        t->goTo(recno);
        out << t->text(QString::fromLatin1(field)).trimmed();
    }
    return out;
}

}  // namespace

QStringList otherRevenueCaptions(const QString &avantageFolder)
{
    return captions(avantageFolder, "REVADD", "SDREV", avantage::kFirstOtherRevenueRecord);
}

QStringList otherDeductionCaptions(const QString &avantageFolder)
{
    return captions(avantageFolder, "DEDADD", "SDDED", avantage::kFirstOtherDeductionRecord);
}

QString currentPeriodEnd(QSqlDatabase db)
{
    return readPaySettings(db).periodEnd;
}

PayContext readPayContext(QSqlDatabase db, const QString &avantageFolder,
                          const QString &dataFolder)
{
    PayContext context;
    const PaySettings settings = readPaySettings(db);
    context.periodEnd = settings.periodEnd;
    context.posVac = settings.posVac;
    for (int k = 0; k < kSlots; ++k)
        context.pourRev[k] = settings.pourRev[k];
    if (!avantageFolder.isEmpty())
        readRevenueFlags(context, avantageFolder);
    context.hoursOption = !dataFolder.isEmpty()
        && !avantage::findFileNoCase(dataFolder, QStringLiteral("Lumbra.ini")).isEmpty();
    return context;
}

PayContext currentPayContext(QSqlDatabase db)
{
    if (fixedContext())
        return *fixedContext();
    return readPayContext(db, settings().avantagePath, settings().lumbraDataPath);
}

PayContextScope::PayContextScope(const PayContext &context) : previous_(fixedContext())
{
    fixedContext() = context;
}

PayContextScope::~PayContextScope()
{
    fixedContext() = previous_;
}

}  // namespace lumbra::pay
