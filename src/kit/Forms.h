#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class QDialog;
class QWidget;

// The single instances of the program's windows, by their class name.
namespace Forms {
void add(QWidget *form);
QWidget *find(const QString &name);
template <typename T>
T *get(const QString &name) { return qobject_cast<T *>(find(name)); }
// The hub, which a module's window gives way to when it closes.
void setHub(QWidget *hub);
QWidget *hub();
// Hub tile and module close: show one form, hide another.
void showInstead(QWidget *toShow, QWidget *toHide);
void destroyAll();

// Dialogs created fresh for each use, by class name, so that a module can
// open another module's dialog (a picker) without including its headers.
void addDialog(const QString &name, std::function<QDialog *(QWidget *parent)> make);
// Creates the dialog, sets its lblMemory to `token`, shows it modally and
// destroys it. False when no module provides a dialog of that name.
bool runDialog(const QString &name, QWidget *parent, const QString &token = QString());

// What a card takes from a record picked in another module's search
// dialog: opened with `token`, the dialog `dialog` puts into each `target`
// control of `form` the picked record's `fields`, joined by one space.
struct Copy {
    QString target;
    QStringList fields;
};
struct Receiver {
    QPointer<QWidget> form;
    QVector<Copy> copies;
};
void addReceiver(const QString &dialog, const QString &token, QWidget *form, const QVector<Copy> &copies);
// Null when nothing registered for `dialog` and `token`.
const Receiver *receiver(const QString &dialog, const QString &token);

// Actions a module offers the others on a text, such as a check of a code
// typed in a field. False when no module provides one of that name.
void addAction(const QString &name, std::function<void(QWidget *caller, const QString &text)> action);
bool runAction(const QString &name, QWidget *caller, const QString &text);
}
