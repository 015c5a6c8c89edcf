#pragma once

#include "archive/ExportWindow.h"
#include "archive/SearchDialog.h"
#include "archive/SheetDialog.h"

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
