// The demo's closed pay periods: what the history, the cumulatives per contract and
// the year closing show on a fresh installation.

#include "app/text.h"
#include "demo/demo_data.h"

#include "app/money.h"
#include "data/record_writer.h"
#include "pay/cumulatives.h"
#include "pay/periods.h"

#include <map>
#include <utility>

namespace lumbra::demo::detail {

namespace {

/// A paid piece of work of a closed period.
struct PaidWork {
    const char *activity;
    const char *contract;
    const char *project;
    double quantity;
    double rate;
};

// Each employee's week, varied by employee and period below.
const PaidWork kWeek[] = {
    {"ABAT", "C-2026-01", "01-2026-001", 38.5, 11.75},
    {"DEBP", "C-2026-01", "01-2026-001", 21.0, 8.40},
    {"ECL", "C-2026-02", "01-2026-002", 0.8, 185.00},
};

constexpr int kClosedPeriods = 3;

}  // namespace

void addClosedPeriods(QSqlDatabase db, const CompanyProfile &company, const Period &period)
{
    data::SilentInteraction silent;
    data::RecordWriter writer(db, silent);
    const QList<DemoEmployee> employees = demoEmployees(company);
    std::map<std::pair<QString, QString>, bool> contracts;
    int payId = 0;
    for (int k = kClosedPeriods; k >= 1; --k) {
        const QString end = pay::periodDateText(period.end.addDays(-7 * k));
        for (int e = 0; e < employees.size(); ++e) {
            const DemoEmployee &employee = employees[e];
            std::map<QString, double> gross;  // by contract
            for (int w = 0; w < int(std::size(kWeek)); ++w) {
                // Not everyone does everything every week.
                if ((e + w + k) % 3 == 0)
                    continue;
                const PaidWork &work = kWeek[w];
                const double quantity = work.quantity + (e % 4) * 1.5 + k;
                // Rounding: a work line's amount, half to even to the cent.
                const double amount = money::workLineCents(quantity * work.rate);
                data::Record line = writer.newRecord(u("TRAV_PAY"));
                line.setValue(u("EPNUM"), employee.number);
                line.setValue(u("DATE_FIN"), end);
                line.setValue(u("CODE_ACT"), u(work.activity));
                line.setValue(u("CONTRAT"), u(work.contract));
                line.setValue(u("PROJET"), u(work.project));
                line.setValue(u("QUANTITE"), quantity);
                line.setValue(u("TAUX"), work.rate);
                line.setValue(u("MONTANT"), amount);
                line.setValue(u("TYPE_ACT"), u("H"));
                line.setValue(u("TRANS_PAY"), true);
                writer.post(line);
                gross[u(work.contract)] += amount;
            }
            bool advanced = false;
            for (const auto &[contract, amount] : gross) {
                data::Record pay = writer.newRecord(u("PAYEE"));
                for (const char *column : {"AUTRD", "AUTD"}) {
                    for (int n = 1; n <= 20; ++n)
                        pay.setValue(u(column) + QString::number(n), 0.0);
                }
                for (const char *column : {"VACPAY", "VACPAY_P", "GBRUTMAC", "GBRUTCON", "AVANCE_M",
                                           "AVANCE_C", "TPS", "TVQ", "NB_HRE_CHO"})
                    pay.setValue(u(column), 0.0);
                pay.setValue(u("ID"), ++payId);
                pay.setValue(u("EPNUM"), employee.number);
                pay.setValue(u("CONTRAT"), contract);
                pay.setValue(u("DATE_FIN"), end);
                pay.setValue(u("EPOUR_VAC"), employee.vacationPercent);
                pay.setValue(u("GBRUTHOM"), amount);
                // Rounding: vacation accumulated is a work line's kind of amount, to the cent.
                pay.setValue(u("VACACC"),
                             money::workLineCents(amount * employee.vacationPercent / 100));
                // The first employee took an advance in the first period: it stays
                // through the year closing.
                const bool advance = e == 0 && k == kClosedPeriods && !advanced;
                pay.setValue(u("AVANCE_H"), advance ? 200.0 : 0.0);
                advanced = advanced || advance;
                pay.setValue(u("NB_SEMAINE"), 1);
                pay.setValue(u("TRANS_PAIE"), true);
                pay.setValue(u("IMPRIME"), true);
                writer.post(pay);
                contracts[{employee.number, contract}] = true;
            }
        }
    }
    // One cumulative row per employee and contract, whose amounts the rebuild takes
    // from the archive just written.
    for (const auto &[key, unused] : contracts) {
        bool created = false;
        data::Record row = pay::cumulativeRow(writer, key.first, key.second, &created);
        writer.post(row);
    }
    pay::rebuildCumulatives(writer, period.end.addDays(-7 * kClosedPeriods).year());
}

}  // namespace lumbra::demo::detail
