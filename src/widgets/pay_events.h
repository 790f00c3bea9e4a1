#pragma once

#include <QObject>

namespace lumbra::ui {

/// What the screens tell each other about the pay of the period. A screen whose
/// operation changed the employees of the pay (a period started, sheets reported to
/// pay, an import) calls notifyPayEmployeesChanged(); the main window shows
/// "Nb.paie: " again, and any open screen may follow the signal too.
class PayEvents : public QObject {
    Q_OBJECT
public:
    static PayEvents &instance();

signals:
    void payEmployeesChanged();

private:
    PayEvents() = default;
};

/// Emits PayEvents::payEmployeesChanged.
void notifyPayEmployeesChanged();

}  // namespace lumbra::ui
