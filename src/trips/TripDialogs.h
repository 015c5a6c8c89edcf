/*
 * Declares the trip register's in-progress list, search, Excel export and print sheet; each class
 * adds only a constructor, which passes a fixed setup to its base class from the kit.
 */
#pragma once

#include "kit/ExportWindow.h"
#include "kit/ListWindows.h"
#include "kit/SearchDialog.h"
#include "kit/SheetDialog.h"

// The trips still under way.
class TfrmInCorso : public SummaryList
{
    Q_OBJECT
public:
    explicit TfrmInCorso(QWidget *parent = nullptr);
};

class TfrmTrovaServizi : public SearchDialog
{
    Q_OBJECT
public:
    explicit TfrmTrovaServizi(QWidget *parent = nullptr);
};

class TfrmExpServizi : public ExportWindow
{
    Q_OBJECT
public:
    explicit TfrmExpServizi(QWidget *parent = nullptr);
};

class TfrmStampaIstruttore : public SheetDialog
{
    Q_OBJECT
public:
    explicit TfrmStampaIstruttore(QWidget *parent = nullptr);
};
