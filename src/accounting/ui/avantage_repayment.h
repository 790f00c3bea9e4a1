#pragma once

class QVBoxLayout;

namespace lumbra::ui {

class TAvantage;

/// The group of TAvantage holding an employee's open receivables, shown by MaJCaR.
class AvantageRepaymentPart {
public:
    AvantageRepaymentPart(TAvantage &screen, QVBoxLayout *layout);

private:
    TAvantage &screen_;
};

}  // namespace lumbra::ui
