/*
 * Builds the criteria window of the consumption summary and checks its input before the summary
 * list opens. YearField copies the year typed in txtAnno into the year labels of the two interval
 * groups. Visualizza validates the year, days and months and composes both ends into the hidden
 * labels lblDataInizio and lblDataFine. Only then does it build a TfrmRiepCosti, which reads the
 * criteria back from this window. The waiting notice goes up on button press and is hidden on
 * every way out of the click handler.
 */
#include "summaries/MenuRiepCosti.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/FormRules.h"
#include "core/TripRecord.h"
#include "kit/Forms.h"
#include "kit/Platform.h"
#include "summaries/ConsumptionSummary.h"
#include "summaries/RiepCosti.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

using R = FieldRow;

// Focus order of the fields, ending on btnVisualizza. txtCliente holds the plate and txtTarga the
// destination, so the capacities 30 and 120 belong to plate and destination. The month combos take
// 9 characters, as many as Settembre.
const QVector<FieldRow> kFields = {
    {.control = "txtAnno", .next = "txtCliente", .rules = R::DigitKeys, .capacity = 4},
    {.control = "txtCliente", .next = "txtTarga", .rules = R::UpperCase, .capacity = 30},
    {.control = "txtTarga", .next = "txtGiornoInizio", .capacity = 120},
    {.control = "txtGiornoInizio", .next = "txtMeseInizio", .capacity = 2},
    {.control = "txtMeseInizio", .next = "txtGiornoFine", .capacity = 9},
    {.control = "txtGiornoFine", .next = "txtMeseFine", .capacity = 2},
    {.control = "txtMeseFine", .next = "btnVisualizza", .capacity = 9},
};

bool isEnter(int key)
{
    // Return is the main keyboard key, Enter the keypad one; both count.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Keys that move between the fields; the field table handles Enter.
bool movesFocus(int key)
{
    return isEnter(key) || key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

// The year field: digits (the table's key rule), Backspace, Delete, Left and
// Right; any other key is swallowed. Every key released and leaving the
// field copy the year to the labels of the interval.
class YearField : public QObject
{
public:
    // Parented to the field, so the filter is deleted with it; the labels are not owned.
    YearField(QLineEdit *field, QList<QLabel *> labels)
        : QObject(field), m_field(field), m_labels(std::move(labels))
    {
        field->installEventFilter(this);
    }

protected:
    // Returning true consumes the event so the field never sees it; false lets it through.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
            case Qt::Key_Left:
            case Qt::Key_Right:
                return false;
            default:
                break;
            }
            // Enter, Tab and Backtab reach the field table for focus moves, and Paste is let
            // through. Keys with no text, such as Home or Up, and control characters such as
            // Ctrl+A are swallowed below.
            if (movesFocus(key->key()) || key->matches(QKeySequence::Paste))
                return false;
            // Printable keys pass to the table's digit filter.
            return key->text().isEmpty() || !key->text().at(0).isPrint();
        }
        case QEvent::KeyRelease:
        case QEvent::FocusOut:
            // Copying on each key release keeps the labels in step while typing; FocusOut catches
            // the text as the field is left. The labels get the trimmed text, the year
            // btnVisualizzaClick later composes into the dates.
            for (QLabel *l : std::as_const(m_labels))
                l->setText(FormRules::trimmed(m_field->text()));
            return false;
        default:
            return false;
        }
    }

private:
    QLineEdit *m_field;
    QList<QLabel *> m_labels;
};

QLabel *caption(QWidget *parent, const QString &text, int x, int y, int w)
{
    return addLabel(parent, text, QRect(x, y, w, 18));
}

QLabel *instruction(QWidget *parent, const QString &text, const QRect &r)
{
    QLabel *l = addLabel(parent, text, r);
    l->setWordWrap(true);
    return l;
}

