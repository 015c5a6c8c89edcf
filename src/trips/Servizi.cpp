/*
 * Builds the trip card: the fields listed in fieldTable, a grid of five refuelling rows, a
 * trip-in-progress box and two compute buttons, one for fuel totals and one for kilometres driven.
 * TripRules does the arithmetic. The two click methods collect the texts and pass them to it. On
 * success they write back the normalised values and the totals. On failure they warn, focus the
 * first unreadable field and leave every field as it was. checkBeforeSave runs both computations,
 * so a card is saved only when its totals match its rows. The toolbar opens the search, print,
 * export and in-progress windows from TripDialogs.
 */
#include "trips/Servizi.h"

#include "core/Clock.h"
#include "core/FormRules.h"
#include "core/TripRecord.h"
#include "kit/AllegaCartella.h"
#include "kit/Calendario.h"
#include "kit/FormKit.h"
#include "kit/Forms.h"
#include "kit/SmallWindow.h"
#include "trips/TripDialogs.h"
#include "trips/TripRules.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using R = FieldRow;

// Left column x, right column x, first row y and row pitch of the upper fields, in pixels; e.g.
// the vehicle and plate row sits at kTop + 4 * kRow = 84 + 184 = 268.
constexpr int kL = 16, kR = 504, kTop = 84, kRow = 46;
// The refuelling rows, and the totals and odometer readings under them.
constexpr int kRefTop = 352, kRefRow = 30, kKmTop = kRefTop + 5 * kRefRow + 12;

// Each row gives the widget name, the widget Enter leads to where one is set, the input flags, the
// caption, the geometry and, for dates, a token; the rows are added in this order.
QVector<FieldRow> makeFields()
{
    QVector<FieldRow> f = {
        {"txtDataPartenza", nullptr, R::PickedDate, "Data partenza:", {kL, kTop, 130}, "datapartenza"},
        {"txtOraPartenza", nullptr, 0, "Ora partenza:", {kL + 140, kTop, 90}},
        {"txtDataRientro", nullptr, R::PickedDate, "Data rientro:", {kL + 244, kTop, 130}, "datarientro"},
        {"txtOraRientro", nullptr, 0, "Ora rientro:", {kL + 384, kTop, 90}},
        {"txtLuogo", nullptr, 0, "Luogo destinazione:", {kL, kTop + kRow, 474}},
        {"txtItinerario", nullptr, 0, "Itinerario:", {kL, kTop + 2 * kRow, 474}},
        {"txtScopo", nullptr, 0, "Scopo del viaggio:", {kL, kTop + 3 * kRow, 474}},
        {"txtVeicolo", nullptr, 0, "Marca e modello veicolo:", {kL, kTop + 4 * kRow, 300}},
        {"txtTarga", "txtConduttore", R::UpperCase, "Targa:", {kL + 344, kTop + 4 * kRow, 130}},
        {"txtConduttore", nullptr, 0, "Conduttore:", {kR, kTop, 230}},
        {"txtSupplementare", nullptr, 0, "Conduttore supplementare:", {kR + 244, kTop, 230}},
        {"txtPersone", nullptr, 0, "Altre persone a bordo:", {kR, kTop + kRow, 474}},
        {"txtTotViaggiatori", "txtMerce", R::DigitKeys | R::ZeroWhenEmpty | R::PasteWhole, "Tot. viaggiatori:", {kR, kTop + 2 * kRow, 130}},
        {"txtMerce", nullptr, 0, "Merce trasportata:", {kR + 144, kTop + 2 * kRow, 330}},
    };
    // The refuelling names are picked by row index, so row 0 is txtDataRif01 and so on; they must
    // equal what rowName builds in the constructor, which places these line edits itself.
    static const char *const dates[] = {"txtDataRif01", "txtDataRif02", "txtDataRif03", "txtDataRif04", "txtDataRif05"};
    static const char *const times[] = {"txtOraRif01", "txtOraRif02", "txtOraRif03", "txtOraRif04", "txtOraRif05"};
    static const char *const stations[] = {"txtStazione01", "txtStazione02", "txtStazione03", "txtStazione04", "txtStazione05"};
    static const char *const litres[] = {"txtLitri01", "txtLitri02", "txtLitri03", "txtLitri04", "txtLitri05"};
    static const char *const amounts[] = {"txtImporto01", "txtImporto02", "txtImporto03", "txtImporto04", "txtImporto05"};
    static const char *const tokens[] = {"datarif01", "datarif02", "datarif03", "datarif04", "datarif05"};
    // Refuelling entries carry no caption or geometry, only flags and Enter order. Within a row,
    // litres lead to that row's amount, and each amount leads to the next row's date. The fifth
    // amount leads to btnCalcolaRif, so Enter walks the grid row by row.
    for (int r = 0; r < 5; ++r) {
        f.append({dates[r], nullptr, R::PickedDate, nullptr, {}, tokens[r]});
        f.append({times[r]});
        f.append({stations[r]});
        f.append({litres[r], amounts[r], R::DigitKeys | R::ZeroWhenEmpty});
        f.append({amounts[r], r < 4 ? dates[r + 1] : "btnCalcolaRif", R::AmountKeys | R::FourDecimals});
    }
    // The buttons stand in the tab order where Enter leads to them.
    f.append({"btnCalcolaRif"});
    // Both totals are filled by btnCalcolaRifClick and reset to zero by clearExtra.
    f.append({"txtLitriTot", nullptr, R::Computed, "Tot. litri", {kL + 832, kRefTop + 20, 130}});
    f.append({"txtImportoTot", nullptr, R::Computed, "Importo totale", {kL + 832, kRefTop + 70, 130}});
    // kKmTop is 352 + 5 * 30 + 12 = 514, just under the fifth refuelling row; Enter goes from
    // departure km to arrival km and then to btnCalcolaKm.
    f.append({"txtKmPartenza", "txtKmRientro", R::DigitKeys | R::ZeroWhenEmpty, "Km alla partenza", {kL, kKmTop, 150}});
    f.append({"txtKmRientro", "btnCalcolaKm", R::DigitKeys | R::ZeroWhenEmpty, "Km al rientro", {kL + 170, kKmTop, 150}});
    f.append({"btnCalcolaKm"});
    f.append({"txtKmPercorsi", nullptr, R::Computed, "Km percorsi", {kL + 470, kKmTop, 150}});
    return f;
}

