/*
 * Drives the cost-analysis window end to end through the GUI harness: the clock is fixed on 14
 * December 2026, CostFixture writes the archive, the hub opens the window modally, and the
 * scripted onModal callback reads its grids, charts and dialogs before rejecting it. Values are
 * captured inside the callback and compared only after click() returns, because a failing QCOMPARE
 * inside the lambda would only leave the lambda. The second test follows Enter on a row to the
 * vehicle card, then the card's button back to the window on that row. cleanup resets the clock so
 * a fixed time never carries over into the next test.
 */
#include "GuiHarness.h"

#include "CostFixture.h"

#include "core/Clock.h"
#include "costs/TfrmAnalisiCosti.h"
#include "fleet/Autoparco.h"
#include "kit/CardForm.h"
#include "kit/FormKit.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTemporaryDir>
#include <QImage>
#include <QTest>

namespace {

// Returns the display text of every column of row r, as the user sees it, so whole rows can be
// compared with hand-worked strings.
QStringList row(QTableView *grid, int r)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

// Finds a series by its name and returns its points. An absent name yields an empty list, so the
// later QCOMPARE fails instead of dereferencing null. The cast assumes that a series with this
// name is a QLineSeries.
QList<QPointF> points(QChartView *view, const QString &series)
{
    for (QAbstractSeries *s : view->chart()->series())
        if (s->name() == series)
            return static_cast<QLineSeries *>(s)->points();
    return {};
}

} // namespace

