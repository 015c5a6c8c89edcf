/*
 * The maintenance calendar card window, built on two panels. The start panel takes a year, shows
 * whether any appointment is due for notice today, and offers day and month deadline lists for the
 * calendar's selected date. Apri checks the year, stores the year file's path in the hidden
 * lblFile that the card's archive path reads, and then switches to the card panel. There, CardForm
 * edits one appointment while this class fills in its hooks: clearing and duplicating reset the
 * date and time, and saving composes the hidden lblData and lblOra that lists, searches and sort
 * keys read.
 */
#include "maintenance/Scadenzario.h"

#include "core/Clock.h"
#include "core/FormRules.h"
#include "kit/Forms.h"
#include "kit/ListWindows.h"
#include "kit/Platform.h"
#include "kit/Report.h"
#include "kit/SmallWindow.h"
#include "maintenance/AppointmentRecord.h"
#include "maintenance/MaintenanceDialogs.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSvgRenderer>
#include <QPainter>

namespace {

using R = FieldRow;

// Status-line texts keyed by control name. The constructor installs them after the paging buttons'
// hints.
const QVector<Hint> kHints = {
    {"cmdNuovo", QStringLiteral("Prepara la schermata per la registrazione di una nuova scheda.")},
    {"cmdSalva", QStringLiteral("Salva la scheda corrente in archivio.")},
    {"cmdDuplica", QStringLiteral("Prepara la schermata per la registrazione di una nuova scheda duplicando i dati correnti.")},
    {"cmdTrova", QStringLiteral("Trova una scheda in archivio.")},
    {"cmdEsporta", QStringLiteral("Esporta le schede in archivio in un file di Microsoft Excel.")},
    {"cmdStampa", QStringLiteral("Stampa la scheda corrente.")},
    {"cmdDaEffettuare", QStringLiteral("Visualizza il riepilogo delle manutenzioni da effettuare, sia scadute che non.")},
    {"cmdEffettuate", QStringLiteral("Visualizza il riepilogo storico delle manutenzioni effettuate.")},
    {"cmdDaConfermare", QStringLiteral("Visualizza l'elenco degli appuntamenti in attesa di conferma.")},
    {"cmdImporta", QStringLiteral("Importa i dati dal parco automezzi.")},
    {"impConduttore", QStringLiteral("Importa i dati dall'archivio dei conduttori.")},
    {"btnCodFisc", QStringLiteral("Controlla il codice fiscale.")},
    {"cmdGuida", QStringLiteral("Visualizza la pagina della guida sensibile al contesto.")},
    {"cmdEsci", QStringLiteral("Esci da questa schermata di lavoro.")},
    {"chkDaConfermare", QStringLiteral("Spunta questa casella per annotare che l'appuntamento \u00e8 in attesa di conferma.")},
    {"chkEffettuata", QStringLiteral("Spunta questa casella per annotare che la manutenzione \u00e8 stata effettuata.")},
};

// Checked on Salva, in order.
const QVector<RequiredField> kRequired = {
    {"txtGiorno", "Attenzione: per salvare la scheda \u00e8 necessario indicare il giorno della scadenza."},
    {"txtGiorno", "Attenzione: per salvare la scheda \u00e8 necessario indicare il giorno della scadenza usando due cifre.", 2},
    {"txtMese", "Attenzione: per salvare la scheda \u00e8 necessario indicare il mese della scadenza."},
    {"txtOreApp", "Attenzione: per salvare la scheda \u00e8 necessario indicare l'ora dell'appuntamento."},
    {"txtMinutiApp", "Attenzione: per salvare la scheda \u00e8 necessario indicare i minuti dell'ora dell'appuntamento."},
    {"txtOreApp", "Attenzione: per salvare la scheda \u00e8 necessario indicare l'ora dell'appuntamento usando due cifre.", 2},
    {"txtMinutiApp", "Attenzione: per salvare la scheda \u00e8 necessario indicare i minuti dell'ora dell'appuntamento usando due cifre.", 2},
    {"txtAvviso", "Attenzione: per salvare la scheda \u00e8 necessario indicare i giorni di preavviso."},
    {"txtVeicolo", "Attenzione: per salvare la scheda \u00e8 necessario indicare il tipo di veicolo."},
    {"txtMarca", "Attenzione: per salvare la scheda \u00e8 necessario indicare la marca del veicolo."},
    {"txtModello", "Attenzione: per salvare la scheda \u00e8 necessario indicare il modello del veicolo."},
    {"txtTarga", "Attenzione: per salvare la scheda \u00e8 necessario indicare il numero di targa del veicolo."},
    {"txtManutenzione", "Attenzione: per salvare la scheda \u00e8 necessario indicare il tipo di manutenzione da effettuare."},
};

// Two-digit texts from from to to, e.g. numbers(0, 3) gives "00" to "03", matching the
// two-character day, hour and minute fields.
QStringList numbers(int from, int to)
{
    QStringList items;
    for (int n = from; n <= to; ++n)
        items << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return items;
}

// Three columns of width kW, 24 pixels apart: 16 + 305 + 24 = 345 and 345 + 305 + 24 = 674. Rows
// start at kTop and step down by kRow.
constexpr int kC1 = 16, kC2 = 345, kC3 = 674, kW = 305, kTop = 96, kRow = 52;

// Each row names a field and the field after it in tab order, and the last row leads back to
// txtGiorno. The date, time and notice rows carry no label or position because the constructor
// builds those widgets by hand. Conduttore and codice fiscale are 36 pixels narrower to leave room
// for the buttons that addButtonBeside places next to them.
const QVector<FieldRow> kFields = {
    {"txtGiorno", "txtMese"},
    {"txtMese", "txtOreApp"},
    {"txtOreApp", "txtMinutiApp"},
    {"txtMinutiApp", "txtAvviso"},
    {"txtAvviso", "txtConducente", R::DigitKeys | R::Centred},
    {"txtConducente", "txtCodFisc", 0, "Conduttore:", {kC2, kTop, kW - 36}},
    {"txtCodFisc", "txtRecapito", R::UpperCase, "Codice fiscale:", {kC2, kTop + kRow, kW - 36}},
    {"txtRecapito", "txtVeicolo", 0, "Recapito preferenziale:", {kC2, kTop + 2 * kRow, kW}},
    {"txtVeicolo", "txtMarca", 0, "Tipo veicolo:", {kC2, kTop + 3 * kRow, kW}},
    {"txtMarca", "txtModello", 0, "Marca:", {kC2, kTop + 4 * kRow, kW}},
    {"txtModello", "txtColore", 0, "Modello:", {kC2, kTop + 5 * kRow, kW}},
    {"txtColore", "txtAlimentazione", 0, "Colore:", {kC2, kTop + 6 * kRow, kW}},
    {"txtAlimentazione", "txtTarga", 0, "Alimentazione:", {kC2, kTop + 7 * kRow, kW}},
    {"txtTarga", "txtManutenzione", R::UpperCase, "Targa:", {kC2, kTop + 8 * kRow, kW}},
    {"txtManutenzione", "txtDettagli", 0, "Tipo manutenzione:", {kC3, kTop, kW}},
    {"txtDettagli", "txtOfficina", 0, "Dettagli intervento:", {kC3, kTop + kRow, kW}},
    {"txtOfficina", "txtCosto", 0, "Ricambi sostituiti:", {kC3, kTop + 2 * kRow, kW}},
    {"txtCosto", "txtContatto", R::AmountKeys | R::FourDecimals, "Costo intervento:", {kC3, kTop + 3 * kRow, 150}},
    {"txtContatto", "txtNote", 0, "Meccanico esecutore:", {kC3, kTop + 4 * kRow, kW}},
    // The tick boxes stand in the tab order between the fields they sit beside.
    {"chkDaConfermare"},
    {"txtNote", "txtGiorno", 0, "Note:", {kC3, kTop + 5 * kRow, kW}},
    {"chkEffettuata"},
};

// A hidden label under a given name, holding a value that the code sets and reads but the user
// does not type.
QLabel *hiddenLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->hide();
    return l;
}

