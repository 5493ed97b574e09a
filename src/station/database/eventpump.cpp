/*
 * Lets pending window events through and restarts the timer, either at once or only after the
 * interval set at construction has passed.
 */
#include "database/eventpump.h"

#include <QCoreApplication>

namespace vexa {

EventPump::EventPump(int intervalMs) : intervalMs_(intervalMs)
{
    since_.start();
}

bool EventPump::due() const
{
    return since_.elapsed() >= intervalMs_;
}

bool EventPump::maybe()
{
    if (!due())
        return false;
    now();
    return true;
}

void EventPump::now()
{
    QCoreApplication::processEvents();
    since_.restart();
}

} // namespace vexa
