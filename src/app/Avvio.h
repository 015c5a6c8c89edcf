#pragma once

#include "kit/FormKit.h"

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
