/*
 * Holds one shared PayEvents object and emits its signal through it.
 */
#include "widgets/pay_events.h"

namespace lumbra::ui {

PayEvents &PayEvents::instance()
{
    static PayEvents events;
    return events;
}

void notifyPayEmployeesChanged()
{
    emit PayEvents::instance().payEmployeesChanged();
}

}  // namespace lumbra::ui
