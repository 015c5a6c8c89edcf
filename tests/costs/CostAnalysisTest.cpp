/*
 * Checks CostAnalysis::analyse directly on the CostFixture archive, without a window. The first
 * test covers exact sums per vehicle, month and year, the consumption mark against the median of
 * the vehicle's type, the fleet totals, and the records that could not be placed. The others cover
 * a period that crosses a year, the filter, a stop callback, the half-away-from-zero rounding of
 * FormRules::ratioText, and two plates that differ only in case and blanks. The fixture class
 * points QUINDORA_ARCHIVE_DIR at its own temporary directory before writing, so each test starts
 * from the same data.
 */
#include "costs/CostAnalysis.h"
#include "core/TripRecord.h"
#include "fleet/CostRecord.h"
#include "fleet/VehicleRecord.h"
#include "maintenance/AppointmentRecord.h"

#include "CostFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CostAnalysisTest : public ::testing::Test
{
protected:
    // dir is a member, built before this body runs, so its path exists when the variable is set
    // and the fixture writes.
    CostAnalysisTest()
    {
        qputenv("QUINDORA_ARCHIVE_DIR", dir.path().toUtf8());
        CostFixture::write();
    }
    // Runs before the member dir is destroyed, so the variable never names a removed directory
    // while the test object is alive.
    ~CostAnalysisTest() override { qunsetenv("QUINDORA_ARCHIVE_DIR"); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CostAnalysisTest, AYearOfEveryVehicleSummedExactly)
{
    // An empty filter counts every vehicle.
    const CostAnalysis::Result r = CostAnalysis::analyse(CostAnalysis::Period::year(2026), {});
    ASSERT_EQ(r.vehicles.size(), 4);
    // Vehicles come in archive order: Ducato, Daily, Panda, then Master.
    const CostAnalysis::Vehicle &ducato = r.vehicles[0], &daily = r.vehicles[1], &panda = r.vehicles[2];
    EXPECT_EQ(ducato.makeAndModel, QStringLiteral("Fiat Ducato"));
    EXPECT_EQ(ducato.period.km.text(), QStringLiteral("500"));
    EXPECT_EQ(ducato.period.litres.text(), QStringLiteral("35,5"));
    // The text keeps every decimal: 29,1234 + 42,5 = 71,6234. Only totalText and the ratios round.
    EXPECT_EQ(ducato.period.fuel.text(), QStringLiteral("71,6234"));
    EXPECT_EQ(ducato.period.running.text(), QStringLiteral("100,005"));
    EXPECT_EQ(ducato.period.maintenance.text(), QStringLiteral("80"));
    EXPECT_EQ(ducato.period.totalText(), QStringLiteral("251,63"));
    EXPECT_EQ(ducato.period.costPerKm(), QStringLiteral("0,503"));
    EXPECT_EQ(ducato.period.litresPer100Km(), QStringLiteral("7,1"));
    // The month a trip departed in; the other years kept apart.
    EXPECT_EQ(ducato.months[0].km.text(), QStringLiteral("200"));
    EXPECT_EQ(ducato.months[0].running.text(), QStringLiteral("100,005"));
    EXPECT_EQ(ducato.months[1].km.text(), QStringLiteral("300"));
    EXPECT_EQ(ducato.months[1].maintenance.text(), QStringLiteral("80"));
    // The years include 2025 (trip of 31/12/2025) and 2027 (cost of 01/01/2027), outside the
    // period.
    EXPECT_EQ(ducato.years.keys(), (QList<int>{2025, 2026, 2027}));
    // 20 of fuel over 100 km = 0,2.
    EXPECT_EQ(ducato.years[2025].costPerKm(), QStringLiteral("0,2"));
    EXPECT_EQ(ducato.years[2027].running.text(), QStringLiteral("50"));

    EXPECT_EQ(daily.period.totalText(), QStringLiteral("24,00"));
    EXPECT_EQ(daily.period.litresPer100Km(), QStringLiteral("12"));
    // Costs but no trips: no ratio, never a division by zero.
    EXPECT_EQ(panda.period.totalText(), QStringLiteral("250,00"));
    EXPECT_EQ(panda.period.costPerKm(), QStringLiteral("-"));
    // The value is NaN when km is zero; the text form shows "-".
    EXPECT_TRUE(std::isnan(panda.period.litresPer100KmValue()));

    // The vans' median is 7,1 l/100 km: the Daily's 12 is more than a third above.
    EXPECT_TRUE(ducato.mark.isEmpty());
    // The Furgone values are 7, 7,1 and 12, so the median is 7,1. The mark needs more than 7,1 ×
    // 4/3 ≈ 9,47, which only the Daily's 12 exceeds. The Panda is the only Autovettura and has no
    // km.
    EXPECT_EQ(daily.mark, QStringLiteral("Consumo di 12 l/100 km, oltre un terzo sopra la mediana dei veicoli di tipo Furgone (7,10 l/100 km)."));
    EXPECT_TRUE(panda.mark.isEmpty());

    EXPECT_EQ(r.fleet.totalText(), QStringLiteral("539,63"));
    EXPECT_EQ(r.fleet.km.text(), QStringLiteral("700"));
    // A whole year gives 12 fleet months. Index 4 is May: the Master's 14.
    EXPECT_EQ(r.fleetMonths.size(), 12);
    EXPECT_EQ(r.fleetMonths[4].fuel.text(), QStringLiteral("14"));

    QStringList unplaced;
    for (const CostAnalysis::Unplaced &u : r.unplaced)
        unplaced << QStringLiteral("%1 %2: %3").arg(u.archive).arg(u.position).arg(u.reason);
    unplaced.sort();
    EXPECT_EQ(unplaced, (QStringList{QStringLiteral("2026.sca 3: costo dell'intervento non leggibile"),
                                     QStringLiteral("Costi_Veicolo_3.pro 2: data non leggibile"),
                                     QStringLiteral("Registro_Viaggi.pro 6: targa non indicata"),
                                     QStringLiteral("Registro_Viaggi.pro 7: nessun veicolo con la targa ZZ000ZZ"),
                                     QStringLiteral("Registro_Viaggi.pro 8: data di partenza non leggibile"),
                                     QStringLiteral("Registro_Viaggi.pro 9: km, litri o importo non leggibili")}));
}

TEST_F(CostAnalysisTest, PeriodsAndFiltersChooseWhatIsCounted)
{
    // From December to February: the year boundary crossed.
    const CostAnalysis::Result winter = CostAnalysis::analyse({QDate(2025, 12, 1), QDate(2026, 2, 1)}, {});
    ASSERT_EQ(winter.fleetMonths.size(), 3);
    // 100 in December 2025 + 200 + 300 = 600 km.
    EXPECT_EQ(winter.vehicles[0].period.km.text(), QStringLiteral("600"));
    EXPECT_EQ(winter.vehicles[0].months[0].km.text(), QStringLiteral("100"));
    // Only the Iveco: the trips of vehicles left out are not unplaced.
    const CostAnalysis::Result iveco = CostAnalysis::analyse(CostAnalysis::Period::year(2026), {QString(), QStringLiteral("iveco")});
    ASSERT_EQ(iveco.vehicles.size(), 1);
    EXPECT_EQ(iveco.vehicles[0].plate, QStringLiteral("EF456GH"));
    // One fewer than the six unplaced records of the unfiltered run.
    EXPECT_EQ(iveco.unplaced.size(), 5);
    // Stopped: nothing.
    EXPECT_TRUE(CostAnalysis::analyse(CostAnalysis::Period::year(2026), {}, [](qint64, qint64) { return false; }).vehicles.isEmpty());
}

TEST(CostRatios, ExactAndRoundedHalfAwayFromZero)
{
    // Each case is numerator / denominator × factor, rounded to the given decimals.
    struct Case {
        const char *numerator, *denominator;
        int factor, decimals;
        const char *expected;
    };
    // 1/8 = 0,125 rounds away from zero to 0,13, and -0,125 to -0,13. Trailing zeros go (7,1,
    // 5000). A zero denominator gives empty text.
    const Case cases[] = {
        {"1", "8", 1, 2, "0,13"},
        {"-1", "8", 1, 2, "-0,13"},
        {"251,6284", "500", 1, 3, "0,503"},
        {"35,5", "500", 100, 2, "7,1"},
        {"1,5", "0,0003", 1, 2, "5000"},
        {"0", "7", 100, 2, "0"},
        {"1", "0", 1, 2, ""},
    };
    for (const Case &c : cases) {
        FormRules::ExactDecimal n, d;
        ASSERT_TRUE(FormRules::parseExact(QString::fromLatin1(c.numerator), &n));
        ASSERT_TRUE(FormRules::parseExact(QString::fromLatin1(c.denominator), &d));
        EXPECT_EQ(FormRules::ratioText(n, d, c.factor, c.decimals), QString::fromLatin1(c.expected)) << c.numerator << "/" << c.denominator;
    }
    // Beyond 18 digits: near, not exact, and never garbage.
    FormRules::ExactDecimal big, two;
    // 24 digits / 2 × 100 = 6172839450617283945061700. Only the first 17 digits are asserted.
    ASSERT_TRUE(FormRules::parseExact(QStringLiteral("123456789012345678901234"), &big));
    ASSERT_TRUE(FormRules::parseExact(QStringLiteral("2"), &two));
    EXPECT_TRUE(FormRules::ratioText(big, two, 100, 2).startsWith(QStringLiteral("61728394506172839"))) << FormRules::ratioText(big, two, 100, 2).toStdString();
}

// Two vehicles share the plate once case and blanks are ignored. Filtering to Iveco gives the trip
// to the Iveco, and the trip is not reported as unplaced.
TEST(CostPlates, AVehicleTheFilterKeepsTakesItsPlateBeforeOneItLeavesOut)
{
    QTemporaryDir dir;
    qputenv("QUINDORA_ARCHIVE_DIR", dir.path().toUtf8());
    // The plates differ only in case and blanks.
    appendRecords(VehicleRecord::path(), VehicleRecord::layout(),
                  {{{"txtMarca", "Fiat"}, {"txtTarga", "DU111PL"}}, {{"txtMarca", "Iveco"}, {"txtTarga", "du 111 pl"}}});
    appendBytes(TripRecord::path(), TripRecord::layout(), {CostFixture::trip("DU111PL", "10/03/2026", "100", "8", "16")});
    const CostAnalysis::Result iveco = CostAnalysis::analyse(CostAnalysis::Period::year(2026), {QString(), QStringLiteral("Iveco")});
    ASSERT_EQ(iveco.vehicles.size(), 1);
    EXPECT_EQ(iveco.vehicles[0].period.km.text(), QStringLiteral("100"));
    EXPECT_TRUE(iveco.unplaced.isEmpty());
    qunsetenv("QUINDORA_ARCHIVE_DIR");
}
