#pragma once

#include "core/ImportRules.h"

#include "core/RecordLayout.h"

// The vehicle archive "Parco_Automezzi.pro": 38 counted strings, 3410 bytes.
// Field names are the names of the card controls they come from.
namespace VehicleRecord {
const RecordLayout &layout();
QString fileName();                 // "Parco_Automezzi.pro"
QString path();                     // in the archive folder
// Photo of the vehicle at a position: Autoparco/Scheda_Veicolo_<n>.jpg
QString photoFolder();
QString photoPath(qint64 position);
// How a spreadsheet's columns fill a vehicle record: by the card's labels
// and the export's titles; the plate names a vehicle once.
const Import::Target &importTarget();
}