// The picture is drawn at the label's own size.
QLabel *banner(QWidget *parent, const char *name, const char *svg, const QRect &r)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    l->setPixmap(FormKit::picture(QLatin1String(svg), r.size()));
    return l;
}

} // namespace

const QVector<FieldRow> &TfrmScadenzario::fieldTable()
{
    return kFields;
}

// archivePath reads lblFile each time it is called, so the card follows the year last opened with
// Apri. lblFile itself is created in the first lines of the body.
TfrmScadenzario::TfrmScadenzario(QWidget *parent)
    : CardForm({.objectName = QStringLiteral("TfrmScadenzario"),
                .caption = QStringLiteral(" Quindora 5.0 - Scadenzario Manutenzioni"),
                .gradientTop = QColor(0x8E, 0x44, 0xAD),
                .panelSize = QSize(995, 692),
                .layout = &AppointmentRecord::layout(),
                .archivePath = [this] { return lblFile->text(); },
                .required = kRequired,
                .readyText = QStringLiteral("Pronto per archiviare una nuova scheda..."),
                .insertedText = QStringLiteral("La scheda corrente \u00e8 stata salvata in archivio.")},
               parent)
{
    QFrame *pan = panel();
    // lblData and lblOra are record fields that the card fills at save time. lblFile is not in the
    // layout and carries only the year file's path.
    lblFile = hiddenLabel(pan, "lblFile");
    hiddenLabel(pan, "lblData");
    hiddenLabel(pan, "lblOra");
    addToolbar({{"cmdPrimo", "Prima", "primo"},           {"cmdIndietro", "Indietro", "indietro"},
                {"cmdAvanti", "Avanti", "avanti"},         {"cmdUltimo", "Ultima", "ultimo"},
                {"cmdNuovo", "Nuovo", "nuovo"},            {"cmdSalva", "Salva", "salva"},
                {"cmdDuplica", "Duplica", "duplica"},      {"cmdTrova", "Trova", "trova"},
                {"cmdStampa", "Stampa", "stampa"},         {"cmdEsporta", "Esporta", "esporta"},
                {"cmdDaEffettuare", "Da fare", "nuovo"},   {"cmdEffettuate", "Effettuate", "entrati"},
                {"cmdDaConfermare", "In attesa", "orologio"}, {"cmdImporta", "Importa", "tile_flotta"},
                {"cmdGuida", "Guida", "guida"},            {"cmdEsci", "Esci", "esci"}},
               8, 56, 62);

    // Date and time of the appointment, notice days, the two states.
    const auto group = [pan](const char *title, const QRect &r) {
        auto *g = new QGroupBox(QLatin1String(title), pan);
        g->setGeometry(r);
        g->setFont(FormKit::verdana(12, true));
        return g;
    };
    const auto dropDown = [](QWidget *parent, const char *name, const char *label, const QStringList &items, const QRect &r) {
        // The caption sits 20 pixels above the drop-down it names.
        addLabel(parent, QLatin1String(label), QRect(r.x(), r.y() - 20, r.width() + 20, 18));
        auto *c = new QComboBox(parent);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(r);
        c->setFont(FormKit::verdana(12));
        // Month names must match with their capital letter.
        new ListOnly(c, items, Qt::CaseSensitive);
        return c;
    };
    QGroupBox *date = group(" Data scadenza: ", QRect(kC1, kTop - 6, kW, 92));
    // Days run to 31 for every month. A day that the month lacks is refused at save by the date
    // check.
    dropDown(date, "txtGiorno", "Giorno:", numbers(1, 31), QRect(12, 52, 64, 28))->setAccessibleName(QStringLiteral("Giorno di scadenza"));
    dropDown(date, "txtMese", "Mese:", AppointmentRecord::monthNames(), QRect(88, 52, 130, 28))
        ->setAccessibleName(QStringLiteral("Mese di scadenza"));
    addLabel(date, QStringLiteral("Anno:"), QRect(232, 32, 60, 18));
    // The year is shown, not chosen: clearExtra fills it from the year opened, so each record's
    // date falls in its own file's year.
    lblAnno = addLabel(date, QString(), QRect(232, 52, 62, 28), 15, true);
    lblAnno->setObjectName(QStringLiteral("lblAnno"));
    QGroupBox *time = group(" Ora appuntamento: ", QRect(kC1, kTop + 100, kW, 92));
    dropDown(time, "txtOreApp", "Ore:", numbers(0, 23), QRect(12, 52, 64, 28))->setAccessibleName(QStringLiteral("Ora"));
    dropDown(time, "txtMinutiApp", "Minuti:", numbers(0, 59), QRect(88, 52, 64, 28))->setAccessibleName(QStringLiteral("Minuti"));

    addLabel(pan, QStringLiteral("Avvisa n."), QRect(kC1, kTop + 212, 80, 26));
    auto *avviso = new QLineEdit(pan);
    avviso->setObjectName(QStringLiteral("txtAvviso"));
    // Its key filter and centring are flagged in its kFields row, not set on this widget.
    avviso->setGeometry(kC1 + 82, kTop + 212, 50, 26);
    addLabel(pan, QStringLiteral("giorni prima della scadenza."), QRect(kC1 + 140, kTop + 212, 170, 26));
    auto *daConfermare = new QCheckBox(QStringLiteral("Appuntamento da confermare"), pan);
    daConfermare->setObjectName(QStringLiteral("chkDaConfermare"));
    daConfermare->setGeometry(kC1, kTop + 260, kW, 26);
    auto *effettuata = new QCheckBox(QStringLiteral("Manutenzione effettuata"), pan);
    effettuata->setObjectName(QStringLiteral("chkEffettuata"));
    effettuata->setGeometry(kC1, kTop + 292, kW, 26);

    addFields(kFields, {});
    addButtonBeside("impConduttore", "txtConducente", "tile_conduttori");
    addButtonBeside("btnCodFisc", "txtCodFisc", "chiave");

    panInfo = addStatusLine(pan, QStringLiteral("Pronto per archiviare una nuova scheda..."), QRect(14, 628, 968, 44));
    // The hints cover both the window and its card panel, and show in panInfo.
    installHints(this, panInfo, pagingHints() + kHints, {this, pan});
    finishSetup();

    // Both receivers register under "scadenzario", the same key that the Importa and conduttore
    // buttons pass to runDialog. Each maps a field of this card to the field of the other form it
    // takes, e.g. txtVeicolo takes txtTipo.
    Forms::addReceiver(QStringLiteral("TfrmTrovaAutomezzi"), QStringLiteral("scadenzario"), this,
                       {{"txtVeicolo", {"txtTipo"}}, {"txtMarca", {"txtMarca"}}, {"txtModello", {"txtModello"}},
                        {"txtColore", {"txtColore"}}, {"txtAlimentazione", {"txtAlimentazione"}}, {"txtTarga", {"txtTarga"}}});
    Forms::addReceiver(QStringLiteral("TfrmTrovaAnagrafica"), QStringLiteral("scadenzario"), this,
                       {{"txtConducente", {"txtConducente"}}, {"txtCodFisc", {"txtCodFisc"}}, {"txtRecapito", {"txtRecapito"}}});
    onClick("cmdTrova", [this] {
        // The search dialog lives on the stack for the length of the modal run, and lblMemory is
        // set before the run starts.
        TfrmTrovaScadenzario search(this);
        search.lblMemory->setText(QStringLiteral("Scadenzario"));
        Platform::runModal(&search);
    });
    onClick("cmdEsporta", [this] { Platform::runFresh<TfrmExpScadenzario>(this); });
    onClick("cmdStampa", [this] { cmdStampaClick(); });
    onClick("cmdDaEffettuare", [this] { Platform::runFresh<TfrmConfermati>(this); });
    onClick("cmdEffettuate", [this] { Platform::runFresh<TfrmNonConfermati>(this); });
    onClick("cmdDaConfermare", [this] { Platform::runFresh<TfrmDaConfermare>(this); });
    onClick("cmdImporta", [this] { Forms::runDialog(QStringLiteral("TfrmTrovaAutomezzi"), this, QStringLiteral("scadenzario")); });
    onClick("impConduttore", [this] { Forms::runDialog(QStringLiteral("TfrmTrovaAnagrafica"), this, QStringLiteral("scadenzario")); });
    // Passes the codice fiscale as typed, untrimmed.
    onClick("btnCodFisc", [this] { Forms::runAction(QStringLiteral("ControlloCodiceFiscale"), this, field("txtCodFisc")->text()); });
    onClick("cmdGuida", [this] { TfrmGuida::showTopic(this, helpTitle(), QStringLiteral("scadenzario")); });

    // The start panel is built last, after the card panel and all its controls.
    buildStartFace();
}

