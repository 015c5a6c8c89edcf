/*
 * Builds the odometer-based maintenance card on top of CardForm. A static field table gives every
 * edit its caption, position, tab successor and input rules. The constructor then adds the
 * toolbar, the extra buttons, the state label and the tick box, and wires each click. KmRecord
 * works out the due reading (initial km plus interval) and the state (current km against that
 * reading). The calculate and check buttons reset unreadable fields, while the save check refuses
 * instead, so nothing is stored from zeros. The two overridden hooks refill the km and date fields
 * for a blank or duplicated card, and printing asks for confirmation, takes a copy count and draws
 * one page through printCard.
 */
#include "kmschedule/Chilometrico.h"

#include "core/Clock.h"
#include "core/FormRules.h"
#include "kit/Calendario.h"
#include "kit/Forms.h"
#include "kit/ListWindows.h"
#include "kit/Platform.h"
#include "kit/SmallWindow.h"
#include "kmschedule/KmDialogs.h"
#include "kmschedule/KmRecord.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>

namespace {

using R = FieldRow;

// One text shared by the three date edits, which are the PickedDate rows of the field table.
const QString kDateHint = QStringLiteral("Fai clic su questo campo e premi un tasto qualsiasi per importare una data dal calendario.");

// Maps a control's object name to the text the status line shows for it; the constructor appends
// these to the base form's paging hints before installing them.
const QVector<Hint> kHints = {
    {"cmdNuovo", QStringLiteral("Prepara la schermata per la registrazione di una nuova scheda.")},
    {"cmdDuplica", QStringLiteral("Prepara la schermata per la registrazione di una nuova scheda duplicando i dati correnti.")},
    {"cmdSalva", QStringLiteral("Salva la scheda corrente in archivio.")},
    {"cmdImporta", QStringLiteral("Importa i dati dal parco automezzi.")},
    {"impConduttore", QStringLiteral("Importa i dati dall'archivio dei conduttori.")},
    {"cmdTrova", QStringLiteral("Trova una scheda in archivio.")},
    {"cmdStampa", QStringLiteral("Stampa la scheda corrente.")},
    {"cmdEsporta", QStringLiteral("Esporta le schede in archivio in un file di Microsoft Excel.")},
    {"cmdScadute", QStringLiteral("Visualizza il riepilogo delle manutenzioni scadute e non ancora effettuate.")},
    {"cmdDaEffettuare", QStringLiteral("Visualizza il riepilogo delle manutenzioni da effettuare, sia scadute che non.")},
    {"cmdEffettuate", QStringLiteral("Visualizza il riepilogo storico delle manutenzioni effettuate.")},
    {"cmdGuida", QStringLiteral("Visualizza la pagina della guida sensibile al contesto.")},
    {"cmdEsci", QStringLiteral("Esci dalla schermata di lavoro corrente.")},
    {"btnCodFisc", QStringLiteral("Controlla il codice fiscale.")},
    {"btnCalcola", QStringLiteral("Calcola il il limite chilometrico per la prossima manutenzione.")},
    {"btnControlla", QStringLiteral("Controlla lo stato attuale della manutenzione.")},
    {"btnDataRil", QStringLiteral("Inserisci la data corrente.")},
    {"impDataInt", QStringLiteral("Inserisci la data corrente.")},
    {"impDataAtt", QStringLiteral("Inserisci la data corrente.")},
    {"txtDataInt", kDateHint},
    {"txtDataRil", kDateHint},
    {"txtDataAtt", kDateHint},
    {"chkEffettuata", QStringLiteral("Spunta questa casella per annotare che la manutenzione \u00e8 stata effettuata.")},
};

// Edits that must not be empty for a save, each with the warning shown when it is; handed to the
// base form as its required list.
const QVector<RequiredField> kRequired = {
    {"txtVeicolo", "Attenzione: per salvare la scheda \u00e8 necessario indicare il tipo di veicolo."},
    {"txtMarca", "Attenzione: per salvare la scheda \u00e8 necessario indicare la marca del veicolo."},
    {"txtModello", "Attenzione: per salvare la scheda \u00e8 necessario indicare il modello del veicolo."},
    {"txtTarga", "Attenzione: per salvare la scheda \u00e8 necessario indicare il numero di targa del veicolo."},
    {"txtManutenzione", "Attenzione: per salvare la scheda \u00e8 necessario indicare il tipo di manutenzione da effettuare."},
    {"txtDataRil", "Attenzione: per salvare la scheda \u00e8 necessario indicare la data di rilevamento iniziale dei chilometri percorsi."},
};

// Shared by the calculate and check buttons whenever a km value does not read as a number.
const QString kNotValid = QStringLiteral("Attenzione: valori non validi.\r\n\r\n"
                                         "Inserire correttamente il numero dei chilometri prima di premere il pulsante Calcola.");

// Three column x positions, the edit width, the y of the first row and the step between rows; a
// field in row n of a column sits at kTop + n * kRow, so row 3 is at 96 + 156 = 252.
constexpr int kC1 = 16, kC2 = 345, kC3 = 674, kW = 305, kTop = 96, kRow = 52;

// Each row gives the control, the control after it in tab order, its input flags, its caption, its
// x, y and width, and for the three date rows an extra lowercase name. The last row points back to
// txtVeicolo, closing the tab cycle. The conductor and tax-code rows are the only first-column
// rows narrowed to kW - 36, and both get a button beside them in the constructor. The km column
// leaves row 4 empty between the due reading and the current reading.
const QVector<FieldRow> kFields = {
    {"txtVeicolo", "txtMarca", 0, "Tipo veicolo:", {kC1, kTop, kW}},
    {"txtMarca", "txtModello", 0, "Marca:", {kC1, kTop + kRow, kW}},
    {"txtModello", "txtColore", 0, "Modello:", {kC1, kTop + 2 * kRow, kW}},
    {"txtColore", "txtAlimentazione", 0, "Colore:", {kC1, kTop + 3 * kRow, kW}},
    {"txtAlimentazione", "txtTarga", 0, "Alimentazione:", {kC1, kTop + 4 * kRow, kW}},
    {"txtTarga", "txtConducente", R::UpperCase, "Targa:", {kC1, kTop + 5 * kRow, kW}},
    {"txtConducente", "txtCodFisc", 0, "Conduttore:", {kC1, kTop + 6 * kRow, kW - 36}},
    {"txtCodFisc", "txtRecapito", R::UpperCase, "Codice fiscale:", {kC1, kTop + 7 * kRow, kW - 36}},
    {"txtRecapito", "txtManutenzione", 0, "Recapito preferenziale:", {kC1, kTop + 8 * kRow, kW}},
    {"txtManutenzione", "txtDettagli", 0, "Tipo manutenzione:", {kC2, kTop, kW}},
    {"txtDettagli", "txtOfficina", 0, "Dettagli intervento:", {kC2, kTop + kRow, kW}},
    {"txtOfficina", "txtCosto", 0, "Officina incaricata:", {kC2, kTop + 2 * kRow, kW}},
    {"txtCosto", "txtDataInt", R::AmountKeys | R::FourDecimals | R::RightAligned, "Costo intervento:", {kC2, kTop + 3 * kRow, 150}},
    {"txtDataInt", nullptr, R::PickedDate, "Data intervento:", {kC2, kTop + 4 * kRow, 130}, "dataint"},
    {"txtKmRil", "txtDataRil", R::DigitKeys | R::WholeKm | R::RightAligned, "Km iniziali:", {kC3, kTop, 130}},
    {"txtDataRil", nullptr, R::PickedDate, "Data iniziale:", {kC3, kTop + kRow, 130}, "dataril"},
    {"txtOgni", "txtProssima", R::DigitKeys | R::WholeKm | R::RightAligned, "Manutenzione ogni n.", {kC3, kTop + 2 * kRow, 130}},
    {"txtProssima", "txtKmAttuali", R::DigitKeys | R::WholeKm | R::RightAligned, "Scadenza a km:", {kC3, kTop + 3 * kRow, 130}},
    {"txtKmAttuali", "txtDataAtt", R::DigitKeys | R::WholeKm | R::RightAligned, "Km attuali:", {kC3, kTop + 5 * kRow, 130}},
    {"txtDataAtt", nullptr, R::PickedDate, "Data attuale:", {kC3, kTop + 6 * kRow, 130}, "dataatt"},
    // The tick box stands in the tab order between the fields it sits beside.
    {"chkEffettuata"},
    {"txtNote", "txtVeicolo", 0, "Note:", {kC2, kTop + 5 * kRow, kW}},
};

// Column heading at y 76, 20 pixels above the first field row and as wide as an edit; the style
// sheet keeps the background transparent so the panel gradient shows through. The constructor
// ignores the returned label.
QLabel *sectionTitle(QWidget *panel, const QString &text, int x)
{
    QLabel *l = addLabel(panel, text, QRect(x, 76, kW, 18), 12, true);
    l->setStyleSheet(QStringLiteral("color: #2E6B8B; background: transparent;"));
    return l;
}

} // namespace

