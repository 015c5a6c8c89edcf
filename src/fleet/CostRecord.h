#pragma once

#include "core/ImportRules.h"

#include "core/ListRules.h"

// The costs of one vehicle: "Costi_Veicolo_<n>.pro", 122-byte records of
// five counted strings named after the controls of the costs dialog.
namespace CostRecord {
const RecordLayout &layout();
QString path(qint64 vehiclePosition);
// "Data: ... Da: ... A: ... Causale: ... Costo: € <amount>"
const LineLayout &line();

struct Costs {
    ListLines lines;     // in the order of the file
    QString total;       // "1250,50", exact
    int excluded = 0;    // costs whose amount is not a number
};
// Every cost with an amount, its line and the total. Throws ArchiveError.
Costs read(const QString &path);
// How a spreadsheet's columns fill a cost record; a cost equal in every
// field to one already there is a duplicate.
const Import::Target &importTarget();
}
