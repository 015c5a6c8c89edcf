/*
 * Holds the gate register's menu window and its data-entry card. The menu checks the year typed in
 * it and passes it to the card through openYear. It then writes a keyword into a hidden label, and
 * closeEvent reads that label to decide which window to show in the menu's place. The card is a
 * CardForm driven by the field table, the required-field rules and an extra exit check, with a
 * button for each stamp, toolbar action and secondary window. The card and the visit search meet
 * through the shared "registro" key.
 */
#include "gate/Registro.h"

#include "core/Clock.h"
#include "core/FormRules.h"
#include "gate/GateDialogs.h"
#include "gate/GateRecord.h"
#include "kit/Calendario.h"
#include "kit/FormKit.h"
#include "kit/Forms.h"
#include "kit/SmallWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

using R = FieldRow;

// Shared by both date fields, which are the only ones that take a date from the calendar.
const QString kDateHint = QStringLiteral("Fai clic su questo campo e premi un tasto qualsiasi per importare una data dal calendario.");

// Keys are control object names. The card passes this list, added after the paging hints, to
// installHints together with its status line.
const QVector<Hint> kHints = {
    {"cmdNuovo", QStringLiteral("Prepara la schermata per la registrazione di una nuova scheda.")},
    {"cmdSalva", QStringLiteral("Salva la scheda corrente in archivio.")},
    {"cmdTrova", QStringLiteral("Trova una scheda in archivio.")},
    {"cmdStampa", QStringLiteral("Stampa la scheda corrente.")},
    {"cmdExcel", QStringLiteral("Esporta le schede in archivio in un file di Microsoft Excel.")},
    {"cmdEntratiOggi", QStringLiteral("Visualizza l'elenco dei veicoli entrati oggi.")},
    {"cmdUscitiOggi", QStringLiteral("Visualizza l'elenco dei veicoli usciti oggi.")},
    {"cmdNonUsciti", QStringLiteral("Visualizza l'elenco dei veicoli non ancora usciti.")},
    {"impDataEnt", QStringLiteral("Inserisci data corrente.")},
    {"impOraEnt", QStringLiteral("Inserisci ora corrente.")},
    {"impDataUsc", QStringLiteral("Inserisci data corrente.")},
    {"impOraUscita", QStringLiteral("Inserisci ora corrente.")},
    {"impVeicolo", QStringLiteral("Importa i dati dal Parco Automezzi.")},
    {"cmdGuida", QStringLiteral("Visualizza la guida in linea.")},
    {"cmdEsci", QStringLiteral("Esci da questa schermata di lavoro.")},
    {"txtDataEnt", kDateHint},
    {"txtDataUsc", kDateHint},
};

// Puts a blank line between the paragraphs of a message.
const QString kTwoBreaks = QStringLiteral("\n\r\n\r");

QString notADateText(const char *which, const QString &date)
{
    // which is "ingresso" or "uscita", so the text joins it to "data d'" with no space, as in
    // "data d'ingresso".
    return QStringLiteral("Attenzione: la data d'") + QLatin1String(which) + QLatin1Char(' ') + date + QStringLiteral(" non esiste.")
           + kTwoBreaks + QStringLiteral("Per poter salvare la scheda \u00e8 necessario indicare una data valida nel formato gg/mm/aaaa.");
}

QString currentTime()
{
    // 24-hour "HH:mm" has five characters, which matches the length of 5 given to txtOraEnt and
    // txtOraUsc in GateRecord::layout().
    return Clock::now().time().toString(QStringLiteral("HH:mm"));
}

// kL is the left edge of every row and band, and kRow is the vertical step between vehicle rows.
constexpr int kL = 16, kRow = 52;
// Tops of the three field groups. Each section band is drawn 24 above its group.
constexpr int kEntry = 110, kVehicle = 192, kExit = 476;

