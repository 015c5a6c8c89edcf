/*
 * Runs a card window that shows and saves one fixed-size record of an archive file at a time. Each
 * layout field i is paired by name with control i, so showRecord and buildRecord copy between the
 * controls and the record buffer by index, with check boxes turned into text. The toolbar reads
 * records by their 1-based position, kept as text in lblPosizione, where empty or 0 means a card
 * not yet stored. Saving appends a new card, or rewrites a stored one only while the archive still
 * holds the bytes last shown. finishSetup needs the fields and toolbar already built, since it
 * finds controls by name.
 */
#include "kit/CardForm.h"
#include "kit/ImportWindow.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>

#include "core/FormRules.h"
#include "kit/AllegaCartella.h"
#include "kit/Calendario.h"
#include "kit/FormKit.h"
#include "kit/Platform.h"
#include "core/ArchiveFile.h"

#include <QCheckBox>
#include <QFrame>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

// The words a check box reads and writes as its text, so a box is stored in the record as one of
// these two.
const QString kYes = QStringLiteral("S\u00ec");
const QString kNo = QStringLiteral("No");

// Hidden labels that addToolbar puts on the panel for the three attached files and their
// descriptions; the attachment window reads and fills them, and duplicating a card clears them so
// the copy starts with none.
const char *const kAttachmentLabels[] = {"lblFile01", "lblFile02", "lblFile03", "lblDesc01", "lblDesc02", "lblDesc03"};

} // namespace

// Text of a control as the record stores it; a kind of control not listed here, or null
// (qobject_cast then gives null), yields an empty string, so trimmedText reads a missing name as
// empty.
QString controlText(const QWidget *control)
{
    if (auto *e = qobject_cast<const QLineEdit *>(control))
        return e->text();
    if (auto *l = qobject_cast<const QLabel *>(control))
        return l->text();
    if (auto *c = qobject_cast<const QCheckBox *>(control))
        return c->isChecked() ? kYes : kNo;
    if (auto *c = qobject_cast<const QComboBox *>(control))
        return c->currentText();
    return {};
}

void setControlText(QWidget *control, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(control)) {
        e->setText(text);
        // Shows the start of a long value rather than its end.
        e->setCursorPosition(0);
    } else if (auto *l = qobject_cast<QLabel *>(control)) {
        l->setText(text);
    } else if (auto *c = qobject_cast<QCheckBox *>(control)) {
        // Anything but the two words leaves the box as it is.
        if (text == kYes)
            c->setChecked(true);
        else if (text == kNo)
            c->setChecked(false);
    } else if (auto *c = qobject_cast<QComboBox *>(control)) {
        // On a box that cannot be edited, a text matching no item leaves the current choice as it
        // is.
        c->setCurrentText(text);
    }
}

// Writes one record and returns its position, or 0 when the user declines. Position 0 appends;
// with `expected` empty the record is written unconditionally; otherwise replaceAt must find
// `expected` still stored, and on a mismatch the stored bytes go into `theirs` and the user is
// asked. A yes makes those bytes the new expectation and the loop tries again with a freshly
// opened file, so a change made meanwhile is caught the same way.
qint64 storeRecord(QWidget *parent, const QString &path, int recordSize, qint64 position, QByteArray expected,
                   const QByteArray &bytes, QByteArray *theirs)
{
    for (;;) {
        ArchiveFile file;
        file.openOrCreate(path, recordSize);
        if (position == 0) {
            // The position append reports becomes the card's position in cmdSalvaClick.
            const qint64 added = file.append(bytes);
            file.close();
            return added;
        }
        if (expected.isEmpty()) {
            file.writeAt(position, bytes);
        } else if (!file.replaceAt(position, expected, bytes)) {
            *theirs = file.readAt(position);
            file.close();
            // No archive stays open while the user answers.
            if (!Platform::question(parent, QString::fromUtf8(CardText::kChangedElsewhere)))
                return 0;
            // Accepting overwrites what is stored now, not what was first loaded.
            expected = *theirs;
            continue;
        }
        file.close();
        return position;
    }
}

