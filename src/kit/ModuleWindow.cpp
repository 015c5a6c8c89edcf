/*
 * Refuses the close of a module form and shows the hub instead.
 */
#include "kit/ModuleWindow.h"

#include "kit/Forms.h"

#include <QCloseEvent>

void ModuleWindow::closeEvent(QCloseEvent *e)
{
    e->ignore();
    Forms::showInstead(Forms::hub(), this);
}