// "Analisi dei costi" on a folder whose totals were worked out by hand.
class AnalisiCostiTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test, because every formatted number compared below depends on it.
    void initTestCase() { FormKit::applyFormats(); }
    // Undoes Clock::setFixed after each test.
    void cleanup() { Clock::reset(); }

    void fromTheHubTheYearOfEveryVehicleWithItsCharts()
    {
        GuiHarness h;
        // The fixed date makes the default period 01/2026 to 12/2026, which the callback checks
        // first.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        CostFixture::write();
        QWidget *hub = h.login();
        // Filled inside the modal callback and checked only after the window has closed.
        QStringList ducato, daily, panda, total, sortedByCost, unplaced, mesi, anni;
        QString dailyTip;
        QTemporaryDir out;
        const QString png = out.filePath(QStringLiteral("grafici.png"));
        int chartsWidth = 0;
        double january = -1, fuelMay = -1;
        QList<QPointF> monthLitres, yearCost;
        // Runs for each modal dialog. The unplaced-records list opened by btnEsclusi is only read;
        // every other dialog is expected to be the analysis window.
        h.script.onModal = [&](QDialog *d) {
            if (d->objectName() == QLatin1String("TfrmNonAttribuite")) {
                auto *list = d->findChild<QListWidget *>(QStringLiteral("lstNonAttribuite"));
                for (int i = 0; i < list->count(); ++i)
                    unplaced << list->item(i)->text();
                return;
            }
            auto *w = qobject_cast<TfrmAnalisiCosti *>(d);
            QVERIFY(w);
            GuiHarness::activate(w);
            QCOMPARE(w->txtDal->text(), QStringLiteral("01/2026"));
            QCOMPARE(w->txtAl->text(), QStringLiteral("12/2026"));
            ducato = row(w->grdCosti, 0);
            daily = row(w->grdCosti, 1);
            panda = row(w->grdCosti, 2);
            total = row(w->grdTotale, 0);
            // Column 10 is l/100 km. Its tooltip on the Daily's row carries the consumption mark.
            dailyTip = w->grdCosti->model()->index(1, 10).data(Qt::ToolTipRole).toString();
            // The fleet's months: January's spending, stacked by kind.
            auto *bars = qobject_cast<QStackedBarSeries *>(w->chtFlotta->chart()->series().value(0));
            QVERIFY(bars);
            QCOMPARE(bars->barSets().size(), 3);
            // The three bar sets stack January's spending by kind. Their sum is 29,1234 of fuel
            // from the Ducato's trip of 31/01 plus 100,005 of running cost dated 05/01.
            january = bars->barSets()[0]->at(0) + bars->barSets()[1]->at(0) + bars->barSets()[2]->at(0);
            // Set 0 is fuel and index 4 is May. The only counted May trip is the Master's 14; the
            // other 12/05 trips are unplaced.
            fuelMay = bars->barSets()[0]->at(4);
            // The first row is chosen: its months and its years.
            monthLitres = points(w->chtMesi, QStringLiteral("l/100 km"));
            yearCost = points(w->chtAnni, QStringLiteral("\u20ac/km"));
            // Year categories come from the records, not from the period, so 2025 and 2027 appear
            // as well.
            for (QAbstractAxis *a : w->chtAnni->chart()->axes(Qt::Horizontal))
                if (auto *years = qobject_cast<QBarCategoryAxis *>(a))
                    anni = years->categories();
            // Sorted by cost per km, highest first, with the header.
            QTest::mouseClick(w->grdCosti->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(w->grdCosti->horizontalHeader()->sectionViewportPosition(9) + 10, 5));
            // Two clicks on the header of column 9 (cost per km) leave the order highest first:
            // 0,503, 0,24, 0,14, then the Panda's "-".
            QTest::mouseClick(w->grdCosti->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(w->grdCosti->horizontalHeader()->sectionViewportPosition(9) + 10, 5));
            for (int r = 0; r < w->grdCosti->model()->rowCount(); ++r)
                sortedByCost << w->grdCosti->model()->index(r, 0).data().toString();
            // Visible because the fixture holds records that cannot be placed.
            QVERIFY(w->lblEsclusi->isVisible());
            click(w->btnEsclusi);
            // The three charts side by side in one picture.
            h.script.files.answers = {png};
            // The scripted file answer makes the picture save to png.
            click(child(w, "btnGrafici"));
            // The width the saved picture must have: three charts as wide as chtFlotta plus 20
            // pixels.
            chartsWidth = 3 * w->chtFlotta->width() + 20;
            // Typed periods that cannot be: said, nothing computed.
            type(w, "txtDal", QStringLiteral("13/2026"));
            // 13 is not a month. This raises the first message and computes nothing.
            QTest::keyClick(w->txtDal, Qt::Key_Return);
            type(w, "txtDal", QStringLiteral("01/1900"));
            type(w, "txtAl", QStringLiteral("12/9999"));
            // 01/1900 to 12/9999 spans more than 240 months, which raises the second message.
            QTest::keyClick(w->txtAl, Qt::Key_Return);
            // Another period, typed: from December 2025 to February 2026.
            type(w, "txtDal", QStringLiteral("12/2025"));
            type(w, "txtAl", QStringLiteral("02/2026"));
            // December 2025 to February 2026 gives the Ducato 100 + 200 + 300 = 600 km.
            QTest::keyClick(w->txtAl, Qt::Key_Return);
            // The row is found by plate because the earlier sort may have moved the Ducato.
            for (int r = 0; r < w->grdCosti->model()->rowCount(); ++r)
                if (w->grdCosti->model()->index(r, 0).data().toString() == QLatin1String("AB123CD"))
                    mesi = row(w->grdCosti, r);
            // Closing the dialog is what lets click() on the hub return.
            d->reject();
        };
        click(child(hub, "imgAnalisiCosti"));
        // Ducato: 500 km and 35,5 l. Fuel 29,1234 + 42,5 = 71,6234 shows 71,62, and running cost
        // 100,005 shows 100,01. Maintenance is 80, because the 999 appointment is not done. The
        // total 251,6284 shows 251,63; 251,6284 / 500 = 0,50326 shows 0,503; 35,5 / 500 × 100 =
        // 7,1.
        QCOMPARE(ducato, (QStringList{QStringLiteral("AB123CD"), QStringLiteral("Fiat Ducato"), QStringLiteral("Furgone"),
                                      QStringLiteral("500"), QStringLiteral("35,5"), QStringLiteral("71,62"), QStringLiteral("100,01"),
                                      QStringLiteral("80,00"), QStringLiteral("251,63"), QStringLiteral("0,503"), QStringLiteral("7,1")}));
        // Daily: 24 over 100 km = 0,24, and 12 l over 100 km = 12. Its appointment with an
        // unreadable cost is not added.
        QCOMPARE(daily.mid(8), (QStringList{QStringLiteral("24,00"), QStringLiteral("0,24"), QStringLiteral("12")}));
        // Panda: no trips, and 250 of running cost dated 10/06/2026. Both ratios show "-".
        QCOMPARE(panda.mid(3), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0,00"), QStringLiteral("250,00"),
                                            QStringLiteral("0,00"), QStringLiteral("250,00"), QStringLiteral("-"), QStringLiteral("-")}));
        QCOMPARE(total.mid(0, 2), (QStringList{QStringLiteral("Flotta"), QStringLiteral("4 veicoli")}));
        // The fleet total 251,6284 + 24 + 250 + 14 = 539,6284, over 700 km, gives 0,771. 54,5 l
        // over 700 km gives 7,79 l/100 km.
        QCOMPARE(total.mid(8), (QStringList{QStringLiteral("539,63"), QStringLiteral("0,771"), QStringLiteral("7,79")}));
        QVERIFY2(dailyTip.startsWith(QStringLiteral("Consumo di 12 l/100 km, oltre un terzo sopra la mediana")), qPrintable(dailyTip));
        QCOMPARE(january, 29.1234 + 100.005);
        QCOMPARE(fuelMay, 14.0);
        // Only two points, at month indexes 0 and 1: months without km get no point.
        QCOMPARE(monthLitres, (QList<QPointF>{{0, 7.25}, {1, 7.0}}));
        // Every year with records, whatever the period; 2027 has costs but no km.
        QCOMPARE(anni, (QStringList{QStringLiteral("2025"), QStringLiteral("2026"), QStringLiteral("2027")}));
        // The 50 of 2027 has no km, so it gets no point. 2025 gives 20 over 100 km = 0,2 at x 0.
        QCOMPARE(yearCost.size(), 2);
        QCOMPARE(yearCost[0], QPointF(0, 0.2));
        QCOMPARE(sortedByCost, (QStringList{QStringLiteral("AB123CD"), QStringLiteral("EF456GH"), QStringLiteral("GH789IJ"),
                                            QStringLiteral("XY999ZZ")}));
        // The six unplaced records; the window names each one by archive and card number.
        QCOMPARE(unplaced.size(), 6);
        QVERIFY(unplaced.contains(QStringLiteral("Registro_Viaggi.pro, scheda 7: nessun veicolo con la targa ZZ000ZZ")));
        QCOMPARE(mesi.value(3), QStringLiteral("600"));
        // The first two messages must be the two period errors, in the order they were typed.
        QVERIFY(h.script.messages.size() >= 2);
        QCOMPARE(h.script.messages[0].text, QStringLiteral("Indicare il primo mese del periodo come mm/aaaa (per esempio 01/2026)."));
        QCOMPARE(h.script.messages[1].text, QStringLiteral("Il periodo pu\u00f2 essere al massimo di 240 mesi."));
        const QImage saved(png);
        // The width matches the three charts, and a corner pixel that differs from the centre
        // shows that something was drawn.
        QCOMPARE(saved.width(), chartsWidth);
        QVERIFY(saved.pixelColor(5, 5) != saved.pixelColor(saved.width() / 2, saved.height() / 2));
    }

    void enterOnARowOpensTheVehicleCardAndTheCardOpensItsRow()
    {
        GuiHarness h;
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        CostFixture::write();
        QWidget *hub = h.login();
        h.script.onModal = [&](QDialog *d) {
            auto *w = qobject_cast<TfrmAnalisiCosti *>(d);
            GuiHarness::activate(w);
            w->grdCosti->setFocus();
            // Row 1 is EF456GH, the second vehicle in the archive, so the card must open on
            // position 2.
            w->grdCosti->setCurrentIndex(w->grdCosti->model()->index(1, 0));
            QTest::keyClick(w->grdCosti, Qt::Key_Return);
        };
        click(child(hub, "imgAnalisiCosti"));
        auto *card = h.form<CardForm>("TfrmAutoparco");
        QVERIFY(card->isVisible());
        QCOMPARE(card->position(), 2);
        QCOMPARE(field(card, "txtTarga")->text(), QStringLiteral("EF456GH"));

        // From the card: the window opens on that vehicle's row.
        QString chosen;
        h.script.onModal = [&](QDialog *d) {
            auto *w = qobject_cast<TfrmAnalisiCosti *>(d);
            // Reads which row is current when the window is opened from the card.
            chosen = w->grdCosti->currentIndex().siblingAtColumn(0).data().toString();
        };
        click(child(card, "btnAnalisiCosti"));
        QCOMPARE(chosen, QStringLiteral("EF456GH"));
    }
};

QTEST_MAIN(AnalisiCostiTest)
#include "AnalisiCostiTest.moc"