// Gives other code the same static table the constructor lays out, so a lookup by control name
// matches the card; the reference stays valid for the whole run.
const QVector<FieldRow> &TfrmChilometrico::fieldTable()
{
    return kFields;
}

// The base form receives the record layout, the archive-path function, the required list and the
// ready text. The body then builds the panel in a fixed order: toolbar, headings, field table,
// extra buttons and labels, status line, hints and finishSetup, and only then the click handlers.
TfrmChilometrico::TfrmChilometrico(QWidget *parent)
    : CardForm({.objectName = QStringLiteral("TfrmChilometrico"),
                .caption = QStringLiteral(" Quindora 5.0 - Scadenzario Chilometrico"),
                .gradientTop = QColor(0x1E, 0x84, 0x9B),
                .panelSize = QSize(995, 692),
                .layout = &KmRecord::layout(),
                .archivePath = &KmRecord::path,
                .required = kRequired,
                .readyText = QStringLiteral("Pronto per archiviare una nuova scheda..."),
                .saveFailureKind = Platform::MessageKind::Warning},
               parent)
{
    QFrame *pan = panel();
    // Sixteen toolbar buttons, each with object name, caption and icon name; the to-do list button
    // reuses the new-card icon.
    addToolbar({{"cmdPrimo", "Prima", "primo"},         {"cmdIndietro", "Indietro", "indietro"},
                {"cmdAvanti", "Avanti", "avanti"},       {"cmdUltimo", "Ultima", "ultimo"},
                {"cmdNuovo", "Nuovo", "nuovo"},          {"cmdSalva", "Salva", "salva"},
                {"cmdDuplica", "Duplica", "duplica"},    {"cmdTrova", "Trova", "trova"},
                {"cmdStampa", "Stampa", "stampa"},       {"cmdEsporta", "Esporta", "esporta"},
                {"cmdScadute", "Scadute", "usciti"},     {"cmdDaEffettuare", "Da fare", "nuovo"},
                {"cmdEffettuate", "Storico", "entrati"},    {"cmdImporta", "Importa", "tile_flotta"},
                {"cmdGuida", "Guida", "guida"},          {"cmdEsci", "Esci", "esci"}},
               8, 55, 62);
    sectionTitle(pan, QStringLiteral("Veicolo e conduttore"), kC1);
    sectionTitle(pan, QStringLiteral("Manutenzione"), kC2);
    sectionTitle(pan, QStringLiteral("Chilometri"), kC3);

    // Creates every edit of kFields with its caption; the tick box row has neither caption nor
    // geometry, and the box itself is made further down.
    addFields(kFields, {});
    // Unit label just right of the interval edit: that edit spans kC3 to kC3 + 130 in row 2, and
    // the label starts 8 pixels past it and 22 pixels below the row's top.
    addLabel(pan, QStringLiteral("km"), QRect(kC3 + 138, kTop + 2 * kRow + 22, 30, 20));
    // These four buttons are placed after addFields has created the edits they are anchored to.
    addButtonBeside("impConduttore", "txtConducente", "tile_conduttori");
    addButtonBeside("btnCodFisc", "txtCodFisc", "chiave");
    addButtonBeside("impDataInt", "txtDataInt", "calendario");
    addButtonBeside("impDataAtt", "txtDataAtt", "calendario");
    // The date, calculate and check buttons share an x 10 pixels right of the 130-wide km edits,
    // beside rows 1, 3 and 7: the initial date, the due reading and the state label.
    addButton(pan, QStringLiteral("btnDataRil"), QStringLiteral("<< Data corrente"), QRect(kC3 + 140, kTop + kRow + 16, 150, 30));
    addButton(pan, QStringLiteral("btnCalcola"), QStringLiteral("<< Calcola"), QRect(kC3 + 140, kTop + 3 * kRow + 16, 150, 30));
    addButton(pan, QStringLiteral("btnControlla"), QStringLiteral("<< Controlla"), QRect(kC3 + 140, kTop + 7 * kRow + 16, 150, 30));
    addLabel(pan, QStringLiteral("Stato manutenzione:"), QRect(kC3, kTop + 7 * kRow, 140, 18));
    // The state is a label, so only code sets it: clearExtra, duplicateExtra, the check button and
    // the save check. Its object name equals the record layout's txtStato field name.
    txtStato = addLabel(pan, QString(), QRect(kC3, kTop + 7 * kRow + 18, 130, 28), 15, true);
    txtStato->setObjectName(QStringLiteral("txtStato"));
    txtStato->setAlignment(Qt::AlignCenter);
    txtStato->setStyleSheet(QStringLiteral("QLabel { color: #FFFF00; background: #1F4E63; border-radius: 4px; }"));
    // Made by hand rather than from the table; its object name matches the table's caption-less
    // row and the record layout's chkEffettuata field.
    chkEffettuata = new QCheckBox(QStringLiteral("Manutenzione effettuata"), pan);
    chkEffettuata->setObjectName(QStringLiteral("chkEffettuata"));
    chkEffettuata->setGeometry(kC2, kTop + 6 * kRow + 18, kW, 26);

    // Same text as the readyText given to the base form.
    panInfo = addStatusLine(pan, QStringLiteral("Pronto per archiviare una nuova scheda..."), QRect(14, 628, 968, 44));
    // Hints are installed on both the dialog and its panel.
    installHints(this, panInfo, pagingHints() + kHints, {this, pan});
    // Called once every control exists; the click handlers are connected after it.
    finishSetup();

    // Returns a fresh handler per field name, so each date button writes today's date, formatted
    // by FormRules, only into its own edit; the name is a string literal, so capturing the pointer
    // keeps it valid.
    const auto today = [this](const char *name) {
        return [this, name] { field(name)->setText(FormRules::formatDate(Clock::today())); };
    };
    onClick("impDataInt", today("txtDataInt"));
    onClick("impDataAtt", today("txtDataAtt"));
    onClick("btnDataRil", today("txtDataRil"));
    // A click ignores the bool these return.
    onClick("btnCalcola", [this] { btnCalcolaClick(); });
    onClick("btnControlla", [this] { btnControllaClick(); });
    // Both import dialogs open with the tag chilometrico. The receivers registered just after,
    // under the same dialog name and tag, pair each card field with a dialog field; only the
    // vehicle type has a different name there, txtTipo.
    onClick("cmdImporta", [this] { Forms::runDialog(QStringLiteral("TfrmTrovaAutomezzi"), this, QStringLiteral("chilometrico")); });
    onClick("impConduttore", [this] { Forms::runDialog(QStringLiteral("TfrmTrovaAnagrafica"), this, QStringLiteral("chilometrico")); });
    onClick("btnCodFisc", [this] { Forms::runAction(QStringLiteral("ControlloCodiceFiscale"), this, field("txtCodFisc")->text()); });
    Forms::addReceiver(QStringLiteral("TfrmTrovaAutomezzi"), QStringLiteral("chilometrico"), this,
                       {{"txtVeicolo", {"txtTipo"}}, {"txtMarca", {"txtMarca"}}, {"txtModello", {"txtModello"}},
                        {"txtColore", {"txtColore"}}, {"txtAlimentazione", {"txtAlimentazione"}}, {"txtTarga", {"txtTarga"}}});
    Forms::addReceiver(QStringLiteral("TfrmTrovaAnagrafica"), QStringLiteral("chilometrico"), this,
                       {{"txtConducente", {"txtConducente"}}, {"txtCodFisc", {"txtCodFisc"}}, {"txtRecapito", {"txtRecapito"}}});
    // The search dialog lives on the stack for the modal run; its memory label carries the same
    // chilometrico key that the search setup in KmDialogs maps to showing a result on this card.
    onClick("cmdTrova", [this] {
        TfrmTrovaChilometrico search(this);
        search.lblMemory->setText(QStringLiteral("chilometrico"));
        Platform::runModal(&search);
    });
    onClick("cmdStampa", [this] { cmdStampaClick(); });
    // The three lists and the export window are each opened through runFresh with this card as
    // parent.
    onClick("cmdEsporta", [this] { Platform::runFresh<TfrmExpChilometrico>(this); });
    onClick("cmdScadute", [this] { Platform::runFresh<TfrmScaduteKm>(this); });
    onClick("cmdDaEffettuare", [this] { Platform::runFresh<TfrmDaEffettuare>(this); });
    onClick("cmdEffettuate", [this] { Platform::runFresh<TfrmEffettuate>(this); });
    // The topic key chilometrico picks the help page; the title is the static text from the
    // header.
    onClick("cmdGuida", [this] { TfrmGuida::showTopic(this, helpTitle(), QStringLiteral("chilometrico")); });
}

