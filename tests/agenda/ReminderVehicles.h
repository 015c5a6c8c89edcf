#pragma once

#include "core/ArchiveFile.h"
#include "fleet/VehicleRecord.h"

#include "MakeRecord.h"

// A Fiat Ducato with its plate and the date of its inspection, appended to
// the vehicle archive of the folder in use.
inline void appendVehicle(const char *plate, const char *revisione)
{
    ArchiveFile f;
    f.openOrCreate(VehicleRecord::path(), VehicleRecord::layout().size());
    f.append(makeRecord(VehicleRecord::layout(), {{"txtMarca", "Fiat"}, {"txtModello", "Ducato"}, {"txtTarga", plate},
                                                  {"txtScadRevisione", revisione}})
                 .bytes());
    f.close();
}
