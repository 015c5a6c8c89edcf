#pragma once

#include "core/RecordLayout.h"

// The trips register "Registro_Viaggi.pro": 51 counted strings, 3378 bytes.
// Kept with the core rules because two modules read it: the trips card and
// the consumption summary. Field names are the trip card's control names.
namespace TripRecord {
const RecordLayout &layout();
QString fileName();   // "Registro_Viaggi.pro"
QString path();       // in the archive folder
}