void TfrmScadenzario::buildStartFace()
{
    panAvvio = addPanel(QStringLiteral("panAvvio"), QSize(760, 620));
    QFrame *pan = panAvvio;
    addMenuTitle(pan, QStringLiteral("tile_scadenzario"), QStringLiteral("Scadenzario Manutenzioni"), QColor(0x6C, 0x34, 0x83), QPoint(30, 24), 80);

    QLabel *access = addLabel(pan, QStringLiteral("Accedi all'archivio annuale per inserire o modificare le scadenze."), QRect(40, 130, 300, 40));
    access->setWordWrap(true);
    addLabel(pan, QStringLiteral("Anno:"), QRect(40, 184, 80, 18));
    txtAnno = addYearField(pan, QStringLiteral("txtAnno"), QRect(40, 204, 90, 30));
    QPushButton *apri = addButton(pan, QStringLiteral("btnApri"), QStringLiteral("Apri"), QRect(146, 202, 110, 34));
    QLabel *hint = addLabel(pan, QStringLiteral("Indicare l'anno solare e premere Apri."), QRect(40, 244, 300, 36));
    hint->setWordWrap(true);

    // The imminent deadlines: one of two banners, and OK for their list.
    imgPresenti = banner(pan, "imgPresenti", "banner_presenti", QRect(40, 296, 300, 90));
    imgAssenti = banner(pan, "imgAssenti", "banner_assenti", QRect(40, 296, 300, 90));
    // Both banners share one rectangle. imgPresenti starts hidden, so the other banner shows until
    // a check finds a deadline.
    imgPresenti->hide();
    // Holds the notices written by checkImminent, and is hidden when there are none.
    lblEsclusi = ListOps::addExcludedNotice(pan, QRect(40, 390, 350, 76));
    lblEsclusi->setWordWrap(true);
    lblEsclusi->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    addLabel(pan, QStringLiteral("Visualizza le scadenze imminenti."), QRect(40, 470, 300, 20), 12, true);
    QLabel *ok = addLabel(pan, QStringLiteral("Premere OK per ottenere l'elenco delle scadenze."), QRect(40, 492, 200, 40));
    ok->setWordWrap(true);
    btnOK = addButton(pan, QStringLiteral("btnOK"), QStringLiteral("OK"), QRect(250, 496, 90, 34));
    // Stays disabled until a check finds an imminent deadline.
    btnOK->setEnabled(false);

    calAppuntamenti = new QCalendarWidget(pan);
    calAppuntamenti->setObjectName(QStringLiteral("calAppuntamenti"));
    calAppuntamenti->setGeometry(400, 130, 320, 250);
    // The Italian locale gives Italian month and day names in the calendar header.
    calAppuntamenti->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    calAppuntamenti->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calAppuntamenti->setSelectedDate(Clock::today());
    // Paging takes the selected day along to the month shown (its last day
    // when that month is shorter), so the lists follow what is on screen.
    connect(calAppuntamenti, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        const QDate selected = calAppuntamenti->selectedDate();
        // When setSelectedDate itself changes the page, the page already matches the selection, so
        // the signal it raises stops here. Example: 31 January paged to February 2023 selects 28
        // February.
        if (selected.year() != year || selected.month() != month)
            calAppuntamenti->setSelectedDate(QDate(year, month, std::min(selected.day(), QDate(year, month, 1).daysInMonth())));
    });
    auto *giorno = new PictureButton(QStringLiteral("btnGiorno"), QStringLiteral("Scadenze del giorno"), QStringLiteral("calendario"), pan);
    giorno->setGeometry(420, 394, 130, 70);
    auto *mese = new PictureButton(QStringLiteral("btnMese"), QStringLiteral("Scadenze del mese"), QStringLiteral("tile_scadenzario"), pan);
    mese->setGeometry(570, 394, 130, 70);

    const auto [guida, esci] = addHelpAndExit(pan, 550);

    installFields(this, {yearRow("txtAnno", "btnApri")}, FieldStyle::HighlightFrame);
    connect(apri, &QPushButton::clicked, this, &TfrmScadenzario::btnApriClick);
    connect(giorno, &QToolButton::clicked, this, [this] {
        // Each list takes the calendar's selected date at the moment of the click.
        TfrmExpGiornaliere list(calAppuntamenti->selectedDate(), this);
        Platform::runModal(&list);
    });
    connect(mese, &QToolButton::clicked, this, [this] {
        TfrmExpMensili list(calAppuntamenti->selectedDate(), this);
        Platform::runModal(&list);
    });
    connect(btnOK, &QPushButton::clicked, this, [this] { Platform::runFresh<TfrmExpImminenti>(this); });
    connect(guida, &ClickPicture::clicked, this, [this] { TfrmGuida::showTopic(this, helpTitle(), QStringLiteral("scadenzario")); });
    // Closing runs closeEvent, which returns to the start panel.
    connect(esci, &ClickPicture::clicked, this, &QWidget::close);
}