// Defaults for a blank card: cost 0,00 with a comma decimal, all four km edits 0, the initial and
// current dates today and the state VALIDA. The intervention date and the tick box are not touched
// here.
void TfrmChilometrico::clearExtra()
{
    field("txtCosto")->setText(QStringLiteral("0,00"));
    for (const char *zero : {"txtKmRil", "txtOgni", "txtProssima", "txtKmAttuali"})
        field(zero)->setText(QStringLiteral("0"));
    const QString today = FormRules::formatDate(Clock::today());
    field("txtDataRil")->setText(today);
    field("txtDataAtt")->setText(today);
    txtStato->setText(QLatin1String(KmRecord::kValid));
}

// A duplicate keeps vehicle, conductor, job, cost and interval but starts a new cycle: no
// intervention date, readings back to 0, dates today, box unticked. Unlike clearExtra, txtOgni
// keeps its value, so the check that follows fills the due reading from it; for example, an
// interval of 15000 gives due 15000 against current 0, so VALIDA. Focus then goes to the initial
// reading, the value to type next.
void TfrmChilometrico::duplicateExtra()
{
    field("txtDataInt")->clear();
    for (const char *zero : {"txtKmRil", "txtProssima", "txtKmAttuali"})
        field(zero)->setText(QStringLiteral("0"));
    const QString today = FormRules::formatDate(Clock::today());
    field("txtDataRil")->setText(today);
    field("txtDataAtt")->setText(today);
    txtStato->setText(QLatin1String(KmRecord::kValid));
    chkEffettuata->setChecked(false);
    btnControllaClick();
    field("txtKmRil")->setFocus();
}