// Each row's second name is the next control, and only the two date rows give none. Row widths
// meet one right edge: Conduttore starts at kL+624 with width 339 and ends at kL+963, the same
// edge as the full-width rows and the bands.
const QVector<FieldRow> kFields = {
    {"txtDataEnt", nullptr, R::PickedDate | R::Centred, "Data:", {kL, kEntry, 120}, "dataent"},
    {"txtOraEnt", "txtOperatoreEnt", R::Centred, "Ora:", {kL + 176, kEntry, 80}},
    {"txtOperatoreEnt", "txtVeicolo", 0, "Registrato da:", {kL + 312, kEntry, 420}},
    {"txtVeicolo", "txtTarga", 0, "Marca e modello veicolo:", {kL, kVehicle, 360}},
    {"txtTarga", "txtConduttore", R::UpperCase, "Targa:", {kL + 408, kVehicle, 200}},
    {"txtConduttore", "txtPersone", 0, "Conduttore:", {kL + 624, kVehicle, 339}},
    {"txtPersone", "txtMerce", 0, "Altre persone a bordo:", {kL, kVehicle + kRow, 963}},
    {"txtMerce", "txtFoglio", 0, "Merce trasportata:", {kL, kVehicle + 2 * kRow, 963}},
    {"txtFoglio", "txtTessere", 0, "Foglio di marcia:", {kL, kVehicle + 3 * kRow, 300}},
    {"txtTessere", "txtLuogo", 0, "Tessere:", {kL + 316, kVehicle + 3 * kRow, 316}},
    {"txtLuogo", "txtTelCel", 0, "Luogo destinazione:", {kL + 648, kVehicle + 3 * kRow, 315}},
    {"txtTelCel", "txtNote", 0, "Cellulare:", {kL, kVehicle + 4 * kRow, 300}},
    {"txtNote", "txtDataUsc", 0, "Note:", {kL + 316, kVehicle + 4 * kRow, 647}},
    {"txtDataUsc", nullptr, R::PickedDate | R::Centred, "Data:", {kL, kExit, 120}, "datausc"},
    {"txtOraUsc", "txtOperatoreUsc", R::Centred, "Ora:", {kL + 176, kExit, 80}},
    {"txtOperatoreUsc", "txtDataEnt", 0, "Registrato da:", {kL + 312, kExit, 420}},
};

// Only the entry date has a further check, which returns an empty string when the date is valid
// and the message otherwise. The exit fields are checked in checkAfterRequired.
const QVector<RequiredField> kRequired = {
    {"txtDataEnt", "Attenzione: per salvare la scheda \u00e8 necessario indicare la data d'ingresso.", 1,
     [](const QString &date) { return FormRules::parseDate(date).isValid() ? QString() : notADateText("ingresso", date); }},
    {"txtOraEnt", "Attenzione: per salvare la scheda \u00e8 necessario indicare l'ora d'ingresso."},
    {"txtVeicolo", "Attenzione: per salvare la scheda \u00e8 necessario indicare la marca e il modello del veicolo."},
    {"txtTarga", "Attenzione: per salvare la scheda \u00e8 necessario indicare la targa del veicolo."},
};

// Section titles: a coloured band with its caption.
void section(QWidget *panel, const QString &text, int y)
{
    // The band is 963 wide, matching the field rows' full width.
    QLabel *l = addLabel(panel, QStringLiteral("  ") + text, QRect(kL, y, 963, 22), 13, true);
    l->setStyleSheet(QStringLiteral("QLabel { color: white; background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #B0520F, "
                                    "stop:1 rgba(224,112,27,40)); border-radius: 3px; }"));
}

} // namespace

// ---------------------------------------------------------------- menu

