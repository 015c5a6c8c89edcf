/*
 * Builds the cost analysis window. It reads a month span and a type and brand filter, runs
 * CostAnalysis::analyse in the background, and keeps the period and result in m_period and
 * m_result, which every later step reads. fill() turns that result into the rows of m_model, shown
 * through the sorting proxy m_sorted, a single fleet row in m_total, a notice for unplaced records
 * and the stacked fleet chart. The current row of the sorted table drives showVehicle, which
 * redraws the two per-vehicle charts. Every cell carries its vehicle's index in m_result.vehicles,
 * so printing, export and opening a card follow the table's current sort through vehicleOfRow.
 */
#include "costs/TfrmAnalisiCosti.h"

#include "core/ArchiveFile.h"
#include "core/Clock.h"
#include "core/Dates.h"
#include "core/FormRules.h"
#include "core/SpreadsheetWriter.h"
#include "fleet/VehicleRecord.h"
#include "kit/Background.h"
#include "kit/CardForm.h"
#include "kit/ExportWindow.h"
#include "kit/FieldTable.h"
#include "kit/FormKit.h"
#include "kit/Forms.h"
#include "kit/ListWindows.h"
#include "kit/OpenURL.h"
#include "kit/Platform.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QStackedBarSeries>
#include <QStandardItemModel>
#include <QTableView>
#include <QValueAxis>

#include <cmath>

namespace {

constexpr QSize kSize(1120, 700);
// Longest period accepted, in months (240 is twenty years); btnCalcolaClick refuses anything
// longer before any archive is read.
constexpr int kMaxMonths = 240;

// A column's header and pixel width; the same list sets the grid widths, the printed columns and
// the exported sheet's columns.
struct Column {
    const char *title;
    int width;
};
// The order must match rowTexts(): three text columns (plate, vehicle, type), then the eight
// figures from cells(). Columns from index 3 on are right-aligned and sort as numbers.
const Column kColumns[] = {{"Targa", 90},          {"Veicolo", 180},      {"Tipo", 100},       {"Km", 80},
                           {"Litri", 70},          {"Carburante", 95},    {"Gestione", 90},    {"Manutenzione", 100},
                           {"Totale", 95},         {"\u20ac/km", 70},     {"l/100 km", 70}};
// Eleven columns, counted from the table so adding a column needs no second edit here.
constexpr int kColumnCount = int(std::size(kColumns));

// The sort key of a row's cell: its number, or its text.
constexpr int kSortRole = Qt::UserRole + 1;
// Every cell of a row holds the row's index into m_result.vehicles under this role, so the row
// still finds its vehicle however the proxy reorders it.
constexpr int kVehicleRole = Qt::UserRole + 2;

// Turns a shown figure back into a double for sorting and charting. Text that does not parse gives
// -1, so in ascending order such a row comes before every row with a real figure.
double number(const QString &text)
{
    double v = 0;
    return FormRules::parseDecimal(text, &v) ? v : -1;
}

// The eight figures shared by vehicle rows and the fleet row, from Km on. The three cost kinds are
// normalised to two decimals here; the total, per-km and per-100-km texts come already formatted
// from Sums.
QStringList cells(const CostAnalysis::Sums &s)
{
    return {s.km.text(),
            s.litres.text(),
            FormRules::normaliseAmount(s.fuel.text(), 2),
            FormRules::normaliseAmount(s.running.text(), 2),
            FormRules::normaliseAmount(s.maintenance.text(), 2),
            s.totalText(),
            s.costPerKm(),
            s.litresPer100Km()};
}

// All eleven cells of a vehicle row. Printing rebuilds its rows with this function instead of
// reading the grid.
QStringList rowTexts(const CostAnalysis::Vehicle &v)
{
    return QStringList{v.plate, v.makeAndModel, v.type} + cells(v.period);
}

// "mm/aaaa" to the first day of that month; invalid for anything else.
QDate monthOf(const QString &text)
{
    // Example: " 03/2025 " is trimmed and split into "03" and "2025", giving 1 March 2025.
    // "3-2025" yields a single part and fails the size check; "13/2025" fails the month range;
    // "03/1850" fails the year range.
    const QStringList parts = FormRules::trimmed(text).split(QLatin1Char('/'));
    bool okMonth = false, okYear = false;
    const int month = parts.value(0).toInt(&okMonth), year = parts.value(1).toInt(&okYear);
    if (parts.size() != 2 || !okMonth || !okYear || month < 1 || month > 12 || year < 1900 || year > 9999)
        return {};
    return QDate(year, month, 1);
}

// Formats a month the way monthOf reads it: 1 March 2025 gives "03/2025". The defaults set in the
// constructor therefore always parse back.
QString monthText(const QDate &d)
{
    return QStringLiteral("%1/%2").arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.year());
}

