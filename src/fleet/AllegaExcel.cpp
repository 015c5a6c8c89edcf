/*
 * Shows and edits the cost records of one vehicle card in a modal dialog whose two panels cover
 * the same area. One panel lists the costs with their total and offers search, import and print;
 * the other edits one cost. The static open checks the card before running the dialog, and each
 * show made by the program derives the cost file from the card's saved position and fills the
 * list. Two hidden labels carry the state the buttons share: lblFile holds the file path and
 * lblPosizione the position of the cost in the edit panel, empty for a new one.
 */
#include "fleet/AllegaExcel.h"
#include "kit/ImportWindow.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/FormRules.h"
#include "fleet/Autoparco.h"
#include "fleet/CostRecord.h"
#include "kit/CardForm.h"
#include "kit/FormKit.h"
#include "kit/ListWindows.h"
#include "kit/Platform.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

using R = FieldRow;

// Each row names a control and then the control after it, the last row leading back to txtData;
// only the amount takes amount keys and two decimals.
const QVector<FieldRow> kFields = {
    {"txtData", "txtCausale"},
    {"txtCausale", "txtPagatore"},
    {"txtPagatore", "txtBeneficiario"},
    {"txtBeneficiario", "txtImporto"},
    {"txtImporto", "txtData", R::AmountKeys | R::TwoDecimals},
};

// Read by index alongside kFields in the constructor, so both must keep the same order and count.
const char *const kLabels[] = {"Data:", "Causale:", "Pagatore:", "Beneficiario:", "Importo: \u20ac"};

// One message for each field that must not be empty when saving.
const QVector<RequiredField> kRequired = {
    {"txtData", "Attenzione: per salvare la scheda \u00e8 necessario indicare la data del costo sostenuto."},
    {"txtCausale", "Attenzione: per salvare la scheda \u00e8 necessario indicare la causale del costo."},
    {"txtPagatore", "Attenzione: per salvare la scheda \u00e8 necessario indicare il nome del pagatore."},
    {"txtBeneficiario", "Attenzione: per salvare la scheda \u00e8 necessario indicare il nome del beneficiario."},
    {"txtImporto", "Attenzione: per salvare la scheda \u00e8 necessario indicare l'importo pagato."},
};

// A missing control gives an empty string, which the checks in open treat like an empty field.
QString cardText(TfrmAutoparco *card, const char *name)
{
    auto *e = card->findChild<QLineEdit *>(QLatin1String(name));
    return e ? FormRules::trimmed(e->text()) : QString();
}

// Used for the title, the import's archive name and the print heading, in the form make, model,
// "targata", plate.
QString vehicleName(TfrmAutoparco *card)
{
    return cardText(card, "txtMarca") + QLatin1Char(' ') + cardText(card, "txtModello") + QStringLiteral(" targata ")
           + cardText(card, "txtTarga");
}

// The lambda reads lblFile when it is called, so the path in effect at that moment is used.
ListSource costSource(QLabel *lblFile)
{
    return {[lblFile] { return lblFile->text(); }, CostRecord::layout().size(), &CostRecord::line()};
}

} // namespace

void TfrmAllegaExcel::open(TfrmAutoparco *card)
{
    // Shows the warning and, when a control name is given, moves the focus to that field on the
    // card.
    const auto warn = [card](const char *text, const char *focus) {
        Platform::notice(card, Platform::MessageKind::Warning, QString::fromUtf8(text));
        if (focus)
            if (auto *e = card->findChild<QLineEdit *>(QLatin1String(focus)))
                e->setFocus();
    };
    // An empty position means the vehicle card has never been saved, and the cost file is named
    // from that position, so there is nothing to open yet.
    if (FormRules::trimmed(card->lblPosizione->text()).isEmpty())
        return warn(CostText::kNotSaved, nullptr);
    if (cardText(card, "txtMarca").isEmpty())
        return warn(CostText::kNoMake, "txtMarca");
    if (cardText(card, "txtModello").isEmpty())
        return warn(CostText::kNoModel, "txtModello");
    if (cardText(card, "txtTarga").isEmpty())
        return warn(CostText::kNoPlate, "txtTarga");
    // The card is both the vehicle source and the parent; the dialog lives on the stack for the
    // modal run only.
    TfrmAllegaExcel dialog(card, card);
    Platform::runModal(&dialog);
}