// Stops at the first field that fails and focuses it. Text is trimmed first: with minimum 1, "  "
// has size 0 and gives r.message as a warning; a long enough text goes to r.invalid when set, and
// a non-empty answer is shown as a plain notice. A name with no control is only logged, so the
// check passes for it.
bool checkRequired(QWidget *form, const QVector<RequiredField> &required)
{
    for (const RequiredField &r : required) {
        QWidget *w = form->findChild<QWidget *>(QLatin1String(r.control));
        if (!w) {
            qWarning("No control named %s on %s", r.control, qPrintable(form->objectName()));
            continue;
        }
        const QString text = FormRules::trimmed(controlText(w));
        const QString why = text.size() < r.minimum ? QString::fromUtf8(r.message) : r.invalid ? r.invalid(text) : QString();
        if (!why.isEmpty()) {
            Platform::notice(form, text.size() < r.minimum ? Platform::MessageKind::Warning : Platform::MessageKind::Plain, why);
            w->setFocus();
            return false;
        }
    }
    return true;
}

CardForm::CardForm(const CardConfig &config, QWidget *parent)
    : ModuleWindow(config.objectName, config.gradientTop, config.panelSize, parent),
      m_config(config),
      m_buffer(*config.layout)
{
    setWindowTitle(config.caption);
    // Made here so position() and clearCard work before addToolbar places it; a card without that
    // toolbar keeps it hidden.
    lblPosizione = new QLabel(panel());
    lblPosizione->setObjectName(QStringLiteral("lblPosizione"));
    lblPosizione->hide();
}

void CardForm::addToolbar(std::initializer_list<ToolButton> buttons, int left, int buttonWidth, int buttonHeight)
{
    QFrame *pan = panel();
    // The buttons share the width of the panel when they would not fit.
    const int room = pan->width() - 2 * left - 84;
    const int asked = buttonWidth;
    buttonWidth = qMin(buttonWidth, room / int(buttons.size()));
    const int captionSize = buttonWidth < asked ? 9 : 10;
    int x = left;
    for (const ToolButton &b : buttons) {
        auto *btn = new PictureButton(QLatin1String(b.name), QString::fromUtf8(b.caption), QLatin1String(b.svg), pan);
        btn->setGeometry(x, 8, buttonWidth, buttonHeight);
        btn->setFont(FormKit::verdana(captionSize));
        m_toolbar.append(btn);
        x += buttonWidth;
        if (QLatin1String(b.name) == QLatin1String("cmdUltimo")) {
            auto *caption = new QLabel(QStringLiteral("Scheda n."), pan);
            caption->setGeometry(x + 4, 18, 76, 18);
            caption->setAlignment(Qt::AlignCenter);
            // setParent hides a widget, hence the show() below.
            lblPosizione->setParent(pan);
            lblPosizione->setGeometry(x + 4, 38, 76, 26);
            lblPosizione->setAlignment(Qt::AlignCenter);
            lblPosizione->setFont(FormKit::verdana(15, true));
            lblPosizione->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #87CEEB; border-radius: 3px; color: #1F5F8B; }"));
            lblPosizione->show();
            // Skips past the position box so the next button does not cover it.
            x += 84;
        }
    }
    auto *line = new QFrame(pan);
    line->setObjectName(QStringLiteral("shpLinea"));
    line->setGeometry(14, buttonHeight + 12, pan->width() - 28, 1);
    line->setStyleSheet(QStringLiteral("background: #9DB9D3;"));
    for (const char *name : kAttachmentLabels) {
        auto *l = new QLabel(pan);
        l->setObjectName(QLatin1String(name));
        l->hide();
    }
}