// Label for month i of the period. Inside a single year it is the month alone, such as "03".
// Across years it adds a two-digit year: in a period from 11/2024, index 2 is January 2025 and
// gives "01/25".
QString monthLabel(const CostAnalysis::Period &p, int i)
{
    // Short enough for twelve and more under a small chart.
    const QDate d = p.first.addMonths(i);
    const QString month = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
    return p.first.year() == p.last.year() ? month : month + QLatin1Char('/') + QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
}

// A labelled line edit with the shared field style sheet applied.
QLineEdit *field(QWidget *parent, const char *name, const QString &label, const QRect &r)
{
    auto *e = addLabelled(new QLineEdit(parent), name, label, r);
    e->setStyleSheet(fieldStyleSheet());
    return e;
}

// A view holding an empty chart. Series and axes are added later by fill() and lines(); the title
// also serves as the accessible name.
QChartView *chartView(QWidget *parent, const char *name, const QString &title, const QRect &r)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto *view = new QChartView(chart, parent);
    view->setObjectName(QLatin1String(name));
    view->setGeometry(r);
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName(title);
    // A picture to look at: Tab goes past it, a screen reader names it.
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

// Month labels small enough for a year under a third of the window.
QBarCategoryAxis *categoryAxis(const QStringList &categories)
{
    // An empty category list still gets a single "-" category, so a cleared chart keeps an axis to
    // draw.
    auto *x = new QBarCategoryAxis;
    x->append(categories.isEmpty() ? QStringList{QStringLiteral("-")} : categories);
    QFont small = x->labelsFont();
    small.setPointSizeF(6.5);
    x->setLabelsFont(small);
    return x;
}

// The chart's series and axes replaced by these.
void lines(QChart *chart, const QStringList &categories, const QVector<double> &perKm, const QVector<double> &per100)
{
    // Every call adds a new x axis and two y axes, so the old series and axes go first; otherwise
    // axes would pile up with each row selection.
    chart->removeAllSeries();
    for (QAbstractAxis *a : chart->axes())
        chart->removeAxis(a);
    QBarCategoryAxis *x = categoryAxis(categories);
    chart->addAxis(x, Qt::AlignBottom);
    const auto add = [&](const QString &name, const QVector<double> &values, Qt::Alignment side, const QColor &colour) {
        auto *s = new QLineSeries;
        s->setName(name);
        s->setColor(colour);
        s->setPointsVisible(true);
        // NaN values, which stand for months or years with no km, are skipped as points. The axis
        // tops out 15% above the largest value: a highest 0.40 €/km gives a range of 0 to 0.46,
        // and with no positive value the range is 0 to 1.
        double top = 0;
        for (int i = 0; i < values.size(); ++i)
            if (!std::isnan(values[i])) {
                // The x position is the value's index, which lines it up with the category label
                // at that index.
                s->append(i, values[i]);
                top = std::max(top, values[i]);
            }
        chart->addSeries(s);
        auto *y = new QValueAxis;
        y->setRange(0, top > 0 ? top * 1.15 : 1);
        y->setLabelFormat(QStringLiteral("%.2f"));
        y->setTitleText(name);
        chart->addAxis(y, side);
        s->attachAxis(x);
        s->attachAxis(y);
    };
    // Cost per km uses the left axis and litres per 100 km the right, so each line has its own
    // scale.
    add(QStringLiteral("\u20ac/km"), perKm, Qt::AlignLeft, QColor(0x1F, 0x5F, 0xA8));
    add(QStringLiteral("l/100 km"), per100, Qt::AlignRight, QColor(0xC2, 0x5B, 0x12));
}

} // namespace

