/*
 * Builds the cost test data. trip() and appointment() turn field values into raw record bytes
 * through makeRecord. write() appends four vehicles, nine trips, the cost archives of vehicles 1
 * and 3, and three appointments to the paths the record classes give. The caller must point the
 * archive folder first. Six records are malformed, and these are the unplaced records the tests
 * count.
 */
#pragma once

#include "core/TripRecord.h"
#include "fleet/CostRecord.h"
#include "fleet/VehicleRecord.h"
#include "maintenance/AppointmentRecord.h"

#include "MakeRecord.h"

// Four vans and a car, with trips, costs and appointments whose totals are
// worked out by hand in the tests, written into the archive folder in use.
namespace CostFixture {

inline QByteArray trip(const char *plate, const char *departure, const char *km, const char *litres, const char *amount)
{
    // Fields not named keep the layout's default.
    return makeRecord(TripRecord::layout(), {{"txtTarga", plate}, {"txtDataPartenza", departure}, {"txtKmPercorsi", km},
                                             {"txtLitriTot", litres}, {"txtImportoTot", amount}})
        .bytes();
}
inline QByteArray appointment(const char *plate, const char *day, const char *month, const char *done, const char *cost)
{
    // The year is fixed at 2026 through lblAnno, so every appointment belongs in the 2026 archive
    // written below.
    return makeRecord(AppointmentRecord::layout(), {{"txtTarga", plate}, {"txtGiorno", day}, {"txtMese", month},
                                                    {"lblAnno", "2026"}, {"chkEffettuata", done}, {"txtCosto", cost}})
        .bytes();
}

inline void write()
{
    // This order sets positions 1 to 4: Ducato, Daily, Panda, Master. CostRecord::path(n) and the
    // card positions in the tests follow it.
    appendRecords(VehicleRecord::path(), VehicleRecord::layout(),
                  {{{"txtTipo", "Furgone"}, {"txtMarca", "Fiat"}, {"txtModello", "Ducato"}, {"txtTarga", "AB123CD"}},
                   {{"txtTipo", "Furgone"}, {"txtMarca", "Iveco"}, {"txtModello", "Daily"}, {"txtTarga", "EF456GH"}},
                   {{"txtTipo", "Autovettura"}, {"txtMarca", "Fiat"}, {"txtModello", "Panda"}, {"txtTarga", "XY999ZZ"}},
                   {{"txtTipo", "Furgone"}, {"txtMarca", "Renault"}, {"txtModello", "Master"}, {"txtTarga", "GH789IJ"}}});
    appendBytes(TripRecord::path(), TripRecord::layout(),
                {// The year before: its own year only.
                   trip("ab 123cd", "31/12/2025", "100", "10", "20"),
                   // Departed in January, back in February: January's. A plate typed in lower case with blanks.
                   trip(" ab123 cd", "31/01/2026", "200", "14,5", "29,1234"),
                   trip("AB123CD", "15/02/2026", "300", "21", "42,5"),
                   trip("EF456GH", "10/03/2026", "100", "12", "24"),
                   trip("GH789IJ", "12/05/2026", "100", "7", "14"),
                   trip("", "12/05/2026", "1", "1", "1"),
                   trip("ZZ000ZZ", "12/05/2026", "1", "1", "1"),
                   trip("EF456GH", "31/02/2026", "1", "1", "1"),
                   trip("EF456GH", "12/05/2026", "abc", "1", "1")});
    // path(1) is the Ducato's. 100,0050 keeps its four decimals as 100,005. The 2027 cost reaches
    // only the years.
    appendRecords(CostRecord::path(1), CostRecord::layout(),
                  {{{"txtData", "05/01/2026"}, {"txtImporto", "100,0050"}}, {{"txtData", "01/01/2027"}, {"txtImporto", "50"}}});
    // path(3) is the Panda's: 250, plus a record with an unreadable date.
    appendRecords(CostRecord::path(3), CostRecord::layout(),
                  {{{"txtData", "10/06/2026"}, {"txtImporto", "250"}}, {{"txtData", "xx"}, {"txtImporto", "1"}}});
    // Only done appointments count: the Ducato's 999 marked No is left out, and the Daily's
    // unreadable cost is unplaced.
    appendBytes(AppointmentRecord::path(u"2026"), AppointmentRecord::layout(),
                  {appointment("AB123CD", "20", "Febbraio", "S\xc3\xac", "80"), appointment("AB123CD", "21", "Febbraio", "No", "999"),
                   appointment("EF456GH", "01", "Gennaio", "S\xc3\xac", "abc")});
}

} // namespace CostFixture
