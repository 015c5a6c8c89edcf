#pragma once

#include "core/ImportRules.h"

#include "core/ExportRows.h"
#include "core/ListRules.h"

#include <QStringList>

// The driver archive "Conducenti.pro": 34 counted strings, 3206 bytes.
// Field names are the names of the card controls they come from.
namespace DriverRecord {
const RecordLayout &layout();
QString fileName();   // "Conducenti.pro"
QString path();       // in the archive folder

// The 110 province codes offered by the card, in order.
const QStringList &provinces();

// Lines of the lists: on holiday and in service share one layout; the
// trips list and the search results another.
const LineLayout &availabilityLine();
const LineLayout &tripsLine();
const LineLayout &searchLine();

// The flag filters: the trimmed flag equals "Sì" (or "No").
enum class Flag { OnHoliday, Trips };
bool flagIs(const char *record, Flag flag, bool yes);

// The export's columns, in the grid and in the file.
const QVector<ExportColumn> &exportColumns();
// How a spreadsheet's columns fill a driver record: by the card's labels
// and the export's titles; the tax code names a driver once, and the
// identifiers that fail their checks are flagged.
const Import::Target &importTarget();
}
