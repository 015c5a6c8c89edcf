#pragma once

#include "kit/ExportWindow.h"
#include "kit/ListWindows.h"
#include "kit/SearchDialog.h"
#include "maintenance/AppointmentRecord.h"

// The three status lists of the calendar.
class AppointmentList : public SummaryList
{
    Q_OBJECT
public:
    AppointmentList(AppointmentRecord::Status status, QWidget *parent);
};

// Maintenance to do.
class TfrmConfermati : public AppointmentList
{
    Q_OBJECT
public:
    explicit TfrmConfermati(QWidget *parent = nullptr) : AppointmentList(AppointmentRecord::Status::ToDo, parent) {}
};

// Maintenance done.
class TfrmNonConfermati : public AppointmentList
{
    Q_OBJECT
public:
    explicit TfrmNonConfermati(QWidget *parent = nullptr) : AppointmentList(AppointmentRecord::Status::Done, parent) {}
};

class TfrmDaConfermare : public AppointmentList
{
    Q_OBJECT
public:
    explicit TfrmDaConfermare(QWidget *parent = nullptr) : AppointmentList(AppointmentRecord::Status::Awaiting, parent) {}
};

class TfrmTrovaScadenzario : public SearchDialog
{
    Q_OBJECT
public:
    explicit TfrmTrovaScadenzario(QWidget *parent = nullptr);
};

class TfrmExpScadenzario : public ExportWindow
{
    Q_OBJECT
public:
    explicit TfrmExpScadenzario(QWidget *parent = nullptr);
};

// The deadlines of the day and of the month selected in the calendar, and
// those imminent today: sorted grids, exported.
class TfrmExpGiornaliere : public ExportWindow
{
    Q_OBJECT
public:
    TfrmExpGiornaliere(const QDate &day, QWidget *parent = nullptr);
};

class TfrmExpMensili : public ExportWindow
{
    Q_OBJECT
public:
    TfrmExpMensili(const QDate &day, QWidget *parent = nullptr);
};

class TfrmExpImminenti : public ExportWindow
{
    Q_OBJECT
public:
    explicit TfrmExpImminenti(QWidget *parent = nullptr);
};
