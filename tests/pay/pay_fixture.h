#pragma once

#include "pay/pay_context.h"
#include "pay/pay_rules.h"
#include "pay/pay_sql.h"
#include "support/scratch_pay_db.h"

#include <QFile>

namespace lumbra::testing {

/// A scratch pay database with the pay rules, a period ending 2026/12/12 with
/// vacation in revenue 4 and revenue 2 at 4 %, and employee 1001 in the period
/// (vacation 4 %, revenues 2 and 4, fixed deduction 2 of 7.25, 40 insured hours);
/// contracts C100, C200 and C300.
class PayDb : public ScratchPayDb {
protected:
    void SetUp() override
    {
        pay::registerPayRules(rules_);
        openScratch("pay-test-");
        insert(u("CONSTANT"), {{u("DATE_DEBUT"), u("2026/12/06")},
                               {u("DATE_FIN"), u("2026/12/12")},
                               {u("POS_VAC"), u("4")},
                               {u("POUR_REV2"), 0.04}});
        insertEmployee(u("1001"), 0.04, u("NONONNNNNNNNNNNNNNNN"), u("NONNNNNNNNNNNNNNNNNN"));
        // The installation's contracts: a work line names one of them.
        for (const char *contract : {"C100", "C200", "C300"})
            insert(u("CONTRA"), {{u("CONUM"), u(contract)}});
        setContext(pay::readPayContext(db_, {}, {}));
    }
    void setContext(const pay::PayContext &context)
    {
        context_ = context;
        pay::setPayContext(writer(), context);
    }

    void insertEmployee(const QString &epnum, double vacation, const QString &flagRev,
                        const QString &flagDed, bool tps = false)
    {
        insert(u("Emp_pay"), {{u("EPNUM"), epnum}, {u("EPNOM"), u("Tremblay, Jean")},
                              {u("EPOURVAC"), vacation}, {u("EFLAGREV"), flagRev},
                              {u("EFLAGDED"), flagDed}, {u("TAUX"), 19.5},
                              {u("NB_HRS_ASS"), 40.0}, {u("TPS"), tps}, {u("TVQ"), false},
                              {u("EFIXEMP2"), 7.25}, {u("VAC_ACC_PR"), 80.0}});
    }

    double payValue(const QString &column, const QString &contract, const QString &epnum = u("1001"))
    {
        return single(u("SELECT %1 FROM SDERP WHERE EPNUM = ? AND CONTRAT = ?").arg(column),
                      {epnum, contract})
            .toDouble();
    }
    QByteArray fileBytes()
    {
        QFile f(file_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    pay::PayContext context_;
};

}  // namespace lumbra::testing
