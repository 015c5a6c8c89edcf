/*
 * Defines the vehicle archive's record shape, where its file and photos live, and how imported
 * spreadsheet columns map onto its fields. The layout is built once and shared. importTarget
 * points at it rather than holding its own copy, so import and archive use one field list. File
 * and photo paths come from the shared archive folder helpers, and photos are named by the
 * record's position.
 */
#include "fleet/VehicleRecord.h"

#include "core/ArchiveFile.h"

namespace VehicleRecord {

const RecordLayout &layout()
{
    // Each entry is a field name and its length. The lengths add up to 3372, and the header's 3410
    // is that plus 38, one per counted string. Adding, removing or resizing an entry changes that
    // record and must keep the header's figures true.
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
    // The folder name is appended to archiveFolder() as is, with no separator added here.
    return archiveFolder() + QStringLiteral("Autoparco");
}

QString photoPath(qint64 position)
{
    // Position 5 gives photoFolder() + "/Scheda_Veicolo_5.jpg". The number is not padded, so
    // position 12 gives "_12".
    return photoFolder() + QStringLiteral("/Scheda_Veicolo_") + QString::number(position) + QStringLiteral(".jpg");
}

const Import::Target &importTarget()
{
    using K = Import::Kind;
    // Every txt field of the layout has an entry, in layout order, and the six lbl fields have
    // none. The optional last list adds other titles a column may carry. For example, "Km
    // percorsi" is this archive's export title for txtChilometri, whose label here reads
    // "Chilometri percorsi". Five fields read as dates (txtLettura and the four deadlines), two as
    // numbers, and txtTarga as a plate.
    static const Import::Target t{
        &layout(),
        {
            {"txtTipo", "Tipo veicolo", K::Text, true, {QStringLiteral("Tipo")}},
            {"txtDestinazione", "Destinazione ed uso", K::Text, false, {QStringLiteral("Destinazione")}},
            {"txtMarca", "Marca", K::Text, true},
            {"txtModello", "Modello", K::Text, true},
            {"txtTarga", "Targa", K::Plate, true},
            {"txtAnno", "Immatricolazione", K::Text, false, {QStringLiteral("Anno")}},
            {"txtColore", "Colore", K::Text},
            {"txtTelaio", "Telaio", K::Text},
            {"txtPneumatici", "Pneumatici", K::Text},
            {"txtStato", "Stato veicolo", K::Text, false, {QStringLiteral("Stato")}},
            {"txtChilometri", "Chilometri percorsi", K::Number, false, {QStringLiteral("Km percorsi"), QStringLiteral("Km")}},
            {"txtLettura", "Data lettura", K::Date},
            {"txtAlimentazione", "Alimentazione", K::Text},
            {"txtCilindrata", "Cilindrata", K::Text},
            {"txtKW", "kW", K::Text},
            {"txtAmbiente", "Compatibilit\u00e0 ambientale", K::Text},
            {"txtPosti", "Numero posti", K::Text, false, {QStringLiteral("Posti")}},
            {"txtPortata", "Portata massima", K::Text, false, {QStringLiteral("Portata")}},
            {"txtCompagnia", "Compagnia assicurativa", K::Text},
            {"txtTelAssicuratore", "Tel. assicuratore", K::Text},
            {"txtPolizza", "Importo polizza", K::Number, false, {QStringLiteral("Polizza")}},
            {"txtIncidenti", "Incidenti subiti", K::Text, false, {QStringLiteral("Incidenti")}},
            {"txtProprietario", "Proprietario", K::Text},
            {"txtAutista", "Autista", K::Text},
            {"txtTelAutista", "Tel. autista", K::Text},
            {"txtMeccanico", "Meccanico", K::Text},
            {"txtTelMeccanico", "Tel. meccanico", K::Text},
            {"txtScadRevisione", "Scad. revisione", K::Date, false, {QStringLiteral("Scadenza revisione")}},
            {"txtScadTagliando", "Scad. tagliando", K::Date, false, {QStringLiteral("Scadenza tagliando")}},
            {"txtScadAssicurazione", "Scad. assicurazione", K::Date, false, {QStringLiteral("Scadenza assicurazione")}},
            {"txtScadBollo", "Scad. bollo", K::Date, false, {QStringLiteral("Scadenza bollo")}},
            {"txtNote", "Note", K::Text},
        },
        "txtTarga",
    };
    return t;
}

} // namespace VehicleRecord