TfrmMenuRegistro::TfrmMenuRegistro(QWidget *parent)
    : ModuleWindow(QStringLiteral("TfrmMenuRegistro"), QColor(0xE0, 0x70, 0x1B), QSize(640, 560), parent)
{
    setWindowTitle(QStringLiteral(" Quindora 5.0 - Ingressi e Uscite Veicoli"));
    QFrame *pan = panel();
    addMenuTitle(pan, QStringLiteral("tile_ingressi"), QStringLiteral("Ingressi e Uscite Veicoli"), QColor(0xB0, 0x52, 0x0F), QPoint(36, 30), 96);
    QLabel *text = addLabel(pan,
                            QStringLiteral("In questo ambiente \u00e8 possibile registrare gli ingressi e le uscite dei veicoli e "
                                           "visualizzare grafici statistici dei transiti mensili."),
                            QRect(152, 76, 450, 56));
    text->setWordWrap(true);

    addLabel(pan, QStringLiteral("Registrazione ingressi e uscite veicoli:"), QRect(60, 170, 520, 20), 14, true);
    addLabel(pan, QStringLiteral("Anno:"), QRect(60, 206, 80, 18));
    // This field supplies the year that btnApriFattureClick checks and hands to the card.
    txtAnnoFatture = addYearField(pan, QStringLiteral("txtAnnoFatture"), QRect(60, 226, 90, 30));
    QPushButton *apri = addButton(pan, QStringLiteral("btnApriFatture"), QStringLiteral("Apri"), QRect(170, 224, 110, 34));

    addLabel(pan, QStringLiteral("Grafici statistici transiti mensili:"), QRect(60, 310, 520, 20), 14, true);
    QPushButton *stats = addButton(pan, QStringLiteral("btnApriRiepStats"), QStringLiteral("Apri"), QRect(60, 342, 110, 34));

    // The label is never shown and serves only as a note of where to go next. It is set to "avvio"
    // on show, to "registro" or "statistiche_vis" by the buttons, and read in closeEvent.
    lblMemory = new QLabel(pan);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();

    const auto [guida, esci] = addHelpAndExit(pan, 490);

    installFields(this, {yearRow("txtAnnoFatture", "btnApriFatture")}, FieldStyle::HighlightFrame);

    connect(apri, &QPushButton::clicked, this, &TfrmMenuRegistro::btnApriFattureClick);
    // Only records the choice and closes. closeEvent then brings up the statistics window.
    connect(stats, &QPushButton::clicked, this, [this] {
        lblMemory->setText(QStringLiteral("statistiche_vis"));
        close();
    });
    connect(guida, &ClickPicture::clicked, this,
            [this] { TfrmGuida::showTopic(this, TfrmRegistro::helpTitle(), QStringLiteral("registro")); });
    connect(esci, &ClickPicture::clicked, this, &QWidget::close);
    // Escape acts like the exit picture.
    exitOnEscape(this, esci);
}

void TfrmMenuRegistro::showEvent(QShowEvent *e)
{
    ModuleWindow::showEvent(e);
    // Spontaneous show events come from the window system, for example on restore. Skipping them
    // keeps a typed year and a choice already made from being reset.
    if (e->spontaneous())
        return;
    txtAnnoFatture->setText(Clock::today().toString(QStringLiteral("yyyy")));
    // Any label value other than the two choices makes closeEvent return to the hub, so a plain
    // close goes there.
    lblMemory->setText(QStringLiteral("avvio"));
    txtAnnoFatture->setFocus();
}

void TfrmMenuRegistro::btnApriFattureClick()
{
    // The year becomes part of a file name: four digits and nothing else.
    if (!FormRules::isYear(txtAnnoFatture->text())) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(FormRules::kYearWarning));
        txtAnnoFatture->setFocus();
        return;
    }
    // If no card is registered under that name, the year is not passed on, but the menu still
    // records "registro" and closes.
    if (auto *card = Forms::get<TfrmRegistro>(QStringLiteral("TfrmRegistro")))
        card->openYear(txtAnnoFatture->text());
    lblMemory->setText(QStringLiteral("registro"));
    close();
}

void TfrmMenuRegistro::closeEvent(QCloseEvent *e)
{
    // The window system's close is refused, and Forms::showInstead takes care of replacing this
    // window with the next one.
    e->ignore();
    QWidget *next = nullptr;
    if (lblMemory->text() == QLatin1String("registro"))
        next = Forms::find(QStringLiteral("TfrmRegistro"));
    else if (lblMemory->text() == QLatin1String("statistiche_vis"))
        next = Forms::find(QStringLiteral("TfrmStatistiche"));
    // Falls back to the hub when no choice was made or when the chosen window is not found.
    Forms::showInstead(next ? next : Forms::hub(), this);
}

