#pragma once

#include "costs/CostAnalysis.h"
#include "kit/SmallWindow.h"

class QChartView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// "Analisi dei costi": a row per vehicle with what it cost over the period,
// its cost per km and litres per 100 km, the fleet's totals, and charts of
// the fleet's months and of the selected vehicle; Enter or a double click
// opens the vehicle's card.
class TfrmAnalisiCosti : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmAnalisiCosti(QWidget *parent = nullptr);

    QLineEdit *txtDal, *txtAl, *txtTipo, *txtMarca;
    QLabel *lblMemory;   // opened from a vehicle card: the vehicle's position, whose row is selected
    QTableView *grdCosti, *grdTotale;
    QLabel *lblEsclusi;
    QPushButton *btnEsclusi;
    QChartView *chtFlotta, *chtMesi, *chtAnni;

    const CostAnalysis::Result &result() const { return m_result; }
    // The vehicle of a table row as it is sorted now; -1 for none.
    int vehicleOfRow(int row) const;

    void btnCalcolaClick();
    void btnStampaClick();
    void btnEsportaClick();
    void btnGraficiClick();
    void btnEsclusiClick();
    void openRow(int row);

protected:
    void showEvent(QShowEvent *) override;

private:
    void fill();
    void showVehicle(int vehicle);
    CostAnalysis::Period m_period;
    CostAnalysis::Result m_result;
    QStandardItemModel *m_model, *m_total;
    QSortFilterProxyModel *m_sorted;
};
