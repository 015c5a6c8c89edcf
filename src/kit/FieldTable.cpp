#include "kit/FieldTable.h"

#include "core/CountedString.h"
#include "core/FormRules.h"
#include "core/RecordLayout.h"
#include "kit/FormKit.h"
#include "kit/Widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

#include <memory>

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

namespace {

// The label the eye reads for a field: its buddy, or the one standing just
// above it, or on its left, in the same parent.
const QLabel *captionLabel(const QWidget *field)
{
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
    return best;
}

// "Importo: €" is known as "Importo".
QString captionOf(const QString &label)
{
    return label.section(QLatin1Char(':'), 0, 0).trimmed();
}

} // namespace

QString FormKit::fieldCaption(const QWidget *field)
{
    // Its accessible name, else its label's text, else the control's own name.
    if (!field->accessibleName().isEmpty())
        return field->accessibleName();
    const QLabel *label = captionLabel(field);
    return captionOf(label ? label->text() : field->objectName().mid(3));
}

void FormKit::nameControls(QWidget *window)
{
    const QString title = window->windowTitle().section(QLatin1String(" - "), -1).trimmed();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->accessibleName().isEmpty())
            continue;
        QWidget *parent = w->parentWidget();
        if (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent)) {
            // The line of an editable box is known by the box's name.
            const QLabel *label = captionLabel(parent);
            const QString name = !parent->accessibleName().isEmpty() ? parent->accessibleName() : label ? captionOf(label->text()) : QString();
            if (!name.isEmpty())
                w->setAccessibleName(name);
            continue;
        }
        // A calendar's own buttons.
        static const QHash<QString, QString> calendarButtons = {
            {QStringLiteral("qt_calendar_prevmonth"), QStringLiteral("Mese precedente")},
            {QStringLiteral("qt_calendar_nextmonth"), QStringLiteral("Mese successivo")},
            {QStringLiteral("qt_calendar_monthbutton"), QStringLiteral("Mese")},
            {QStringLiteral("qt_calendar_yearbutton"), QStringLiteral("Anno")},
        };
        if (const auto it = calendarButtons.constFind(w->objectName()); it != calendarButtons.constEnd()) {
            w->setAccessibleName(*it);
            continue;
        }
        // A picture alone: its tooltip.
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (button->text().isEmpty() && !button->toolTip().isEmpty())
                button->setAccessibleName(button->toolTip());
            continue;
        }
        if (qobject_cast<QCalendarWidget *>(w)) {
            w->setAccessibleName(QStringLiteral("Calendario"));
            continue;
        }
        const bool field = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w);
        const bool area = qobject_cast<QAbstractItemView *>(w) || qobject_cast<QAbstractScrollArea *>(w);
        if (!field && !area)
            continue;
        if (qobject_cast<QCalendarWidget *>(parent) || (parent && qobject_cast<QCalendarWidget *>(parent->parentWidget()))) {
            w->setAccessibleName(QStringLiteral("Calendario"));
            continue;
        }
        const QLabel *label = captionLabel(w);
        const QString name = label ? captionOf(label->text()) : area ? title : QString();
        if (!name.isEmpty())
            w->setAccessibleName(name);
    }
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