void CardForm::finishSetup()
{
    const RecordLayout &layout = *m_config.layout;
    // Needs addFields first: it uses the stored rows and style, and date fields open
    // TfrmCalendario::pick.
    installFields(this, m_fields, m_fieldStyle, &TfrmCalendario::pick, &layout);
    // Control i is layout field i; showRecord and buildRecord rely on this pairing. A missing
    // control is caught only by the debug assertion; otherwise it stays null and is skipped
    // everywhere.
    m_controls.resize(layout.fieldCount());
    for (int i = 0; i < layout.fieldCount(); ++i) {
        m_controls[i] = findChild<QWidget *>(QLatin1String(layout.name(i)));
        Q_ASSERT_X(m_controls[i], "CardForm", layout.name(i));
    }
    const std::pair<const char *, void (CardForm::*)()> actions[] = {
        {"cmdPrimo", &CardForm::cmdPrimoClick},     {"cmdIndietro", &CardForm::cmdIndietroClick},
        {"cmdAvanti", &CardForm::cmdAvantiClick},   {"cmdUltimo", &CardForm::cmdUltimoClick},
        {"cmdNuovo", &CardForm::cmdNuovoClick},     {"cmdSalva", &CardForm::cmdSalvaClick},
        {"cmdDuplica", &CardForm::cmdDuplicaClick},
    };
    for (const auto &[name, slot] : actions)
        if (auto *b = findChild<QAbstractButton *>(QLatin1String(name)))
            connect(b, &QAbstractButton::clicked, this, slot);
    if (auto *esci = findChild<QAbstractButton *>(QStringLiteral("cmdEsci")))
        connect(esci, &QAbstractButton::clicked, this, &QWidget::close);
    // Only cards with an attachment token get the attachment window on cmdFile.
    if (!m_config.attachmentToken.isEmpty()) {
        TfrmAllegaCartella::addCard(m_config.attachmentToken, this);
        onClick("cmdFile", [this] { TfrmAllegaCartella::open(this, m_config.attachmentToken); });
    }

    // Tab goes as the eye does: the fields in their Enter order, then the
    // toolbar from left to right, then the card's other buttons.
    QWidget *first = firstField();
    if (!first || m_toolbar.isEmpty())
        return;
    // The last field is the last member of m_controls that Tab reaches, walking the focus chain
    // once round from the first field.
    QWidget *lastField = first;
    for (QWidget *w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && m_controls.contains(w))
            lastField = w;
    QWidget *previous = lastField;
    for (QWidget *b : std::as_const(m_toolbar)) {
        // Each button follows the one before, the first right after the last field.
        setTabOrder(previous, b);
        previous = b;
    }
}

QVector<Hint> CardForm::pagingHints()
{
    return {
        {"cmdPrimo", QStringLiteral("Visualizza la prima scheda in archivio.")},
        {"cmdIndietro", QStringLiteral("Visualizza la scheda precedente in archivio.")},
        {"cmdAvanti", QStringLiteral("Visualizza la scheda successiva in archivio.")},
        {"cmdUltimo", QStringLiteral("Visualizza l'ultima scheda in archivio.")},
    };
}

QString CardForm::trimmedText(const char *control) const
{
    return FormRules::trimmed(controlText(findChild<QWidget *>(QLatin1String(control))));
}

void CardForm::addFields(const QVector<FieldRow> &table, const FieldLook &look)
{
    buildFields(panel(), table, look);
    m_fields = table;
    m_fieldStyle = look.style;
}

QLineEdit *CardForm::field(const char *name) const
{
    return field(QLatin1String(name));
}

QLineEdit *CardForm::field(const QString &name) const
{
    auto *e = findChild<QLineEdit *>(name);
    // A missing field is logged and returned as null.
    if (!e)
        qWarning("No field named %s on %s", qPrintable(name), qPrintable(objectName()));
    return e;
}

QObject *CardForm::clickable(const char *name) const
{
    QObject *control = findChild<QWidget *>(QLatin1String(name));
    if (!control)
        qWarning("No control named %s on %s", name, qPrintable(objectName()));
    return control;
}

void CardForm::setReadingOrder(const QList<const char *> &names)
{
    // A missing name is logged and skipped, so the order runs on from the last control found.
    QWidget *previous = nullptr;
    for (const char *name : names) {
        QWidget *w = findChild<QWidget *>(QLatin1String(name));
        if (!w)
            qWarning("No control named %s on %s", name, qPrintable(objectName()));
        else if (previous)
            QWidget::setTabOrder(previous, w);
        if (w)
            previous = w;
    }
}

PictureButton *CardForm::addButtonBeside(const char *name, const char *fieldName, const char *svg)
{
    const QRect r = field(fieldName)->geometry();
    auto *b = new PictureButton(QLatin1String(name), QString(), QLatin1String(svg), panel(), QSize(20, 20));
    // Placed 6 pixels right of the field and 2 above its top.
    b->setGeometry(r.right() + 6, r.y() - 2, 30, 30);
    // Tab reaches it right after its field, as the eye does.
    QWidget::setTabOrder(field(fieldName), b);
    return b;
}

