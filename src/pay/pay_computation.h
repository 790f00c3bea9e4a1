#pragma once

// The pay computation, free of any database or screen: every formula of a pay row
// (SDERP) as a named function over plain values, with its rounding stated where it
// happens. The record rules and the pay operations load the values, call these and
// write the result back.

#include "data/avantage/avantage_schema.h"

#include <QString>

#include <array>

namespace lumbra::pay {

/// The twenty other revenues and deductions (the one count, named for the pay).
inline constexpr int kSlots = avantage::kOtherCount;
/// The sales taxes: TPS at 5 %, TVQ at 9.5 % of the amount with TPS.
inline constexpr double kTpsRate = 0.05;
inline constexpr double kTvqOnTps = 1.05;
inline constexpr double kTvqRate = 0.095;

/// What the computation takes from the installation and the period, never from a
/// screen: the period end, the vacation slot, the revenue percentages, the flags of
/// the twenty revenue slots read from AVANTAGE's REVADD records 331 to 350, and the
/// hours option (a file "Lumbra.ini" in the data folder).
struct PayContext {
    QString periodEnd;                        ///< CONSTANT.DATE_FIN, "yyyy/mm/dd"
    int posVac = 0;                           ///< CONSTANT.POS_VAC, 1 to 20; 0 when none
    std::array<double, kSlots> pourRev{};     ///< CONSTANT.POUR_REVk, fractions
    std::array<bool, kSlots> subject{};       ///< slot k is subject to tax (not SAVIMPOS)
    std::array<bool, kSlots> vacation{};      ///< slot k counts for vacation (REPREV[8] "O")
    bool hoursOption = false;

    PayContext() { subject.fill(true); }
    /// Whether slot k (1 to 20) is both subject and counted for vacation.
    bool vacationSubject(int k) const { return subject[k - 1] && vacation[k - 1]; }
};

/// The employee of the period (Emp_pay) as the computation reads it.
struct EmployeePay {
    QString epnum;
    double epourvac = 0;    ///< vacation rate, a fraction
    double taux = 0;        ///< own wage rate
    bool tps = false;
    bool tvq = false;
    double nbHrsAss = 0;
    double vacAccPr = 0;    ///< previous-year vacation balance
    QString flagRev;        ///< 20 characters, "O" where revenue k applies
    QString flagDed;
    std::array<double, kSlots> fixRev{};
    std::array<double, kSlots> fixEmp{};
    std::array<double, kSlots> prcEmp{};

    bool revenueApplies(int k) const { return flagAt(flagRev, k); }
    bool deductionApplies(int k) const { return flagAt(flagDed, k); }
    static bool flagAt(const QString &flags, int k)
    {
        return k >= 1 && k <= flags.size() && flags.at(k - 1) == QLatin1Char('O');
    }
};

/// The gross of a contract: sums of MONTANT of its lines not postponed, by type.
struct Gross {
    double h = 0;
    double m = 0;
    double c = 0;
};

/// The computed part of a pay row, as the columns of SDERP hold it.
struct PayRowValues {
    double gbrutHom = 0, gbrutMac = 0, gbrutCon = 0;
    double avanceH = 0, avanceM = 0, avanceC = 0;
    double tps = 0, tvq = 0;
    double vacAcc = 0, vacPay = 0, vacPayP = 0;
    double nbHreCho = 0;
    double cumVacAc = 0;
    std::array<double, kSlots> autrd{};
    std::array<double, kSlots> autd{};

    double &revenue(int k) { return autrd[k - 1]; }
    double revenue(int k) const { return autrd[k - 1]; }
    double &deduction(int k) { return autd[k - 1]; }
};

/// A work line's amount: QUANTITE × TAUX to the cent, halves to the even cent.
double workLineAmount(double quantity, double rate);

/// Adds one work line to the gross of its contract: postponed lines and types other
/// than "H", "M", "C" count in none.
void addToGross(Gross &gross, const QString &typeAct, double montant, bool retarde);

/// TPS on an amount (no rounding: the row keeps every decimal).
double tpsOn(double amount);
/// TVQ on an amount: amount × 1.05 × 0.095 (no rounding).
double tvqOn(double amount);

/// The amount the sales taxes apply to: the machine side (M + AVANCE_M), replaced by
/// the contract side (C + AVANCE_C) when that is not 0 and contractReplaces holds.
double salesTaxBase(const PayRowValues &row, bool contractReplaces);

/// Algorithm 1, the pay row after a work line of its contract was saved: grosses,
/// taxes (contract side always replaces), vacation accrued, the vacation slot, hours.
void updateAfterWorkLine(PayRowValues &row, const Gross &gross, const EmployeePay &employee,
                         const PayContext &context);

/// The pay row recomputation (SderpMaj): grosses, taxes, fixed and percentage revenues
/// and deductions, vacation accrued and the vacation slot, small values, hours.
/// firstRow: the row is the employee's first of the period (fixed amounts go there).
/// The percentage revenues read the vacation slot and the vacation reads them back:
/// the circle is resolved here, repeating until no value changes, so that running
/// it again on its own result gives the same row.
void recomputePayRow(PayRowValues &row, const Gross &gross, const EmployeePay &employee,
                     const PayContext &context, bool firstRow);

/// Why the recomputation sets a revenue or deduction itself, so that a typed value
/// would not stay; None where the clerk's value stays as typed.
enum class Owner {
    None,
    Vacation,       ///< the vacation slot POS_VAC
    Fixed,          ///< the employee's standing amount (EFIXREVk, EFIXEMPk), first row only
    Percentage,     ///< POUR_REVk of the settings, or the employee's EPRCEMPk
    ContractHours,  ///< revenue 9 under the hours option when the row has contract gross
};
Owner revenueOwner(int k, const EmployeePay &employee, const PayContext &context, bool firstRow,
                   const Gross &gross);
Owner deductionOwner(int k, const EmployeePay &employee, bool firstRow);

/// Whether two rows differ in any value at the stored precision (a millionth).
bool differ(const PayRowValues &a, const PayRowValues &b);

/// Which side a desired amount is for.
enum class DesiredFor { Worker, Machine, Contractor };
/// Algorithm 3: the advance that makes the side's pay the desired amount.
void applyDesiredAmount(PayRowValues &row, DesiredFor side, double desired);

/// Which vacation payout is typed.
enum class Payout { CurrentYear, PreviousYear };
/// Algorithm 4: sets VACPAY or VACPAY_P, capped at CUM_VAC_AC or VAC_ACC_PR, then the
/// vacation slot. Returns true when the amount was capped.
bool applyVacationPayout(PayRowValues &row, const EmployeePay &employee,
                         const PayContext &context, Payout which, double amount);

}  // namespace lumbra::pay
