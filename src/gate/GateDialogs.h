/*
 * Declares the gate register's window classes as thin subclasses of kit widgets. The three
 * daily-list classes differ only in the GateRecord::Daily value they pass to GateDailyList, which
 * builds their whole setup from it. The search, export and sheet classes take their fixed setups
 * from GateDialogs.cpp, and each has a default null parent.
 */
#pragma once

#include "gate/GateRecord.h"
#include "kit/ExportWindow.h"
#include "kit/ListWindows.h"
#include "kit/SearchDialog.h"
#include "kit/SheetDialog.h"

// The three daily lists of the gate.
class GateDailyList : public SummaryList
{
    Q_OBJECT
public:
    GateDailyList(GateRecord::Daily list, QWidget *parent);
};

class TfrmEntratiOggi : public GateDailyList
{
    Q_OBJECT
public:
    explicit TfrmEntratiOggi(QWidget *parent = nullptr) : GateDailyList(GateRecord::Daily::Entered, parent) {}
};

class TfrmUscitiOggi : public GateDailyList
{
    Q_OBJECT
public:
    explicit TfrmUscitiOggi(QWidget *parent = nullptr) : GateDailyList(GateRecord::Daily::Left, parent) {}
};

class TfrmNonUsciti : public GateDailyList
{
    Q_OBJECT
public:
    explicit TfrmNonUsciti(QWidget *parent = nullptr) : GateDailyList(GateRecord::Daily::Inside, parent) {}
};

class TfrmTrovaVisite : public SearchDialog
{
    Q_OBJECT
public:
    explicit TfrmTrovaVisite(QWidget *parent = nullptr);
};

class TfrmExpVisite : public ExportWindow
{
    Q_OBJECT
public:
    explicit TfrmExpVisite(QWidget *parent = nullptr);
};

// The visit sheet: two copies on one A4 page.
class TfrmStampaVisita : public SheetDialog
{
    Q_OBJECT
public:
    explicit TfrmStampaVisita(QWidget *parent = nullptr);
};