QWidget *CardForm::firstField() const
{
    return m_controls.isEmpty() ? nullptr : m_controls.first();
}

qint64 CardForm::position() const
{
    // Empty or non-numeric text gives 0, which callers read as a card not yet stored.
    return FormRules::trimmed(lblPosizione->text()).toLongLong();
}

void CardForm::notice(Platform::MessageKind kind, const QString &text)
{
    Platform::notice(this, kind, text);
}

void CardForm::showEvent(QShowEvent *e)
{
    ModuleWindow::showEvent(e);
    // Only a show the program asks for clears the card; one the window system sends, such as
    // un-minimising, keeps what is on it.
    if (!e->spontaneous()) {
        clearCard();
        if (panInfo && !m_config.readyText.isEmpty())
            panInfo->setText(m_config.readyText);
    }
}

void CardForm::clearCard()
{
    for (QWidget *w : std::as_const(m_controls)) {
        // Boxes are unchecked directly: setControlText with an empty text would leave them as they
        // are.
        if (auto *c = qobject_cast<QCheckBox *>(w))
            c->setChecked(false);
        else if (w)
            setControlText(w, QString());
    }
    lblPosizione->clear();
    if (QWidget *first = firstField())
        first->setFocus();
    clearExtra();
}

void CardForm::showRecord()
{
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_controls[i])
            setControlText(m_controls[i], m_buffer.text(i));
}

void CardForm::buildRecord()
{
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_controls[i])
            m_buffer.setText(i, controlText(m_controls[i]));
}

void CardForm::showStored(const QByteArray &bytes, qint64 position)
{
    // m_loaded and its position remember what was read, so a later save can check that the archive
    // still holds it.
    m_buffer.setBytes(bytes);
    m_loaded = bytes;
    m_loadedPosition = position;
    showRecord();
    lblPosizione->setText(QString::number(position));
    afterShow();
}

// Reads without creating the archive; any failure returns false with no notice and leaves the card
// as it was.
bool CardForm::showAt(qint64 position)
{
    QByteArray bytes;
    try {
        ArchiveFile file;
        file.openForReading(m_config.archivePath(), m_config.layout->size());
        bytes = file.readAt(position);
        file.close();
    } catch (const std::exception &) {
        return false;
    }
    showStored(bytes, position);
    return true;
}

void CardForm::addImport(const char *name, const QString &archiveName, const Import::Target &target, const QString &templateName)
{
    if (auto *button = findChild<QWidget *>(QLatin1String(name)))
        button->setAccessibleName(QStringLiteral("Importa da foglio di calcolo"));
    // target is captured by reference and must outlive the form. The import window's name replaces
    // the first four characters of this form's name: "TfrmAbcd" gives "TfrmImportaAbcd". A
    // positive result is a position, shown at once.
    onClick(name, [this, archiveName, &target, templateName] {
        const qint64 first = ImportWindow::run(this, {.objectName = QStringLiteral("TfrmImporta") + objectName().mid(4),
                                                      .archiveName = archiveName,
                                                      .target = &target,
                                                      .archivePath = m_config.archivePath,
                                                      .templateName = templateName});
        if (first > 0)
            showAt(first);
    });
}

void CardForm::page(Page which)
{
    const qint64 k = position();
    // Checked on the text before the archive is opened: on card 1 nothing happens.
    if (which == Page::Previous && FormRules::trimmed(lblPosizione->text()) == QLatin1String("1"))
        return;
    QByteArray bytes;
    qint64 target = 0;
    try {
        ArchiveFile file;
        file.openOrCreate(m_config.archivePath(), m_config.layout->size());
        const qint64 n = file.recordCount();
        // An empty archive: Next also clears the position shown; the other moves keep it.
        if (n == 0) {
            file.close();
            if (which == Page::Next)
                lblPosizione->clear();
            notice(Platform::MessageKind::Information, QString::fromUtf8(CardText::kEmpty));
            return;
        }
        // With n = 5: from card 5 Next gives 0 and nothing changes; from a new card (k = 0) Next
        // and Previous both give card 1; from card 3 Previous gives 2.
        switch (which) {
        case Page::First: target = 1; break;
        case Page::Last: target = n; break;
        case Page::Next: target = k < n ? k + 1 : 0; break;
        case Page::Previous: target = k == 0 ? 1 : k - 1; break;
        }
        if (target > 0)
            bytes = file.readAt(target);
        file.close();
    } catch (const std::exception &) {
        notice(Platform::MessageKind::Error, accessFailureText());
        return;
    }
    if (target > 0)
        showStored(bytes, target);
}

