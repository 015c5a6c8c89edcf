#pragma once

#include "core/ListRules.h"

#include <QDate>

// Fuel, fuel cost and kilometres of the trips that departed in an interval,
// for one vehicle, one destination, both or all trips.
namespace ConsumptionSummary {

// "Dal: <departure>  Al: <return>  <destination>  <make and model>  Targa:
// <plate>  Litri: <litres>  Km: <km>  Costo: € <amount>"
const LineLayout &line();

struct Criteria {
    QString plate;         // as typed; blank when not in use
    QString destination;
    QDate start;           // departure dates, both ends included
    QDate end;
};

struct Summary {
    ListLines lines;       // sorted
    QString litres = QStringLiteral("0");    // exact, shortest decimal form
    QString km = QStringLiteral("0");
    QString cost = QStringLiteral("0,00");  // exact, as an amount of 4 decimals
    int excluded = 0;      // trips left out: a date or number that cannot be read
};

// Items of the drop-down lists of the interval: "01" to "31", "Gennaio" to
// "Dicembre".
const QStringList &dayItems();
const QStringList &monthItems();
// 1 to 12 for a month name (trimmed, case ignored); 0 for anything else.
int monthNumber(QStringView text);
// An end of the interval as the criteria form composes it: trimmed day +
// "/" + two-digit month + "/" + trimmed year; empty for an unknown month.
QString composeDate(QStringView day, QStringView month, QStringView year);

// Number of the two text criteria in use.
int criteriaInUse(const Criteria &criteria);

// Scans the trips register at `path` in position order. Throws ArchiveError
// when it cannot be opened or read, ArchiveTooLarge when the lines would be
// more than a list holds.
Summary build(const QString &path, const Criteria &criteria);

} // namespace ConsumptionSummary
