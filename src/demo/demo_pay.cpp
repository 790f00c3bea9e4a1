#include "demo/demo_pay.h"
#include "app/text.h"

#include "data/record_writer.h"
#include "pay/cumulatives.h"
#include "pay/pay_context.h"
#include "pay/pay_entry.h"
#include "pay/pay_rules.h"

namespace lumbra::demo::detail {

namespace {

struct Line {
    const char *epnum;
    const char *contract;
    const char *activity;
    const char *project;
    double quantity;
    double rate;  ///< 9999: the employee's own rate, as the rate list gives it
    const char *type;
    const char *rateClass;
    bool postponed;
};

// Lines of the three types; 1001 has both taxes, works by hand, by machine and by
// contract; 1006 has a postponed line.
const Line kLines[] = {
    {"1001", "C-2026-01", "ABAT", "01-2026-001", 40, 12.50, "H", "Abattage résineux", false},
    {"1001", "C-2026-01", "MACH", "01-2026-001", 10, 85.00, "M", "Location débusqueuse", false},
    {"1001", "C-2026-02", "CONT", "01-2026-002", 1500, 1.00, "C", "Contrat à forfait", false},
    {"1002", "C-2026-02", "PLAN", "01-2026-002", 2200, 0.21, "H", "Plantation en récipients",
     false},
    {"1002", "C-2026-02", "DEBR", "01-2026-002", 8, 9999.0, "H", "Débroussaillage à l'heure",
     false},
    {"1003", "C-2026-01", "ABAT", "01-2026-001", 35, 16.00, "H", "Abattage feuillus", false},
    {"1003", "C-2026-01", "DEBH", "01-2026-001", 20, 7.00, "H", "Débardage manuel", false},
    {"1004", "C-2026-02", "DEBR", "01-2026-003", 24, 9999.0, "H", "Débroussaillage à l'heure",
     false},
    {"1006", "C-2026-02", "ECL", "01-2026-003", 1.5, 620.00, "H", "Éclaircie précommerciale",
     false},
    {"1006", "C-2026-02", "PLAN", "01-2026-003", 900, 0.18, "H", "Plantation à racines nues",
     true},
};

}  // namespace

void fillPayPeriod(QSqlDatabase db, const QString &avantageFolder)
{
    data::SilentInteraction silent;
    data::RecordRules rules;
    pay::registerPayRules(rules);
    data::RecordWriter writer(db, silent, rules);
    pay::setPayContext(writer, pay::readPayContext(db, avantageFolder, {}));

    // Vacation accrued last year on a contract, paid out in part this period: added
    // to the cumulatives of the closed periods.
    data::Record cumulative = pay::cumulativeRow(writer, u("1004"), u("C-2026-02"));
    cumulative.setValue(u("REV_BRUT_H"), cumulative.number(u("REV_BRUT_H")) + 6000.0);
    cumulative.setValue(u("VAC_ACC_C"), cumulative.number(u("VAC_ACC_C")) + 240.0);
    writer.post(cumulative);

    for (const char *epnum : {"1001", "1002", "1003", "1004", "1006"})
        pay::enrolEmployee(writer, avantageFolder, u(epnum));

    for (const Line &l : kLines) {
        pay::WorkLineInput in;
        in.epnum = u(l.epnum);
        in.contrat = u(l.contract);
        in.codeAct = u(l.activity);
        in.projet = u(l.project);
        in.quantite = l.quantity;
        in.taux = l.rate;
        in.typeAct = u(l.type);
        in.classe = u(l.rateClass);
        in.retarde = l.postponed;
        pay::addWorkLine(writer, in);
    }

    // An advance: 1002 is paid 400 $ on his planting this week.
    pay::applyDesired(writer, pay::payRowOf(db, u("1002"), u("C-2026-02")),
                      pay::DesiredFor::Worker, 400);
    // A vacation payout of this year's balance, and a typed revenue and deduction.
    pay::setPayRowEntries(writer, pay::payRowOf(db, u("1004"), u("C-2026-02")),
                          {{u("VACPAY"), 150.0}});
    pay::setPayRowEntries(writer, pay::payRowOf(db, u("1003"), u("C-2026-01")),
                          {{u("AUTRD6"), 36.0}, {u("AUTD5"), 42.5}});
}

}  // namespace lumbra::demo::detail
