/*
 * Defines the driver archive record and the tables derived from it: the field layout with widths,
 * the archive file and path, the province codes, the list line formats, the holiday and trips flag
 * test, the Excel export columns and the import mapping. Record fields carry the card control
 * names, so every table refers to them by those names. Layouts and tables live in function
 * statics, built on the first call and shared after that.
 */
#include "drivers/DriverRecord.h"

#include "core/ArchiveFile.h"
#include "drivers/IdentifierChecks.h"

namespace DriverRecord {

const RecordLayout &layout()
{
    // Fields are in record order with their widths; each flag takes 2, room for a stored No, and
    // txtProv's 2 fits one province code.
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
    // The lists, the search and the export reach the archive through this path, which passes the
    // file name to archivePath.
    return archivePath(fileName());
}

const QStringList &provinces()
{
    // Built once by splitting one literal on single spaces into two-letter codes, the same width
    // as txtProv.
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
    // Entries that hold only text are literal separators; the others print the named fields in the
    // given width, with txtMarca and txtModello sharing one column.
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
    // Availability lists: 26 columns each for the name and the vehicle, ending with the holiday
    // programme after two spaces.
    static const LineLayout l = driverLine(26, 26, "  ", "txtProgramma");
    return l;
}

const LineLayout &tripsLine()
{
    // Trips list: 30 columns each, ending with the notes after '  Note: '.
    static const LineLayout l = driverLine(30, 30, "  Note: ", "txtNote");
    return l;
}

const LineLayout &searchLine()
{
    // Search results share the trips line object itself.
    return tripsLine();
}

bool flagIs(const char *record, Flag flag, bool yes)
{
    // Both FieldRefs are looked up by name once, on the first call.
    static const FieldRef holiday = layout().field("chkFerie"), trips = layout().field("chkTrasferte");
    // Any flag other than OnHoliday tests chkTrasferte.
    const FieldRef &f = flag == Flag::OnHoliday ? holiday : trips;
    // Yes asks FieldRef::ticked; no requires the exact stored text No rather than the mere absence
    // of a tick.
    return yes ? f.ticked(record) : f.is(record, "No");
}

const QVector<ExportColumn> &exportColumns()
{
    // Each column gives an object name, a heading, two sizes, the source fields and a flag;
    // several space-separated names can feed one column, as col05 takes txtCap, txtCitta and
    // txtProv and col18 takes txtMarca and txtModello.
    static const QVector<ExportColumn> c = {
        {"col01", "Cognome e nome", 200, 250, "txtConducente", false},
        {"col02", "Patenti di guida", 200, 250, "txtPatenti", false},
        {"col03", "Recapito preferenziale", 200, 250, "txtRecapito", false},
        {"col04", "Via / Piazza e numero civico", 200, 300, "txtVia", false, "Via e numero civico"},
        {"col05", "Citt\u00e0", 200, 250, "txtCap txtCitta txtProv", false},
        {"col06", "Compensi pattuiti", 200, 250, "txtCompensi", false},
        {"col07", "Tel. casa", 200, 200, "txtTelCasa", false},
        {"col08", "Tel. ufficio", 200, 200, "txtTelUff", false},
        {"col09", "Tel. cellulare", 200, 200, "txtTelCel", false},
        {"col10", "PEC", 200, 250, "txtFax", false},
        {"col11", "E-mail", 200, 250, "txtEmail", false},
        {"col12", "Codice fiscale", 200, 250, "txtCodFisc", false},
        {"col13", "Carta di credito n.", 200, 250, "txtCarta", false},
        {"col14", "Data scadenza", 200, 250, "txtScadeCarta", false},
        {"col15", "Partita IVA", 200, 250, "txtPartitaIva", false},
        {"col16", "IBAN", 200, 300, "txtIban", false},
        {"col17", "Tipo veicolo", 200, 250, "txtVeicolo", false},
        {"col18", "Marca e modello", 200, 250, "txtMarca txtModello", false},
        {"col19", "Colore", 200, 200, "txtColore", false},
        {"col20", "Alimentazione", 200, 200, "txtAlimentazione", false},
        {"col21", "Targa", 200, 200, "txtTarga", false},
        {"col22", "Programma ferie", 200, 250, "txtProgramma", false},
        {"col23", "Note", 200, 400, "txtNote", false},
        {"col24", "In ferie", 200, 150, "chkFerie", false},
        {"col25", "Trasferte", 200, 150, "chkTrasferte", false},
    };
    return c;
}

namespace {

QString flagTaxCode(const QString &v)
{
    // Each validator returns an empty string when its IdentifierChecks test returns Valid, and a
    // warning for any other verdict, a wrong length included; the check dialogs, by contrast,
    // leave a wrong length open for correction.
    return IdentifierChecks::checkTaxCode(v) == IdentifierChecks::TaxCodeVerdict::Valid
               ? QString()
               : QStringLiteral("Il codice fiscale non supera il controllo.");
}
QString flagVat(const QString &v)
{
    return IdentifierChecks::checkVat(v).verdict == IdentifierChecks::VatResult::Valid
               ? QString()
               : QStringLiteral("La partita IVA non supera il controllo.");
}
QString flagCard(const QString &v)
{
    return IdentifierChecks::checkCard(v).verdict == IdentifierChecks::CardResult::Valid
               ? QString()
               : QStringLiteral("Il numero della carta di credito non supera il controllo.");
}
QString flagIban(const QString &v)
{
    return IdentifierChecks::checkIban(v) == IdentifierChecks::IbanVerdict::Valid ? QString()
                                                                                  : QStringLiteral("L'IBAN non supera il controllo.");
}

} // namespace

const Import::Target &importTarget()
{
    using K = Import::Kind;
    // Every layout field except the six lblFile and lblDesc ones appears, each with a heading, a
    // value kind and optionally a bool and alias headings; the bool is true only for
    // txtConducente, txtMarca, txtModello and txtTarga, and the four identifier fields carry the
    // validators above.
    static const Import::Target t{
        &layout(),
        {
            {"txtConducente", "Cognome e nome", K::Text, true, {QStringLiteral("Conducente"), QStringLiteral("Nome")}},
            {"txtPatenti", "Patenti di guida", K::Text, false, {QStringLiteral("Patenti"), QStringLiteral("Patente")}},
            {"txtRecapito", "Recapito preferenziale", K::Text, false, {QStringLiteral("Recapito")}},
            {"txtVia", "Via / Piazza e numero civico", K::Text, false, {QStringLiteral("Via e numero civico"), QStringLiteral("Indirizzo")}},
            {"txtCap", "CAP", K::Text},
            {"txtCitta", "Citt\u00e0", K::Text},
            {"txtProv", "Provincia", K::Upper, false, {QStringLiteral("Prov")}},
            {"txtCompensi", "Compensi pattuiti", K::Text, false, {QStringLiteral("Compensi")}},
            {"txtTelCasa", "Tel. casa", K::Text},
            {"txtTelUff", "Tel. ufficio", K::Text},
            {"txtTelCel", "Tel. cellulare", K::Text, false, {QStringLiteral("Cellulare")}},
            {"txtFax", "PEC", K::Text},
            {"txtEmail", "E-mail", K::Text, false, {QStringLiteral("Email")}},
            {"txtCodFisc", "Codice fiscale", K::Upper, false, {}, &flagTaxCode},
            {"txtCarta", "Carta di credito n.", K::Digits, false, {QStringLiteral("Carta di credito")}, &flagCard},
            {"txtScadeCarta", "Scadenza carta", K::Text, false, {QStringLiteral("Data scadenza"), QStringLiteral("Scadenza")}},
            {"txtPartitaIva", "Partita IVA", K::VatDigits, false, {}, &flagVat},
            {"txtIban", "IBAN", K::Upper, false, {}, &flagIban},
            {"txtVeicolo", "Tipo veicolo assegnato", K::Text, false, {QStringLiteral("Tipo veicolo")}},
            {"txtMarca", "Marca", K::Text, true},
            {"txtModello", "Modello", K::Text, true},
            {"txtColore", "Colore", K::Text},
            {"txtAlimentazione", "Alimentazione", K::Text},
            {"txtTarga", "Targa", K::Upper, true},
            {"txtProgramma", "Programma ferie", K::Text},
            {"txtNote", "Note", K::Text},
            {"chkFerie", "In ferie", K::Tick},
            {"chkTrasferte", "S\u00ec trasferte", K::Tick, false, {QStringLiteral("Trasferte")}},
        },
        "txtCodFisc",
    };
    return t;
}

} // namespace DriverRecord
