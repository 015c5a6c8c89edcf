#include "kit/FormKit.h"

#include "core/CountedString.h"
#include "core/SafeFile.h"
#include <QImageReader>
#include <QInputMethodEvent>

#include "core/FormRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSvgRenderer>

#include <memory>

static void initResources()
{
    Q_INIT_RESOURCE(quindora);
}

namespace FormKit {

void ensureResources()
{
    static const bool done = (initResources(), true);
    Q_UNUSED(done);
}

QFont verdana(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont tahoma(int pixelSize)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixelSize);
    return f;
}

namespace {

// Enter (and the keypad's Enter) presses the button that has the focus, as
// the users expect; no button is a default that Enter would press from a field.
class EnterPressesButton : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !(qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)))
            return false;
        if (!button->isEnabled() || !button->hasFocus())
            return false;
        button->click();
        return true;
    }
};

void installKeyboardConventions()
{
    static QPointer<EnterPressesButton> filter;
    if (filter || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    filter = new EnterPressesButton;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
    // Scroll bars: a widget style sheet (the lists, the help text) would
    // otherwise draw the handle lighter than its groove, so that it reads
    // as the wrong end. One look for all of them.
    auto *app = static_cast<QApplication *>(QCoreApplication::instance());
    if (app->styleSheet().isEmpty())
        app->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: #E6EDF4; width: 14px; margin: 0; border: none; }"
            "QScrollBar:horizontal { background: #E6EDF4; height: 14px; margin: 0; border: none; }"
            "QScrollBar::handle:vertical { background: #7F9AB5; min-height: 28px; border-radius: 5px; margin: 2px; }"
            "QScrollBar::handle:horizontal { background: #7F9AB5; min-width: 28px; border-radius: 5px; margin: 2px; }"
            "QScrollBar::handle:hover { background: #5F7E9C; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
}

} // namespace

void applyFormats()
{
    ensureResources();
    installKeyboardConventions();
    QLocale it(QLocale::Italian, QLocale::Italy);
    it.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(it);
}

QPixmap picture(const QString &name, QSize size)
{
    ensureResources();
    QSvgRenderer svg(QStringLiteral(":/icons/%1.svg").arg(name));
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    return pm;
}

} // namespace FormKit

void paintGradient(QWidget *w, const QColor &top)
{
    QPainter p(w);
    QLinearGradient g(0, 0, 0, w->height());
    g.setColorAt(0, top);
    g.setColorAt(1, Qt::white);
    p.fillRect(w->rect(), g);
}

FormWindow::FormWindow(const QString &objectName, const QColor &top, QSize panelSize, QWidget *parent)
    : QWidget(parent), m_top(top), m_panel(new QFrame(this))
{
    FormKit::applyFormats();
    setObjectName(objectName);
    setFont(FormKit::verdana());
    m_panel->setObjectName(QStringLiteral("panContainer"));
    m_panel->setFixedSize(panelSize);
    m_panel->setStyleSheet(QStringLiteral(
        "QFrame#panContainer { background: rgba(255,255,255,215); border: 1px solid #9DB9D3; border-radius: 10px; }"));
    m_panels.append(m_panel);
    setMinimumSize(panelSize + QSize(20, 20));
    resize(panelSize + QSize(80, 80));
}

QFrame *FormWindow::addPanel(const QString &objectName, QSize size)
{
    auto *pan = new QFrame(this);
    pan->setObjectName(objectName);
    pan->setFixedSize(size);
    pan->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(255,255,255,215); border: 1px solid #9DB9D3; border-radius: 10px; }")
                           .arg(objectName));
    pan->hide();
    m_panels.append(pan);
    setMinimumSize(minimumSize().expandedTo(size + QSize(20, 20)));
    resizeEvent(nullptr);
    return pan;
}

void FormWindow::showPanel(QFrame *panel)
{
    for (QFrame *p : std::as_const(m_panels))
        p->setVisible(p == panel);
}

void FormWindow::paintEvent(QPaintEvent *)
{
    paintGradient(this, m_top);
}

void FormWindow::resizeEvent(QResizeEvent *)
{
    for (QFrame *p : std::as_const(m_panels))
        p->move((width() - p->width()) / 2, (height() - p->height()) / 2);
}

