#pragma once

#include <QDate>
#include <QDateTime>

// The program's idea of now; tests fix it.
namespace Clock {
QDate today();
QDateTime now();
void setFixed(const QDateTime &when);
void reset();
}
