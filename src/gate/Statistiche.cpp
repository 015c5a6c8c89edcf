/*
 * Counts the visits in one year's gate register by month and draws them as a bar or pie chart on a
 * window with two faces. The start face takes a year. btnApriClick checks the year, reads the
 * counts through GateRecord into m_counts and the hidden memMesi labels, then switches to the
 * chart face. The pie and bar buttons only set m_pie and redraw from m_counts, so changing the
 * chart type never rereads the file. Printing builds a second MonthChart from the same m_counts
 * and m_pie, so the page shows the chart type last chosen.
 */
#include "gate/Statistiche.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/FormRules.h"
#include "gate/GateRecord.h"
#include "kit/FormKit.h"
#include "kit/ListWindows.h"
#include "kit/Platform.h"
#include "kit/Report.h"
#include "kit/SmallWindow.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QPainter>
#include <QPieSeries>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>

namespace {

struct Month {
    const char *label;
    QRgb colour;
};

// Index 0 is January and 11 is December. The same index picks a month's label, its colour in both
// charts, its legend entry and its memMesi label. Each colour is written as 0xRRGGBB.
const Month kMonths[12] = {
    {"Gennaio", 0xFF0000}, {"Febbraio", 0x0000FF}, {"Marzo", 0xFFE4C4},    {"Aprile", 0xFF00FF},
    {"Maggio", 0xC0DCC0},  {"Giugno", 0xFFFF00},   {"Luglio", 0x00FF00},   {"Agosto", 0xC0C0C0},
    {"Settembre", 0xF0FBFF}, {"Ottobre", 0x87CEEB}, {"Novembre", 0x800000}, {"Dicembre", 0x008000},
};

// The first text of the status line, written back each time a year's chart is opened.
const QString kReady = QStringLiteral("Grafico statistico dei transiti mensili.");

const QVector<Hint> kHints = {
    {"btnTorta", QStringLiteral("Visualizza le statistiche degli ingressi e uscite veicoli sotto forma di grafico a torta tridimensionale.")},
    {"btnBarre", QStringLiteral("Visualizza le statistiche degli ingressi e uscite veicoli sotto forma di grafico a barre tridimensionali.")},
    {"btnStampa", QStringLiteral("Stampa il grafico corrente.")},
    {"btnEsci", QStringLiteral("Esci da questo ambiente di lavoro.")},
    {"cmdGuida", QStringLiteral("Visualizza la pagina della guida sensibile al contesto.")},
};

const QVector<FieldRow> kFields = {
    yearRow("txtAnno", "btnApri"),
};

// There is no range check, and every caller passes 0 to 11.
QColor colourOf(int month)
{
    return QColor(kMonths[month].colour);
}

// Black on the light months, white on the dark ones.
QColor labelColourOn(const QColor &c)
{
    // These are Rec. 709 weights on 0–255 channels. Gennaio 0xFF0000 gives 0.2126 × 255 ≈ 54,
    // under 128, so its label is white. Giugno 0xFFFF00 gives about 54 + 182 = 236, so its label
    // is black.
    const double luminance = 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue();
    return luminance >= 128 ? Qt::black : Qt::white;
}

// A colour lit from one side: light at the start, itself in the middle,
// dark at the end of the shape it fills.
struct Shading {
    QPointF end;   // the start is the top left corner, (0, 0), of the shape
    // The position, from 0 to 1 along the gradient, where the plain colour sits.
    double middle;
    // These are percentages for QColor::lighter and QColor::darker. For example, lighter 150
    // brightens by half at the start.
    int lighter;
    int darker;
};
// Bars lit from the left read as columns; slices lit from the top left keep
// the palest month in sight against the white page and the white borders.
constexpr Shading kColumn{{1, 0}, 0.45, 150, 165};
constexpr Shading kSlice{{1, 1}, 0.5, 125, 135};

QBrush shaded(const QColor &c, const Shading &s)
{
    QLinearGradient g(QPointF(0, 0), s.end);
    // In ObjectMode, (0, 0) to end is measured in each filled shape's own bounding box. One brush
    // therefore shades every bar or slice across its own size.
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, c.lighter(s.lighter));
    g.setColorAt(s.middle, c);
    g.setColorAt(1, c.darker(s.darker));
    return QBrush(g);
}