// Lays out the window at fixed pixel positions. Pressing Enter in any of the four fields runs the
// same calculation as the Calcola button, and the period defaults to January through December of
// the current year.
TfrmAnalisiCosti::TfrmAnalisiCosti(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmAnalisiCosti"), QStringLiteral(" Analisi dei costi"), kSize, parent)
{
    addPicture(this, QStringLiteral("imgCosti"), QStringLiteral("costi"), QRect(20, 14, 44, 44));
    addLabel(this, QStringLiteral("Analisi dei costi"), QRect(76, 14, 400, 26), 18, true);
    addLabel(this, QStringLiteral("Quanto costa ogni veicolo: costo al chilometro, consumi e spese del periodo."), QRect(76, 40, 700, 20));

    txtDal = field(this, "txtDal", QStringLiteral("Dal mese (mm/aaaa):"), QRect(20, 90, 110, 26));
    txtAl = field(this, "txtAl", QStringLiteral("Al mese (mm/aaaa):"), QRect(180, 90, 110, 26));
    txtTipo = field(this, "txtTipo", QStringLiteral("Tipo di veicolo:"), QRect(340, 90, 160, 26));
    txtMarca = field(this, "txtMarca", QStringLiteral("Marca:"), QRect(520, 90, 160, 26));
    auto *calcola = addButton(this, QStringLiteral("btnCalcola"), QStringLiteral("Calcola"), QRect(700, 87, 110, 32));

    grdCosti = addGrid(this, "grdCosti", QRect(20, 128, kSize.width() - 40, 280));
    m_model = new QStandardItemModel(0, kColumnCount, grdCosti);
    QStringList titles;
    for (const Column &c : kColumns)
        titles << QString::fromUtf8(c.title);
    m_model->setHorizontalHeaderLabels(titles);
    m_sorted = new QSortFilterProxyModel(grdCosti);
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(kSortRole);
    grdCosti->setModel(m_sorted);
    grdCosti->setSortingEnabled(true);
    // Sorting by column -1 leaves the proxy unsorted at first, so rows keep vehicle archive order
    // until a header is clicked.
    grdCosti->sortByColumn(-1, Qt::AscendingOrder);
    grdCosti->setAccessibleName(QStringLiteral("Costi dei veicoli"));
    // The fleet totals sit in a separate one-row grid outside the sorted model, so sorting never
    // moves the total among the vehicles. It takes the same column widths so its cells line up
    // under the table.
    grdTotale = addGrid(this, "grdTotale", QRect(20, 410, kSize.width() - 40, 28));
    grdTotale->horizontalHeader()->hide();
    grdTotale->setFocusPolicy(Qt::NoFocus);
    grdTotale->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdTotale->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdTotale->setAccessibleName(QStringLiteral("Totale della flotta"));
    // The row's items exist from the start, so print and export can call item(0, c) even before
    // the first calculation; fill() later replaces them.
    m_total = new QStandardItemModel(1, kColumnCount, grdTotale);
    for (int c = 0; c < kColumnCount; ++c)
        m_total->setItem(0, c, new QStandardItem);
    grdTotale->setModel(m_total);
    for (int c = 0; c < kColumnCount; ++c) {
        grdCosti->setColumnWidth(c, kColumns[c].width);
        grdTotale->setColumnWidth(c, kColumns[c].width);
    }
    grdCosti->horizontalHeader()->setStretchLastSection(true);
    grdTotale->horizontalHeader()->setStretchLastSection(true);

    // Stays hidden together with btnEsclusi until fill() finds unplaced records.
    lblEsclusi = addLabel(this, QString(), QRect(20, 444, 700, 24));
    lblEsclusi->setObjectName(QStringLiteral("lblEsclusi"));
    lblEsclusi->setStyleSheet(QStringLiteral("color: #B22222; background: transparent;"));
    btnEsclusi = addButton(this, QStringLiteral("btnEsclusi"), QStringLiteral("Elenco"), QRect(730, 442, 90, 28));
    btnEsclusi->setAccessibleName(QStringLiteral("Elenco delle registrazioni non attribuite"));
    lblEsclusi->hide();
    btnEsclusi->hide();

    // Three charts side by side: (1120 - 60) / 3 gives 353 pixels each, with 10-pixel gaps between
    // them.
    const int chartW = (kSize.width() - 60) / 3;
    chtFlotta = chartView(this, "chtFlotta", QStringLiteral("Spese della flotta per mese"), QRect(20, 470, chartW, 172));
    chtMesi = chartView(this, "chtMesi", QStringLiteral("Veicolo scelto, mese per mese"), QRect(30 + chartW, 470, chartW, 172));
    chtAnni = chartView(this, "chtAnni", QStringLiteral("Veicolo scelto, anno per anno"), QRect(40 + 2 * chartW, 470, chartW, 172));

    const int y = kSize.height() - 52;
    auto *stampa = addButton(this, QStringLiteral("btnStampa"), QStringLiteral("Stampa"), QRect(20, y, 110, 36));
    auto *esporta = addButton(this, QStringLiteral("btnEsporta"), QStringLiteral("Esporta in Excel"), QRect(140, y, 160, 36));
    auto *grafici = addButton(this, QStringLiteral("btnGrafici"), QStringLiteral("Salva grafici"), QRect(310, y, 140, 36));
    auto *chiudi = addButton(this, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), QRect(kSize.width() - 130, y, 110, 36));

    connect(calcola, &QPushButton::clicked, this, &TfrmAnalisiCosti::btnCalcolaClick);
    for (QLineEdit *e : {txtDal, txtAl, txtTipo, txtMarca})
        connect(e, &QLineEdit::returnPressed, this, &TfrmAnalisiCosti::btnCalcolaClick);
    connect(stampa, &QPushButton::clicked, this, &TfrmAnalisiCosti::btnStampaClick);
    connect(esporta, &QPushButton::clicked, this, &TfrmAnalisiCosti::btnEsportaClick);
    connect(grafici, &QPushButton::clicked, this, &TfrmAnalisiCosti::btnGraficiClick);
    connect(btnEsclusi, &QPushButton::clicked, this, &TfrmAnalisiCosti::btnEsclusiClick);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    // Double click and Enter both pass the proxy row; openRow maps it to a vehicle.
    connect(grdCosti, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    openOnEnter(grdCosti, [this](const QModelIndex &index) { openRow(index.row()); });
    // Moving the current row redraws the per-vehicle charts for the vehicle of that sorted row.
    connect(grdCosti->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showVehicle(vehicleOfRow(current.row())); });

    // Holds a vehicle's archive position as text; when it matches a vehicle, fill() selects that
    // vehicle's row.
    lblMemory = new QLabel(this);
    lblMemory->setObjectName(QStringLiteral("lblMemory"));
    lblMemory->hide();

    const int year = Clock::today().year();
    txtDal->setText(monthText(QDate(year, 1, 1)));
    txtAl->setText(monthText(QDate(year, 12, 1)));
}