namespace {


// The date fields by their picker token (tokens are unique in the program).
QHash<QString, QPointer<QLineEdit>> &dateTargets()
{
    static QHash<QString, QPointer<QLineEdit>> targets;
    return targets;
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
        if (row.rules & (FieldRow::PickedDate | FieldRow::Computed))
            field->setReadOnly(true);
        // A worked-out value (a total) is read-only, but Tab reaches it so
        // that it can be read by keyboard.
        if (row.rules & FieldRow::Centred)
            field->setAlignment(Qt::AlignCenter);
        if (row.rules & FieldRow::RightAligned)
            field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (m_style == FieldStyle::PaintedBackground) {
            field->setStyleSheet(fieldStyleSheet(row.rules & FieldRow::WhiteAtRest ? Qt::white : FormKit::kAliceBlue, true));
        } else {
            field->setStyleSheet(fieldStyleSheet());
            addHighlightFrame(field, QStringLiteral("eff") + field->objectName().mid(3));
        }
        if (row.dateToken)
            dateTargets().insert(QLatin1String(row.dateToken), field);
        if (row.rules & (FieldRow::UpperCase | FieldRow::Trimmed)) {
            const bool upper = row.rules & FieldRow::UpperCase;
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
            if (row.rules & (FieldRow::UpperCase | FieldRow::Trimmed)) {
                const bool upper = row.rules & FieldRow::UpperCase;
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
        if (row.rules & FieldRow::PickedDate) {
            if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
                field->clear();
                return true;
            }
            if (enter && row.next) {
                focusNext(row);
                return true;
            }
            // A key that types nothing (Tab and Shift+Tab, a modifier alone,
            // Escape, the arrows) leaves the field alone, so the keyboard can
            // always move on or back.
            const QString typed = key->text();
            if (!enter && (typed.isEmpty() || !typed.at(0).isPrint()))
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
        switch (rules & FieldRow::kKeys) {
        case FieldRow::PlateKeys: return FormRules::isPlateRefused(c);
        case FieldRow::AmountKeys: return !FormRules::isAmountChar(c);
        case FieldRow::DigitKeys: return !FormRules::isDigitChar(c);
        default: return false;
        }
    }

    // Fields whose value is a number or a code: those that filter keys.
    static bool isNumber(unsigned rules) { return (rules & FieldRow::kKeys) != FieldRow::AnyKey; }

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
        if (!isNumber(rules)) {
            for (QChar c : composed)
                if (c.isPrint())
                    kept += c;
        } else {
            kept = FormRules::trimmed(composed);
            const bool foreign = std::any_of(kept.begin(), kept.end(), [rules](QChar c) { return !c.isPrint() || refuses(rules, c); });
            if (foreign && (rules & FieldRow::PasteWhole)) {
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
        switch (rules & FieldRow::kOnLeaving) {
        case FieldRow::EmptyUnlessDigits:
            if (!std::all_of(text.begin(), text.end(), FormRules::isDigitChar))
                field->clear();
            break;
        case FieldRow::ZeroWhenEmpty:
            if (FormRules::trimmed(text).isEmpty())
                field->setText(QStringLiteral("0"));
            break;
        case FieldRow::WholeKm: FormKit::setValue(field, FormRules::normaliseKm(text)); break;
        case FieldRow::FourDecimals: FormKit::setValue(field, FormRules::normaliseAmount(text, 4)); break;
        case FieldRow::TwoDecimals: FormKit::setValue(field, FormRules::normaliseAmount(text, 2)); break;
        default: break;
        }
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

QString fieldStyleSheet(const QColor &rest, bool focusYellow, const char *padding)
{
    QString sheet = QStringLiteral("QLineEdit { background: %1; border: 1px solid #87CEEB; padding: %2; }")
                        .arg(rest == Qt::white ? QStringLiteral("white") : rest.name(), QLatin1String(padding));
    if (focusYellow)
        sheet += QStringLiteral("QLineEdit:focus { background: #FFFF00; }");
    return sheet;
}

QLineEdit *dateTarget(const QString &token)
{
    return dateTargets().value(token);
}

void buildFields(QWidget *panel, const QVector<FieldRow> &table, const FieldLook &look)
{
    for (const FieldRow &row : table) {
        if (!row.label)
            continue;
        const FieldPlace &p = row.at;
        addLabel(panel, QString::fromUtf8(row.label), QRect(p.x, p.y, p.w + 40, look.labelHeight), look.labelSize);
        auto *field = new QLineEdit(panel);
        field->setObjectName(QLatin1String(row.control));
        field->setGeometry(p.x, p.y + look.labelHeight + look.gap, p.w, look.fieldHeight);
    }
}

namespace {

// A screen reader names a field by its label, as the eye reads it: the
// table's, else the form's own label beside it.
void nameAfterLabel(QWidget *control, const char *rowLabel)
{
    if (!control->accessibleName().isEmpty())
        return;
    if (auto *button = qobject_cast<QAbstractButton *>(control); button && !button->text().isEmpty())
        return;
    const QLabel *label = rowLabel ? nullptr : captionLabel(control);
    const QString name = captionOf(rowLabel ? QString::fromUtf8(rowLabel) : label ? label->text() : QString());
    if (!name.isEmpty())
        control->setAccessibleName(name);
}

} // namespace

void installFields(QWidget *form, const QVector<FieldRow> &table, FieldStyle style, OpenPicker openPicker, const RecordLayout *layout)
{
    auto *controller = new FieldController(form, style, std::move(openPicker));
    QWidget *previous = nullptr;
    for (FieldRow row : table) {
        QWidget *control = controller->find(row.control);
        if (!control)
            qWarning("No control named %s on %s", row.control, qPrintable(form->objectName()));
        if (row.capacity == 0 && layout) {
            const int i = layout->indexOf(QLatin1String(row.control));
            if (i >= 0)
                row.capacity = layout->capacity(i);
        }
        auto *field = qobject_cast<QLineEdit *>(control);
        auto *combo = qobject_cast<QComboBox *>(control);
        if ((field || combo) && row.capacity == 0)
            qWarning("No capacity for %s on %s", row.control, qPrintable(form->objectName()));
        if (field)
            controller->add(field, row);
        else if (combo)
            controller->addCombo(combo, row);
        else if (!control)
            continue;
        nameAfterLabel(control, row.label);
        // Any other control (a tick box) takes its place in the tab order.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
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
