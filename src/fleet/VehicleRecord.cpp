#include "fleet/VehicleRecord.h"

#include "core/ArchiveFile.h"

namespace VehicleRecord {

const RecordLayout &layout()
{
    static const RecordLayout l{
        {"txtTipo", 50},          {"txtDestinazione", 50},  {"txtMarca", 50},
        {"txtModello", 50},       {"txtTarga", 12},         {"txtAnno", 20},
        {"txtColore", 50},        {"txtTelaio", 50},        {"txtPneumatici", 120},
        {"txtStato", 50},         {"txtChilometri", 50},    {"txtLettura", 10},
        {"txtAlimentazione", 50}, {"txtCilindrata", 50},    {"txtKW", 50},
        {"txtAmbiente", 50},      {"txtPosti", 50},         {"txtPortata", 50},
        {"txtCompagnia", 120},    {"txtTelAssicuratore", 50}, {"txtPolizza", 50},
        {"txtIncidenti", 250},    {"txtProprietario", 50},  {"txtAutista", 50},
        {"txtTelAutista", 50},    {"txtMeccanico", 50},     {"txtTelMeccanico", 50},
        {"txtScadRevisione", 10}, {"txtScadTagliando", 10}, {"txtScadAssicurazione", 10},
        {"txtScadBollo", 10},     {"txtNote", 250},
        {"lblFile01", 250},       {"lblFile02", 250},       {"lblFile03", 250},
        {"lblDesc01", 250},       {"lblDesc02", 250},       {"lblDesc03", 250},
    };
    return l;
}

QString fileName()
{
    return QStringLiteral("Parco_Automezzi.pro");
}

QString path()
{
    return archivePath(fileName());
}

QString photoFolder()
{
    return archiveFolder() + QStringLiteral("Autoparco");
}

QString photoPath(qint64 position)
{
    return photoFolder() + QStringLiteral("/Scheda_Veicolo_") + QString::number(position) + QStringLiteral(".jpg");
}

} // namespace VehicleRecord