// Handed to CardForm as the card's required fields, each paired with the warning that names it.
const QVector<RequiredField> kRequired = {
    {"txtDataPartenza", "Attenzione: per salvare la scheda \u00e8 necessario indicare la data di partenza."},
    {"txtVeicolo", "Attenzione: per salvare la scheda \u00e8 necessario indicare la marca e il modello di veicolo."},
    {"txtLuogo", "Attenzione: per salvare la scheda \u00e8 necessario indicare il luogo di destinazione."},
    {"txtTarga", "Attenzione: per salvare la scheda \u00e8 necessario indicare la targa del veicolo."},
};

// One text shared by all seven date fields.
const QString kDateHint = QStringLiteral("Fai clic su questo campo e premi un tasto qualsiasi per importare una data dal calendario.");

// Keyed by widget object name; the constructor joins these to the paging hints.
const QVector<Hint> kHints = {
    {"cmdNuovo", QStringLiteral("Predisponi la schermata per l'inserimento di una nuova scheda.")},
    {"cmdDuplica", QStringLiteral("Prepara la schermata per l'inserimento di una nuova scheda duplicando i dati correnti.")},
    {"cmdSalva", QStringLiteral("Salva la scheda corrente in archivio.")},
    {"cmdTrova", QStringLiteral("Trova una scheda in archivio.")},
    {"cmdFile", QStringLiteral("Allega file alla scheda corrente.")},
    {"cmdStampa", QStringLiteral("Stampa la scheda corrente.")},
    {"cmdEsporta", QStringLiteral("Esporta le schede in archivio in un file di Microsoft Excel.")},
    {"cmdInCorso", QStringLiteral("Visualizza il riepilogo dei viaggi in corso.")},
    {"cmdGuida", QStringLiteral("Visualizza la pagina della guida sensibile al contesto.")},
    {"cmdEsci", QStringLiteral("Esci da questa schermata di lavoro.")},
    {"impVeicolo", QStringLiteral("Importa i dati dal Parco Automezzi.")},
    {"icoInfo", QStringLiteral("Visualizza le istruzioni per l'uso su come calcolare i consumi di carburante.")},
    {"titInfo", QStringLiteral("Visualizza le istruzioni per l'uso su come calcolare i consumi di carburante.")},
    {"btnCalcolaRif", QStringLiteral("Calcola il totale dei litri di carburante e l'importo complessivo pagato per i rifornimenti effettuati.")},
    {"btnCalcolaKm", QStringLiteral("Calcola il totale dei chilometri percorsi.")},
    {"chkInCorso", QStringLiteral("Spunta questa casella per annotare che il viaggio non \u00e8 ancora terminato.")},
    {"txtDataPartenza", kDateHint}, {"txtDataRientro", kDateHint}, {"txtDataRif01", kDateHint}, {"txtDataRif02", kDateHint},
    {"txtDataRif03", kDateHint},    {"txtDataRif04", kDateHint},   {"txtDataRif05", kDateHint},
};