PictureButton::PictureButton(const QString &objectName, const QString &caption, const QString &svg,
                             QWidget *parent, QSize iconSize)
    : QToolButton(parent), m_svg(svg)
{
    setObjectName(objectName);
    setText(caption);
    if (!svg.isEmpty())
        setIcon(QIcon(FormKit::picture(svg, iconSize * 2)));
    setIconSize(iconSize);
    setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    if (svg.isEmpty())
        setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFont(FormKit::verdana(11));
    setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 2px; color: #1B3A5C; }"
        "QToolButton:hover { background: #E3F0FB; border-color: #87CEEB; }"
        "QToolButton:pressed { background: #C9E2F7; }"
        "QToolButton:disabled { color: #A0A8B0; }"));
}

void PictureButton::setCaptionBeside()
{
    // The picture drawn with a transparent band on its right keeps the
    // caption off it.
    const QSize s = iconSize();
    const int gap = std::max(8, s.width() / 3);
    QPixmap pm((s + QSize(gap, 0)) * 2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.drawPixmap(0, 0, FormKit::picture(m_svg, s * 2));
    p.end();
    setIcon(QIcon(pm));
    setIconSize(s + QSize(gap, 0));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void PictureButton::paintEvent(QPaintEvent *e)
{
    QToolButton::paintEvent(e);
    if (hasFocus())
        paintFocusMark(this);
}

void paintFocusMark(QWidget *button)
{
    QPainter p(button);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(button->rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(QColor(0x8A, 0x6D, 0x00), 3));
    p.drawRoundedRect(r, 6, 6);
    p.setPen(QPen(FormKit::kYellow, 2));
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
}

namespace {
// The dialogs' plain button, with the focus mark.
class KitButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPushButton::paintEvent(e);
        if (hasFocus())
            paintFocusMark(this);
    }
};
} // namespace

ClickPicture::ClickPicture(const QString &objectName, const QString &svg, QSize size, QWidget *parent)
    : QLabel(parent), m_svg(svg)
{
    setObjectName(objectName);
    setFixedSize(size);
    setPixmap(FormKit::picture(svg, size));
    setCursor(Qt::PointingHandCursor);
}

void ClickPicture::mouseReleaseEvent(QMouseEvent *e)
{
    if (isEnabled() && rect().contains(e->position().toPoint()))
        emit clicked();
}

void ClickPicture::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange) {
        QPixmap pm = FormKit::picture(m_svg, size());
        if (!isEnabled()) {
            QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < img.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    const int g = qGray(line[x]);
                    line[x] = qRgba(g, g, g, qAlpha(line[x]) * 2 / 5);
                }
            }
            pm = QPixmap::fromImage(img);
        }
        setPixmap(pm);
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QLabel::changeEvent(e);
}

PictureBox::PictureBox(const QString &objectName, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(objectName);
}

namespace {
const char *const kGrown = "quindoraGrown";
}

void FormKit::setValue(QLineEdit *field, const QString &text)
{
    if (text.size() > field->maxLength()) {
        field->setMaxLength(int(text.size()));
        field->setProperty(kGrown, true);
    }
    field->setText(text);
}

QString FormKit::fieldCaption(const QWidget *field)
{
    // Its accessible name, else the label standing just above the field,
    // or on its left, in the same parent; else the control's own name.
    if (!field->accessibleName().isEmpty())
        return field->accessibleName();
    const QRect r = field->geometry();
    const QLabel *best = nullptr;
    for (const QLabel *l : field->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        const QRect g = l->geometry();
        if (l->text().isEmpty() || !l->objectName().isEmpty() && l->objectName().startsWith(QLatin1String("lbl")))
            continue;
        const bool above = std::abs(g.left() - r.left()) <= 4 && g.bottom() <= r.top() + 2 && g.bottom() >= r.top() - 26;
        const bool before = std::abs(g.center().y() - r.center().y()) <= 6 && g.right() <= r.left() + 2 && g.right() >= r.left() - 200;
        if (l->buddy() == field || above || before) {
            best = l;
            if (l->buddy() == field || above)
                break;
        }
    }
    const QString caption = best ? best->text() : field->objectName().mid(3);
    // "Importo: €" is known as "Importo".
    return caption.section(QLatin1Char(':'), 0, 0).trimmed();
}

bool FormKit::fitsRecord(const QWidget *field, int capacity)
{
    // Typed text keeps the archives' rule (trimmed, cut to the capacity);
    // a value the program grew the field for must fit whole.
    auto *e = qobject_cast<const QLineEdit *>(field);
    return !e || !e->property(kGrown).toBool() || CountedString::fits(e->text(), capacity);
}