// A show requested by the program, not one replayed by the window system, recalculates, so the
// window opens with figures read at that moment.
void TfrmAnalisiCosti::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    if (!e->spontaneous())
        btnCalcolaClick();
}

// Reads the vehicle role from column 0 of the proxy row, so the answer follows the current sort.
// An out-of-range row gives an invalid index and therefore -1.
int TfrmAnalisiCosti::vehicleOfRow(int row) const
{
    const QModelIndex index = m_sorted->index(row, 0);
    return index.isValid() ? index.data(kVehicleRole).toInt() : -1;
}

void TfrmAnalisiCosti::btnCalcolaClick()
{
    // Both fields are parsed before checking either, then checked in order: first month, last
    // month, and finally the length of the span.
    const CostAnalysis::Period period{monthOf(txtDal->text()), monthOf(txtAl->text())};
    if (!period.first.isValid()) {
        Platform::plain(this, QStringLiteral("Indicare il primo mese del periodo come mm/aaaa (per esempio 01/2026)."));
        txtDal->setFocus();
        return;
    }
    if (!period.last.isValid() || period.last < period.first) {
        Platform::plain(this, QStringLiteral("Indicare l'ultimo mese del periodo come mm/aaaa, non prima del primo."));
        txtAl->setFocus();
        return;
    }
    // Each vehicle keeps a column of sums for every month: a period of
    // centuries would take more memory than there is.
    if (period.months() > kMaxMonths) {
        Platform::plain(this, QStringLiteral("Il periodo pu\u00f2 essere al massimo di %1 mesi.").arg(kMaxMonths));
        txtAl->setFocus();
        return;
    }
    const CostAnalysis::Filter filter{txtTipo->text(), txtMarca->text()};
    CostAnalysis::Result result;
    try {
        // Runs the analysis with a progress text in megabytes, where done >> 20 divides by
        // 1,048,576 (5,242,880 shows "5 MB"). A false return means the work was stopped, and the
        // previous result stays on screen.
        const bool done = Background::run(
            this, [](qint64 done, qint64) { return QStringLiteral("Lettura degli archivi: %1 MB").arg(done >> 20); },
            [&](const Background::Progress &progress) { result = CostAnalysis::analyse(period, filter, progress); });
        if (!done)
            return;
    } catch (const std::exception &) {
        Platform::plain(this, accessFailureText());
        return;
    }
    // The period and the result are stored together and only after success, so the table, the
    // chart labels and the printout all describe the same calculation.
    m_period = period;
    m_result = std::move(result);
    fill();
}