void CardForm::cmdPrimoClick() { page(Page::First); }
void CardForm::cmdIndietroClick() { page(Page::Previous); }
void CardForm::cmdAvantiClick() { page(Page::Next); }
void CardForm::cmdUltimoClick() { page(Page::Last); }
void CardForm::cmdNuovoClick() { clearCard(); }

void CardForm::cmdSalvaClick()
{
    // The field being edited finishes first (its rule on leaving), and the
    // keyboard comes back to it after, unless a check sent it elsewhere.
    QPointer<QWidget> editing = QApplication::focusWidget();
    // Only a widget of this window is taken back; focus in another window is left alone.
    if (editing && editing->window() == this)
        editing->clearFocus();
    else
        editing = nullptr;
    // Runs on every return below, including a refused check.
    const auto giveBack = qScopeGuard([&editing] {
        if (editing && !QApplication::focusWidget() && editing->isVisible() && editing->isEnabled())
            editing->setFocus(Qt::OtherFocusReason);
    });
    // Any false here stops the save with nothing written.
    if (!checkBeforeSave() || !checkRequired(this, m_config.required) || !checkAfterRequired())
        return;
    // A value the record cannot hold whole (a total, a normalised amount)
    // is refused, never cut.
    const RecordLayout &layout = *m_config.layout;
    for (int i = 0; i < m_controls.size(); ++i) {
        QWidget *w = m_controls[i];
        if (w && !FormKit::fitsRecord(w, layout.capacity(i))) {
            notice(Platform::MessageKind::Warning, FormKit::overflowText(w));
            w->setFocus();
            return;
        }
    }
    const qint64 k = position();
    qint64 written = k;
    buildRecord();
    const QByteArray bytes = m_buffer.bytes();
    try {
        QByteArray theirs;
        // The loaded bytes are the expectation only when they belong to this position; otherwise
        // the write is unconditional. A duplicated card has position 0, so it is appended.
        written = storeRecord(this, m_config.archivePath(), layout.size(), k, m_loadedPosition == k ? m_loaded : QByteArray(),
                              bytes, &theirs);
        if (written == 0) {
            // The user declined: the card now shows what the archive holds, and the edits are
            // dropped.
            showStored(theirs, k);
            return;
        }
    } catch (const std::exception &) {
        notice(m_config.saveFailureKind, accessFailureText());
        return;
    }
    // The saved bytes become the new expectation, so saving the same card again passes the check.
    m_loaded = bytes;
    m_loadedPosition = written;
    lblPosizione->setText(QString::number(written));
    afterSave();
    // k is the position before saving, so a new card gets the inserted text and a stored one
    // kSaved.
    notice(Platform::MessageKind::Information, k > 0 ? QString::fromUtf8(CardText::kSaved) : m_config.insertedText);
}

void CardForm::cmdDuplicaClick()
{
    if (position() == 0) {
        notice(Platform::MessageKind::Warning, QString::fromUtf8(CardText::kDuplicateNew));
        return;
    }
    for (const char *name : kAttachmentLabels)
        if (auto *l = findChild<QLabel *>(QLatin1String(name)))
            l->clear();
    // With no position, the next save appends these fields as a new card.
    lblPosizione->clear();
    try {
        // Opening, creating if needed, and closing checks the archive can be reached before the
        // copy is reported.
        ArchiveFile file;
        file.openOrCreate(m_config.archivePath(), m_config.layout->size());
        file.close();
    } catch (const std::exception &) {
        notice(Platform::MessageKind::Error, accessFailureText());
        return;
    }
    if (QWidget *first = firstField())
        first->setFocus();
    duplicateExtra();
    notice(Platform::MessageKind::Information, QString::fromUtf8(CardText::kDuplicated));
}