QString FormKit::overflowText(const QWidget *field)
{
    return QStringLiteral("Attenzione: il valore del campo \"%1\" \u00e8 troppo grande per essere salvato in archivio.\n\r\n\r"
                          "Correggere il valore e premere di nuovo Salva.")
        .arg(fieldCaption(field));
}

QImage FormKit::readPicture(const QString &path)
{
    // Only a regular file: a pipe named like a picture would never answer.
    if (path.isEmpty() || !SafeFile::isRegularOrMissing(path))
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Enough for any screen; larger pictures are read scaled, which JPEG
    // does cheaply while decoding.
    constexpr int kMaxSide = 4096;
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide))
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    return reader.read();
}

void PictureBox::setImage(const QImage &image, bool enlarge)
{
    m_image = image;
    m_enlarge = enlarge;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize s = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    if (!m_enlarge && s.width() > m_image.width())
        s = m_image.size();
    const QRect r(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    p.drawImage(r, m_image);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *)
{
    emit clicked();
}

LinkLabel::LinkLabel(const QString &objectName, const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    QFont f = FormKit::verdana(12);
    f.setUnderline(true);
    setFont(f);
    setColour(FormKit::kDarkBlue);
}

void LinkLabel::setColour(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

void LinkLabel::mousePressEvent(QMouseEvent *)
{
    setColour(FormKit::kOrange);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *e)
{
    setColour(FormKit::kDarkBlue);
    if (rect().contains(e->position().toPoint()))
        emit activated();
}

namespace {

QString fieldStyle(const QColor &rest)
{
    return QStringLiteral("QLineEdit { background: %1; border: 1px solid #87CEEB; padding: 1px 3px; }"
                          "QLineEdit:focus { background: #FFFF00; }")
        .arg(rest.name());
}

// Watches the fields of one form and applies their table rows.
class FieldController : public QObject
{
public:
    FieldController(QWidget *form, FieldStyle style, OpenPicker openPicker)
        : QObject(form), m_form(form), m_style(style), m_openPicker(std::move(openPicker))
    {
    }

    void add(QLineEdit *field, const FieldRow &row)
    {
        m_rows.insert(field, row);
        field->installEventFilter(this);
        field->setMaxLength(row.capacity);
        if (row.rules & (FieldRow::Date | FieldRow::Computed))
            field->setReadOnly(true);
        if (row.rules & FieldRow::Computed)
            field->setFocusPolicy(Qt::NoFocus);
        if (m_style == FieldStyle::PaintedBackground)
            field->setStyleSheet(fieldStyle(row.rules & FieldRow::White ? Qt::white : FormKit::kAliceBlue));
        else
            addHighlightFrame(field, QStringLiteral("eff") + field->objectName().mid(3));
        if (row.rules & (FieldRow::Upper | FieldRow::Plate | FieldRow::Trim)) {
            const bool upper = row.rules & (FieldRow::Upper | FieldRow::Plate);
            QObject::connect(field, &QLineEdit::textChanged, field, [field, upper](const QString &text) {
                const QString fixed = upper ? FormRules::upperTrimmed(text) : FormRules::trimmed(text);
                if (fixed != text) {
                    const int cursor = std::min<int>(field->cursorPosition(), int(fixed.size()));
                    field->setText(fixed);
                    field->setCursorPosition(cursor);
                }
            });
        }
    }

    QWidget *find(const char *name) const
    {
        return m_form->findChild<QWidget *>(QLatin1String(name));
    }

    // An editable drop-down in a field table: capacity, frame, Enter order
    // and the upper-case or trim rule on its text.
    void addCombo(QComboBox *combo, const FieldRow &row)
    {
        m_combos.insert(combo, row);
        combo->installEventFilter(this);
        if (QLineEdit *edit = combo->lineEdit()) {
            edit->setMaxLength(row.capacity);
            if (row.rules & (FieldRow::Upper | FieldRow::Trim)) {
                const bool upper = row.rules & FieldRow::Upper;
                QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, upper](const QString &text) {
                    const QString fixed = upper ? FormRules::upperTrimmed(text) : FormRules::trimmed(text);
                    if (fixed != text)
                        edit->setText(fixed);
                });
            }
        }
        addHighlightFrame(combo, QStringLiteral("eff") + combo->objectName().mid(3));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto combo = m_combos.constFind(watched);
        if (combo != m_combos.constEnd()) {
            if (event->type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            focusNext(*combo);
            return true;
        }
        // A field being destroyed is no longer a QLineEdit (its widget part
        // still sends events): it is left alone.
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (!field)
            return false;
        const auto it = m_rows.constFind(field);
        if (it == m_rows.constEnd())
            return false;
        const FieldRow &row = *it;
        if (event->type() == QEvent::FocusOut) {
            normaliseOnExit(field, row.rules);
            return false;
        }
        if (!field->isReadOnly() && pastes(field, event, row.rules))
            return true;
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (row.rules & FieldRow::Date) {
            if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
                field->clear();
                return true;
            }
            if (enter && row.next) {
                focusNext(row);
                return true;
            }
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                return false;
            if (m_openPicker && row.dateToken)
                m_openPicker(m_form, QString::fromLatin1(row.dateToken), key->text());
            return true;
        }
        if (enter) {
            focusNext(row);
            return true;
        }
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        const unsigned rules = row.rules;
        return std::any_of(text.begin(), text.end(), [rules](QChar c) { return refuses(rules, c); });
    }

private:
    // The key filter of the field's rule, for one character.
    static bool refuses(unsigned rules, QChar c)
    {
        if (rules & FieldRow::Plate)
            return FormRules::isPlateRefused(c);
        if (rules & (FieldRow::Amount | FieldRow::Amount4 | FieldRow::Amount2))
            return !FormRules::isAmountChar(c);
        if (rules & (FieldRow::Digits | FieldRow::Km | FieldRow::DigitsOnly | FieldRow::DigitsZero))
            return !FormRules::isDigitChar(c);
        return false;
    }

    // Fields whose value is a number or a code.
    static constexpr unsigned kNumber = FieldRow::Plate | FieldRow::Amount | FieldRow::Amount4 | FieldRow::Amount2
                                        | FieldRow::Digits | FieldRow::Km | FieldRow::DigitsOnly | FieldRow::DigitsZero;

    // Text put in other than by typing. Decomposed accents are composed
    // first, so that they count (and are stored) as the one letter they
    // show. A number or a code never loses characters, which would make it
    // another one: it goes in as it is (blanks at its ends aside), for the
    // rule on leaving and the card's checks to judge, or, in a field that
    // nothing reads as a number or that it does not fit whole, not at all.
    static void insertPasted(QLineEdit *field, const QString &text, unsigned rules)
    {
        const QString composed = text.normalized(QString::NormalizationForm_C);
        QString kept;
        if (!(rules & kNumber)) {
            for (QChar c : composed)
                if (c.isPrint())
                    kept += c;
        } else {
            kept = FormRules::trimmed(composed);
            const bool foreign = std::any_of(kept.begin(), kept.end(), [rules](QChar c) { return !c.isPrint() || refuses(rules, c); });
            if (foreign && (rules & (FieldRow::Plate | FieldRow::Whole))) {
                QApplication::beep();
                return;
            }
            for (QChar &c : kept)
                if (!c.isPrint())
                    c = QLatin1Char(' ');
            // Cut to the field's length it would be another number: refused.
            if (field->text().size() - field->selectedText().size() + kept.size() > field->maxLength()) {
                QApplication::beep();
                return;
            }
        }
        field->insert(kept);
    }

    // Text committed by an input method takes the paste's way in; the
    // text still being composed is shown as the method sends it.
    static void commits(QLineEdit *field, QInputMethodEvent *event, unsigned rules)
    {
        QInputMethodEvent done;
        QCoreApplication::sendEvent(field, &done);
        if (event->replacementLength() > 0)
            field->setSelection(field->cursorPosition() + event->replacementStart(), event->replacementLength());
        insertPasted(field, event->commitString(), rules);
        if (!event->preeditString().isEmpty()) {
            QInputMethodEvent composing(event->preeditString(), event->attributes());
            QCoreApplication::sendEvent(field, &composing);
        }
    }

    // Every way text can be put into a field other than typing: the paste
    // keys, the context menu, the X11 middle button, drag and drop and the
    // input methods.
    static bool pastes(QLineEdit *field, QEvent *event, unsigned rules)
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
                return false;
            insertPasted(field, clipboard->text(QClipboard::Clipboard), rules);
            return true;
        case QEvent::InputMethod: {
            auto *input = static_cast<QInputMethodEvent *>(event);
            if (input->commitString().isEmpty())
                return false;
            commits(field, input, rules);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton || !clipboard->supportsSelection())
                return false;
            field->setCursorPosition(field->cursorPositionAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
            insertPasted(field, clipboard->text(QClipboard::Selection), rules);
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (!drop->mimeData()->hasText())
                return false;
            field->setCursorPosition(field->cursorPositionAt(drop->position().toPoint()));
            insertPasted(field, drop->mimeData()->text(), rules);
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        case QEvent::ContextMenu: {
            std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
            if (QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
                QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
                QObject::connect(paste, &QAction::triggered, field, [field, rules, clipboard] {
                    insertPasted(field, clipboard->text(QClipboard::Clipboard), rules);
                });
            }
            menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        default:
            return false;
        }
    }

    static void normaliseOnExit(QLineEdit *field, unsigned rules)
    {
        const QString text = field->text();
        if ((rules & FieldRow::DigitsOnly) && !std::all_of(text.begin(), text.end(), FormRules::isDigitChar))
            field->clear();
        if ((rules & FieldRow::DigitsZero) && FormRules::trimmed(text).isEmpty())
            field->setText(QStringLiteral("0"));
        if (rules & FieldRow::Km)
            FormKit::setValue(field, FormRules::normaliseKm(field->text()));
        else if (rules & FieldRow::Amount4)
            FormKit::setValue(field, FormRules::normaliseAmount(field->text(), 4));
        else if (rules & FieldRow::Amount2)
            FormKit::setValue(field, FormRules::normaliseAmount(field->text(), 2));
    }

    void focusNext(const FieldRow &row)
    {
        if (!row.next)
            return;
        // As Tab does: a field reached by Enter has its text selected, so
        // typing replaces a default such as "0,00".
        if (QWidget *next = find(row.next))
            next->setFocus(Qt::TabFocusReason);
    }

    QWidget *m_form;
    FieldStyle m_style;
    OpenPicker m_openPicker;
    QHash<QLineEdit *, FieldRow> m_rows;
    QHash<QObject *, FieldRow> m_combos;
};

class FrameFollower : public QObject
{
public:
    FrameFollower(QWidget *field, QFrame *frame)
        : QObject(field), m_frame(frame)
    {
        field->installEventFilter(this);
        place(field);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *field = static_cast<QWidget *>(watched);
        // A field destroyed after its frame still loses the focus.
        if (!m_frame)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: m_frame->show(); break;
        case QEvent::FocusOut: m_frame->hide(); break;
        case QEvent::Move:
        case QEvent::Resize: place(field); break;
        default: break;
        }
        return false;
    }

private:
    void place(QWidget *field)
    {
        m_frame->setGeometry(field->geometry().adjusted(-4, -4, 4, 4));
        m_frame->stackUnder(field);
    }
    QPointer<QFrame> m_frame;
};