// The refuelling rows: date, time, station, litres, amount.
const int kRefX[] = {kL, kL + 112, kL + 180, kL + 492, kL + 566};
// Position, width, title and name prefix share one column index: 0 date, 1 time, 2 station, 3
// litres, 4 amount. The constructor, refuellingFieldName and fuelValueName depend on this order.
const int kRefW[] = {106, 62, 306, 68, 120};
const char *const kRefTitles[] = {"Data", "Ora", "Stazione di servizio", "Litri", "Importo"};
const char *const kRefNames[] = {"txtDataRif", "txtOraRif", "txtStazione", "txtLitri", "txtImporto"};

// The names of the values the fuel and km computations read, for their warning.
QString fuelValueName(int index)
{
    // Indexes 0 to 4 are the litres of rows 1 to 5, and 5 to 9 are their amounts. This is the
    // encoding TripRules::fuelTotals uses for its unreadable index; e.g. 7 gives Importo del
    // rifornimento 3.
    return index < 5 ? QStringLiteral("Litri del rifornimento %1").arg(index + 1)
                     : QStringLiteral("Importo del rifornimento %1").arg(index - 4);
}

// The other fields of a refuelling row as a screen reader says them.
QString refuellingFieldName(int column, int row)
{
    // Only columns 0 to 2 are valid; the constructor sends the litres and amount columns to
    // fuelValueName instead.
    static const char *const kWhat[] = {"Data", "Ora", "Stazione"};
    return QStringLiteral("%1 del rifornimento %2").arg(QLatin1String(kWhat[column])).arg(row + 1);
}

QString rowName(const char *prefix, int row)
{
    // Pads the one-based row to two digits: prefix txtLitri with row 0 gives txtLitri01, the same
    // name makeFields lists.
    return QLatin1String(prefix) + QStringLiteral("%1").arg(row + 1, 2, 10, QLatin1Char('0'));
}

} // namespace

const QVector<FieldRow> &TfrmServizi::fieldTable()
{
    // Built on first use and shared afterwards.
    static const QVector<FieldRow> f = makeFields();
    return f;
}

