#pragma once

#include <QDialog>

class QCalendarWidget;
class QLabel;

// Date picker: writes the chosen date into the field its token names.
class TfrmCalendario : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCalendario(QWidget *parent = nullptr);
    // Creates a fresh picker for the token, shows it modally, destroys it.
    static void pick(QWidget *caller, const QString &token);

    QLabel *lblMemory;
    QCalendarWidget *calAppuntamenti;

private:
    void btnImportaDataClick();
};