// A value axis of whole numbers, 1, 2 or 5 times a power of ten apart, with
// room above the highest bar.
void setWholeRange(QValueAxis *axis, int highest)
{
    int step = 1;
    // This tries steps 1, 2, 5, 10, 20, 50 and so on until at most eight steps reach the highest
    // value. Example: for highest 37, steps 1 and 2 give 37 and 18, and step 5 gives 7, so step is
    // 5. For highest 120, steps 5 to 10 give 24 and 12, and step 20 gives 6.
    for (int scale = 1; highest / step > 8; scale *= 10) {
        for (int m : {1, 2, 5}) {
            step = m * scale;
            if (highest / step <= 8)
                break;
        }
    }
    // This is one step above the highest bar. With 37 and step 5 the top is 40, and with 120 and
    // step 20 it is 140. The floor of 5 matters only when highest is under 4: an all-zero year
    // gives an axis from 0 to 5.
    const int top = std::max(5, (highest / step + 1) * step);
    axis->setRange(0, top);
    // For a top of 40 with step 5, this gives 9 ticks: 0, 5, …, 40.
    axis->setTickCount(top / step + 1);
    axis->setLabelFormat(QStringLiteral("%d"));
}

// The chart of the twelve months with the legend's title over the legend and
// the foot under it; Qt's legend has no title of its own.
class MonthChart : public QChart
{
public:
    MonthChart()
    {
        setTitle(QStringLiteral("Statistiche mensili ingressi e uscite veicoli"));
        setTitleFont(FormKit::verdana(17, true));
        setTitleBrush(QColor(0x1B, 0x3A, 0x5C));
        // The bottom margin of 30 is the strip in which placeTexts centres m_foot.
        setMargins(QMargins(12, 8, 12, 30));
        legend()->setAlignment(Qt::AlignBottom);
        legend()->setFont(FormKit::verdana(12));
        // The top margin of 24 inside the legend leaves room for m_legendTitle, which placeTexts
        // puts at y = 4.
        legend()->setContentsMargins(0, 24, 0, 0);
        legend()->layout()->setContentsMargins(0, 2, 0, 2);
        // It is a child of the legend, so its position is in legend coordinates and moves with it.
        // m_foot is a child of the chart.
        m_legendTitle = new QGraphicsSimpleTextItem(QStringLiteral("Numero transiti veicoli:"), legend());
        m_legendTitle->setFont(FormKit::verdana(12, true));
        m_legendTitle->setBrush(QColor(0x1B, 0x3A, 0x5C));
        m_foot = new QGraphicsSimpleTextItem(
            QStringLiteral("Le statistiche si basano sui transiti effettivamente registrati per tutti i veicoli."), this);
        m_foot->setFont(FormKit::verdana(11, false));
        m_foot->setBrush(QColor(0x40, 0x40, 0x40));
        // Both texts are placed by hand, so they are placed again whenever the legend or the chart
        // changes size or position.
        QObject::connect(legend(), &QGraphicsWidget::geometryChanged, legend(), [this] { placeTexts(); });
        QObject::connect(this, &QGraphicsWidget::geometryChanged, this, [this] { placeTexts(); });
    }

    void clear()
    {
        // removeAllSeries deletes the series. removeAxis only detaches an axis, so each one is
        // deleted here.
        removeAllSeries();
        for (QAbstractAxis *axis : axes()) {
            removeAxis(axis);
            delete axis;
        }
    }

    // The chart is cleared before each drawing, because the bars add two axes and the pie needs
    // none.
    void showCounts(const std::array<int, 12> &counts, bool pie)
    {
        clear();
        if (pie)
            showPie(counts);
        else
            showBars(counts);
    }

private:
    void showBars(const std::array<int, 12> &counts)
    {
        // One set per month, with its value in its own category only: each
        // bar keeps its month's colour and its own value label.
        auto *series = new QStackedBarSeries;
        series->setObjectName(QStringLiteral("Series1"));
        QStringList categories;
        for (int m = 0; m < 12; ++m) {
            const QColor c = colourOf(m);
            auto *set = new QBarSet(QLatin1String(kMonths[m].label));
            for (int i = 0; i < 12; ++i)
                *set << (i == m ? counts[size_t(m)] : 0);
            set->setBrush(shaded(c, kColumn));
            set->setPen(QPen(c.darker(150), 1));
            // The value label sits inside the top end of the bar, so it is coloured for contrast
            // with that month's colour.
            set->setLabelColor(labelColourOn(c));
            set->setLabelFont(FormKit::verdana(12, true));
            series->append(set);
            categories << QLatin1String(kMonths[m].label);
        }
        series->setBarWidth(0.7);
        series->setLabelsVisible(true);
        series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
        addSeries(series);

        auto *months = new QBarCategoryAxis;
        months->append(categories);
        months->setLabelsFont(FormKit::verdana(10));
        months->setGridLineVisible(false);
        addAxis(months, Qt::AlignBottom);
        series->attachAxis(months);
        auto *values = new QValueAxis;
        values->setLabelsFont(FormKit::verdana(11));
        // The highest monthly count sizes the value axis.
        setWholeRange(values, *std::max_element(counts.begin(), counts.end()));
        addAxis(values, Qt::AlignLeft);
        series->attachAxis(values);
    }

