#include "pay/pay_settings.h"

#include "reference/bound_sql.h"
#include "reference/constant_settings.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace lumbra::pay {

namespace {
QString u(const char *text)
{
    return QString::fromUtf8(text);
}
}  // namespace

PaySettings readPaySettings(QSqlDatabase db)
{
    QSqlQuery q =
        reference::BoundSql{u("SELECT rowid, * FROM CONSTANT ORDER BY rowid LIMIT 1"), {}}.run(db);
    PaySettings s;
    if (!q.next())
        return s;
    const auto text = [&](const QString &column) { return q.value(column).toString().trimmed(); };
    s.rowId = q.value(0).toLongLong();
    s.periodStart = text(u("DATE_DEBUT"));
    s.periodEnd = text(u("DATE_FIN"));
    s.chequeDate = text(u("Date_e_chq"));
    s.posVac = reference::posVacSlot(text(u("POS_VAC")));
    s.bankAccount = text(u("NO_GL_BANQ"));
    s.contractAccount = text(u("NO_GL_CONT"));
    s.machineAccount = text(u("NO_GL_MACH"));
    for (int i = 0; i < kDeductionAccountCount; ++i)
        s.deductionAccounts[i] = text(u("NO_GL_D_I%1").arg(i + 1));
    for (int i = 0; i < kRevenueSlotCount; ++i)
        s.pourRev[i] = q.value(u("POUR_REV%1").arg(i + 1)).toDouble();
    return s;
}

}  // namespace lumbra::pay
