#pragma once

#include <QString>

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
}
