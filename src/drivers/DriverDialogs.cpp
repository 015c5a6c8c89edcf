/*
 * Configures the driver archive's summary lists, search, Excel export and print sheet by filling
 * setups for shared kit windows; each constructor only passes its setup on. The lists read records
 * through DriverRecord::path and layout, format each line with a DriverRecord line layout and keep
 * records by the holiday or trips flag. The sheet dialog prints one driver's fields on a page laid
 * out by kSheet.
 */
#include "drivers/DriverDialogs.h"

#include "drivers/DriverRecord.h"
#include "kit/Forms.h"

namespace {

using DriverRecord::Flag;

// line is stored by address, so it must outlive the list; the DriverRecord line layouts passed
// here are function statics.
ListSource drivers(const LineLayout &line)
{
    return {&DriverRecord::path, DriverRecord::layout().size(), &line};
}

// The title serves as the caption, after a leading space, and as the heading; the filter keeps the
// records for which flagIs matches the requested flag and value.
SummarySetup listSetup(const char *form, const char *title, const LineLayout &line, Flag flag, bool yes)
{
    return cardListSetup(QLatin1String(form), QLatin1Char(' ') + QString::fromUtf8(title), QString::fromUtf8(title), drivers(line),
                         [flag, yes](const char *record) { return DriverRecord::flagIs(record, flag, yes); }, "TfrmAnagrafica", false);
}

// Each criterion gives a card field, its label, the field that follows it and an eff control name;
// the follow-on fields form a loop, with txtNote leading back to txtConducente.
const QVector<Criterion> kCriteria = {
    {"txtConducente", "Cognome e nome:", "txtCodFisc", "effConducente"},
    {"txtCodFisc", "Codice fiscale:", "txtPatenti", "effCodFisc"},
    {"txtPatenti", "Patenti di guida:", "txtCitta", "effPatenti"},
    {"txtCitta", "Citt\u00e0:", "txtVeicolo", "effCitta"},
    {"txtVeicolo", "Tipo veicolo assegnato:", "txtTarga", "effVeicolo"},
    {"txtTarga", "Targa:", "txtMarca", "effTarga"},
    {"txtMarca", "Marca:", "txtModello", "effMarca"},
    {"txtModello", "Modello:", "txtProgramma", "effModello"},
    {"txtProgramma", "Programma ferie:", "txtNote", "effProgramma"},
    {"txtNote", "Note:", "txtConducente", "effNote"},
};

SearchSetup searchSetup()
{
    // Results use searchLine, which is the trips list layout, and the 'anagrafica' entry is bound
    // to showOnCard for TfrmAnagrafica.
    SearchSetup setup{QStringLiteral("TfrmTrovaAnagrafica"),
                      QStringLiteral(" Trova conduttori in archivio"),
                      QSize(862, 560),
                      QStringLiteral("Riepilogo conduttori in archivio"),
                      drivers(DriverRecord::searchLine()),
                      kCriteria,
                      {{"anagrafica", showOnCard("TfrmAnagrafica")}}};
    setup.layout = &DriverRecord::layout();
    setup.countPrefix = QStringLiteral("Il presente elenco contiene ");
    return setup;
}

ExportSetup exportSetup()
{
    ExportSetup setup;
    setup.objectName = QStringLiteral("TfrmExpAnagrafica");
    setup.caption = QStringLiteral(" Esporta archivio conduttori in Excel");
    setup.fileName = QStringLiteral("Conducenti.xls");
    setup.sheetName = QStringLiteral("Anagrafica Conduttori");
    setup.helpTitle = QStringLiteral("Esportazione archivio conduttori in Excel");
    setup.helpTopic = QStringLiteral("esporta_anagrafica");
    setup.columns = DriverRecord::exportColumns();
    // The path and layout are the same ones the lists and the search use, so all of them read the
    // same archive.
    setup.archivePath = &DriverRecord::path;
    setup.layout = &DriverRecord::layout();
    return setup;
}

// Two columns of memos on a portrait page, in millimetres.
const QVector<SheetField> kSheet = {
    {"COGNOME E NOME:", "txtConducente", 1, 14, 188},
    {"PATENTI DI GUIDA:", "txtPatenti", 1, 29, 92},
    {"RECAPITO PREFERENZIALE:", "txtRecapito", 97, 29, 92},
    {"INDIRIZZO:", "txtVia", 1, 44, 140},
    {"CAP:", "txtCap", 143, 44, 46},
    {"CITT\u00c0:", "txtCitta", 1, 59, 188, " ", "txtProv"},
    {"COMPENSI PATTUITI:", "txtCompensi", 1, 74, 188},
    {"TEL. CASA:", "txtTelCasa", 1, 89, 61},
    {"TEL. UFFICIO:", "txtTelUff", 64, 89, 61},
    {"TEL. CELLULARE:", "txtTelCel", 127, 89, 62},
    {"PEC:", "txtFax", 1, 104, 92},
    {"E-MAIL:", "txtEmail", 97, 104, 92},
    {"CODICE FISCALE:", "txtCodFisc", 1, 119, 92},
    {"PARTITA IVA:", "txtPartitaIva", 97, 119, 92},
    {"CARTA DI CREDITO N.", "txtCarta", 1, 134, 188, "  Scadenza: ", "txtScadeCarta"},
    {"IBAN:", "txtIban", 1, 149, 188},
    {"TIPO VEICOLO:", "txtVeicolo", 1, 164, 92},
    {"TARGA:", "txtTarga", 97, 164, 92},
    {"MARCA:", "txtMarca", 1, 179, 92},
    {"MODELLO:", "txtModello", 97, 179, 92},
    {"COLORE:", "txtColore", 1, 194, 92},
    {"ALIMENTAZIONE:", "txtAlimentazione", 97, 194, 92},
    {"PROGRAMMA FERIE:", "txtProgramma", 1, 209, 188},
    {"NOTE:", "txtNote", 1, 224, 188},
};

SheetSetup sheetSetup()
{
    // kSheet rows give label, field, left, top and width in millimetres: a left column at 1 and a
    // right one at 97, each 92 wide, end at 93 and 189, and a full 188-wide row also ends at 189;
    // rows step 15 from 14 to 224, so the footer at 270 sits below them.
    SheetSetup setup{QStringLiteral("TfrmStampaConduttore"),
                     false,
                     QStringLiteral("SCHEDA ANAGRAFICA CONDUTTORE"),
                     QStringLiteral("Scheda conduttore"),
                     kSheet,
                     QRectF(),
                     QString(),
                     QStringLiteral("Attenzione: la stampa del documento non \u00e8 andata a buon fine.\n\r\n\r"
                                    "Si consiglia di ridurre le dimensioni della foto.")};
    setup.footerTopMm = 270;
    return setup;
}

} // namespace

