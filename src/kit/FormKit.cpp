#include "kit/FormKit.h"

#include "core/CountedString.h"
#include "core/SafeFile.h"
#include <QImageReader>
#include <QInputMethodEvent>

#include "core/FormRules.h"
#include "kit/FieldTable.h"
#include "kit/Widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QApplication>
#include <QPalette>
#include <QStyle>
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
// Every window that shows has its controls named.
class EnterPressesButton : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window about to show: its controls get the names a screen reader speaks.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()
            && static_cast<QWidget *>(watched)->windowType() != Qt::Popup) {
            FormKit::nameControls(static_cast<QWidget *>(watched));
            fitListsForKeyboard(static_cast<QWidget *>(watched));
            return false;
        }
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

// A drop-down list as a screen reader reads it: named by its label, its
// choice as its value (on this desktop Qt would name it by the choice).
class ComboInterface : public QAccessibleWidget
{
public:
    explicit ComboInterface(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The list it opens, then the line typed into when it has one.
    int childCount() const override { return combo()->lineEdit() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        return combo()->lineEdit() && child->object() == combo()->lineEdit() ? 1 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
    }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }
};

// The program's own windows are plain widgets, which a screen reader would
// take for a pane: they are windows, named by their titles.
QAccessibleInterface *programInterface(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("FormWindow"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    if (className == QLatin1String("QComboBox"))
        return new ComboInterface(static_cast<QComboBox *>(object));
    return nullptr;
}

void installKeyboardConventions()
{
    static QPointer<EnterPressesButton> filter;
    if (filter || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QAccessible::installFactory(programInterface);
    filter = new EnterPressesButton;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void installScrollBarLook()
{
    // Scroll bars: a widget style sheet (the lists, the help text) would
    // otherwise draw the handle lighter than its groove, so that it reads
    // as the wrong end. One look for all of them.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (app && app->styleSheet().isEmpty())
        app->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: #E6EDF4; width: 14px; margin: 0; border: none; }"
            "QScrollBar:horizontal { background: #E6EDF4; height: 14px; margin: 0; border: none; }"
            "QScrollBar::handle:vertical { background: #7F9AB5; min-height: 28px; border-radius: 5px; margin: 2px; }"
            "QScrollBar::handle:horizontal { background: #7F9AB5; min-width: 28px; border-radius: 5px; margin: 2px; }"
            "QScrollBar::handle:hover { background: #5F7E9C; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
}

// The windows paint their own light backgrounds (gradients, alice blue,
// white, yellow); a dark desktop's palette would give them its light text
// on top. The program takes its texts from the light palette of its style,
// whatever the desktop's, so that every text keeps its contrast.
void installLightPalette()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QPalette light = QApplication::style()->standardPalette();
    // The selected line of a list keeps its strong mark when the window
    // is not the active one.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        light.setColor(QPalette::Inactive, role, light.color(QPalette::Active, role));
    if (QApplication::palette() != light)
        QApplication::setPalette(light);
}

} // namespace

void applyFormats()
{
    ensureResources();
    installKeyboardConventions();
    installScrollBarLook();
    installLightPalette();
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
