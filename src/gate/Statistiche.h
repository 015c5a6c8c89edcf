#pragma once

#include "kit/ModuleWindow.h"

#include <array>

class QChartView;
class QFrame;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

// "Grafici statistici transiti mensili": the visits of a year's gate register
// counted by month and drawn as a bar or pie chart. Two faces on one window:
// the year (panAvvio), then the chart (panContainer).
class TfrmStatistiche : public ModuleWindow
{
    Q_OBJECT
public:
    explicit TfrmStatistiche(QWidget *parent = nullptr);

    QFrame *panAvvio;
    QLineEdit *txtAnno;
    QPushButton *btnApri;

    QFrame *panContainer;
    QChartView *ChartStats;
    QLabel *lblTitolo;
    QLabel *lblEsclusi;
    QPushButton *btnTorta;
    QPushButton *btnBarre;
    QPushButton *btnStampa;
    QPushButton *btnEsci;
    QLabel *panInfo;

    QLabel *lblFile;
    std::array<QLabel *, 12> memMesi;   // memGennaio ... memDicembre

    void btnApriClick();
    void btnStampaClick();

protected:
    void showEvent(QShowEvent *) override;

private:
    void showChart();
    void printChart(QPrinter &printer, int copies) const;

    std::array<int, 12> m_counts{};
    bool m_pie = false;   // the type last chosen, kept across years
};
