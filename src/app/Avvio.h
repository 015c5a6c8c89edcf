#pragma once

#include "FormKit.h"

// The hub: eight module tiles, help and information corners.
class TfrmAvvio : public FormWindow
{
    Q_OBJECT
public:
    explicit TfrmAvvio(QWidget *parent = nullptr);
    // Enables the tiles whose module form exists.
    void refreshTiles();

protected:
    void closeEvent(QCloseEvent *) override;
};

// Closing a module's main form brings the hub back.
class ModuleWindow : public FormWindow
{
    Q_OBJECT
public:
    using FormWindow::FormWindow;

protected:
    void closeEvent(QCloseEvent *) override;
};