TfrmAllegaExcel::TfrmAllegaExcel(TfrmAutoparco *card, QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmAllegaExcel"), QStringLiteral(" Gestione costi veicolo"), QSize(900, 620), parent, CloseButton::Yes),
      m_card(card)
{
    // The same size as given to SmallWindow; both panels fill it, and the visible one is chosen by
    // hiding the other.
    const int w = 900, h = 620;

    // List panel.
    panContainer = new QFrame(this);
    panContainer->setObjectName(QStringLiteral("panContainer"));
    panContainer->setGeometry(0, 0, w, h);
    auto *logo = new QLabel(panContainer);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setGeometry(16, 12, 48, 48);
    logo->setPixmap(FormKit::picture(QStringLiteral("costi"), QSize(48, 48)));
    lblTitolo = addLabel(panContainer, QStringLiteral("TIPO E TARGA VEICOLO"), QRect(76, 12, w - 92, 28), 17, true);
    lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    addLabel(panContainer,
             QStringLiteral("Per modificare una voce in elenco, selezionarla con un clic e premere il pulsante Modifica costo."),
             QRect(76, 42, w - 92, 20), 11);
    lstRecords = new LinesList(QStringLiteral("lstRecords"), panContainer);
    lstRecords->setGeometry(16, 70, w - 32, 370);
    lblEsclusi = ListOps::addExcludedNotice(panContainer, QRect(20, 444, w - 300, 22));
    addLabel(panContainer, QStringLiteral("Totale costi:"), QRect(w - 290, 446, 120, 24), 13, true);
    lblTotale = addLabel(panContainer, QStringLiteral("0,00"), QRect(w - 170, 446, 154, 24), 13, true);
    lblTotale->setObjectName(QStringLiteral("lblTotale"));
    lblTotale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addLabel(panContainer,
             QStringLiteral("Immettere una o pi\u00f9 parole consecutive presenti nella scheda in elenco da cercare e premere il pulsante Trova."),
             QRect(20, 480, w - 40, 20), 11);
    // The search box belongs to ListSearch; txtTrova keeps it so that showEvent can focus it.
    m_search = new ListSearch(panContainer, lstRecords, QPoint(20, 506));
    txtTrova = m_search->field();
    QPushButton *aggiungi = addButton(panContainer, QStringLiteral("btnAggiungi"), QStringLiteral("Aggiungi costo"), QRect(20, 566, 150, 36));
    QPushButton *modifica = addButton(panContainer, QStringLiteral("btnModifica"), QStringLiteral("Modifica costo"), QRect(180, 566, 150, 36));
    QPushButton *importa = addButton(panContainer, QStringLiteral("btnImporta"), QStringLiteral("Importa costi"), QRect(340, 566, 150, 36));
    importa->setAccessibleName(QStringLiteral("Importa costi da un foglio di calcolo"));
    connect(importa, &QPushButton::clicked, this, &TfrmAllegaExcel::btnImportaClick);
    QPushButton *stampa = addButton(panContainer, QStringLiteral("btnStampa"), QStringLiteral("Stampa riepilogo"), QRect(w - 300, 566, 160, 36));
    QPushButton *chiudi = addButton(panContainer, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), QRect(w - 130, 566, 110, 36));
    connect(aggiungi, &QPushButton::clicked, this, &TfrmAllegaExcel::btnAggiungiClick);
    connect(modifica, &QPushButton::clicked, this, &TfrmAllegaExcel::btnModificaClick);
    connect(stampa, &QPushButton::clicked, this, &TfrmAllegaExcel::btnStampaClick);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::close);

    // Edit panel.
    panCosti = new QFrame(this);
    panCosti->setObjectName(QStringLiteral("panCosti"));
    panCosti->setGeometry(0, 0, w, h);
    // The edit panel starts hidden and showEditPanel swaps it in; its own buttons only save or
    // close, so it never switches back to the list.
    panCosti->hide();
    auto *logo2 = new QLabel(panCosti);
    logo2->setGeometry(16, 12, 48, 48);
    logo2->setPixmap(FormKit::picture(QStringLiteral("costi"), QSize(48, 48)));
    addLabel(panCosti, QStringLiteral("Immettere i dati nei campi sottostanti e premere Salva."), QRect(76, 24, w - 92, 24), 14, true);
    for (int i = 0; i < kFields.size(); ++i) {
        // Fields stack 70 px apart from y 90: the fifth, txtImporto, sits at 90 + 4 × 70 = 370,
        // its edit 22 px below. Only the date edit is 160 px wide, leaving room for the calendar
        // button at x 346.
        const int y = 90 + i * 70;
        addLabel(panCosti, QString::fromUtf8(kLabels[i]), QRect(180, y, 400, 20));
        auto *e = new QLineEdit(panCosti);
        e->setObjectName(QLatin1String(kFields[i].control));
        e->setGeometry(180, y + 22, i == 0 ? 160 : 520, 28);
    }
    auto *impData = new PictureButton(QStringLiteral("impData"), QString(), QStringLiteral("calendario"), panCosti, QSize(22, 22));
    impData->setGeometry(346, 110, 32, 32);
    impData->setToolTip(QStringLiteral("Data di oggi"));
    // Fills the date field with today's date, formatted by FormRules::formatDate.
    connect(impData, &QToolButton::clicked, this, [this] { field("txtData")->setText(FormRules::formatDate(Clock::today())); });
    field("txtImporto")->setAlignment(Qt::AlignRight);
    QPushButton *salva = addButton(panCosti, QStringLiteral("btnSalva"), QStringLiteral("Salva"), QRect(w - 252, 566, 110, 36));
    QPushButton *close = addButton(panCosti, QStringLiteral("cmdClose"), QStringLiteral("Chiudi"), QRect(w - 130, 566, 110, 36));
    connect(salva, &QPushButton::clicked, this, &TfrmAllegaExcel::btnSalvaClick);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Hidden holders of shared state: the record position being edited, and below it the cost file
    // path.
    lblPosizione = new QLabel(panCosti);
    lblPosizione->setObjectName(QStringLiteral("lblPosizione"));
    lblPosizione->hide();
    lblFile = new QLabel(panCosti);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->hide();
    installFields(this, kFields, FieldStyle::PaintedBackground, {}, &CostRecord::layout());
}

