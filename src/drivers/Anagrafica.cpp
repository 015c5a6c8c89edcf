/*
 * Builds the driver card on top of CardForm. The form is handed the driver record layout, archive
 * path and required fields, then given a toolbar, a three-column panel laid out from kFields, a
 * province combo, two check boxes and check buttons beside five fields. Each kFields row also
 * names a following field, and the last names the first, so the chain closes into a ring. Toolbar
 * buttons open the driver search, printing, export, the duty, holiday and travel lists, help and
 * the field checks. A vehicle chosen in TfrmTrovaAutomezzi is copied into the card's fields
 * through the receiver registered at the end of the constructor.
 */
#include "drivers/Anagrafica.h"

#include "core/FormRules.h"
#include "drivers/CheckDialogs.h"
#include "drivers/DriverDialogs.h"
#include "drivers/DriverRecord.h"
#include "kit/AllegaCartella.h"
#include "kit/FormKit.h"
#include "kit/Forms.h"
#include "kit/OpenURL.h"
#include "kit/SmallWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

namespace {

using R = FieldRow;

// Columns start at x 16, 345 and 674, which are 329 apart; with 305-pixel fields that leaves 24
// pixels between columns. Rows start at y 96 and step down by 52.
constexpr int kC1 = 16, kC2 = 345, kC3 = 674, kW = 305, kTop = 96, kRow = 52;
// A field with a check button is kW - kBtn = 271 pixels wide, leaving 34 pixels for the button.
constexpr int kBtn = 34;   // a check button beside its field

// Three columns of 305, a check button beside some fields.
const QVector<FieldRow> kFields = {
    {"txtConducente", "txtPatenti", 0, "Cognome e nome:", {kC1, kTop, kW}},
    {"txtPatenti", "txtRecapito", 0, "Patenti di guida:", {kC1, kTop + kRow, kW}},
    {"txtRecapito", "txtVia", 0, "Recapito preferenziale:", {kC1, kTop + 2 * kRow, kW}},
    {"txtVia", "txtCap", 0, "Via / Piazza e numero civico:", {kC1, kTop + 3 * kRow, kW}},
    {"txtCap", "txtCitta", 0, "CAP:", {kC1, kTop + 4 * kRow, 70}},
    {"txtCitta", "txtProv", 0, "Citt\u00e0:", {kC1 + 78, kTop + 4 * kRow, 159}},
    {"txtProv", "txtCompensi", R::UpperCase},
    {"txtCompensi", "txtTelCasa", 0, "Compensi pattuiti:", {kC1, kTop + 5 * kRow, kW}},
    {"txtTelCasa", "txtTelUff", 0, "Tel. casa:", {kC1, kTop + 6 * kRow, kW}},
    {"txtTelUff", "txtTelCel", 0, "Tel. ufficio:", {kC1, kTop + 7 * kRow, kW}},
    {"txtTelCel", "txtFax", 0, "Tel. cellulare:", {kC1, kTop + 8 * kRow, kW}},
    {"txtFax", "txtEmail", R::Trimmed, "PEC:", {kC1, kTop + 9 * kRow, kW}},
    {"txtEmail", "txtCodFisc", R::Trimmed, "E-mail:", {kC2, kTop, kW - kBtn}},
    {"txtCodFisc", "txtCarta", R::UpperCase, "Codice fiscale:", {kC2, kTop + kRow, kW - kBtn}},
    {"txtCarta", "txtScadeCarta", R::DigitKeys, "Carta di credito n.", {kC2, kTop + 2 * kRow, kW - kBtn}},
    {"txtScadeCarta", "txtPartitaIva", 0, "Scadenza:", {kC2, kTop + 3 * kRow, kW}},
    {"txtPartitaIva", "txtIban", R::DigitKeys | R::EmptyUnlessDigits, "Partita IVA:", {kC2, kTop + 4 * kRow, kW - kBtn}},
    {"txtIban", "txtVeicolo", R::UpperCase, "IBAN:", {kC2, kTop + 5 * kRow, kW - kBtn}},
    {"txtVeicolo", "txtMarca", 0, "Tipo veicolo assegnato:", {kC3, kTop, kW}},
    {"txtMarca", "txtModello", 0, "Marca:", {kC3, kTop + kRow, kW}},
    {"txtModello", "txtColore", 0, "Modello:", {kC3, kTop + 2 * kRow, kW}},
    {"txtColore", "txtAlimentazione", 0, "Colore:", {kC3, kTop + 3 * kRow, kW}},
    {"txtAlimentazione", "txtTarga", 0, "Alimentazione:", {kC3, kTop + 4 * kRow, kW}},
    {"txtTarga", "txtProgramma", R::UpperCase, "Targa:", {kC3, kTop + 5 * kRow, kW}},
    {"txtProgramma", "txtNote", 0, "Programma ferie:", {kC2, kTop + 7 * kRow, kW}},
    {"txtNote", "txtConducente", 0, "Note:", {kC2, kTop + 8 * kRow, kW}},
};

// The four fields the card needs before it can be saved, each with the message naming what is
// missing.
const QVector<RequiredField> kRequired = {
    {"txtConducente", "Attenzione: per salvare la scheda \u00e8 necessario indicare il nome del conducente."},
    {"txtMarca", "Attenzione: per salvare la scheda \u00e8 necessario indicare la marca del veicolo abbinato al conducente."},
    {"txtModello", "Attenzione: per salvare la scheda \u00e8 necessario indicare il modello del veicolo abbinato al conducente."},
    {"txtTarga", "Attenzione: per salvare la scheda \u00e8 necessario indicare la targa del veicolo abbinato al conducente."},
};

// In kChecks, caption holds the name of the field the button sits beside, and svg holds the icon
// name; both go to addButtonBeside.
struct Button {
    const char *name;
    const char *caption;
    const char *svg;
};


// The small check buttons beside their fields.
const Button kChecks[] = {
    {"btnEmail", "txtEmail", "email"},        {"btnCodFisc", "txtCodFisc", "chiave"},
    {"btnPartitaIva", "txtPartitaIva", "chiave"}, {"btnCarta", "txtCarta", "chiave"},
    {"btnIban", "txtIban", "chiave"},
};

// Status-line hints keyed by widget name, appended after the paging hints when the constructor
// installs them.
const QVector<Hint> kHints = {
    {"cmdNuovo", QStringLiteral("Prepara la schermata per la registrazione di una nuova scheda.")},
    {"cmdSalva", QStringLiteral("Salva la scheda corrente in archivio.")},
    {"cmdTrova", QStringLiteral("Trova una scheda in archivio.")},
    {"cmdStampa", QStringLiteral("Stampa la scheda corrente.")},
    {"cmdEsporta", QStringLiteral("Esporta le schede in archivio in un file di Microsoft Excel.")},
    {"cmdImportaFoglio", QStringLiteral("Importa schede da un foglio di calcolo (Excel, LibreOffice o CSV).")},
    {"cmdFile", QStringLiteral("Allega file alla scheda corrente.")},
    {"cmdImporta", QStringLiteral("Importa i dati dal Parco Automezzi.")},
    {"cmdServizio", QStringLiteral("Visualizza l'elenco dei conduttori attualmente in servizio.")},
    {"cmdFerie", QStringLiteral("Visualizza l'elenco dei conduttori attualmente in ferie.")},
    {"cmdTrasferte", QStringLiteral("Visualizza l'elenco dei conduttori disponibili per trasferte.")},
    {"cmdGuida", QStringLiteral("Visualizza la pagina della guida sensibile al contesto.")},
    {"cmdEsci", QStringLiteral("Esci da questa schermata di lavoro.")},
    {"btnEmail", QStringLiteral("Invia una e-mail all'indirizzo indicato.")},
    {"btnCodFisc", QStringLiteral("Controlla il codice fiscale.")},
    {"btnPartitaIva", QStringLiteral("Controlla il numero di partita IVA.")},
    {"btnCarta", QStringLiteral("Controlla il numero di carta di credito.")},
    {"btnIban", QStringLiteral("Controlla l'IBAN.")},
    {"chkFerie", QStringLiteral("Spunta questa casella per annotare che il conduttore \u00e8 attualmente in ferie.")},
    {"chkTrasferte", QStringLiteral("Spunta questa casella per annotare che il conduttore \u00e8 disposto ad effettuare lunghe trasferte.")},
};

// A heading one column wide at y 76, 20 pixels above the first field row, drawn in the section
// colour on a transparent background.
QLabel *sectionTitle(QWidget *panel, const QString &text, int x)
{
    QLabel *l = addLabel(panel, text, QRect(x, 76, kW, 18), 12, true);
    l->setStyleSheet(QStringLiteral("color: #1F5F8B; background: transparent;"));
    return l;
}

} // namespace

