#pragma once

#include "kit/FormKit.h"

// Closing a module's main form brings the hub back.
class ModuleWindow : public FormWindow
{
    Q_OBJECT
public:
    using FormWindow::FormWindow;

protected:
    void closeEvent(QCloseEvent *) override;
};
