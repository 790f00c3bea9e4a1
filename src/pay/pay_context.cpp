#include "pay/pay_context.h"

#include "app/errors.h"
#include "app/installation_switches.h"
#include "data/avantage/other_slots.h"
#include "data/record_writer.h"
#include "pay/pay_settings.h"

namespace lumbra::pay {

namespace {

/// What a writer carries: the pay context of its company, or why it could not be read
/// (REVADD unreadable), which every operation needing it then reports.
struct CompanyPay {
    PayContext context;
    QString failure;
};

// Character 8 of REPREV says whether the revenue counts for vacation.
constexpr int kVacationFlagPosition = 7;

void readRevenueFlags(PayContext &context, const QString &avantageFolder)
{
    const avantage::OtherSlots revenues = avantage::readOtherRevenues(avantageFolder);
    for (int i = 0; i < kSlots; ++i) {
        if (!revenues[i].defined)
            break;
        context.subject[i] = !revenues[i].notSubject;
        context.vacation[i] = revenues[i].flagAt(kVacationFlagPosition);
    }
}

/// The period settings of context as CONSTANT holds them.
void takePeriodSettings(PayContext &context, QSqlDatabase db)
{
    const PaySettings settings = readPaySettings(db);
    context.periodEnd = settings.periodEnd;
    context.posVac = settings.posVac;
    for (int k = 0; k < kSlots; ++k)
        context.pourRev[k] = settings.pourRev[k];
}

QStringList trimmedCaptions(const avantage::OtherSlots &defined)
{
    QStringList out;
    for (const QString &caption : avantage::captions(defined))
        out << caption.trimmed();
    return out;
}

}  // namespace

QStringList otherRevenueCaptions(const QString &avantageFolder)
{
    return trimmedCaptions(avantage::readOtherRevenues(avantageFolder));
}

QStringList otherDeductionCaptions(const QString &avantageFolder)
{
    return trimmedCaptions(avantage::readOtherDeductions(avantageFolder));
}

QString currentPeriodEnd(QSqlDatabase db)
{
    return readPaySettings(db).periodEnd;
}

PayContext readPayContext(QSqlDatabase db, const QString &avantageFolder,
                          const QString &dataFolder)
{
    PayContext context;
    takePeriodSettings(context, db);
    if (!avantageFolder.isEmpty())
        readRevenueFlags(context, avantageFolder);
    context.hoursOption = InstallationSwitches(dataFolder).inDataPath(SwitchFile::LumbraIni);
    return context;
}

std::any companyPayContext(QSqlDatabase db, const QString &avantageFolder,
                           const QString &dataFolder)
{
    // The company opens all the same: only the pay needs these flags, and it reports
    // the failure when it runs, as it did when it read them itself.
    try {
        return CompanyPay{readPayContext(db, avantageFolder, dataFolder), QString()};
    } catch (const UserError &e) {
        return CompanyPay{PayContext(), e.message()};
    }
}

void setPayContext(data::RecordWriter &writer, const PayContext &context)
{
    writer.setCompanyContext(CompanyPay{context, QString()});
}

namespace {
PayContext withPeriodSettings(const std::any &company, QSqlDatabase db)
{
    const auto *given = std::any_cast<CompanyPay>(&company);
    if (given && !given->failure.isEmpty())
        throw UserError(given->failure);
    PayContext context = given ? given->context : PayContext();
    takePeriodSettings(context, db);
    return context;
}
}  // namespace

PayContext payContext(const data::RecordWriter &writer)
{
    return withPeriodSettings(writer.companyContext(), writer.database());
}

PayContext payContext(const data::RuleContext &context)
{
    return withPeriodSettings(context.company, context.db);
}

}  // namespace lumbra::pay
