/*
 * Sets up the vehicle search, Excel export and printed sheet dialogs from shared tables.
 * vehicles() is the archive source the search lists from, kCriteria holds its search fields, and
 * kSheet places each card field on the printed sheet. The print and preview dialogs share one
 * setup and differ only in the preview flag.
 */
#include "fleet/VehicleDialogs.h"

#include "fleet/Autoparco.h"
#include "fleet/VehicleLists.h"
#include "fleet/VehicleRecord.h"
#include "kit/Forms.h"

#include <QLineEdit>

namespace {

ListSource vehicles()
{
    return {&VehicleRecord::path, VehicleRecord::layout().size(), &VehicleLists::searchLine()};
}

// In each row the third entry names the field of the next row, and the last row points back to
// txtTipo, so the ten fields form a ring.
const QVector<Criterion> kCriteria = {
    {"txtTipo", "Tipo veicolo:", "txtDestinazione", "effCampo01"},
    {"txtDestinazione", "Destinazione ed uso:", "txtMarca", "effCampo02"},
    {"txtMarca", "Marca:", "txtModello", "effCampo09"},
    {"txtModello", "Modello:", "txtTarga", "effCampo10"},
    {"txtTarga", "Targa:", "txtStato", "effCampo05"},
    {"txtStato", "Stato veicolo:", "txtAutista", "effCampo06"},
    {"txtAutista", "Autista:", "txtMeccanico", "effCampo07"},
    {"txtMeccanico", "Meccanico:", "txtProprietario", "effCampo08"},
    {"txtProprietario", "Proprietario:", "txtNote", "effCampo03"},
    {"txtNote", "Note:", "txtTipo", "effCampo04"},
};

SearchSetup searchSetup()
{
    // The single extra action, autoparco, passes a found vehicle to showOnCard with the card's
    // object name.
    SearchSetup setup{QStringLiteral("TfrmTrovaAutomezzi"),
                      QStringLiteral(" Trova schede veicoli in archivio"),
                      QSize(862, 560),
                      QStringLiteral("Riepilogo schede veicoli in archivio"),
                      vehicles(),
                      kCriteria,
                      {{"autoparco", showOnCard("TfrmAutoparco")}}};
    setup.layout = &VehicleRecord::layout();
    return setup;
}

ExportSetup exportSetup()
{
    // The columns and the file and sheet names come from VehicleLists; the archive path and layout
    // are those of the vehicle record.
    ExportSetup setup;
    setup.objectName = QStringLiteral("TfrmExpAutoparco");
    setup.fileName = VehicleLists::exportFileName();
    setup.sheetName = VehicleLists::exportSheetName();
    setup.helpTitle = QStringLiteral("Esportazione archivio veicoli in Excel");
    setup.helpTopic = QStringLiteral("esporta_autoparco");
    setup.columns = VehicleLists::exportColumns();
    setup.archivePath = &VehicleRecord::path;
    setup.layout = &VehicleRecord::layout();
    return setup;
}

// Each row gives label, field, x, y and width. Rows step by 15 from y 100 to 265, and every cell
// ends by 189, as in 95 + 94, 148 + 41 or 1 + 188.
const QVector<SheetField> kSheet = {
    {"TIPO VEICOLO", "txtTipo", 1, 100, 92},
    {"DESTINAZIONE ED USO", "txtDestinazione", 95, 100, 94},
    {"MARCA", "txtMarca", 1, 115, 92},
    {"MODELLO", "txtModello", 95, 115, 94},
    {"TARGA", "txtTarga", 1, 130, 48},
    {"IMMATRICOLAZIONE", "txtAnno", 51, 130, 42},
    {"COLORE", "txtColore", 95, 130, 94},
    {"TELAIO", "txtTelaio", 1, 145, 48},
    {"STATO VEICOLO", "txtStato", 51, 145, 42},
    {"CHILOMETRI PERCORSI", "txtChilometri", 95, 145, 51},
    {"DATA LETTURA", "txtLettura", 148, 145, 41},
    {"PNEUMATICI", "txtPneumatici", 1, 160, 92},
    {"ALIMENTAZIONE", "txtAlimentazione", 95, 160, 45},
    {"CILINDRATA", "txtCilindrata", 142, 160, 47},
    {"kW", "txtKW", 1, 175, 45},
    {"PORTATA MASSIMA", "txtPortata", 48, 175, 45},
    {"COMPATIBILITA' AMBIENTALE", "txtAmbiente", 95, 175, 94},
    {"NUMERO POSTI", "txtPosti", 1, 190, 45},
    {"COMPAGNIA ASSICURATIVA", "txtCompagnia", 48, 190, 141},
    {"TEL. ASSICURATORE", "txtTelAssicuratore", 1, 205, 45},
    {"IMPORTO POLIZZA", "txtPolizza", 48, 205, 45},
    {"AUTISTA", "txtAutista", 95, 205, 45},
    {"TEL. AUTISTA", "txtTelAutista", 142, 205, 47},
    {"MECCANICO", "txtMeccanico", 1, 220, 45},
    {"TEL. MECCANICO", "txtTelMeccanico", 48, 220, 45},
    {"SCADENZA REVISIONE", "txtScadRevisione", 95, 220, 45},
    {"SCADENZA TAGLIANDO", "txtScadTagliando", 142, 220, 47},
    {"SCAD. ASSICURAZIONE", "txtScadAssicurazione", 1, 235, 45},
    {"SCADENZA BOLLO", "txtScadBollo", 48, 235, 45},
    {"PROPRIETARIO", "txtProprietario", 95, 235, 94},
    {"INCIDENTI SUBITI", "txtIncidenti", 1, 250, 188},
    {"NOTE", "txtNote", 1, 265, 188},
};

SheetSetup sheetSetup(bool preview)
{
    // The photo area QRectF(1, 11, 188, 87) ends at y 98, just above the first field row at 100,
    // and is as wide as the rows.
    return {preview ? QStringLiteral("TfrmAnteprimaAutomezzo") : QStringLiteral("TfrmStampaAutomezzo"),
            preview,
            QStringLiteral("SCHEDA VEICOLO"),
            QStringLiteral("Scheda veicolo"),
            kSheet,
            QRectF(1, 11, 188, 87),
            QStringLiteral("imgFoto"),
            QString::fromUtf8(preview ? SheetText::kPreviewFailed : SheetText::kPrintFailed)};
}

} // namespace

TfrmTrovaAutomezzi::TfrmTrovaAutomezzi(QWidget *parent)
    : SearchDialog(searchSetup(), parent)
{
}

TfrmExpAutoparco::TfrmExpAutoparco(QWidget *parent)
    : ExportWindow(exportSetup(), parent)
{
}

// Print and preview both pass SheetDialog whatever Forms::find returns for TfrmAutoparco, and they
// differ only in sheetSetup's flag.
TfrmStampaAutomezzo::TfrmStampaAutomezzo(QWidget *parent)
    : SheetDialog(sheetSetup(false), Forms::find(QStringLiteral("TfrmAutoparco")), parent)
{
}

TfrmAnteprimaAutomezzo::TfrmAnteprimaAutomezzo(QWidget *parent)
    : SheetDialog(sheetSetup(true), Forms::find(QStringLiteral("TfrmAutoparco")), parent)
{
}