// Widgets are created first: toolbar, table fields, extra controls, refuelling grid, buttons and
// status line. Hints and finishSetup follow once every widget exists, and the click handlers are
// bound last by object name.
TfrmServizi::TfrmServizi(QWidget *parent)
    : CardForm({.objectName = QStringLiteral("TfrmServizi"),
                .caption = QStringLiteral(" Quindora 5.0 - Registro Viaggi"),
                .gradientTop = QColor(0x8B, 0x45, 0x13),
                .panelSize = QSize(995, 692),
                .layout = &TripRecord::layout(),
                .archivePath = &TripRecord::path,
                .required = kRequired,
                .readyText = QStringLiteral("Pronto per archiviare una nuova scheda..."),
                .attachmentToken = QStringLiteral("servizi")},
               parent)
{
    QFrame *pan = panel();
    addToolbar({{"cmdPrimo", "Prima", "primo"},       {"cmdIndietro", "Indietro", "indietro"}, {"cmdAvanti", "Avanti", "avanti"},
                {"cmdUltimo", "Ultima", "ultimo"},    {"cmdNuovo", "Nuovo", "nuovo"},          {"cmdSalva", "Salva", "salva"},
                {"cmdDuplica", "Duplica", "duplica"}, {"cmdTrova", "Trova", "trova"},          {"cmdStampa", "Stampa", "stampa"},
                {"cmdEsporta", "Esporta", "esporta"}, {"cmdInCorso", "In corso", "tile_viaggi"}, {"cmdFile", "Allega", "allega"},
                {"cmdGuida", "Guida", "guida"},       {"cmdEsci", "Esci", "esci"}},
               14, 58, 64);

    addFields(fieldTable(), {.labelSize = 11, .labelHeight = 16, .gap = 1, .fieldHeight = 24, .style = FieldStyle::PaintedBackground});
    auto *impVeicolo = new PictureButton(QStringLiteral("impVeicolo"), QString(), QStringLiteral("importa"), pan, QSize(18, 18));
    impVeicolo->setGeometry(kL + 304, kTop + 4 * kRow + 15, 28, 28);

    // The object name chkInCorso is also the name used by the record layout, by the export column
    // and by TripRules::inProgress.
    chkInCorso = new QCheckBox(QStringLiteral("Viaggio in corso"), pan);
    chkInCorso->setObjectName(QStringLiteral("chkInCorso"));
    chkInCorso->setGeometry(kR, kTop + 3 * kRow + 16, 200, 26);
    auto *icoInfo = new ClickPicture(QStringLiteral("icoInfo"), QStringLiteral("istruzioni"), QSize(32, 32), pan);
    icoInfo->setText(QStringLiteral("Istruzioni per l'uso"));
    icoInfo->move(kR, kTop + 4 * kRow + 8);
    auto *titInfo = new LinkLabel(QStringLiteral("titInfo"), QStringLiteral("Come calcolare i consumi di carburante"), pan);
    titInfo->setGeometry(kR + 40, kTop + 4 * kRow + 14, 420, 22);

    // Refuelling rows, with their column titles; the totals beside them.
    auto *refTitle = addLabel(pan, QStringLiteral("Rifornimenti"), QRect(kL, kRefTop - 40, 300, 18), 12, true);
    refTitle->setStyleSheet(QStringLiteral("color: #8B4513; background: transparent;"));
    for (int c = 0; c < 5; ++c)
        addLabel(pan, QString::fromUtf8(kRefTitles[c]), QRect(kRefX[c], kRefTop - 22, kRefW[c], 18), 11, true);
    // Makes 25 line edits, row by row. Their names come from rowName, so they match the field
    // table and the names the compute methods and the print sheet look up.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            auto *e = new QLineEdit(pan);
            e->setObjectName(rowName(kRefNames[c], r));
            e->setGeometry(kRefX[c], kRefTop + r * kRefRow, kRefW[c], 24);
            // The litres column has c - 3 = 0 and the amount column has c - 3 = 1; e.g. row 2's
            // amount gets index 2 + 5 = 7, read as Importo del rifornimento 3.
            e->setAccessibleName(c >= 3 ? fuelValueName(r + (c - 3) * 5) : refuellingFieldName(c, r));
        }
    addButton(pan, QStringLiteral("btnCalcolaRif"), QStringLiteral("CALCOLA  >>"), QRect(kL + 700, kRefTop + 54, 120, 30));
    addButton(pan, QStringLiteral("btnCalcolaKm"), QStringLiteral("CALCOLA"), QRect(kL + 340, kKmTop + 14, 110, 30));

    panInfo = addStatusLine(pan, QStringLiteral("Pronto per archiviare una nuova scheda..."), QRect(14, 628, 968, 44));
    installHints(this, panInfo, pagingHints() + kHints, {this, pan});
    finishSetup();
    // Puts the import button straight after the vehicle field it fills.
    setReadingOrder({"txtVeicolo", "impVeicolo"});

    // When TfrmTrovaAutomezzi runs for the token servizi, its txtMarca and txtModello go into
    // txtVeicolo and its txtTarga goes into txtTarga. impVeicolo opens that dialog with the same
    // token.
    Forms::addReceiver(QStringLiteral("TfrmTrovaAutomezzi"), QStringLiteral("servizi"), this,
                       {{"txtVeicolo", {"txtMarca", "txtModello"}}, {"txtTarga", {"txtTarga"}}});
    onClick("cmdTrova", [this] {
        TfrmTrovaServizi search(this);
        // The token servizi matches the receiver key of TfrmTrovaServizi, which shows the chosen
        // record on TfrmServizi.
        search.lblMemory->setText(QStringLiteral("servizi"));
        Platform::runModal(&search);
    });
    onClick("cmdStampa", [this] { Platform::runFresh<TfrmStampaIstruttore>(this); });
    onClick("cmdEsporta", [this] { Platform::runFresh<TfrmExpServizi>(this); });
    onClick("cmdInCorso", [this] { Platform::runFresh<TfrmInCorso>(this); });
    onClick("cmdGuida", [this] { TfrmGuida::showTopic(this, helpTitle(), QStringLiteral("servizi")); });
    onClick("impVeicolo", [this] { Forms::runDialog(QStringLiteral("TfrmTrovaAutomezzi"), this, QStringLiteral("servizi")); });
    onClick("btnCalcolaRif", [this] { btnCalcolaRifClick(); });
    onClick("btnCalcolaKm", [this] { btnCalcolaKmClick(); });
    // The icon and the link share this handler.
    const auto instructions = [this] { Platform::runFresh<TfrmIstruzioni>(this); };
    onClick("icoInfo", instructions);
    onClick("titInfo", instructions);
}