    void showPie(const std::array<int, 12> &counts)
    {
        auto *series = new QPieSeries;
        series->setObjectName(QStringLiteral("Series1"));
        series->setPieSize(0.72);
        for (int m = 0; m < 12; ++m) {
            const int n = counts[size_t(m)];
            // The slice value is the count, and its label reads like "Marzo: 14". A month with 0
            // visits gives a slice with no area.
            auto *slice = new QPieSlice(QStringLiteral("%1: %2").arg(QLatin1String(kMonths[m].label)).arg(n), n);
            slice->setBrush(shaded(colourOf(m), kSlice));
            slice->setBorderColor(Qt::white);
            slice->setBorderWidth(2);
            slice->setLabelFont(FormKit::verdana(12, true));
            // Labels of empty slices are hidden so that they do not pile up at one point of the
            // pie.
            slice->setLabelVisible(n > 0);
            series->append(slice);
        }
        addSeries(series);
        // The legend names the months, as under the bars, with an outline
        // that keeps the pale ones in sight; the counts stand beside the slices.
        const QList<QLegendMarker *> markers = legend()->markers(series);
        // The markers follow the slices' append order, so marker m is month m. Its label is
        // replaced with the bare month name, because the slice labels carry the counts.
        for (int m = 0; m < markers.size() && m < 12; ++m) {
            markers[m]->setLabel(QLatin1String(kMonths[m].label));
            markers[m]->setPen(QPen(colourOf(m).darker(150), 1));
        }
    }

    void placeTexts()
    {
        const QSizeF legendSize = legend()->size();
        // The title is centred across the legend's width, 4 units below the legend's top edge.
        m_legendTitle->setPos((legendSize.width() - m_legendTitle->boundingRect().width()) / 2, 4);
        const QRectF foot = m_foot->boundingRect();
        // The foot is centred in the bottom margin: y = height − bottom + (bottom − text height) /
        // 2.
        m_foot->setPos((size().width() - foot.width()) / 2, size().height() - margins().bottom() + (margins().bottom() - foot.height()) / 2);
    }

    QGraphicsSimpleTextItem *m_legendTitle;
    QGraphicsSimpleTextItem *m_foot;
};

MonthChart *monthChart(QChartView *view)
{
    // The cast holds because the constructor builds ChartStats with a MonthChart, and nothing in
    // this file gives it another chart.
    return static_cast<MonthChart *>(view->chart());
}

// This creates an invisible label that carries a value under an object name, as lblFile and
// memGennaio … memDicembre do.
QLabel *hiddenLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->hide();
    return l;
}

QLabel *wrapped(QWidget *parent, const QString &text, const QRect &r, int px = 12, bool bold = false)
{
    QLabel *l = addLabel(parent, text, r, px, bold);
    l->setWordWrap(true);
    return l;
}

} // namespace

