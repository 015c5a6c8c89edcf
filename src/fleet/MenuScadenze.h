/*
 * Declares the Scadenze Imminenti menu window and the deadline list windows it opens. DeadlineList
 * builds a SummaryList for one deadline. Each of the four subclasses fixes that deadline in its
 * constructor, so a list can be created by its class alone, as the menu does on a click.
 */
#pragma once

#include "kit/ModuleWindow.h"
#include "kit/ListWindows.h"
#include "fleet/VehicleLists.h"

// "Scadenze Imminenti": the four deadline lists of the vehicles.
class TfrmMenuScadenze : public ModuleWindow
{
    Q_OBJECT
public:
    explicit TfrmMenuScadenze(QWidget *parent = nullptr);
};

// A vehicle deadline list: overdue or due within seven days.
class DeadlineList : public SummaryList
{
    Q_OBJECT
public:
    // The deadline selects the row of the menu's table and the vehicle field that is checked.
    DeadlineList(VehicleLists::Deadline deadline, QWidget *parent);
};

class TfrmScadRevisione : public DeadlineList
{
    Q_OBJECT
public:
    explicit TfrmScadRevisione(QWidget *parent = nullptr) : DeadlineList(VehicleLists::Deadline::Revisione, parent) {}
};

class TfrmScadTagliando : public DeadlineList
{
    Q_OBJECT
public:
    explicit TfrmScadTagliando(QWidget *parent = nullptr) : DeadlineList(VehicleLists::Deadline::Tagliando, parent) {}
};

class TfrmScadAssicurazione : public DeadlineList
{
    Q_OBJECT
public:
    explicit TfrmScadAssicurazione(QWidget *parent = nullptr) : DeadlineList(VehicleLists::Deadline::Assicurazione, parent) {}
};

class TfrmScadBollo : public DeadlineList
{
    Q_OBJECT
public:
    explicit TfrmScadBollo(QWidget *parent = nullptr) : DeadlineList(VehicleLists::Deadline::Bollo, parent) {}
};