QLineEdit *TfrmAllegaExcel::field(const char *name) const
{
    // Searches only the edit panel, by the object names the constructor set from kFields.
    return panCosti->findChild<QLineEdit *>(QLatin1String(name));
}

void TfrmAllegaExcel::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    // A spontaneous show comes from the window system, as when a minimised window is restored;
    // only a show made by the program reloads the list and clears the search.
    if (e->spontaneous())
        return;
    m_search->reset();
    lblTotale->setText(QStringLiteral("0,00"));
    lblTitolo->setText(vehicleName(m_card));
    // The cost file is derived from the card's position, which open made sure is not empty.
    lblFile->setText(CostRecord::path(FormRules::trimmed(m_card->lblPosizione->text()).toLongLong()));
    fillList();
    txtTrova->setFocus();
}

void TfrmAllegaExcel::fillList()
{
    // Emptied first, so when reading throws the list stays empty instead of keeping earlier lines.
    lstRecords->linesModel()->setLines({});
    try {
        CostRecord::Costs costs = CostRecord::read(lblFile->text());
        lstRecords->linesModel()->setLines(std::move(costs.lines));
        ListOps::showExcluded(lblEsclusi, costs.excluded);
        // The total text comes from the reader with the euro sign in front; when lines were
        // excluded, a mark follows it.
        lblTotale->setText(QStringLiteral("\u20ac ") + costs.total
                           + (costs.excluded ? QLatin1Char(' ') + excludedTotalMark(costs.excluded) : QString()));
        // A large total takes a smaller type rather than lose its sign.
        QFont font = lblTotale->font();
        // Tries 13 px down to 7 px and keeps the first size whose text fits the label width less 2
        // px; when none fits, the font stays at 7 px.
        for (int px = 13; px > 6; --px) {
            font.setPixelSize(px);
            if (QFontMetrics(font).horizontalAdvance(lblTotale->text()) <= lblTotale->width() - 2)
                break;
        }
        lblTotale->setFont(font);
    } catch (const ArchiveTooLarge &) {
        Platform::plain(this, archiveTooLargeText(kMaxListLines));
    } catch (const std::exception &) {
        Platform::plain(this, accessFailureText());
    }
}

void TfrmAllegaExcel::btnImportaClick()
{
    const QString path = lblFile->text();
    // The path is captured by value, so the import writes into the file this dialog shows.
    const qint64 first = ImportWindow::run(this, {.objectName = QStringLiteral("TfrmImportaCosti"),
                                                  .archiveName = QStringLiteral("costi di ") + vehicleName(m_card),
                                                  .target = &CostRecord::importTarget(),
                                                  .archivePath = [path] { return path; },
                                                  .templateName = QStringLiteral("Modello_Costi_Veicolo.xlsx")});
    // Only a positive result reloads the list; any other result leaves it as it was.
    if (first > 0) {
        // The list shows the costs as the file now holds them.
        fillList();
        lstRecords->setFocus();
    }
}

void TfrmAllegaExcel::closeEvent(QCloseEvent *e)
{
    // Drops the loaded lines before the base class handles the close.
    lstRecords->linesModel()->setLines({});
    SmallWindow::closeEvent(e);
}