TfrmStatistiche::TfrmStatistiche(QWidget *parent)
    : ModuleWindow(QStringLiteral("TfrmStatistiche"), QColor(0xE0, 0x70, 0x1B), QSize(996, 700), parent)
{
    setWindowTitle(QStringLiteral(" Quindora 5.0 - Grafici statistici transiti mensili"));
    // A narrow border, so that the chart face fits a screen 768 pixels high.
    resize(panel()->size() + QSize(40, 40));

    // The start face: the year.
    panAvvio = addPanel(QStringLiteral("panAvvio"), QSize(540, 300));
    addMenuTitle(panAvvio, QStringLiteral("tile_ingressi"), QStringLiteral("Grafici statistici"), QColor(0xB0, 0x52, 0x0F), QPoint(32, 28), 72);
    wrapped(panAvvio, QStringLiteral("Transiti dei veicoli registrati in ciascun mese dell'anno."), QRect(124, 68, 390, 36));
    addLabel(panAvvio, QStringLiteral("Indicare l'anno solare e premere Apri."), QRect(40, 128, 460, 20), 13, true);
    txtAnno = addYearField(panAvvio, QStringLiteral("txtAnno"), QRect(40, 162, 90, 30));
    btnApri = addButton(panAvvio, QStringLiteral("btnApri"), QStringLiteral("Apri"), QRect(152, 160, 120, 34));
    const auto [imgGuida, imgEsci] = addHelpAndExit(panAvvio, 230);
    imgGuida->setToolTip(QStringLiteral("Guida"));
    imgEsci->setToolTip(QStringLiteral("Esci"));

    // The chart face.
    panContainer = panel();
    lblTitolo = addLabel(panContainer, QString(), QRect(16, 10, 964, 26), 17, true);
    lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    lblTitolo->setStyleSheet(QStringLiteral("color: #B0520F; background: transparent;"));
    addLabel(panContainer,
             QStringLiteral("Il presente grafico statistico mostra i transiti dei veicoli totalizzati in ciascun mese dell'anno solare."),
             QRect(16, 38, 964, 18));
    addLabel(panContainer,
             QStringLiteral("Servirsi dei pulsanti in calce per visualizzare il tipo di grafico desiderato e per mandarlo in stampa."),
             QRect(16, 56, 964, 18));
    ChartStats = new QChartView(new MonthChart, panContainer);
    ChartStats->setObjectName(QStringLiteral("ChartStats"));
    ChartStats->setGeometry(16, 80, 964, 500);
    ChartStats->setRenderHint(QPainter::Antialiasing);
    ChartStats->setFrameShape(QFrame::NoFrame);
    lblEsclusi = ListOps::addExcludedNotice(panContainer, QRect(16, 584, 964, 20));

    btnTorta = addButton(panContainer, QStringLiteral("btnTorta"), QStringLiteral("Visualizza grafico a torta"), QRect(16, 610, 230, 36));
    btnBarre = addButton(panContainer, QStringLiteral("btnBarre"), QStringLiteral("Visualizza grafico a barre"), QRect(256, 610, 230, 36));
    btnStampa = addButton(panContainer, QStringLiteral("btnStampa"), QStringLiteral("Stampa grafico"), QRect(496, 610, 170, 36));
    btnEsci = addButton(panContainer, QStringLiteral("btnEsci"), QStringLiteral("Esci"), QRect(676, 610, 120, 36));
    auto *cmdGuida = new PictureButton(QStringLiteral("cmdGuida"), QString(), QStringLiteral("guida"), panContainer, QSize(30, 30));
    cmdGuida->setGeometry(936, 606, 44, 44);
    panInfo = addStatusLine(panContainer, kReady, QRect(14, 654, 968, 36));

    lblFile = hiddenLabel(panContainer, QStringLiteral("lblFile"));
    // Object names are "mem" plus the Italian month label, from memGennaio to memDicembre.
    for (int m = 0; m < 12; ++m)
        memMesi[size_t(m)] = hiddenLabel(panContainer, QStringLiteral("mem") + QLatin1String(kMonths[m].label));

    installFields(this, kFields, FieldStyle::HighlightFrame);
    installHints(this, panInfo, kHints, {this, panContainer});

    // The start-face picture and the chart-face button both open the same help topic.
    const auto help = [this] {
        TfrmGuida::showTopic(this, QStringLiteral("Grafici statistici dei transiti dei veicoli"), QStringLiteral("statistiche_vis"));
    };
    connect(btnApri, &QPushButton::clicked, this, &TfrmStatistiche::btnApriClick);
    connect(imgGuida, &ClickPicture::clicked, this, help);
    connect(imgEsci, &ClickPicture::clicked, this, &QWidget::close);
    // This records the chosen type and redraws from the counts already read. m_pie is also what
    // printChart uses.
    connect(btnTorta, &QPushButton::clicked, this, [this] {
        m_pie = true;
        showChart();
    });
    connect(btnBarre, &QPushButton::clicked, this, [this] {
        m_pie = false;
        showChart();
    });
    connect(btnStampa, &QPushButton::clicked, this, &TfrmStatistiche::btnStampaClick);
    connect(btnEsci, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdGuida, &QToolButton::clicked, this, help);

    // The window opens on the year face.
    showPanel(panAvvio);
}

