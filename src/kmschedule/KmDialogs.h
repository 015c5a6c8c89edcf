/*
 * Declares the km schedule windows: a list base taking a KmRecord::List, three subclasses that
 * each fix one list, a search dialog and an export window, all built from the setups in
 * KmDialogs.cpp.
 */
#pragma once

#include "kit/ExportWindow.h"
#include "kit/ListWindows.h"
#include "kit/SearchDialog.h"
#include "kmschedule/KmRecord.h"

// The three lists of the km schedule.
class KmList : public SummaryList
{
    Q_OBJECT
public:
    // The list value chooses both the filter and the line layout; Overdue uses the to-do line.
    KmList(KmRecord::List list, QWidget *parent);
};

class TfrmEffettuate : public KmList
{
    Q_OBJECT
public:
    explicit TfrmEffettuate(QWidget *parent = nullptr) : KmList(KmRecord::List::Done, parent) {}
};

class TfrmDaEffettuare : public KmList
{
    Q_OBJECT
public:
    explicit TfrmDaEffettuare(QWidget *parent = nullptr) : KmList(KmRecord::List::ToDo, parent) {}
};

class TfrmScaduteKm : public KmList
{
    Q_OBJECT
public:
    explicit TfrmScaduteKm(QWidget *parent = nullptr) : KmList(KmRecord::List::Overdue, parent) {}
};

class TfrmTrovaChilometrico : public SearchDialog
{
    Q_OBJECT
public:
    explicit TfrmTrovaChilometrico(QWidget *parent = nullptr);
};

class TfrmExpChilometrico : public ExportWindow
{
    Q_OBJECT
public:
    explicit TfrmExpChilometrico(QWidget *parent = nullptr);
};