// Hands out kFields itself, the same table the constructor lays out.
const QVector<FieldRow> &TfrmAnagrafica::fieldTable()
{
    return kFields;
}

TfrmAnagrafica::TfrmAnagrafica(QWidget *parent)
    : CardForm({.objectName = QStringLiteral("TfrmAnagrafica"),
                .caption = QStringLiteral(" Quindora 5.0 - Anagrafica Conduttori"),
                .gradientTop = QColor(0x2E, 0x8B, 0x57),
                .panelSize = QSize(995, 692),
                .layout = &DriverRecord::layout(),
                .archivePath = &DriverRecord::path,
                .required = kRequired,
                .readyText = QStringLiteral("Pronto per archiviare una nuova scheda..."),
                .attachmentToken = QStringLiteral("anagrafica")},
               parent)
{
    QFrame *pan = panel();
    // Seventeen toolbar buttons, each given as object name, caption and icon name.
    addToolbar({{"cmdPrimo", "Prima", "primo"},         {"cmdIndietro", "Indietro", "indietro"}, {"cmdAvanti", "Avanti", "avanti"},
                {"cmdUltimo", "Ultima", "ultimo"},      {"cmdNuovo", "Nuovo", "nuovo"},          {"cmdSalva", "Salva", "salva"},
                {"cmdTrova", "Trova", "trova"},         {"cmdStampa", "Stampa", "stampa"},       {"cmdEsporta", "Esporta", "esporta"},
                {"cmdImportaFoglio", "Da foglio", "importa"}, {"cmdFile", "Allega", "allega"},        {"cmdImporta", "Importa", "tile_flotta"}, {"cmdServizio", "Servizio", "tile_conduttori"},
                {"cmdFerie", "Ferie", "calendario"},    {"cmdTrasferte", "Trasferte", "tile_viaggi"}, {"cmdGuida", "Guida", "guida"},
                {"cmdEsci", "Esci", "esci"}},
               8, 55, 62);
    sectionTitle(pan, QStringLiteral("Dati anagrafici"), kC1);
    sectionTitle(pan, QStringLiteral("Identificativi e pagamenti"), kC2);
    sectionTitle(pan, QStringLiteral("Veicolo assegnato"), kC3);

    // Fits the Prov. combo into the CAP row: CAP spans 70 pixels, Città starts 8 pixels later and
    // spans 159, and Prov. starts 8 pixels after that at kC1 + 245. Its 60 pixels end at kC1 +
    // 305, the column's full width.
    addLabel(pan, QStringLiteral("Prov."), QRect(kC1 + 245, kTop + 4 * kRow, 60, 18));
    txtProv = new QComboBox(pan);
    txtProv->setObjectName(QStringLiteral("txtProv"));
    txtProv->setEditable(true);
    // Typed values are never added to the province list.
    txtProv->setInsertPolicy(QComboBox::NoInsert);
    txtProv->addItems(DriverRecord::provinces());
    txtProv->setGeometry(kC1 + 245, kTop + 4 * kRow + 18, 60, 26);
    // The list is an aid: any two characters are taken.
    txtProv->setCompleter(nullptr);

    addFields(kFields, {});
    // One check button beside each of its five fields, added after addFields has created those
    // fields.
    for (const Button &b : kChecks)
        addButtonBeside(b.name, b.caption, b.svg);
    chkFerie = new QCheckBox(QStringLiteral("In ferie"), pan);
    chkFerie->setObjectName(QStringLiteral("chkFerie"));
    chkFerie->setGeometry(kC2, kTop + 6 * kRow + 18, 140, 26);
    chkTrasferte = new QCheckBox(QStringLiteral("S\u00ec trasferte"), pan);
    chkTrasferte->setObjectName(QStringLiteral("chkTrasferte"));
    chkTrasferte->setGeometry(kC2 + 150, kTop + 6 * kRow + 18, 150, 26);

    panInfo = addStatusLine(pan, QStringLiteral("Pronto per archiviare una nuova scheda..."), QRect(14, 628, 968, 44));

    installHints(this, panInfo, pagingHints() + kHints, {this, pan});
    finishSetup();

    // Turns a token and a dialog factory into a click handler. The handler creates the dialog,
    // writes the token into its lblMemory, and runs it modally; the unique_ptr deletes the dialog
    // when the handler returns.
    const auto search = [this](const char *token, auto make) {
        return [this, token, make] {
            auto dialog = make(this);
            dialog->lblMemory->setText(QLatin1String(token));
            Platform::runModal(dialog.get());
        };
    };
    // Each pair maps one of this card's fields to a field of the vehicle search: for example, the
    // search's txtTipo fills txtVeicolo and its txtAutista fills txtConducente.
    Forms::addReceiver(QStringLiteral("TfrmTrovaAutomezzi"), QStringLiteral("anagrafica"), this,
                       {{"txtVeicolo", {"txtTipo"}}, {"txtMarca", {"txtMarca"}}, {"txtModello", {"txtModello"}},
                        {"txtColore", {"txtColore"}}, {"txtAlimentazione", {"txtAlimentazione"}}, {"txtTarga", {"txtTarga"}},
                        {"txtConducente", {"txtAutista"}}, {"txtRecapito", {"txtTelAutista"}}});
    onClick("cmdTrova", search("anagrafica", [](QWidget *p) { return std::make_unique<TfrmTrovaAnagrafica>(p); }));
    // Opens the same vehicle search under the "anagrafica" token, so the vehicle picked there
    // arrives through the receiver registered above.
    onClick("cmdImporta", [this] { Forms::runDialog(QStringLiteral("TfrmTrovaAutomezzi"), this, QStringLiteral("anagrafica")); });
    onClick("cmdStampa", [this] { Platform::runFresh<TfrmStampaConduttore>(this); });
    onClick("cmdEsporta", [this] { Platform::runFresh<TfrmExpAnagrafica>(this); });
    addImport("cmdImportaFoglio", QStringLiteral("Conducenti"), DriverRecord::importTarget(), QStringLiteral("Modello_Conducenti.xlsx"));
    onClick("cmdServizio", [this] { Platform::runFresh<TfrmServizio>(this); });
    onClick("cmdFerie", [this] { Platform::runFresh<TfrmFerie>(this); });
    onClick("cmdTrasferte", [this] { Platform::runFresh<TfrmTrasferte>(this); });
    onClick("cmdGuida", [this] { TfrmGuida::showTopic(this, helpTitle(), QStringLiteral("anagrafica")); });
    onClick("btnEmail", [this] { btnEmailClick(); });
    onClick("btnCodFisc", [this] { btnCodFiscClick(); });
    // Fetches a field's trimmed text by name, used by the three check buttons that follow.
    const auto text = [this](const char *name) { return trimmedText(name); };
    onClick("btnPartitaIva", [this, text] { TfrmPartitaIva::open(this, text("txtPartitaIva")); });
    onClick("btnCarta", [this, text] { TfrmCarta::open(this, text("txtCarta")); });
    onClick("btnIban", [this, text] { TfrmIban::open(this, text("txtIban")); });
}

// Clears the province combo, which lies outside kFields: index -1 drops any selected entry, and
// the edit text is emptied as well.
void TfrmAnagrafica::clearExtra()
{
    txtProv->setCurrentIndex(-1);
    txtProv->setEditText(QString());
}

void TfrmAnagrafica::btnEmailClick()
{
    // The address is one recipient and nothing else: "?", "&", "=" and the
    // like are percent-encoded, so no header, body or attachment rides on it.
    const QString address = FormRules::trimmed(field("txtEmail")->text());
    const QByteArray encoded = QUrl::toPercentEncoding(address, "@");
    TMisc::Open(QLatin1Char('"') + QStringLiteral("mailto:") + QString::fromLatin1(encoded) + QLatin1Char('"'));
}

void TfrmAnagrafica::btnCodFiscClick()
{
    // The check receives the trimmed tax code, so leading and trailing blanks never reach it.
    openTaxCodeCheck(this, FormRules::trimmed(field("txtCodFisc")->text()));
}
