/*
 * Unit-tests TripRules, the pure calculations behind the trip form, without any widgets. They
 * cover fuel totals, the kilometres driven, the summary line and the in-progress test on raw
 * record bytes. The last test pins down the TripRecord layout, the field offsets and record size
 * that the GUI test reads in the saved file.
 */
#include "core/TripRecord.h"
#include "trips/TripRules.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

// `unreadable` is -1 when every value parses. Otherwise it is the index of the first bad value,
// counting the five litres rows first and then the amounts. For example, "1,2,3" as the third
// amount gives 5 + 2 = 7.
TEST(TripRules, FuelTotalsAreExactAndNeverWipeTheRows)
{
    const struct {
        QStringList litres, amounts;
        const char *litresTotal, *amountTotal;
        int unreadable;
    } cases[] = {
        {{"30", "25", "", "", ""}, {"30", "25,5", "", "", ""}, "55", "55,50", -1},
        {{}, {}, "0", "0,00", -1},
        {{"0,1", "0,2"}, {"0,1", "0,2"}, "0,3", "0,30", -1},
        {{"40"}, {"10", "12,5"}, "40", "22,50", -1},
        {{"40"}, {"100"}, "40", "100,00", -1},
        {{"10", "2x"}, {"5"}, nullptr, nullptr, 1},
        {{"10"}, {"5", "", "1,2,3"}, nullptr, nullptr, 7},
    };
    for (const auto &c : cases) {
        const TripRules::Fuel f = TripRules::fuelTotals(c.litres, c.amounts);
        EXPECT_EQ(f.unreadable, c.unreadable) << c.litresTotal;
        if (c.unreadable >= 0) {
            // On failure no rows come back, so the caller has nothing to write over the fields.
            EXPECT_TRUE(f.litres.isEmpty() && f.amounts.isEmpty() && f.litresTotal.isEmpty());
            continue;
        }
        EXPECT_EQ(f.litresTotal, QString::fromLatin1(c.litresTotal));
        EXPECT_EQ(f.amountTotal, QString::fromLatin1(c.amountTotal));
        // Shorter input is padded to five rows, with blank or missing rows given as "0" and
        // "0,00".
        ASSERT_EQ(f.litres.size(), 5);
        EXPECT_EQ(f.litres.last(), QStringLiteral("0"));      // untouched rows
        EXPECT_EQ(f.amounts.last(), QStringLiteral("0,00"));
    }
}

// The result may be negative. A comma decimal is accepted, but exponent notation is refused; index
// 0 is the departure and 1 the arrival.
TEST(TripRules, KilometresKeepTheirSign)
{
    const struct {
        const char *departure, *arrival, *driven;
        int unreadable;
    } cases[] = {
        {"12000", "12350", "350", -1}, {"500", "200", "-300", -1}, {"", "", "0", -1},
        {"0,5", "1", "0,5", -1},       {"1e3", "2000", nullptr, 0}, {"100", "abc", nullptr, 1},
    };
    for (const auto &c : cases) {
        const TripRules::Km k = TripRules::kmDriven(QString::fromLatin1(c.departure), QString::fromLatin1(c.arrival));
        EXPECT_EQ(k.unreadable, c.unreadable) << c.departure;
        if (c.driven)
            EXPECT_EQ(k.driven, QString::fromLatin1(c.driven)) << c.departure;
    }
    // An empty departure is normalised to "0".
    EXPECT_EQ(TripRules::kmDriven(QString(), QString()).departure, QStringLiteral("0"));
}

TEST(TripRules, ListLineAndInProgress)
{
    Record r(TripRecord::layout());
    for (const auto &[name, value] : {std::pair{"txtDataPartenza", "01/03/2024"}, {"txtDataRientro", "03/03/2024"},
                                      {"txtLuogo", "Roma Termini, piazza dei Cinquecento"}, {"txtVeicolo", "Iveco Daily 35C15 Furgone Lungo"},
                                      {"txtTarga", "AB123CDXYZW"}, {"txtLitriTot", "55"}, {"txtImportoTot", "99,50"},
                                      {"txtKmPercorsi", "350"}, {"chkInCorso", "S\u00ec"}})
        r.setText(name, QString::fromUtf8(value));
    // Each column is cut to its width and padded, for example the 11-character plate to 10.
    EXPECT_EQ(TripRules::line().build(r),
              QStringLiteral("Dal: 01/03/2024  Al: 03/03/2024  Roma Termini, piazza dei   Iveco Daily 35C15 Furgone  Targa: AB123CDXYZ"
                             "  Litri: 55     Costo: \u20ac 99,50         Km: 350"));
    // Only the exact text "Sì" counts as in progress; "si" does not.
    EXPECT_TRUE(TripRules::inProgress(r.bytes().constData()));
    r.setText("chkInCorso", QStringLiteral("si"));
    EXPECT_FALSE(TripRules::inProgress(r.bytes().constData()));
}

TEST(TripRecord, OffsetsMatchTheArchive)
{
    const RecordLayout &l = TripRecord::layout();
    // 51 fields totalling 3378 bytes, the record size that the GUI test reads back from the
    // archive.
    ASSERT_EQ(l.fieldCount(), 51);
    EXPECT_EQ(l.size(), 3378);
    const std::pair<const char *, int> offsets[] = {
        {"txtDataPartenza", 0},   {"txtOraPartenza", 11},  {"txtDataRientro", 17}, {"txtOraRientro", 28},   {"txtLuogo", 34},
        {"txtItinerario", 155},   {"txtScopo", 406},       {"txtVeicolo", 657},    {"txtTarga", 708},       {"txtConduttore", 739},
        {"txtSupplementare", 790}, {"txtPersone", 841},    {"txtTotViaggiatori", 1092}, {"txtMerce", 1098}, {"txtDataRif01", 1349},
        {"txtImporto01", 1423},   {"txtDataRif02", 1439},  {"txtDataRif05", 1709}, {"txtImporto05", 1783},  {"txtLitriTot", 1799},
        {"txtImportoTot", 1805},  {"txtKmPartenza", 1821}, {"txtKmRientro", 1837}, {"txtKmPercorsi", 1853}, {"chkInCorso", 1869},
        {"lblFile01", 1872},      {"lblDesc03", 3127},
    };
    for (const auto &[name, offset] : offsets)
        EXPECT_EQ(l.offset(l.indexOf(QLatin1String(name))), offset) << name;
}
