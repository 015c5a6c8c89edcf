/*
 * Keeps process-wide lookup tables, each a function-local static built on first use: single window
 * instances by name, the hub window, search receivers keyed by dialog and token, dialog makers and
 * text actions. Windows are held through QPointer, so a destroyed window reads back as null
 * instead of a dangling pointer. Each add function replaces any earlier entry with the same key.
 * The run functions return false when nothing is registered under the name. destroyAll deletes
 * every registered window and empties the window table.
 */
#include "kit/Forms.h"

#include "kit/Platform.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace {
QHash<QString, QPointer<QWidget>> &registry()
{
    static QHash<QString, QPointer<QWidget>> forms;
    return forms;
}
QPointer<QWidget> &theHub()
{
    static QPointer<QWidget> hub;
    return hub;
}
QHash<QPair<QString, QString>, Forms::Receiver> &receivers()
{
    static QHash<QPair<QString, QString>, Forms::Receiver> byDialogAndToken;
    return byDialogAndToken;
}
QHash<QString, std::function<QDialog *(QWidget *)>> &dialogs()
{
    static QHash<QString, std::function<QDialog *(QWidget *)>> makers;
    return makers;
}
}

namespace Forms {

void add(QWidget *form)
{
    // The key is the object name, so it must be set before the call; a second window with the same
    // name replaces the first entry.
    registry().insert(form->objectName(), form);
}

QWidget *find(const QString &name)
{
    return registry().value(name);
}

void setHub(QWidget *hub)
{
    theHub() = hub;
}

QWidget *hub()
{
    return theHub();
}

void addReceiver(const QString &dialog, const QString &token, QWidget *form, const QVector<Copy> &copies)
{
    receivers().insert({dialog, token}, Receiver{form, copies});
}

const Receiver *receiver(const QString &dialog, const QString &token)
{
    const auto it = receivers().constFind({dialog, token});
    // A receiver whose form has since been destroyed is reported as null, the same as one never
    // registered.
    return it == receivers().constEnd() || !it->form ? nullptr : &*it;
}

void showInstead(QWidget *toShow, QWidget *toHide)
{
    // Either argument may be null; the window to show comes up before the other one is hidden.
    if (toShow) {
        // Without a window manager "maximised" alone does not resize.
        if (const QScreen *screen = toShow->screen())
            toShow->setGeometry(screen->availableGeometry());
        toShow->showMaximized();
        toShow->raise();
        toShow->activateWindow();
    }
    if (toHide)
        toHide->hide();
}

void addDialog(const QString &name, std::function<QDialog *(QWidget *parent)> make)
{
    dialogs().insert(name, std::move(make));
}

bool runDialog(const QString &name, QWidget *parent, const QString &token)
{
    const auto make = dialogs().value(name);
    if (!make)
        return false;
    // The unique_ptr deletes the dialog once the modal run returns, even if it throws.
    std::unique_ptr<QDialog> dialog(make(parent));
    // The token reaches the dialog only through a child label named lblMemory; a dialog without
    // one still runs, without the token.
    if (auto *memory = dialog->findChild<QLabel *>(QStringLiteral("lblMemory")))
        memory->setText(token);
    Platform::runModal(dialog.get());
    return true;
}

namespace {
QHash<QString, std::function<void(QWidget *, const QString &)>> &actions()
{
    static QHash<QString, std::function<void(QWidget *, const QString &)>> a;
    return a;
}
} // namespace

void addAction(const QString &name, std::function<void(QWidget *caller, const QString &text)> action)
{
    actions().insert(name, std::move(action));
}

bool runAction(const QString &name, QWidget *caller, const QString &text)
{
    const auto action = actions().value(name);
    if (!action)
        return false;
    action(caller, text);
    return true;
}

void destroyAll()
{
    // An entry whose window is already gone yields null, and deleting null does nothing.
    for (const QPointer<QWidget> &w : std::as_const(registry()))
        delete w.data();
    registry().clear();
}

} // namespace Forms
