#pragma once

#include "kit/ExportWindow.h"
#include "kit/ListWindows.h"
#include "kit/SearchDialog.h"
#include "kit/SheetDialog.h"

// Drivers on holiday, in service and available for long trips.
class TfrmFerie : public SummaryList
{
    Q_OBJECT
public:
    explicit TfrmFerie(QWidget *parent = nullptr);
};

class TfrmServizio : public SummaryList
{
    Q_OBJECT
public:
    explicit TfrmServizio(QWidget *parent = nullptr);
};

class TfrmTrasferte : public SummaryList
{
    Q_OBJECT
public:
    explicit TfrmTrasferte(QWidget *parent = nullptr);
};

// Driver search, also the driver picker of the maintenance and km cards.
class TfrmTrovaAnagrafica : public SearchDialog
{
    Q_OBJECT
public:
    explicit TfrmTrovaAnagrafica(QWidget *parent = nullptr);
};

class TfrmExpAnagrafica : public ExportWindow
{
    Q_OBJECT
public:
    explicit TfrmExpAnagrafica(QWidget *parent = nullptr);
};

class TfrmStampaConduttore : public SheetDialog
{
    Q_OBJECT
public:
    explicit TfrmStampaConduttore(QWidget *parent = nullptr);
};
