#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The single instances of the program's windows, by their class name.
namespace Forms {
void add(QWidget *form);
QWidget *find(const QString &name);
template <typename T>
T *get(const QString &name) { return qobject_cast<T *>(find(name)); }
// Hub tile and module close: show one form, hide another.
void showInstead(QWidget *toShow, QWidget *toHide);
void destroyAll();

// Dialogs created fresh for each use, by class name, so that a module can
// open another module's dialog (a picker) without including its headers.
void addDialog(const QString &name, std::function<QDialog *(QWidget *parent)> make);
// Creates the dialog, sets its lblMemory to `token`, shows it modally and
// destroys it. False when no module provides a dialog of that name.
bool runDialog(const QString &name, QWidget *parent, const QString &token = QString());

// Actions a module offers the others on a text, such as a check of a code
// typed in a field. False when no module provides one of that name.
void addAction(const QString &name, std::function<void(QWidget *caller, const QString &text)> action);
bool runAction(const QString &name, QWidget *caller, const QString &text);
}
