/*
 * Describes the trips register archive: a record layout of named fixed-width fields, the archive's
 * file name and its full path in the archive folder. layout() builds the table once on its first
 * call and hands out the same instance by reference afterwards.
 */
#include "core/TripRecord.h"

#include "core/ArchiveFile.h"

namespace TripRecord {

const RecordLayout &layout()
{
    // The widths follow the order of the record. The refuelling fields repeat in five numbered
    // groups, 01 to 05, each with a date, time, station, litres and amount.
    static const RecordLayout l{
        {"txtDataPartenza", 10}, {"txtOraPartenza", 5}, {"txtDataRientro", 10}, {"txtOraRientro", 5},
        {"txtLuogo", 120}, {"txtItinerario", 250}, {"txtScopo", 250}, {"txtVeicolo", 50},
        {"txtTarga", 30}, {"txtConduttore", 50}, {"txtSupplementare", 50}, {"txtPersone", 250},
        {"txtTotViaggiatori", 5}, {"txtMerce", 250}, {"txtDataRif01", 10}, {"txtOraRif01", 5},
        {"txtStazione01", 50}, {"txtLitri01", 5}, {"txtImporto01", 15}, {"txtDataRif02", 10},
        {"txtOraRif02", 5}, {"txtStazione02", 50}, {"txtLitri02", 5}, {"txtImporto02", 15},
        {"txtDataRif03", 10}, {"txtOraRif03", 5}, {"txtStazione03", 50}, {"txtLitri03", 5},
        {"txtImporto03", 15}, {"txtDataRif04", 10}, {"txtOraRif04", 5}, {"txtStazione04", 50},
        {"txtLitri04", 5}, {"txtImporto04", 15}, {"txtDataRif05", 10}, {"txtOraRif05", 5},
        {"txtStazione05", 50}, {"txtLitri05", 5}, {"txtImporto05", 15}, {"txtLitriTot", 5},
        {"txtImportoTot", 15}, {"txtKmPartenza", 15}, {"txtKmRientro", 15}, {"txtKmPercorsi", 15},
        {"chkInCorso", 2}, {"lblFile01", 250}, {"lblFile02", 250}, {"lblFile03", 250},
        {"lblDesc01", 250}, {"lblDesc02", 250}, {"lblDesc03", 250},
    };
    return l;
}

QString fileName()
{
    return QStringLiteral("Registro_Viaggi.pro");
}

QString path()
{
    return archivePath(fileName());
}

} // namespace TripRecord