QComboBox *listOnly(QWidget *parent, const char *name, const QStringList &items, const QRect &r)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setGeometry(r);
    combo->setFont(FormKit::verdana(12));
    new ListOnly(combo, items);
    return combo;
}

// Hidden label used as storage: the composed interval ends are kept here for TfrmRiepCosti::build
// to read.
QLabel *hiddenLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->hide();
    return l;
}

} // namespace

TfrmMenuRiepCosti::TfrmMenuRiepCosti(QWidget *parent)
    : ModuleWindow(QStringLiteral("TfrmMenuRiepCosti"), QColor(0x3C, 0x8D, 0x5A), QSize(760, 640), parent)
{
    setWindowTitle(QStringLiteral(" Quindora 5.0 - Riepilogo consumi carburante e chilometri percorsi"));
    QFrame *pan = panel();
    addMenuTitle(pan, QStringLiteral("tile_consumi"), QStringLiteral("Riepilogo Consumi"), QColor(0x2A, 0x6B, 0x41), QPoint(36, 26), 80);
    instruction(pan, QStringLiteral("Indicare l'anno solare di interesse, la targa del veicolo e/o il luogo di destinazione."),
                QRect(136, 66, 590, 40));
    instruction(pan,
                QStringLiteral("Per ottenere il riepilogo dei consumi e dei km percorsi relativamente a tutti i viaggi, "
                               "lasciare in bianco i campi di testo."),
                QRect(40, 122, 680, 40));

    caption(pan, QStringLiteral("Anno:"), 40, 176, 80);
    txtAnno = new QLineEdit(pan);
    txtAnno->setObjectName(QStringLiteral("txtAnno"));
    txtAnno->setGeometry(40, 196, 80, 28);
    caption(pan, QStringLiteral("Targa veicolo:"), 150, 176, 200);
    txtCliente = new QLineEdit(pan);
    txtCliente->setObjectName(QStringLiteral("txtCliente"));
    txtCliente->setGeometry(150, 196, 280, 28);
    auto *impCliente = new PictureButton(QStringLiteral("impCliente"), QString(), QStringLiteral("tile_flotta"), pan, QSize(22, 22));
    impCliente->setGeometry(438, 194, 32, 32);
    impCliente->setToolTip(QStringLiteral("Importa la targa dal Parco Automezzi."));
    caption(pan, QStringLiteral("Luogo destinazione:"), 40, 240, 300);
    txtTarga = new QLineEdit(pan);
    txtTarga->setObjectName(QStringLiteral("txtTarga"));
    txtTarga->setGeometry(40, 260, 680, 28);

    instruction(pan, QStringLiteral("Indicare l'intervallo di tempo relativo al periodo da riepilogare in base alla data di partenza."),
                QRect(40, 306, 680, 40));
    struct Group {
        const char *name;
        const char *title;
        const char *day;
        const char *month;
        const char *year;
        int x;
    };
    // One loop builds both interval ends; the names give each combo the objectName that kFields
    // lists.
    const Group groups[] = {
        {"grpInizio", " Data inizio intervallo: ", "txtGiornoInizio", "txtMeseInizio", "lblAnnoInizio", 40},
        {"grpFine", " Data fine intervallo: ", "txtGiornoFine", "txtMeseFine", "lblAnnoFine", 392},
    };
    QComboBox *days[2], *months[2];
    QLabel *years[2];
    for (int i = 0; i < 2; ++i) {
        const Group &g = groups[i];
        auto *box = new QGroupBox(QLatin1String(g.title), pan);
        box->setObjectName(QLatin1String(g.name));
        box->setGeometry(g.x, 352, 328, 104);
        box->setFont(FormKit::verdana(12, true));
        caption(box, QStringLiteral("Giorno:"), 16, 32, 70);
        days[i] = listOnly(box, g.day, ConsumptionSummary::dayItems(), QRect(16, 52, 70, 28));
        caption(box, QStringLiteral("Mese:"), 104, 32, 140);
        months[i] = listOnly(box, g.month, ConsumptionSummary::monthItems(), QRect(104, 52, 140, 28));
        // Shows the placeholder ANNO until showEvent or YearField fills in the year.
        years[i] = addLabel(box, QStringLiteral("ANNO"), QRect(258, 56, 60, 22), 13, true);
        years[i]->setObjectName(QLatin1String(g.year));
    }
    txtGiornoInizio = days[0];
    txtMeseInizio = months[0];
    lblAnnoInizio = years[0];
    txtGiornoFine = days[1];
    txtMeseFine = months[1];
    lblAnnoFine = years[1];
    lblDataInizio = hiddenLabel(pan, "lblDataInizio");
    lblDataFine = hiddenLabel(pan, "lblDataFine");

    lblAttendere = addLabel(pan, QStringLiteral("Caricamento riepilogo in corso. Attendere..."), QRect(40, 472, 680, 24), 13, true);
    lblAttendere->setObjectName(QStringLiteral("lblAttendere"));
    lblAttendere->setStyleSheet(QStringLiteral("color: #B22222; background: transparent;"));
    lblAttendere->hide();

    btnVisualizza = addButton(pan, QStringLiteral("btnVisualizza"), QStringLiteral("Visualizza riepilogo"), QRect(40, 560, 220, 40));
    btnEsci = addButton(pan, QStringLiteral("btnEsci"), QStringLiteral("Esci"), QRect(600, 560, 120, 40));

    installFields(this, kFields, FieldStyle::HighlightFrame);
    // Pairs this window's txtCliente with txtTarga under the key riepcosti, the same key the
    // impCliente button passes to runDialog.
    Forms::addReceiver(QStringLiteral("TfrmTrovaAutomezzi"), QStringLiteral("riepcosti"), this, {{"txtCliente", {"txtTarga"}}});
    new YearField(txtAnno, {lblAnnoInizio, lblAnnoFine});

    connect(impCliente, &QToolButton::clicked, this,
            [this] { Forms::runDialog(QStringLiteral("TfrmTrovaAutomezzi"), this, QStringLiteral("riepcosti")); });
    // The notice is up before the button is released, while the summary builds.
    connect(btnVisualizza, &QPushButton::pressed, this, [this] {
        lblAttendere->show();
        lblAttendere->repaint();
    });
    connect(btnVisualizza, &QPushButton::clicked, this, &TfrmMenuRiepCosti::btnVisualizzaClick);
    connect(btnEsci, &QPushButton::clicked, this, &QWidget::close);
    exitOnEscape(this, btnEsci);
}