QComboBox *TfrmScadenzario::combo(const char *name) const
{
    // Returns null when no combo has that name; callers pass only the four built in the
    // constructor.
    return findChild<QComboBox *>(QLatin1String(name));
}

void TfrmScadenzario::showEvent(QShowEvent *e)
{
    CardForm::showEvent(e);
    // Shows raised by the window system, such as restoring a minimized window, leave everything as
    // it was; only shows from the application reset the window.
    if (e->spontaneous())
        return;
    setWindowTitle(QStringLiteral(" Quindora 5.0 - Scadenzario Manutenzioni"));
    showPanel(panAvvio);
    // The year field starts at the current year, ready for Apri.
    txtAnno->setText(Clock::today().toString(QStringLiteral("yyyy")));
    txtAnno->setFocus();
    // The check runs on every such show, so the banner reflects today's files.
    checkImminent();
}

void TfrmScadenzario::closeEvent(QCloseEvent *e)
{
    showPanel(panAvvio);
    // Stops the alert sound that checkImminent may have started.
    Platform::stopSound();
    CardForm::closeEvent(e);
}

void TfrmScadenzario::checkImminent()
{
    AppointmentRecord::Imminence found;
    try {
        // On a throw the function returns before touching any widget, so the banners, the OK
        // button and the notices keep their last state.
        found = AppointmentRecord::checkImminent(Clock::today());
    } catch (const std::exception &) {
        // The signal never reports an error: the banner stays as it was.
        return;
    }
    imgPresenti->setVisible(found.any);
    imgAssenti->setVisible(!found.any);
    // OK opens the imminent list, so it is offered only when that list has something in it.
    btnOK->setEnabled(found.any);
    // Records and next year's file left out are named, so the user knows to look.
    QStringList notices;
    if (found.excluded > 0)
        notices << excludedNotice(found.excluded);
    if (!found.unreadableYear.isEmpty())
        notices << QStringLiteral("L'archivio dell'anno %1 non \u00e8 leggibile: le sue scadenze sono state escluse dal riepilogo.")
                       .arg(found.unreadableYear);
    lblEsclusi->setText(notices.join(QLatin1Char('\n')));
    lblEsclusi->setVisible(!notices.isEmpty());
    // The alert sounds only when a deadline is found; closeEvent stops it.
    if (found.any)
        Platform::playSound(shippedFilePath(QStringLiteral("Avviso.mp3")));
}