// Rebuilds the table, the total row, the unplaced notice and the fleet chart from m_result and
// m_period, then picks the current row.
void TfrmAnalisiCosti::fill()
{
    m_model->removeRows(0, m_model->rowCount());
    // Sorting is off while rows are appended, so source row i stays vehicle i, matching selectRow.
    // Turning it back on re-applies the header's current sort indicator.
    grdCosti->setSortingEnabled(false);
    int selectRow = -1;
    for (int i = 0; i < m_result.vehicles.size(); ++i) {
        const CostAnalysis::Vehicle &v = m_result.vehicles[i];
        const QStringList texts = rowTexts(v);
        QList<QStandardItem *> row;
        for (int c = 0; c < kColumnCount; ++c) {
            auto *item = new QStandardItem(texts[c]);
            // Text columns sort by their upper-case text, so case does not split them. Number
            // columns sort by value, so "1000" comes after "999", where text order would put it
            // first.
            item->setData(c < 3 ? QVariant(texts[c].toUpper()) : QVariant(number(texts[c])), kSortRole);
            item->setData(i, kVehicleRole);
            if (c >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A vehicle with a mark gets every cell tinted, and the reason appears as a tooltip
            // over the whole row.
            if (!v.mark.isEmpty()) {
                item->setBackground(QColor(0xFF, 0xEE, 0xC2));
                item->setToolTip(v.mark);
            }
            row << item;
        }
        m_model->appendRow(row);
        // The row whose archive position equals lblMemory's text becomes the one to select; if
        // more than one matched, the last one wins.
        if (QString::number(v.position) == lblMemory->text())
            selectRow = i;
    }
    grdCosti->setSortingEnabled(true);
    // The fleet row is the label, the vehicle count, an empty type cell, then the same eight
    // figures as a vehicle row.
    const QStringList totals = QStringList{QStringLiteral("Flotta"), QStringLiteral("%1 veicoli").arg(FormRules::countText(m_result.vehicles.size())), QString()}
                               + cells(m_result.fleet);
    for (int c = 0; c < kColumnCount; ++c) {
        auto *item = new QStandardItem(totals[c]);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        if (c >= 3)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_total->setItem(0, c, item);
    }
    const qsizetype unplaced = m_result.unplaced.size();
    // One record takes the singular sentence; any other count takes the plural with the number
    // formatted by countText.
    lblEsclusi->setText(unplaced == 1 ? QStringLiteral("1 registrazione non \u00e8 attribuita a nessun veicolo e non \u00e8 nei totali.")
                                      : QStringLiteral("%1 registrazioni non sono attribuite a nessun veicolo e non sono nei totali.")
                                            .arg(FormRules::countText(unplaced)));
    lblEsclusi->setVisible(unplaced > 0);
    btnEsclusi->setVisible(unplaced > 0);

    // The fleet's months, stacked by kind.
    QChart *fleet = chtFlotta->chart();
    // The fleet chart is emptied of its series and axes and rebuilt, as lines() does for the
    // vehicle charts.
    fleet->removeAllSeries();
    for (QAbstractAxis *a : fleet->axes())
        fleet->removeAxis(a);
    auto *series = new QStackedBarSeries;
    QStringList categories;
    const QStringList kinds{QStringLiteral("Carburante"), QStringLiteral("Gestione"), QStringLiteral("Manutenzione")};
    QBarSet *sets[3];
    for (int k = 0; k < 3; ++k) {
        sets[k] = new QBarSet(kinds[k]);
        series->append(sets[k]);
    }
    double top = 0;
    for (int i = 0; i < m_result.fleetMonths.size(); ++i) {
        const CostAnalysis::Sums &s = m_result.fleetMonths[i];
        // Costs pass through their text into doubles for drawing only; the exact sums stay in
        // m_result. A month's bar is the three kinds stacked, so top tracks the tallest stack.
        const double values[] = {number(s.fuel.text()), number(s.running.text()), number(s.maintenance.text())};
        for (int k = 0; k < 3; ++k)
            *sets[k] << values[k];
        top = std::max(top, values[0] + values[1] + values[2]);
        categories << monthLabel(m_period, i);
    }
    fleet->addSeries(series);
    QBarCategoryAxis *x = categoryAxis(categories);
    fleet->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    // The axis reaches 10% above the tallest month: 2,400 € gives 2,640. Above 10 € the labels
    // drop decimals, otherwise two are kept, and with nothing spent the range is 0 to 1.
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    y->setLabelFormat(top > 10 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    y->setTitleText(QStringLiteral("\u20ac"));
    fleet->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);

    // The remembered vehicle is mapped through the proxy, since the sort may have moved it;
    // otherwise the first sorted row is used. Setting the current row reaches showVehicle through
    // currentRowChanged. With no rows, the vehicle charts are cleared directly.
    if (selectRow >= 0) {
        const QModelIndex at = m_sorted->mapFromSource(m_model->index(selectRow, 0));
        grdCosti->setCurrentIndex(at);
        grdCosti->scrollTo(at);
    } else if (m_sorted->rowCount() > 0) {
        grdCosti->setCurrentIndex(m_sorted->index(0, 0));
    } else {
        showVehicle(-1);
    }
}

// Any index outside the vehicles, such as -1, draws both charts empty under their default titles.
// Monthly points come one per period month; yearly points come in ascending year order, since QMap
// keeps its keys sorted.
void TfrmAnalisiCosti::showVehicle(int vehicle)
{
    QStringList months, years;
    QVector<double> monthKm, monthLitres, yearKm, yearLitres;
    QString name;
    if (vehicle >= 0 && vehicle < m_result.vehicles.size()) {
        const CostAnalysis::Vehicle &v = m_result.vehicles[vehicle];
        name = v.plate;
        for (int i = 0; i < v.months.size(); ++i) {
            months << monthLabel(m_period, i);
            monthKm << v.months[i].costPerKmValue();
            monthLitres << v.months[i].litresPer100KmValue();
        }
        for (auto it = v.years.cbegin(); it != v.years.cend(); ++it) {
            years << QString::number(it.key());
            yearKm << it.value().costPerKmValue();
            yearLitres << it.value().litresPer100KmValue();
        }
    }
    lines(chtMesi->chart(), months, monthKm, monthLitres);
    lines(chtAnni->chart(), years, yearKm, yearLitres);
    chtMesi->chart()->setTitle(name.isEmpty() ? QStringLiteral("Veicolo scelto, mese per mese") : name + QStringLiteral(", mese per mese"));
    chtAnni->chart()->setTitle(name.isEmpty() ? QStringLiteral("Veicolo scelto, anno per anno") : name + QStringLiteral(", anno per anno"));
}

// Reads the vehicle's record fresh from the vehicle archive at its stored position and hands it to
// the TfrmAutoparco card. The read comes before accept(), so a failure leaves this window open
// with an error; with no such card registered, nothing happens.
void TfrmAnalisiCosti::openRow(int row)
{
    const int vehicle = vehicleOfRow(row);
    if (vehicle < 0)
        return;
    auto *card = Forms::get<CardForm>(QStringLiteral("TfrmAutoparco"));
    if (!card)
        return;
    QByteArray bytes;
    try {
        ArchiveFile file;
        file.openForReading(VehicleRecord::path(), VehicleRecord::layout().size());
        bytes = file.readAt(m_result.vehicles[vehicle].position);
        file.close();
    } catch (const std::exception &) {
        Platform::notice(this, Platform::MessageKind::Error, accessFailureText());
        return;
    }
    accept();
    if (!card->isVisible())
        Forms::showInstead(card, Forms::hub());
    card->showStored(bytes, m_result.vehicles[vehicle].position);
}

// Draws each chart onto a white 900×520 image, whatever its size on screen, and adds the images
// after the table in the printout.
void TfrmAnalisiCosti::btnStampaClick()
{
    // The charts as they stand, after the table.
    QVector<QImage> charts;
    for (QChartView *view : {chtFlotta, chtMesi, chtAnni}) {
        QImage image(QSize(900, 520), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        view->render(&p);
        charts << image;
    }
    Report::TableSheet sheet;
    sheet.title = QStringLiteral("Analisi dei costi dal %1 al %2").arg(monthText(m_period.first), monthText(m_period.last));
    sheet.footer = ListOps::footerWithDate();
    for (int c = 0; c < kColumnCount; ++c)
        sheet.columns.append({QString::fromUtf8(kColumns[c].title), c >= 3});
    // The rows as the table is sorted, then the fleet's.
    QVector<QStringList> rows;
    // Rows come from m_result in the proxy's current order, followed by the fleet row read back
    // from the total grid.
    for (int r = 0; r < m_sorted->rowCount(); ++r)
        rows << rowTexts(m_result.vehicles[vehicleOfRow(r)]);
    QStringList totals;
    for (int c = 0; c < kColumnCount; ++c)
        totals << m_total->item(0, c)->text();
    rows << totals;
    sheet.rows = rows.size();
    // rows is captured by value, so the sheet holds its own copy after this function returns.
    sheet.cells = [rows](qsizetype r) { return rows[r]; };
    const qsizetype last = rows.size() - 1;
    // Only the last row, the fleet total, gets a fill colour of its own; every other row is white.
    sheet.fill = [last](qsizetype r) { return r == last ? QColor(0xE6, 0xF1, 0xFA) : QColor(Qt::white); };
    sheet.pictures = charts;
    ListOps::printTable(this, Report::ListSheet::documentName(), std::move(sheet));
}

// Exports what the grid shows. Rows below the row count come from the proxy's display text in its
// current order, and the one extra row takes the fleet totals.
void TfrmAnalisiCosti::btnEsportaClick()
{
    const QString path = archivePath(QStringLiteral("Analisi_Costi.xls"));
    QVector<SheetColumn> columns;
    for (const Column &c : kColumns)
        columns.append({QString::fromUtf8(c.title), c.width});
    const int rows = m_sorted->rowCount();
    exportSheet(this, path, QStringLiteral("Analisi dei costi"), columns, rows + 1, [&](int r, int c) {
        return r < rows ? m_sorted->index(r, c).data().toString() : m_total->item(0, c)->text();
    }, QStringLiteral("L'analisi dei costi \u00e8 stata esportata con successo.\r\n\r\nSi vuole aprire il file di Excel?"));
}

// Puts the three charts side by side in one PNG, each at chtFlotta's current size with 10-pixel
// gaps: 353-pixel charts give an image 3 × 353 + 20 = 1079 wide. If no path is chosen, nothing is
// written.
void TfrmAnalisiCosti::btnGraficiClick()
{
    const QString path = Platform::saveFileName(this, QStringLiteral("Salvare i grafici"), archivePath(QStringLiteral("Analisi_Costi.png")),
                                                QStringLiteral("Immagine PNG (*.png)"));
    if (path.isEmpty())
        return;
    const QSize one(chtFlotta->size());
    QImage image(QSize(one.width() * 3 + 20, one.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    int x = 0;
    for (QChartView *view : {chtFlotta, chtMesi, chtAnni}) {
        view->render(&p, QRectF(x, 0, one.width(), one.height()));
        x += one.width() + 10;
    }
    // The painter is ended before saving, so all drawing is finished in the image.
    p.end();
    if (!image.save(path, "PNG"))
        Platform::plain(this, QStringLiteral("Attenzione: non \u00e8 stato possibile salvare i grafici."));
}

// A modal list with one line per unplaced record: its archive, its position there and the reason.
// The window lives on the stack and goes away when the modal run returns.
void TfrmAnalisiCosti::btnEsclusiClick()
{
    SmallWindow list(QStringLiteral("TfrmNonAttribuite"), QStringLiteral(" Registrazioni non attribuite"), QSize(640, 420), this);
    addLabel(&list, QStringLiteral("Registrazioni che non sono nei totali, e perch\u00e9:"), QRect(20, 14, 600, 22));
    auto *lines = new QListWidget(&list);
    lines->setObjectName(QStringLiteral("lstNonAttribuite"));
    lines->setAccessibleName(QStringLiteral("Registrazioni non attribuite"));
    lines->setGeometry(20, 42, 600, 316);
    for (const CostAnalysis::Unplaced &u : std::as_const(m_result.unplaced))
        lines->addItem(QStringLiteral("%1, scheda %2: %3").arg(u.archive).arg(u.position).arg(u.reason));
    auto *chiudi = addButton(&list, QStringLiteral("btnChiudi"), QStringLiteral("Chiudi"), QRect(510, 370, 110, 34));
    connect(chiudi, &QPushButton::clicked, &list, &QDialog::reject);
    Platform::runModal(&list);
}
