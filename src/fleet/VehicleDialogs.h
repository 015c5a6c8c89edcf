/*
 * Declares the four vehicle dialogs: search, Excel export, print and print preview. Each is a thin
 * subclass whose constructor passes its setup to the shared dialog class.
 */
#pragma once

#include "kit/ExportWindow.h"
#include "kit/SearchDialog.h"
#include "kit/SheetDialog.h"

// Vehicle search, also the vehicle picker of the other cards.
class TfrmTrovaAutomezzi : public SearchDialog
{
    Q_OBJECT
public:
    explicit TfrmTrovaAutomezzi(QWidget *parent = nullptr);
};

class TfrmExpAutoparco : public ExportWindow
{
    Q_OBJECT
public:
    explicit TfrmExpAutoparco(QWidget *parent = nullptr);
};

class TfrmStampaAutomezzo : public SheetDialog
{
    Q_OBJECT
public:
    explicit TfrmStampaAutomezzo(QWidget *parent = nullptr);
};

class TfrmAnteprimaAutomezzo : public SheetDialog
{
    Q_OBJECT
public:
    explicit TfrmAnteprimaAutomezzo(QWidget *parent = nullptr);
};