TfrmFerie::TfrmFerie(QWidget *parent)
    : SummaryList(listSetup("TfrmFerie", "Riepilogo conduttori in ferie", DriverRecord::availabilityLine(), Flag::OnHoliday, true), parent)
{
}

// In service means a holiday flag stored as exactly No, through flagIs with yes false.
TfrmServizio::TfrmServizio(QWidget *parent)
    : SummaryList(listSetup("TfrmServizio", "Riepilogo conduttori in servizio", DriverRecord::availabilityLine(), Flag::OnHoliday, false),
                  parent)
{
}

TfrmTrasferte::TfrmTrasferte(QWidget *parent)
    : SummaryList(listSetup("TfrmTrasferte", "Riepilogo conduttori disponibili per trasferte", DriverRecord::tripsLine(), Flag::Trips, true),
                  parent)
{
}

TfrmTrovaAnagrafica::TfrmTrovaAnagrafica(QWidget *parent)
    : SearchDialog(searchSetup(), parent)
{
}

TfrmExpAnagrafica::TfrmExpAnagrafica(QWidget *parent)
    : ExportWindow(exportSetup(), parent)
{
}

// The print dialog is given whatever Forms::find returns for TfrmAnagrafica when it is
// constructed.
TfrmStampaConduttore::TfrmStampaConduttore(QWidget *parent)
    : SheetDialog(sheetSetup(), Forms::find(QStringLiteral("TfrmAnagrafica")), parent)
{
}
