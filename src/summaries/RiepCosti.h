#pragma once

#include "kit/SmallWindow.h"

class LinesList;
class QLabel;
class QLineEdit;

// The consumption summary list, built from the criteria form.
class TfrmRiepCosti : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmRiepCosti(QWidget *parent = nullptr);

    // Reads the criteria from the criteria form and fills the list and the
    // totals. Throws ArchiveError when the trips register cannot be read.
    void build();

    QLineEdit *txtTrova;
    LinesList *lstRecords;
    QLabel *titTipologia;
    QLabel *lblIntervallo;
    QLabel *lblLitriTot;
    QLabel *lblKmPercorsi;
    QLabel *lblTotCosti;
    QLabel *lblConta;
    QLabel *lblEsclusi;

    void btnStampaClick();

protected:
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *) override;
};
