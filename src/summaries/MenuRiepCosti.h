/*
 * Declares the criteria window of the consumption summary; TfrmRiepCosti::build reads the plate,
 * destination and date fields from it.
 */
#pragma once

#include "kit/ModuleWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Riepilogo Consumi": the criteria of the consumption summary.
class TfrmMenuRiepCosti : public ModuleWindow
{
    Q_OBJECT
public:
    explicit TfrmMenuRiepCosti(QWidget *parent = nullptr);

    QLineEdit *txtAnno;
    QLineEdit *txtCliente;     // plate criterion
    QLineEdit *txtTarga;       // destination criterion
    QComboBox *txtGiornoInizio;
    QComboBox *txtMeseInizio;
    QComboBox *txtGiornoFine;
    QComboBox *txtMeseFine;
    QLabel *lblAnnoInizio;
    QLabel *lblAnnoFine;
    // Hidden; they hold the interval ends composed by btnVisualizzaClick and read back by
    // TfrmRiepCosti::build.
    QLabel *lblDataInizio;
    QLabel *lblDataFine;
    QLabel *lblAttendere;
    QPushButton *btnVisualizza;
    QPushButton *btnEsci;

    void btnVisualizzaClick();

protected:
    void showEvent(QShowEvent *) override;
};