void TfrmScadenzario::btnApriClick()
{
    // A year that fails isYear keeps the start panel showing and returns focus to the field.
    if (!FormRules::isYear(txtAnno->text())) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(FormRules::kYearWarning));
        txtAnno->setFocus();
        return;
    }
    // Trimmed once here. clearExtra copies it into lblAnno, and path() trims it as well.
    m_year = FormRules::trimmed(txtAnno->text());
    // Set before the card panel shows, because the card's archive path is read from this label.
    lblFile->setText(AppointmentRecord::path(m_year));
    setWindowTitle(QStringLiteral(" Quindora 5.0 - Scadenzario Manutenzioni anno ") + m_year);
    showPanel(panel());
    // Clearing after the path is set gives a blank card for the newly opened year.
    clearCard();
}

void TfrmScadenzario::resetDateAndTime()
{
    for (const char *name : {"txtGiorno", "txtMese", "txtOreApp", "txtMinutiApp"}) {
        QComboBox *c = combo(name);
        // Index -1 clears the selection, and an empty edit text clears whatever was typed.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    // Hour and minutes restart at "00", while day and month stay empty so the user must choose a
    // date.
    combo("txtOreApp")->setEditText(QStringLiteral("00"));
    combo("txtMinutiApp")->setEditText(QStringLiteral("00"));
    combo("txtGiorno")->setFocus();
}

void TfrmScadenzario::clearExtra()
{
    lblAnno->setText(m_year);
    // The cost starts at "0,00", using a comma as the decimal separator.
    field("txtCosto")->setText(QStringLiteral("0,00"));
    resetDateAndTime();
}

void TfrmScadenzario::duplicateExtra()
{
    // A duplicate keeps every other field but must be given a new date and time.
    resetDateAndTime();
}

bool TfrmScadenzario::checkBeforeSave()
{
    // An empty cost is saved as "0,00"; this check itself never refuses.
    if (trimmedText("txtCosto").isEmpty())
        field("txtCosto")->setText(QStringLiteral("0,00"));
    return true;
}

bool TfrmScadenzario::checkAfterRequired()
{
    // Shows the message, moves focus to the named widget and returns false, which refuses the
    // save.
    const auto refuse = [this](Platform::MessageKind kind, const QString &message, const char *focus) {
        notice(kind, message);
        findChild<QWidget *>(QLatin1String(focus))->setFocus();
        return false;
    };
    // The drop-downs give e.g. "09" and "30", so lblOra reads "09:30", filling the five characters
    // of its field.
    findChild<QLabel *>(QStringLiteral("lblOra"))->setText(trimmedText("txtOreApp") + QLatin1Char(':') + trimmedText("txtMinutiApp"));
    // The year comes from lblAnno, the year that was opened. E.g. "05", "Marzo" and "2024" give
    // "05/03/2024".
    const QString date = AppointmentRecord::composeDate(trimmedText("txtGiorno"), trimmedText("txtMese"), lblAnno->text());
    const QString twoBreaks = QStringLiteral("\n\r\n\r");
    // Empty when the month text is not one of the month names.
    if (date.isEmpty())
        return refuse(Platform::MessageKind::Warning,
                      QStringLiteral("Attenzione: selezionare il mese dal menu a cascata.") + twoBreaks
                          + QStringLiteral("Per poter salvare la scheda \u00e8 necessario indicare una data valida."),
                      "txtMese");
    // Written before the check below runs, so a refused date stays in lblData.
    findChild<QLabel *>(QStringLiteral("lblData"))->setText(date);
    // E.g. 31 and Febbraio give "31/02/2024", which is not a valid date, and focus then goes to
    // the day.
    if (!FormRules::parseDate(date).isValid())
        return refuse(Platform::MessageKind::Plain,
                      QStringLiteral("Attenzione: la data ") + date + QStringLiteral(" non esiste.") + twoBreaks
                          + QStringLiteral("Per poter salvare la scheda \u00e8 necessario indicare una data valida."),
                      "txtGiorno");
    return true;
}

void TfrmScadenzario::cmdStampaClick()
{
    // Twenty-four rows, the last four blank, one for each pair of memos the loop below adds. The
    // count must stay at 24 to match that loop.
    const std::pair<const char *, QString> rows[] = {
        {"Data scadenza:", trimmedText("txtGiorno") + QLatin1Char(' ') + trimmedText("txtMese") + QLatin1Char(' ') + trimmedText("lblAnno")},
        {"Ora appuntamento:", trimmedText("txtOreApp") + QLatin1Char(':') + trimmedText("txtMinutiApp")},
        {"Giorni preavviso:", trimmedText("txtAvviso")},
        {"Conduttore:", trimmedText("txtConducente")},
        {"Codice fiscale:", trimmedText("txtCodFisc")},
        {"Recapito preferenziale:", trimmedText("txtRecapito")},
        {"Tipo veicolo:", trimmedText("txtVeicolo")},
        {"Marca:", trimmedText("txtMarca")},
        {"Modello:", trimmedText("txtModello")},
        {"Colore:", trimmedText("txtColore")},
        {"Alimentazione:", trimmedText("txtAlimentazione")},
        {"Targa:", trimmedText("txtTarga")},
        {"Tipo manutenzione:", trimmedText("txtManutenzione")},
        {"Dettagli intervento:", trimmedText("txtDettagli")},
        {"Ricambi sostituiti:", trimmedText("txtOfficina")},
        {"Costo intervento:", trimmedText("txtCosto")},
        {"Meccanico esecutore:", trimmedText("txtContatto")},
        {"Note:", trimmedText("txtNote")},
        {"Appuntamento da confermare:", trimmedText("chkDaConfermare")},
        {"Manutenzione effettuata:", trimmedText("chkEffettuata")},
        {" ", QStringLiteral(" ")},
        {" ", QStringLiteral(" ")},
        {" ", QStringLiteral(" ")},
        {" ", QStringLiteral(" ")},
    };
    Report::Sheet sheet;
    QImage logo(170, 130, QImage::Format_ARGB32);
    // The transparent fill leaves the logo without a background on the sheet.
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        // The 130-wide picture starts at 20, centring it in the 170-wide image: 20 + 130 + 20 =
        // 170.
        QSvgRenderer(QStringLiteral(":/icons/tile_scadenzario.svg")).render(&p, QRectF(20, 0, 130, 130));
    }
    // 17 by 13 on the sheet keeps the image's 170 by 130 proportions.
    sheet.setPicture(QRectF(3, 3, 17, 13), logo);
    sheet.addMemo(QStringLiteral("txtTitolo"), {QRectF(23, 3, 165, 9), QStringLiteral("SCHEDA SCADENZA MANUTENZIONE"),
                                                Report::font(QStringLiteral("Arial"), 16), Qt::black, Qt::transparent, false, Qt::AlignCenter});
    const auto line = [&sheet](const char *name, double top) {
        // A memo 0.3 high, filled black, draws a horizontal rule.
        sheet.addMemo(QLatin1String(name), {QRectF(3, top, 185, 0.3), QString(), QFont(), Qt::black, Qt::black});
    };
    line("shpLinea01", 16);
    for (int i = 0; i < 24; ++i) {
        // Rows step by 10 from 24, so the 24th starts at 254 and ends at 260, above the second
        // rule at 265.
        const double top = 24 + 10 * i;
        // Memo names run from "01" to "24".
        const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        sheet.addMemo(QStringLiteral("titCampo") + n, {QRectF(3, top, 52, 6), QString::fromUtf8(rows[i].first),
                                                       Report::font(QStringLiteral("Arial"), 9, true)});
        sheet.addMemo(QStringLiteral("txtCampo") + n, {QRectF(60, top, 128, 6), rows[i].second, Report::font(QStringLiteral("Arial"), 10)});
    }
    line("shpLinea02", 265);
    sheet.addMemo(QStringLiteral("txtCalce"),
                  {QRectF(3, 269, 185, 6), ListOps::footerWithTime(), Report::font(QStringLiteral("Arial"), 8)});
    try {
        // Prints at once. Any std::exception from printing becomes a warning instead of leaving
        // the function.
        Platform::print(this, {.document = QStringLiteral("Scheda scadenza manutenzione"),
                               .way = Platform::PrintWay::Direct,
                               .render = [&sheet](QPrinter &printer, int) { sheet.render(printer); }});
    } catch (const std::exception &) {
        notice(Platform::MessageKind::Warning, QStringLiteral("Attenzione: la stampa del documento non \u00e8 andata a buon fine."));
    }
}