class HintController : public QObject
{
public:
    HintController(QWidget *form, QLabel *panInfo)
        : QObject(form), m_panInfo(panInfo)
    {
    }
    QHash<QObject *, QString> hints;
    QSet<QObject *> background;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Enter && hints.contains(watched)) {
            m_panInfo->setText(hints.value(watched));
        } else if (event->type() == QEvent::MouseMove && background.contains(watched)) {
            // Moves over a control without mouse tracking reach the panel
            // behind it too: only a move over the background itself clears.
            auto *bg = static_cast<QWidget *>(watched);
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QString hint = hintAt(bg, bg->childAt(at));
            if (hint.isNull())
                m_panInfo->clear();
            else
                m_panInfo->setText(hint);
        }
        return false;
    }

private:
    // The hint of `w` or of the nearest hinted parent below `bg`; null if none.
    QString hintAt(QWidget *bg, QWidget *w) const
    {
        for (; w && w != bg; w = w->parentWidget()) {
            const auto it = hints.constFind(w);
            if (it != hints.constEnd())
                return *it;
        }
        return {};
    }

    QLabel *m_panInfo;
};

} // namespace

QFrame *addHighlightFrame(QWidget *field, const QString &frameName)
{
    auto *frame = new QFrame(field->parentWidget());
    frame->setObjectName(frameName);
    frame->setStyleSheet(QStringLiteral("QFrame { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #FFFF00, stop:1 #FFFFB0);"
                                        " border: 2px solid #FFFF80; border-radius: 4px; }"));
    frame->hide();
    new FrameFollower(field, frame);
    return frame;
}

