#pragma once

#include "core/ListRules.h"

#include <QStringList>

// The trips register's rules: the list line, the fuel totals and the
// kilometres driven.
namespace TripRules {

// "Dal: ... Al: ... <destination> <vehicle> Targa: ... Litri: ... Costo: € ... Km: ..."
const LineLayout &line();
// The in-progress flag reads exactly "Sì".
bool inProgress(const char *record);

// A computation's result: the values written back into the fields (empty
// ones become "0" or "0,00") and the totals; or, when a value cannot be
// read, the index of that value and nothing else.
struct Fuel {
    QStringList litres;    // five
    QStringList amounts;   // five
    QString litresTotal;
    QString amountTotal;
    int unreadable = -1;   // 0..4 a litre value, 5..9 an amount
};
// Litres summed and written in the shortest form (45; 0,3), amounts summed
// and normalised with 4 decimals (55,50); both exact.
Fuel fuelTotals(const QStringList &litres, const QStringList &amounts);

struct Km {
    QString departure;
    QString arrival;
    QString driven;        // arrival - departure, shortest form, sign kept
    int unreadable = -1;   // 0 departure, 1 arrival
};
Km kmDriven(const QString &departure, const QString &arrival);

} // namespace TripRules
