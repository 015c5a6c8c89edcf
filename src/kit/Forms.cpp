#include "kit/Forms.h"

#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {
QHash<QString, QPointer<QWidget>> &registry()
{
    static QHash<QString, QPointer<QWidget>> forms;
    return forms;
}
}

namespace Forms {

void add(QWidget *form)
{
    registry().insert(form->objectName(), form);
}

QWidget *find(const QString &name)
{
    return registry().value(name);
}

void showInstead(QWidget *toShow, QWidget *toHide)
{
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

void destroyAll()
{
    for (const QPointer<QWidget> &w : std::as_const(registry()))
        delete w.data();
    registry().clear();
}

} // namespace Forms