// Reads blank edits as 0 and adds initial and interval, e.g. 12000 and 15000 give 27000. On the
// first value that does not read it warns, zeroes all three edits and focuses the initial reading;
// otherwise it writes back the three values as dueReading returned them, so blanks now show 0.
bool TfrmChilometrico::btnCalcolaClick()
{
    const KmRecord::Due due = KmRecord::dueReading(field("txtKmRil")->text(), field("txtOgni")->text());
    if (due.unreadable >= 0) {
        notice(Platform::MessageKind::Warning, kNotValid);
        for (const char *zero : {"txtKmRil", "txtOgni", "txtProssima"})
            field(zero)->setText(QStringLiteral("0"));
        field("txtKmRil")->setFocus();
        return false;
    }
    FormKit::setValue(field("txtKmRil"), due.kmRil);
    FormKit::setValue(field("txtOgni"), due.ogni);
    FormKit::setValue(field("txtProssima"), due.prossima);
    return true;
}

// Runs the calculation first and goes on even when it failed; the three edits are then 0, so the
// state compares the current reading with 0. The state is SCADUTA only when the current reading is
// strictly above the due one: 28000 against 27000 is overdue, while 27000 is still VALIDA. The
// result is false when either step failed.
bool TfrmChilometrico::btnControllaClick()
{
    bool ok = btnCalcolaClick();
    const KmRecord::State s = KmRecord::state(field("txtProssima")->text(), field("txtKmAttuali")->text());
    // unreadable is 0 for the due reading and 1 for the current one; both edits are reset either
    // way and focus goes to the current reading.
    if (s.unreadable >= 0) {
        notice(Platform::MessageKind::Warning, kNotValid);
        field("txtKmAttuali")->setText(QStringLiteral("0"));
        field("txtProssima")->setText(QStringLiteral("0"));
        field("txtKmAttuali")->setFocus();
        return false;
    }
    FormKit::setValue(field("txtProssima"), s.prossima);
    FormKit::setValue(field("txtKmAttuali"), s.kmAttuali);
    txtStato->setText(s.stato);
    return ok;
}