// ---------------------------------------------------------------- card

const QVector<FieldRow> &TfrmRegistro::fieldTable()
{
    // Returns the same table the constructor passes to addFields.
    return kFields;
}

// archivePath reads the hidden lblFile when it is called, so the card's file follows whatever year
// openYear set last.
TfrmRegistro::TfrmRegistro(QWidget *parent)
    : CardForm({.objectName = QStringLiteral("TfrmRegistro"),
                .caption = QStringLiteral(" Quindora 5.0 - Ingresso e Uscite Veicoli"),
                .gradientTop = QColor(0xE0, 0x70, 0x1B),
                .panelSize = QSize(995, 692),
                .layout = &GateRecord::layout(),
                .archivePath = [this] { return lblFile->text(); },
                .required = kRequired,
                .readyText = QStringLiteral("Pronto per archiviare una nuova scheda...")},
               parent)
{
    QFrame *pan = panel();
    lblFile = new QLabel(pan);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->hide();
    // Each entry holds an object name, a caption and an icon. Several names are hint keys in
    // kHints.
    addToolbar({{"cmdPrimo", "Prima", "primo"},
                {"cmdIndietro", "Indietro", "indietro"},
                {"cmdAvanti", "Avanti", "avanti"},
                {"cmdUltimo", "Ultima", "ultimo"},
                {"cmdNuovo", "Nuovo", "nuovo"},
                {"cmdSalva", "Salva", "salva"},
                {"cmdTrova", "Trova", "trova"},
                {"cmdStampa", "Stampa", "stampa"},
                {"cmdExcel", "Esporta", "esporta"},
                {"cmdEntratiOggi", "Entrati", "entrati"},
                {"cmdUscitiOggi", "Usciti", "usciti"},
                {"cmdNonUsciti", "Non usciti", "nonusciti"},
                {"cmdGuida", "Guida", "guida"},
                {"cmdEsci", "Esci", "esci"}},
               14, 62, 64);

    section(pan, QStringLiteral("Ingresso"), kEntry - 24);
    section(pan, QStringLiteral("Veicolo, conduttore e carico"), kVehicle - 24);
    section(pan, QStringLiteral("Uscita"), kExit - 24);
    // addFields creates the controls, and everything below that looks fields up by name must come
    // after it.
    addFields(kFields, {});

    // The stamp buttons beside their fields, and the fleet import.
    const struct {
        const char *name;
        const char *beside;
        const char *svg;
    } stamps[] = {
        {"impDataEnt", "txtDataEnt", "calendario"}, {"impOraEnt", "txtOraEnt", "orologio"},
        {"impDataUsc", "txtDataUsc", "calendario"}, {"impOraUscita", "txtOraUsc", "orologio"},
        {"impVeicolo", "txtVeicolo", "tile_flotta"},
    };
    // Each button is placed next to the field it fills, so the fields must already exist.
    for (const auto &s : stamps)
        addButtonBeside(s.name, s.beside, s.svg);

    panInfo = addStatusLine(pan, QStringLiteral("Pronto per archiviare una nuova scheda..."), QRect(14, 628, 968, 44));
    installHints(this, panInfo, pagingHints() + kHints, {this, pan});
    finishSetup();

    // When the vehicle search is opened with the "registro" key, its choice fills txtVeicolo from
    // marca and modello, txtTarga from the plate, and txtConduttore from the vehicle's driver.
    Forms::addReceiver(QStringLiteral("TfrmTrovaAutomezzi"), QStringLiteral("registro"), this,
                       {{"txtVeicolo", {"txtMarca", "txtModello"}}, {"txtTarga", {"txtTarga"}}, {"txtConduttore", {"txtAutista"}}});
    onClick("impDataEnt", [this] { stamp("txtDataEnt", true); });
    onClick("impOraEnt", [this] { stamp("txtOraEnt", false); });
    onClick("impDataUsc", [this] { stamp("txtDataUsc", true); });
    onClick("impOraUscita", [this] { stamp("txtOraUsc", false); });
    // Runs the vehicle search under the same "registro" key registered above.
    onClick("impVeicolo", [this] { Forms::runDialog(QStringLiteral("TfrmTrovaAutomezzi"), this, QStringLiteral("registro")); });
    onClick("cmdTrova", [this] {
        TfrmTrovaVisite search(this);
        // "registro" is the key the search's own setup answers by showing the chosen visit on this
        // card.
        search.lblMemory->setText(QStringLiteral("registro"));
        Platform::runModal(&search);
    });
    // Each of these runs a new window of the given class, with this card as the argument.
    onClick("cmdStampa", [this] { Platform::runFresh<TfrmStampaVisita>(this); });
    onClick("cmdExcel", [this] { Platform::runFresh<TfrmExpVisite>(this); });
    onClick("cmdEntratiOggi", [this] { Platform::runFresh<TfrmEntratiOggi>(this); });
    onClick("cmdUscitiOggi", [this] { Platform::runFresh<TfrmUscitiOggi>(this); });
    onClick("cmdNonUsciti", [this] { Platform::runFresh<TfrmNonUsciti>(this); });
    onClick("cmdGuida", [this] { TfrmGuida::showTopic(this, helpTitle(), QStringLiteral("registro")); });
}

