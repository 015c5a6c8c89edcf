/*
 * now returns the time set by setFixed while it is valid and the system clock otherwise; reset
 * clears it.
 */
#include "core/Clock.h"

namespace {
QDateTime g_fixed;
}

namespace Clock {

QDateTime now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixed(const QDateTime &when)
{
    g_fixed = when;
}

void reset()
{
    g_fixed = QDateTime();
}

} // namespace Clock
