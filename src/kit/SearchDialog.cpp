/*
 * Builds a search dialog with two panels over the same area: a criteria panel of labelled fields
 * set two to a row, and a results panel with the list, a search field and print and close buttons.
 * Pressing Cerca reads every criterion field, builds a MatchRule over the source's record layout
 * and fills the list through ListOps::fill; only on success does the results panel replace the
 * criteria panel. Double-clicking a line hands the record to the HandOff whose token equals
 * lblMemory's text, or else to a Forms receiver registered for this dialog's object name, and then
 * closes the dialog. The free functions build callbacks bound to a card by its name, and the setup
 * of a card's summary list.
 */
#include "kit/SearchDialog.h"

#include "kit/FormKit.h"
#include "core/FormRules.h"
#include "kit/Platform.h"
#include "core/ArchiveFile.h"
#include "kit/CardForm.h"
#include "kit/Forms.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

SearchDialog::SearchDialog(const SearchSetup &setup, QWidget *parent)
    : SmallWindow(setup.objectName, setup.caption, setup.size, parent), m_setup(setup)
{
    // Both panels cover the whole fixed client size, and only one of them is shown at a time.
    const int w = setup.size.width(), h = setup.size.height();
    lblMemory = new QLabel(this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    // Never shown: its text is the token that handOff() reads to choose where a picked record
    // goes.
    lblMemory->hide();

    // Criteria.
    panAvvio = new QFrame(this);
    panAvvio->setObjectName(QStringLiteral("panAvvio"));
    panAvvio->setGeometry(0, 0, w, h);
    auto *logo = new QLabel(panAvvio);
    logo->setGeometry(24, 18, 56, 56);
    logo->setPixmap(FormKit::picture(QStringLiteral("trova"), QSize(56, 56)));
    addLabel(panAvvio, setup.caption.trimmed(), QRect(96, 20, w - 120, 28), 18, true);
    addLabel(panAvvio, QStringLiteral("Compilare uno o pi\u00f9 campi (anche con chiavi parziali) e premere Cerca."),
             QRect(96, 50, w - 120, 22));
    // Two columns share the width left after 24 px margins on each side and a 32 px gap; for w =
    // 600, colW = (600 - 80) / 2 = 260 and the second column starts at x = 24 + 292 = 316.
    const int colW = (w - 48 - 32) / 2;
    for (int i = 0; i < setup.criteria.size(); ++i) {
        const Criterion &c = setup.criteria[i];
        // Criteria fill the rows left to right, two to a row, 70 px apart: the third criterion (i
        // = 2) lands at x = 24, y = 236.
        const int x = 24 + (i % 2) * (colW + 32), y = 96 + (i / 2) * 70;
        addLabel(panAvvio, QString::fromUtf8(c.label), QRect(x, y, colW, 20));
        auto *field = new QLineEdit(panAvvio);
        field->setObjectName(QLatin1String(c.control));
        field->setGeometry(x, y + 24, colW, 30);
        field->setStyleSheet(fieldStyleSheet(Qt::white, false, "2px 4px"));
        addHighlightFrame(field, QLatin1String(c.frame));
    }
    // This runs as a second pass because `next` may name a field that is only created later in the
    // first loop, and findChild would not find it before then. Enter and Tab both follow the same
    // chain.
    for (const Criterion &c : setup.criteria) {
        auto *field = panAvvio->findChild<QLineEdit *>(QLatin1String(c.control));
        auto *next = panAvvio->findChild<QLineEdit *>(QLatin1String(c.next));
        connect(field, &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
        QWidget::setTabOrder(field, next);
    }
    auto *cerca = addButton(panAvvio, "btnCerca", QStringLiteral("Cerca"), QRect(w - 260, h - 56, 110, 36));
    auto *annulla = addButton(panAvvio, "btnAnnulla", QStringLiteral("Chiudi"), QRect(w - 138, h - 56, 110, 36));
    // Hidden: it holds the number of criteria with non-blank text, set on each search.
    lblConta = new QLabel(QStringLiteral("0"), panAvvio);
    lblConta->setObjectName(QStringLiteral("lblConta"));
    lblConta->hide();
    lblAttendere = addLabel(panAvvio, QStringLiteral("Ricerca schede in corso. Attendere..."), QRect(24, h - 50, 400, 24), 13, true);
    lblAttendere->setObjectName(QStringLiteral("lblAttendere"));
    lblAttendere->hide();
    // The wait notice is shown on press, before the click starts the search.
    connect(cerca, &QPushButton::pressed, lblAttendere, &QWidget::show);
    connect(cerca, &QPushButton::clicked, this, &SearchDialog::btnCercaClick);
    connect(annulla, &QPushButton::clicked, this, &QDialog::close);

    // Results.
    panContainer = new QFrame(this);
    panContainer->setObjectName(QStringLiteral("panContainer"));
    panContainer->setGeometry(0, 0, w, h);
    panContainer->hide();
    addLabel(panContainer, QStringLiteral("Fare doppio clic sulla voce in elenco per richiamare la scheda"), QRect(20, 14, w - 40, 22), 13, true);
    lblTrovate = addLabel(panContainer, setup.countPrefix + QStringLiteral("0 schede"), QRect(20, 38, w - 40, 20));
    lblTrovate->setObjectName(QStringLiteral("lblTrovate"));
    lstRecords = new LinesList(QStringLiteral("lstRecords"), panContainer);
    lstRecords->setGeometry(16, 64, w - 32, h - 154);
    lblEsclusi = ListOps::addExcludedNotice(panContainer, QRect(20, h - 86, w - 40, 22));
    m_search = new ListSearch(panContainer, lstRecords, QPoint(20, h - 52));
    txtTrova = m_search->field();
    auto *stampa = addButton(panContainer, "btnStampa", QStringLiteral("Stampa"), QRect(w - 252, h - 54, 110, 34));
    auto *chiudi = addButton(panContainer, "btnChiudi", QStringLiteral("Chiudi"), QRect(w - 130, h - 54, 110, 34));
    connect(stampa, &QPushButton::clicked, this,
            [this] { ListOps::print(this, m_setup.printTitle, lstRecords, ListOps::footerWithTime()); });
    connect(chiudi, &QPushButton::clicked, this, &QDialog::close);
    connect(lstRecords, &LinesList::doubleClickedAnywhere, this, &SearchDialog::handOff);
}

// Only a show made by the program, not one sent again by the window system, resets the list search
// and puts the focus on the first criterion.
void SearchDialog::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    if (e->spontaneous())
        return;
    m_search->reset();
    if (!m_setup.criteria.isEmpty())
        panAvvio->findChild<QLineEdit *>(QLatin1String(m_setup.criteria.first().control))->setFocus();
}

void SearchDialog::closeEvent(QCloseEvent *e)
{
    // Emptying the list frees the found lines, so they do not stay in memory while the dialog is
    // closed.
    lstRecords->linesModel()->setLines({});
    lblAttendere->hide();
    SmallWindow::closeEvent(e);
}

void SearchDialog::btnCercaClick()
{
    // Each criterion pairs the record field name (the `field` override, else the control name)
    // with the raw text. Blank texts are passed as well; only the count in lblConta skips them.
    QVector<QPair<const char *, QString>> criteria;
    int inUse = 0;
    for (const Criterion &c : std::as_const(m_setup.criteria)) {
        const QString text = panAvvio->findChild<QLineEdit *>(QLatin1String(c.control))->text();
        criteria.append({c.field ? c.field : c.control, text});
        if (!FormRules::trimmed(text).isEmpty())
            ++inUse;
    }
    lblConta->setText(QString::number(inUse));
    const MatchRule rule(m_setup.source.line->recordLayout(), criteria);
    ListOps::Filled filled = ListOps::fill(this, m_setup.source, [&rule](const char *record) { return rule.matches(record); });
    // In all three cases the criteria panel stays up. A cancel is silent; too many lines or a read
    // failure shows its message.
    if (filled.cancelled || filled.tooMany || filled.failed) {
        lblAttendere->hide();
        if (!filled.cancelled)
            Platform::plain(this, filled.tooMany ? archiveTooLargeText(kMaxListLines) : accessFailureText());
        return;
    }
    // The count is taken before the lines are moved into the model.
    const qsizetype found = filled.lines.size();
    lstRecords->linesModel()->setLines(std::move(filled.lines));
    lblTrovate->setText(m_setup.countPrefix + QString::number(found) + QStringLiteral(" schede"));
    ListOps::showExcluded(lblEsclusi, filled.excluded);
    lblAttendere->hide();
    panContainer->show();
    panAvvio->hide();
    // The list search starts empty for the new results.
    txtTrova->clear();
    txtTrova->setFocus();
}

// Without a selected row, the dialog just closes. The dialog's own hand-offs come before any Forms
// receiver, and a receiver is used only when the setup gives a record layout; if neither applies,
// nothing is handed on.
void SearchDialog::handOff()
{
    const int row = lstRecords->selectedRow();
    const QString token = FormRules::trimmed(lblMemory->text());
    if (row >= 0) {
        const auto own = std::find_if(m_setup.handOffs.cbegin(), m_setup.handOffs.cend(),
                                      [&token](const HandOff &h) { return token == QLatin1String(h.token); });
        if (own != m_setup.handOffs.cend()) {
            ListOps::openFromList(m_setup.source, lstRecords->line(row), own->apply);
        } else if (const Forms::Receiver *r = Forms::receiver(objectName(), token); r && m_setup.layout) {
            ListOps::openFromList(m_setup.source, lstRecords->line(row),
                                  [receiver = *r, layout = m_setup.layout](const QByteArray &bytes, qint64) {
                                      copyRecord(*layout, bytes, receiver);
                                  });
        }
    }
    close();
}

// For each copy, it joins the texts of the named fields with single spaces and puts them into the
// form's line edit named as the target. An unknown field is warned of and left out of the join; a
// missing target is only warned of. Without a form, nothing is copied.
void copyRecord(const RecordLayout &layout, const QByteArray &bytes, const Forms::Receiver &receiver)
{
    if (!receiver.form)
        return;
    const Record record(layout, bytes);
    for (const Forms::Copy &copy : receiver.copies) {
        QStringList parts;
        for (const QString &name : copy.fields) {
            const int i = layout.indexOf(name);
            if (i < 0)
                qWarning("No field named %s in the record", qPrintable(name));
            else
                parts << record.text(i);
        }
        if (auto *edit = receiver.form->findChild<QLineEdit *>(copy.target))
            edit->setText(parts.join(QLatin1Char(' ')));
        else
            qWarning("No control named %s on %s", qPrintable(copy.target), qPrintable(receiver.form->objectName()));
    }
}

std::function<QString()> cardArchive(const char *formName)
{
    // The card is looked up each time the function runs, so the result is its archive at that
    // moment, or empty when no card of that name exists.
    return [formName] {
        const auto *card = Forms::get<CardForm>(QLatin1String(formName));
        return card ? card->archiveFile() : QString();
    };
}

std::function<void(const QByteArray &, qint64)> showOnCard(const char *formName)
{
    const QString form = QLatin1String(formName);
    // The name is converted once, but the card is looked up on each call; if the card is absent,
    // the record is dropped.
    return [form](const QByteArray &bytes, qint64 position) {
        if (auto *card = Forms::get<CardForm>(form))
            card->showStored(bytes, position);
    };
}

SummarySetup cardListSetup(const QString &objectName, const QString &caption, const QString &printTitle, const ListSource &source,
                           std::function<bool(const char *record)> filter, const char *cardName, bool footerWithTime)
{
    SummarySetup setup;
    setup.objectName = objectName;
    setup.caption = caption;
    // Every card list gets the same fixed size, a search field, and a hand-off that shows the
    // record on the named card.
    setup.size = QSize(930, 632);
    setup.sentence = QStringLiteral("Fare doppio clic sulla voce in elenco per richiamare la scheda");
    setup.printTitle = printTitle;
    setup.source = source;
    setup.filter = std::move(filter);
    setup.hasSearch = true;
    setup.footerWithTime = footerWithTime;
    setup.handOff = showOnCard(cardName);
    return setup;
}