void TfrmStatistiche::showEvent(QShowEvent *e)
{
    ModuleWindow::showEvent(e);
    // A show that comes from the window system, such as restoring the window from minimised, keeps
    // the current face and chart. Only a show asked for by the program resets the window.
    if (e->spontaneous())
        return;
    // The year field starts at the current year, taken from Clock.
    txtAnno->setText(Clock::today().toString(QStringLiteral("yyyy")));
    txtAnno->selectAll();   // a year typed replaces the current one
    // The chart is emptied so that a previous year's chart is not seen while the year is chosen.
    // m_counts is kept until the next Apri.
    monthChart(ChartStats)->clear();
    showPanel(panAvvio);
    txtAnno->setFocus();
}

void TfrmStatistiche::btnApriClick()
{
    const QString year = txtAnno->text();
    // An invalid year gives a warning and leaves the window on the start face with nothing
    // changed.
    if (!FormRules::isYear(year)) {
        Platform::notice(this, Platform::MessageKind::Warning, QString::fromUtf8(FormRules::kYearWarning));
        txtAnno->setFocus();
        return;
    }
    lblFile->setText(GateRecord::path(year));
    lblTitolo->setText(QStringLiteral("Rappresentazione grafica dei transiti registrati nell'anno ") + year + QStringLiteral("."));
    // The labels are zeroed before the read, so a failed read leaves zeros in memMesi rather than
    // the previous year's counts.
    for (QLabel *mem : memMesi)
        mem->setText(QStringLiteral("0"));
    GateRecord::MonthCounts counted;
    try {
        counted = GateRecord::monthCounts(lblFile->text(), year);
    } catch (const ArchiveError &) {
        Platform::plain(this, accessFailureText());
        txtAnno->setFocus();
        return;
    }
    m_counts = counted.months;
    for (int m = 0; m < 12; ++m)
        memMesi[size_t(m)]->setText(QString::number(m_counts[size_t(m)]));
    // Shows how many records the count reported as excluded.
    ListOps::showExcluded(lblEsclusi, counted.excluded);
    // The chart is drawn in the type held by m_pie, which is bars until pie is chosen.
    showChart();
    panInfo->setText(kReady);
    showPanel(panContainer);
    btnEsci->setFocus();
}

void TfrmStatistiche::showChart()
{
    monthChart(ChartStats)->showCounts(m_counts, m_pie);
}

void TfrmStatistiche::btnStampaClick()
{
    if (!Platform::question(this, QStringLiteral("Si vuole stampare il presente grafico statistico?")))
        return;
    // A count of 0 ends the command without printing.
    const int copies = Platform::askCopies(this);
    if (copies == 0)
        return;
    // The render callback draws every copy in one pass and receives the copy count back.
    Platform::print(this, {.document = QStringLiteral("Grafico statistico"),
                           .landscape = true,
                           .way = Platform::PrintWay::Copies,
                           .copies = copies,
                           .render = [this](QPrinter &printer, int copies) { printChart(printer, copies); }});
}

void TfrmStatistiche::printChart(QPrinter &printer, int copies) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // This is the printable area in device pixels at the printer's resolution, with its origin at
    // that area's top-left corner.
    const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const QFont headingFont = Report::font(QStringLiteral("Verdana"), 14, true);
    // The heading band is 1.8 text lines high, and the chart fills the page below it.
    const double headingHeight = QFontMetricsF(headingFont, &printer).height() * 1.8;
    const QRectF heading(page.topLeft(), QSizeF(page.width(), headingHeight));
    const QRectF area = page.adjusted(0, headingHeight, 0, 0);

    // A chart of its own laid out in the page's proportions, drawn as
    // vectors: the one on screen has the window's.
    QGraphicsScene scene;
    // The scene takes ownership of the chart and deletes it when printChart returns. The chart on
    // screen is left untouched.
    auto *chart = new MonthChart;
    scene.addItem(chart);
    chart->showCounts(m_counts, m_pie);
    const double width = 940;
    // The chart is 940 units wide with the print area's proportions. For an area of 3000 × 2000
    // pixels it becomes 940 × about 627, and render then scales it up as vectors.
    chart->resize(width, width * area.height() / area.width());
    // The layout requests posted by resize and showCounts are handled now, so the chart's parts
    // are in place before the scene is rendered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    for (int copy = 0; copy < copies; ++copy) {
        // Every copy after the first starts on a new page of the same print job.
        if (copy > 0)
            printer.newPage();
        painter.setFont(headingFont);
        painter.setPen(Qt::black);
        painter.drawText(heading, Qt::AlignLeft | Qt::AlignTop, lblTitolo->text());
        // The whole chart is scaled into the area below the heading, keeping its proportions.
        scene.render(&painter, area, chart->geometry(), Qt::KeepAspectRatio);
    }
}
