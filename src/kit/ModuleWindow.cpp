#include "kit/ModuleWindow.h"

#include "kit/Forms.h"

#include <QCloseEvent>
#include <QShowEvent>

void ModuleWindow::showEvent(QShowEvent *e)
{
    FormWindow::showEvent(e);
    if (!e->spontaneous() && m_lists.line)
        ListOps::prepare(m_lists);
}

void ModuleWindow::closeEvent(QCloseEvent *e)
{
    e->ignore();
    Forms::showInstead(Forms::hub(), this);
}
