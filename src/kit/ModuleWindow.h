#pragma once

#include "kit/FormKit.h"
#include "kit/ListWindows.h"

// Closing a module's main form brings the hub back.
class ModuleWindow : public FormWindow
{
    Q_OBJECT
public:
    using FormWindow::FormWindow;

protected:
    // The module's longest list, all the records of its archive: each time
    // the module opens, the memory that list takes is made ready in the
    // background, so that the first list asked for does not wait for it.
    void prepareListsOf(const ListSource &source) { m_lists = source; }
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *) override;

private:
    ListSource m_lists{{}, 0, nullptr};
};