// Save-time checks: the initial date must parse as a real date, a blank cost becomes 0,00, and
// then the km values are tested without resetting any edit.
bool TfrmChilometrico::checkAfterRequired()
{
    if (!FormRules::parseDate(trimmedText("txtDataRil")).isValid()) {
        notice(Platform::MessageKind::Warning,
               QStringLiteral("Attenzione: la data indicata non esiste.\n\r\n\r"
                              "Per poter salvare la scheda \u00e8 necessario indicare una data valida nel formato gg/mm/anno."));
        field("txtDataRil")->setFocus();
        return false;
    }
    if (trimmedText("txtCosto").isEmpty())
        field("txtCosto")->setText(QStringLiteral("0,00"));
    // A reading that does not read stops the save: the job must not be
    // stored with its readings wiped and a state worked out from zeros.
    const KmRecord::Due due = KmRecord::dueReading(field("txtKmRil")->text(), field("txtOgni")->text());
    // The state uses the freshly computed due reading rather than the txtProssima text, so on save
    // a hand-typed due reading is replaced by initial plus interval.
    const KmRecord::State s = KmRecord::state(due.prossima, field("txtKmAttuali")->text());
    // Warns with the text that did not read and the field's caption, moves focus to that edit and
    // yields false for the caller to return.
    const auto refuse = [this](const char *control, const char *label) {
        notice(Platform::MessageKind::Warning, FormRules::notANumberText(field(control)->text(), QLatin1String(label)));
        field(control)->setFocus();
        return false;
    };
    // Tested in the order initial, interval, current; only the first failure is reported.
    if (due.unreadable == 0)
        return refuse("txtKmRil", "Km iniziali");
    if (due.unreadable == 1)
        return refuse("txtOgni", "Manutenzione ogni n. km");
    if (s.unreadable == 1)
        return refuse("txtKmAttuali", "Km attuali");
    // Only when every value reads are the normalized values and the state written back to the
    // card.
    FormKit::setValue(field("txtKmRil"), due.kmRil);
    FormKit::setValue(field("txtOgni"), due.ogni);
    FormKit::setValue(field("txtProssima"), s.prossima);
    FormKit::setValue(field("txtKmAttuali"), s.kmAttuali);
    txtStato->setText(s.stato);
    return true;
}