void installFields(QWidget *form, const QVector<FieldRow> &table, FieldStyle style, OpenPicker openPicker)
{
    auto *controller = new FieldController(form, style, std::move(openPicker));
    QWidget *previous = nullptr;
    for (const FieldRow &row : table) {
        QWidget *control = controller->find(row.control);
        Q_ASSERT_X(control, "installFields", row.control);
        if (auto *field = qobject_cast<QLineEdit *>(control))
            controller->add(field, row);
        else if (auto *combo = qobject_cast<QComboBox *>(control))
            controller->addCombo(combo, row);
        else
            continue;
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void installHints(QWidget *form, QLabel *panInfo, const QVector<Hint> &hints, const QList<QWidget *> &background)
{
    auto *controller = new HintController(form, panInfo);
    for (const Hint &h : hints) {
        if (QWidget *w = form->findChild<QWidget *>(QLatin1String(h.control))) {
            controller->hints.insert(w, h.text);
            w->installEventFilter(controller);
        }
    }
    for (QWidget *w : background) {
        controller->background.insert(w);
        w->setMouseTracking(true);
        w->installEventFilter(controller);
    }
}

QPushButton *addButton(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *b = new KitButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

QLabel *addLabel(QWidget *parent, const QString &text, const QRect &geometry, int pixelSize, bool bold)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setFont(FormKit::verdana(pixelSize, bold));
    l->setStyleSheet(QStringLiteral("color: #1B3A5C; background: transparent;"));
    return l;
}

namespace {
bool movesFocus(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
}
} // namespace

ListOnly::ListOnly(QComboBox *combo, const QStringList &items, Qt::CaseSensitivity letterCase)
    : QObject(combo), m_combo(combo), m_items(items), m_case(letterCase)
{
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setMaxVisibleItems(12);
    combo->setCompleter(nullptr);
    QLineEdit *edit = combo->lineEdit();
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setAcceptDrops(false);
    combo->installEventFilter(this);
    edit->installEventFilter(this);
}

void ListOnly::empty()
{
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(QString());
}

bool ListOnly::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_combo) {
        // No text by the middle button (X11 selection) either.
        const auto type = event->type();
        return (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)
               && static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            empty();
            return true;
        }
        return !(movesFocus(key) || key == Qt::Key_Left || key == Qt::Key_Right);
    }
    case QEvent::InputMethod:
        return true;
    case QEvent::FocusIn:
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            const QString text = m_combo->currentText();
            m_combo->setCurrentIndex(-1);
            m_combo->setEditText(text);
        }
        return false;
    case QEvent::FocusOut:
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason
            && !m_items.contains(FormRules::trimmed(m_combo->currentText()), m_case))
            empty();
        return false;
    default:
        return false;
    }
}

