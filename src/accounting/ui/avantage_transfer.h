#pragma once

class QVBoxLayout;

namespace lumbra::ui {

class TAvantage;

/// The group "Transfert de la paie dans Avantage" of TAvantage.
class AvantageTransferPart {
public:
    AvantageTransferPart(TAvantage &screen, QVBoxLayout *layout);

private:
    TAvantage &screen_;
};

}  // namespace lumbra::ui