void TfrmMenuRiepCosti::showEvent(QShowEvent *e)
{
    ModuleWindow::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore from minimised. The
    // criteria are kept then and reset only when the program shows the window.
    if (e->spontaneous())
        return;
    txtCliente->clear();
    txtTarga->clear();
    for (QComboBox *c : {txtGiornoInizio, txtMeseInizio, txtGiornoFine, txtMeseFine}) {
        // Index -1 and an empty edit text leave the combo blank, so the required check in
        // btnVisualizzaClick fails until a day and month are picked.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    const QString year = Clock::today().toString(QStringLiteral("yyyy"));
    // Set on the labels directly as well, because YearField copies only on key release or
    // focus-out.
    txtAnno->setText(year);
    lblAnnoInizio->setText(year);
    lblAnnoFine->setText(year);
    txtCliente->setFocus();
}

void TfrmMenuRiepCosti::btnVisualizzaClick()
{
    // Every early exit hides the waiting notice raised on button press and, when given a widget,
    // puts focus on the one to correct.
    const auto stop = [this](QWidget *focus) {
        lblAttendere->hide();
        if (focus)
            focus->setFocus();
    };
    // Cleared first so a rejected attempt leaves no stale dates behind.
    lblDataInizio->clear();
    lblDataFine->clear();
    // Only the length is checked: a three-digit or blank year is refused here.
    if (txtAnno->text().size() != 4) {
        Platform::notice(this, Platform::MessageKind::Warning,
                         QStringLiteral("Attenzione: indicare l'anno solare utilizzando quattro cifre."));
        stop(txtAnno);
        return;
    }
    const struct {
        QComboBox *list;
        const char *message;
    } required[] = {
        {txtGiornoInizio, "Attenzione: indicare il giorno di inizio intervallo selezionandolo dall'elenco a cascata."},
        {txtMeseInizio, "Attenzione: indicare il mese di inizio intervallo selezionandolo dall'elenco a cascata."},
        {txtGiornoFine, "Attenzione: indicare il giorno di fine intervallo selezionandolo dall'elenco a cascata."},
        {txtMeseFine, "Attenzione: indicare il mese di fine intervallo selezionandolo dall'elenco a cascata."},
    };
    // Checked in the order start day, start month, end day, end month; only the first blank one is
    // reported.
    for (const auto &r : required) {
        if (FormRules::trimmed(r.list->currentText()).isEmpty()) {
            Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(r.message));
            stop(r.list);
            return;
        }
    }
    const QString twoBreaks = QStringLiteral("\n\r\n\r");
    const struct {
        QComboBox *day;
        QComboBox *month;
        QLabel *year;
        QLabel *date;
        const char *which;
    } ends[] = {
        {txtGiornoInizio, txtMeseInizio, lblAnnoInizio, lblDataInizio, "inizio"},
        {txtGiornoFine, txtMeseFine, lblAnnoFine, lblDataFine, "fine"},
    };
    for (const auto &end : ends) {
        // The year comes from the label that YearField keeps equal to the trimmed txtAnno.
        // Example: day 31, month Febbraio, year 2024 compose to 31/02/2024, which parseDate
        // rejects. An unknown month composes to an empty text, which is rejected too.
        end.date->setText(ConsumptionSummary::composeDate(end.day->currentText(), end.month->currentText(), end.year->text()));
        if (!FormRules::parseDate(end.date->text()).isValid()) {
            Platform::plain(this, QStringLiteral("Attenzione: la data ") + end.date->text() + QStringLiteral(" di ")
                                      + QLatin1String(end.which) + QStringLiteral(" intervallo non esiste.") + twoBreaks
                                      + QStringLiteral("Per poter visualizzare il riepilogo \u00e8 necessario indicare una data valida."));
            stop(end.day);
            return;
        }
    }
    // Equal ends pass, so a one-day interval is accepted. Both ends share one year, so only day
    // and month can put them out of order.
    if (FormRules::parseDate(lblDataInizio->text()) > FormRules::parseDate(lblDataFine->text())) {
        Platform::plain(this, QStringLiteral("Attenzione: la data di fine intervallo (") + lblDataFine->text()
                                  + QStringLiteral(") non pu\u00f2 essere anteriore a quella di inizio intervallo (") + lblDataInizio->text()
                                  + QStringLiteral(").") + twoBreaks
                                  + QStringLiteral("Per poter visualizzare il riepilogo \u00e8 necessario indicare un intervallo di tempo valido."));
        stop(nullptr);
        return;
    }

    // Shown again and repainted at once, since build runs before control returns to the event
    // loop.
    lblAttendere->show();
    lblAttendere->repaint();
    // Built while this window's hidden date labels still hold the checked interval, because build
    // reads them from here.
    TfrmRiepCosti list(this);
    try {
        list.build();
    } catch (const ArchiveTooLarge &) {
        Platform::plain(this, archiveTooLargeText(kMaxListLines));
        stop(nullptr);
        return;
    } catch (const std::exception &) {
        Platform::plain(this, QStringLiteral("Attenzione: il file di archivio non risulta accessibile."));
        stop(nullptr);
        return;
    }
    // The notice stays up behind the list until the modal run returns.
    Platform::runModal(&list);
    lblAttendere->hide();
}
