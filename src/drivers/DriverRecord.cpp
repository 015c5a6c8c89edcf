#include "drivers/DriverRecord.h"

#include "core/ArchiveFile.h"

namespace DriverRecord {

const RecordLayout &layout()
{
    static const RecordLayout l{
        {"txtConducente", 50},    {"txtPatenti", 50},       {"txtRecapito", 50},   {"txtVia", 120},
        {"txtCap", 12},           {"txtCitta", 50},         {"txtProv", 2},        {"txtCompensi", 250},
        {"txtTelCasa", 30},       {"txtTelUff", 30},        {"txtTelCel", 30},     {"txtFax", 50},
        {"txtEmail", 50},         {"txtCodFisc", 16},       {"txtCarta", 30},      {"txtScadeCarta", 30},
        {"txtPartitaIva", 11},    {"txtIban", 27},          {"txtVeicolo", 50},    {"txtMarca", 50},
        {"txtModello", 50},       {"txtColore", 50},        {"txtAlimentazione", 50}, {"txtTarga", 30},
        {"txtProgramma", 250},    {"txtNote", 250},         {"chkFerie", 2},       {"chkTrasferte", 2},
        {"lblFile01", 250},       {"lblFile02", 250},       {"lblFile03", 250},
        {"lblDesc01", 250},       {"lblDesc02", 250},       {"lblDesc03", 250},
    };
    return l;
}

QString fileName()
{
    return QStringLiteral("Conducenti.pro");
}

QString path()
{
    return archivePath(fileName());
}

const QStringList &provinces()
{
    static const QStringList p = QStringLiteral(
        "AG AL AN AO AP AQ AR AT AV BA BG BI BL BN BO BR BS BT BZ CA CB CE CH CI CL CN CO CR CS CT CZ EE EN FC FE FG FI FM FO "
        "FR GE GO GR IM IS KR LC LE LI LO LT LU MB MC MD ME MI MN MO MS MT NA NO NU OG OR OT PA PC PD PE PG PI PN PO PR PT PU "
        "PV PZ RA RC RE RG RI RM RN RO SA SI SO SP SR SS SV TA TE TN TO TP TR TS TV UD VA VB VC VE VI VR VT VV")
                                     .split(QLatin1Char(' '));
    return p;
}

namespace {

LineLayout driverLine(int nameWidth, int vehicleWidth, const char *lastLabel, const char *lastField)
{
    return LineLayout(layout(), {{nullptr, {"txtConducente"}, nameWidth},
                                 {"  Tel. "},
                                 {nullptr, {"txtRecapito"}, 14},
                                 {"  "},
                                 {nullptr, {"txtMarca", "txtModello"}, vehicleWidth},
                                 {"  Targa: "},
                                 {nullptr, {"txtTarga"}, 12},
                                 {lastLabel},
                                 {nullptr, {lastField}, -1}});
}

} // namespace

const LineLayout &availabilityLine()
{
    static const LineLayout l = driverLine(26, 26, "  ", "txtProgramma");
    return l;
}

const LineLayout &tripsLine()
{
    static const LineLayout l = driverLine(30, 30, "  Note: ", "txtNote");
    return l;
}

const LineLayout &searchLine()
{
    return tripsLine();
}

bool flagIs(const char *record, Flag flag, bool yes)
{
    static const FieldRef holiday = layout().field("chkFerie"), trips = layout().field("chkTrasferte");
    const FieldRef &f = flag == Flag::OnHoliday ? holiday : trips;
    return yes ? f.ticked(record) : f.text(record) == QByteArrayView("No");
}

const QVector<ExportColumn> &exportColumns()
{
    static const QVector<ExportColumn> c = {
        {"Cognome e nome", "Cognome e nome", 250, {"txtConducente"}},
        {"Patenti di guida", "Patenti di guida", 250, {"txtPatenti"}},
        {"Recapito preferenziale", "Recapito preferenziale", 250, {"txtRecapito"}},
        {"Via / Piazza e numero civico", "Via e numero civico", 300, {"txtVia"}},
        {"Citt\u00e0", "Citt\u00e0", 250, {"txtCap", "txtCitta", "txtProv"}},
        {"Compensi pattuiti", "Compensi pattuiti", 250, {"txtCompensi"}},
        {"Tel. casa", "Tel. casa", 200, {"txtTelCasa"}},
        {"Tel. ufficio", "Tel. ufficio", 200, {"txtTelUff"}},
        {"Tel. cellulare", "Tel. cellulare", 200, {"txtTelCel"}},
        {"PEC", "PEC", 250, {"txtFax"}},
        {"E-mail", "E-mail", 250, {"txtEmail"}},
        {"Codice fiscale", "Codice fiscale", 250, {"txtCodFisc"}},
        {"Carta di credito n.", "Carta di credito n.", 250, {"txtCarta"}},
        {"Data scadenza", "Data scadenza", 250, {"txtScadeCarta"}},
        {"Partita IVA", "Partita IVA", 250, {"txtPartitaIva"}},
        {"IBAN", "IBAN", 300, {"txtIban"}},
        {"Tipo veicolo", "Tipo veicolo", 250, {"txtVeicolo"}},
        {"Marca e modello", "Marca e modello", 250, {"txtMarca", "txtModello"}},
        {"Colore", "Colore", 200, {"txtColore"}},
        {"Alimentazione", "Alimentazione", 200, {"txtAlimentazione"}},
        {"Targa", "Targa", 200, {"txtTarga"}},
        {"Programma ferie", "Programma ferie", 250, {"txtProgramma"}},
        {"Note", "Note", 400, {"txtNote"}},
        {"In ferie", "In ferie", 150, {"chkFerie"}},
        {"Trasferte", "Trasferte", 150, {"chkTrasferte"}},
    };
    return c;
}

} // namespace DriverRecord
