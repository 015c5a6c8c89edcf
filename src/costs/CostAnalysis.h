#pragma once

#include "core/Decimals.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// What each vehicle costs over a span of months: km and litres of its trips,
// fuel euros (the trips' refuelling totals), running costs (its cost
// archive, by the cost's date), maintenance (appointments carried out, by
// their date), all summed exactly; cost per km and litres per 100 km.
// The archives are only read.
namespace CostAnalysis {

// Whole months, from the first to the last, both included.
struct Period {
    QDate first;   // the first day of its first month
    QDate last;    // the first day of its last month
    static Period year(int year);
    int months() const;
    // The month of the period, from 0; -1 outside it.
    int indexOf(int year, int month) const;
    bool isValid() const { return first.isValid() && last.isValid() && first <= last; }
};

// Vehicles whose type and brand contain these texts (case ignored), as the
// vehicle search matches them; blank: any.
struct Filter {
    QString type;
    QString brand;
};

// A plate as the lists compare it: blanks dropped, upper case.
QByteArray plateKey(QByteArrayView plate);

struct Sums {
    FormRules::DecimalSum km, litres, fuel, running, maintenance;
    void add(const Sums &other);
    FormRules::ExactDecimal total() const;
    QString totalText() const;          // "1234,50"
    QString costPerKm() const;          // "0,254", or "-" with no km
    QString litresPer100Km() const;     // "7,45", or "-" with no km
    double costPerKmValue() const;      // NaN with no km
    double litresPer100KmValue() const;
    bool isEmpty() const;
};

struct Vehicle {
    qint64 position = 0;                // in the vehicle archive, from 1
    QString plate, makeAndModel, type;
    Sums period;
    QVector<Sums> months;               // one for each month of the period
    QMap<int, Sums> years;              // every year with records
    QString mark;                       // why its consumption stands out; empty when it does not
};

// A record that could not be given to a vehicle, and why.
struct Unplaced {
    QString archive;                    // "Registro_Viaggi.pro", "2025.sca", "Costi_Veicolo_3.pro"
    qint64 position = 0;
    QString reason;
};

struct Result {
    QVector<Vehicle> vehicles;          // in the order of the vehicle archive
    Sums fleet;
    QVector<Sums> fleetMonths;
    QVector<Unplaced> unplaced;
};

// Told the records read of the total; false stops the work (nothing then).
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Reads the vehicles, their cost archives, the trips register and every
// year of appointments in the archive folder. Throws ArchiveError when an
// archive that exists cannot be read, or a total outgrows the 36 digits
// held exactly; missing archives are empty.
Result analyse(const Period &period, const Filter &filter, const Progress &progress = {});

} // namespace CostAnalysis