void TfrmAllegaExcel::showEditPanel()
{
    panContainer->hide();
    panCosti->show();
    field("txtData")->setFocus();
}

void TfrmAllegaExcel::btnAggiungiClick()
{
    // The four text fields are emptied and the amount set to 0,00, and clearing lblPosizione makes
    // the next save see position 0 and insert.
    for (const char *name : {"txtData", "txtCausale", "txtPagatore", "txtBeneficiario"})
        field(name)->clear();
    field("txtImporto")->setText(QStringLiteral("0,00"));
    lblPosizione->clear();
    showEditPanel();
}

void TfrmAllegaExcel::btnModificaClick()
{
    // An empty list and a missing selection get separate messages.
    if (lstRecords->lineCount() == 0) {
        Platform::notice(this, Platform::MessageKind::Information, QString::fromUtf8(CostText::kModifyEmpty));
        return;
    }
    const int row = lstRecords->selectedRow();
    if (row < 0) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(CostText::kModifyNoSelection));
        return;
    }
    // The callback runs with the stored bytes: it fills the five fields, shows the position in
    // lblPosizione, and keeps bytes and position as the baseline that the next save compares
    // against.
    const bool read = ListOps::openFromList(costSource(lblFile), lstRecords->line(row), [this](const QByteArray &bytes, qint64 position) {
        const Record record(CostRecord::layout(), bytes);
        for (const FieldRow &f : kFields)
            setControlText(field(f.control), record.text(f.control));
        lblPosizione->setText(QString::number(position));
        m_loaded = bytes;
        m_loadedPosition = position;
    });
    // A failed read closes the dialog instead of switching to the edit panel.
    if (!read) {
        close();
        return;
    }
    showEditPanel();
}

void TfrmAllegaExcel::btnSalvaClick()
{
    // The amount field normalises when it loses the focus.
    setFocus();
    // The required fields are checked only after the amount has normalised.
    if (!checkRequired(this, kRequired))
        return;
    const RecordLayout &layout = CostRecord::layout();
    Record record(layout);
    // Each text must fit its slot in the cost layout, looked up by the control name; the first one
    // too long stops the save with the focus on it and nothing written.
    for (const FieldRow &f : kFields) {
        QLineEdit *e = field(f.control);
        // An amount normalised beyond the field is refused, never cut.
        if (!FormKit::fitsRecord(e, layout.capacity(layout.indexOf(QLatin1String(f.control))))) {
            Platform::notice(this, Platform::MessageKind::Warning, FormKit::overflowText(e));
            e->setFocus();
            return;
        }
        record.setText(f.control, FormRules::trimmed(e->text()));
    }
    try {
        // An empty position, as after Aggiungi, reads as 0 and the notice below then says inserted
        // instead of saved.
        const qint64 at = FormRules::trimmed(lblPosizione->text()).toLongLong();
        QByteArray theirs;
        // The baseline bytes go along only when they belong to this position; for a new record an
        // empty array is passed instead.
        const qint64 written = storeRecord(this, lblFile->text(), layout.size(), at,
                                           m_loadedPosition == at ? m_loaded : QByteArray(), record.bytes(), &theirs);
        // Zero written means the store did not save and returned the stored bytes in theirs; they
        // fill the fields and become the baseline, so a second Salva compares against them.
        if (written == 0) {
            const Record stored(layout, theirs);
            for (const FieldRow &f : kFields)
                setControlText(field(f.control), stored.text(f.control));
            m_loaded = theirs;
            return;
        }
        // On success the saved bytes and the position written become the baseline, and a new
        // record's position now shows in lblPosizione, so the next save updates it instead of
        // inserting again.
        m_loaded = record.bytes();
        m_loadedPosition = written;
        lblPosizione->setText(QString::number(written));
        Platform::notice(this, Platform::MessageKind::Information,
                         QString::fromUtf8(at > 0 ? CardText::kSaved : CardText::kInserted));
    } catch (const std::exception &) {
        Platform::notice(this, Platform::MessageKind::Warning, accessFailureText());
    }
}

void TfrmAllegaExcel::btnStampaClick()
{
    // The list's lines are printed, then a separator and the total label's text, excluded mark
    // included.
    QStringList lines = lstRecords->lines();
    lines << QStringLiteral("--------------------------")
          << QStringLiteral("TOTALE COSTI:      ") + FormRules::trimmed(lblTotale->text());
    ListOps::print(this, QStringLiteral("Riepilogo costi sostenuti per ") + vehicleName(m_card), lines, ListOps::footerWithTime());
}