// Readies a blank card. Departure date and time come from Clock, so at 14:05 the time field reads
// 14:05. Counters, km and litres are set to 0, and every amount to 0,00. Focus goes to the return
// date.
void TfrmServizi::clearExtra()
{
    const QDateTime now = Clock::now();
    field(QStringLiteral("txtDataPartenza"))->setText(FormRules::formatDate(now.date()));
    field(QStringLiteral("txtOraPartenza"))->setText(now.time().toString(QStringLiteral("HH:mm")));
    for (const char *zero : {"txtTotViaggiatori", "txtLitriTot", "txtKmPartenza", "txtKmRientro", "txtKmPercorsi"})
        field(QLatin1String(zero))->setText(QStringLiteral("0"));
    field(QStringLiteral("txtImportoTot"))->setText(QStringLiteral("0,00"));
    for (int r = 0; r < 5; ++r) {
        field(rowName("txtLitri", r))->setText(QStringLiteral("0"));
        field(rowName("txtImporto", r))->setText(QStringLiteral("0,00"));
    }
    field(QStringLiteral("txtDataRientro"))->setFocus();
}

// Only the departure date and time are renewed; refuellings, km and every other field keep their
// current text.
void TfrmServizi::duplicateExtra()
{
    const QDateTime now = Clock::now();
    field(QStringLiteral("txtDataPartenza"))->setText(FormRules::formatDate(now.date()));
    field(QStringLiteral("txtOraPartenza"))->setText(now.time().toString(QStringLiteral("HH:mm")));
    field(QStringLiteral("txtDataRientro"))->setFocus();
}

// Reads the ten texts in row order, litres and amounts, and lets fuelTotals check and sum them. On
// success it writes each value back in normalised form, with blank litres as 0 and blank amounts
// as 0,00, followed by both totals.
bool TfrmServizi::btnCalcolaRifClick()
{
    QStringList litres, amounts;
    for (int r = 0; r < 5; ++r) {
        litres << field(rowName("txtLitri", r))->text();
        amounts << field(rowName("txtImporto", r))->text();
    }
    const TripRules::Fuel fuel = TripRules::fuelTotals(litres, amounts);
    if (fuel.unreadable >= 0) {
        // Nothing is changed: one slip must not wipe every refuelling.
        const int i = fuel.unreadable;
        // The index holds both column and row: below 5 it is a litres field, otherwise an amount
        // field; e.g. 7 is txtImporto03, since 7 % 5 = 2.
        QLineEdit *bad = field(rowName(i < 5 ? "txtLitri" : "txtImporto", i % 5));
        notice(Platform::MessageKind::Warning, FormRules::notANumberText(bad->text(), fuelValueName(i)));
        bad->setFocus();
        return false;
    }
    // Nothing is written until every value has been read, so one bad entry leaves the whole grid
    // as typed.
    for (int r = 0; r < 5; ++r) {
        FormKit::setValue(field(rowName("txtLitri", r)), fuel.litres[r]);
        FormKit::setValue(field(rowName("txtImporto", r)), fuel.amounts[r]);
    }
    FormKit::setValue(field(QStringLiteral("txtLitriTot")), fuel.litresTotal);
    FormKit::setValue(field(QStringLiteral("txtImportoTot")), fuel.amountTotal);
    return true;
}

// Same pattern as the fuel computation: kmDriven reports 0 for an unreadable departure and 1 for
// arrival. On success both readings are rewritten, and the difference goes to txtKmPercorsi; e.g.
// 1000 and 1250 give 250.
bool TfrmServizi::btnCalcolaKmClick()
{
    QLineEdit *departure = field(QStringLiteral("txtKmPartenza"));
    QLineEdit *arrival = field(QStringLiteral("txtKmRientro"));
    const TripRules::Km km = TripRules::kmDriven(departure->text(), arrival->text());
    if (km.unreadable >= 0) {
        QLineEdit *bad = km.unreadable == 0 ? departure : arrival;
        notice(Platform::MessageKind::Warning,
               FormRules::notANumberText(bad->text(), km.unreadable == 0 ? QStringLiteral("Km alla partenza") : QStringLiteral("Km al rientro")));
        bad->setFocus();
        return false;
    }
    FormKit::setValue(departure, km.departure);
    FormKit::setValue(arrival, km.arrival);
    FormKit::setValue(field(QStringLiteral("txtKmPercorsi")), km.driven);
    return true;
}

bool TfrmServizi::checkBeforeSave()
{
    // && stops at the first failure, so a bad fuel value gives a single warning and the km are not
    // recomputed. Both computations must pass for this to return true.
    return btnCalcolaRifClick() && btnCalcolaKmClick();
}