// Asks first, then takes the copy count, where 0 cancels, then prints with the Jobs way. printCard
// throws when the printer cannot be painted on, and any std::exception from printing ends in a
// warning instead of leaving the click handler.
void TfrmChilometrico::cmdStampaClick()
{
    if (!Platform::question(this, QStringLiteral("Si vuole stampare la presente scheda?")))
        return;
    const int copies = Platform::askCopies(this);
    if (copies == 0)
        return;
    try {
        Platform::print(this, {.document = QStringLiteral("Scheda scadenza chilometrica"),
                               .way = Platform::PrintWay::Jobs,
                               .copies = copies,
                               .render = [this](QPrinter &printer, int) { printCard(printer); }});
    } catch (const std::exception &) {
        notice(Platform::MessageKind::Warning, QStringLiteral("Attenzione: la stampa del documento non \u00e8 andata a buon fine."));
    }
}

// At 1200 dots per inch every size below is in device pixels at that resolution; the page is the
// layout's paintable rectangle, and its last 200 pixels (1/6 inch) are kept clear of text.
void TfrmChilometrico::printCard(QPrinter &printer) const
{
    printer.setResolution(1200);
    QPainter painter(&printer);
    // The exception reaches the catch in cmdStampaClick.
    if (!painter.isActive())
        throw std::runtime_error("cannot start printing");
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(14);
    font.setBold(true);
    font.setUnderline(true);
    painter.setFont(font);
    // The margin and the line step: the printed text height of "X" and of
    // "Y" (a line of this font), fixed for the page.
    const int m = painter.fontMetrics().size(Qt::TextSingleLine, QStringLiteral("X")).height();
    const int h = painter.fontMetrics().size(Qt::TextSingleLine, QStringLiteral("Y")).height();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int width = page.width(), bottom = page.height() - 200;
    // The title starts one line below the top of the paintable area.
    int y = h;
    painter.drawText(QRect(m, y, width - 2 * m, bottom - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("SCHEDA SCADENZA CHILOMETRICA"));
    // Affects only the caption and value copies and the footer; the title has already been drawn
    // in 14 points.
    font.setPointSize(12);
    y += 2 * h;
    const QString yes = QStringLiteral("S\u00ec");
    // Twenty caption and value pairs in print order; some join two fields on one line, and the
    // cost gets a euro sign in front.
    const std::pair<const char *, QString> lines[] = {
        {"Tipo veicolo:", trimmedText("txtVeicolo")},
        {"Marca e modello:", trimmedText("txtMarca") + QLatin1Char(' ') + trimmedText("txtModello")},
        {"Colore:", trimmedText("txtColore")},
        {"Alimentazione:", trimmedText("txtAlimentazione")},
        {"Targa:", trimmedText("txtTarga")},
        {"Conduttore:", trimmedText("txtConducente")},
        {"Codice fiscale:", trimmedText("txtCodFisc")},
        {"Recapito preferenziale:", trimmedText("txtRecapito")},
        {"Tipo manutenzione:", trimmedText("txtManutenzione")},
        {"Dettagli intervento:", trimmedText("txtDettagli")},
        {"Officina incaricata:", trimmedText("txtOfficina")},
        {"Costo intervento:", QStringLiteral("\u20ac ") + trimmedText("txtCosto")},
        {"Data intervento:", trimmedText("txtDataInt")},
        {"Km e data iniziali:", trimmedText("txtKmRil") + QStringLiteral("  ") + trimmedText("txtDataRil")},
        {"Frequenza manutenzione:", QStringLiteral("Ogni ") + trimmedText("txtOgni") + QStringLiteral(" km")},
        {"Prossima scadenza:", QStringLiteral("A km ") + trimmedText("txtProssima")},
        {"Km e data attuali:", trimmedText("txtKmAttuali") + QStringLiteral("  ") + trimmedText("txtDataAtt")},
        {"Stato manutenzione:", trimmedText("txtStato")},
        {"Note:", trimmedText("txtNote")},
        {"Manutenzione effettuata:", chkEffettuata->isChecked() ? yes : QStringLiteral("No")},
    };
    // Captions print plain and values bold without underline, both at 12 points.
    QFont caption = font, value = font;
    caption.setBold(false);
    caption.setUnderline(false);
    value.setUnderline(false);
    // Values longer than the line are cut at the box edge.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    // Caption at the left margin and value from 15 margins in, each pair one line pair apart.
    // After the title y is 3h, and twenty pairs add 40h, so the footer lands at 43h.
    for (const auto &[label, shown] : lines) {
        painter.setFont(caption);
        painter.drawText(QRect(m, y, width - 2 * m, bottom - y), flags, QString::fromUtf8(label));
        painter.setFont(value);
        painter.drawText(QRect(15 * m, y, width - 16 * m, bottom - y), flags, shown);
        y += 2 * h;
    }
    // Footer text in the 12-point bold underlined font.
    painter.setFont(font);
    painter.drawText(QRect(m, y, width - 2 * m, bottom - y), flags, ListOps::footerWithTime());
}