void TfrmRegistro::openYear(const QString &year)
{
    // The same trimmed year goes into both the file path and the title.
    const QString y = FormRules::trimmed(year);
    lblFile->setText(GateRecord::path(y));
    setWindowTitle(QStringLiteral(" Quindora 5.0 - Ingresso e Uscite Veicoli anno ") + y);
}

void TfrmRegistro::stamp(const char *name, bool date)
{
    // Dates use FormRules::formatDate and times use the HH:mm of currentTime(), the same forms the
    // required checks and inDailyList compare against.
    field(name)->setText(date ? FormRules::formatDate(Clock::today()) : currentTime());
}

void TfrmRegistro::clearExtra()
{
    // A new card starts with the entry date and time filled from the clock, and the cursor waits
    // in the operator field.
    stamp("txtDataEnt", true);
    stamp("txtOraEnt", false);
    field("txtOperatoreEnt")->setFocus();
}

bool TfrmRegistro::checkAfterRequired()
{
    // Every refusal shows a plain notice, focuses the named field and returns false, so the caller
    // does not save.
    const auto refuse = [this](const QString &message, const char *focus) {
        notice(Platform::MessageKind::Plain, message);
        field(focus)->setFocus();
        return false;
    };
    const QString exit = trimmedText("txtDataUsc");
    const bool exitTime = !trimmedText("txtOraUsc").isEmpty();
    // A non-empty exit date must parse. Blank is allowed, because a visit still inside has no exit
    // yet.
    if (!exit.isEmpty() && !FormRules::parseDate(exit).isValid())
        return refuse(notADateText("uscita", exit), "txtDataUsc");
    const QString bothOrNone =
        QStringLiteral("Per poter salvare la scheda \u00e8 necessario o compilare o lasciare in bianco entrambi i campi di testo.");
    // Exit date and time must be filled together or left empty together. A time alone and a date
    // alone are each refused, and both refusals put the focus on the date.
    if (exit.isEmpty() && exitTime)
        return refuse(QStringLiteral("Attenzione: \u00e8 stata indicata l'ora d'uscita ma non la data.") + kTwoBreaks + bothOrNone,
                      "txtDataUsc");
    if (!exit.isEmpty() && !exitTime)
        return refuse(QStringLiteral("Attenzione: \u00e8 stata indicata la data d'uscita ma non l'ora.") + kTwoBreaks + bothOrNone,
                      "txtDataUsc");
    // Both exit fields empty is accepted, and such a visit is the one the not-yet-left list shows.
    return true;
}