Corners addHelpAndExit(QWidget *panel, int y)
{
    auto *guida = new ClickPicture(QStringLiteral("imgGuida"), QStringLiteral("guida"), QSize(48, 48), panel);
    guida->move(24, y);
    auto *esci = new ClickPicture(QStringLiteral("imgEsci"), QStringLiteral("esci"), QSize(48, 48), panel);
    esci->move(panel->width() - 72, y);
    return {guida, esci};
}

QLineEdit *addYearField(QWidget *panel, const QString &name, const QRect &geometry)
{
    auto *year = new QLineEdit(panel);
    year->setObjectName(name);
    year->setGeometry(geometry);
    year->setAlignment(Qt::AlignCenter);
    year->setFont(FormKit::verdana(15, true));
    year->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #87CEEB; padding: 1px 3px; }"));
    return year;
}

QLabel *addMenuTitle(QWidget *panel, const QString &svg, const QString &title, const QColor &colour, QPoint at, int size)
{
    auto *pic = new QLabel(panel);
    pic->setObjectName(QStringLiteral("imgTitolo"));
    pic->setGeometry(at.x(), at.y(), size, size);
    pic->setPixmap(FormKit::picture(svg, QSize(size, size)));
    QLabel *label = addLabel(panel, title, QRect(at.x() + size + 20, at.y() + 6, panel->width() - at.x() - size - 40, 36), 24, true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

QLabel *addStatusLine(QWidget *panel, const QString &ready, const QRect &geometry)
{
    auto *band = new QFrame(panel);
    band->setObjectName(QStringLiteral("bkgInfo"));
    band->setGeometry(geometry);
    band->setStyleSheet(QStringLiteral("QFrame#bkgInfo { background: #EEF5FB; border: 1px solid #8DB3D6; border-radius: 4px; }"));
    auto *info = new QLabel(ready, band);
    info->setObjectName(QStringLiteral("panInfo"));
    info->setFont(FormKit::tahoma(12));
    info->setGeometry(10, 0, geometry.width() - 20, geometry.height());
    info->setStyleSheet(QStringLiteral("color: #1B3A5C; background: transparent; border: none;"));
    return info;
}
