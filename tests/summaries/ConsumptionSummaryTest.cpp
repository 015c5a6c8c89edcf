/*
 * Checks how ConsumptionSummary turns a register of trip records into a summary: which trips fall
 * in a date interval and match the plate and destination criteria, how each listed line is laid
 * out, how litres, km and cost are totalled, and how unreadable trips are counted apart. The
 * helper trip() fills a Record with harmless defaults. Register writes such records to an archive
 * in a temporary folder and calls ConsumptionSummary::build on it. departures() reads back the
 * date from each listed line, so cases compare dates instead of whole lines.
 */
#include "core/ArchiveFile.h"
#include "core/FormRules.h"
#include "core/TripRecord.h"
#include "summaries/ConsumptionSummary.h"

#include <QTemporaryDir>

#include <array>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::initializer_list<std::pair<const char *, const char *>>;

// A trip departing on `departure` with the values the summary reads; the
// others as given.
Record trip(const char *departure, Fields fields = {})
{
    // Every value the summary reads gets a readable default first, so a case names only the fields
    // it is about; the return date starts equal to the departure.
    Record r(TripRecord::layout());
    r.setText("txtDataPartenza", QString::fromLatin1(departure));
    r.setText("txtDataRientro", QString::fromLatin1(departure));
    r.setText("txtLuogo", QStringLiteral("Brescia"));
    r.setText("txtVeicolo", QStringLiteral("Fiat Ducato"));
    r.setText("txtTarga", QStringLiteral("AA000AA"));
    r.setText("txtLitriTot", QStringLiteral("0"));
    r.setText("txtKmPercorsi", QStringLiteral("0"));
    r.setText("txtImportoTot", QStringLiteral("0,00"));
    // Given fields are set after the defaults and so replace them; they are read as UTF-8, so
    // accented destinations keep their letters.
    for (const auto &[name, value] : fields)
        r.setText(name, QString::fromUtf8(value));
    return r;
}

// Owns the temporary folder, so the archive lives as long as the Register; every build of one
// register reads the same file.
class Register
{
public:
    explicit Register(std::initializer_list<Record> trips)
    {
        path = dir.filePath(TripRecord::fileName());
        ArchiveFile f;
        // The file is created with the trip layout's record size, each trip is appended in the
        // order given, and the file is closed before any build reads it.
        f.openOrCreate(path, TripRecord::layout().size());
        for (const Record &r : trips)
            f.append(r.bytes());
        f.close();
    }
    // Empty plate and destination mean no text criterion. The dates go through
    // FormRules::parseDate, so an impossible date reaches build as an invalid QDate.
    ConsumptionSummary::Summary build(const char *start, const char *end, const char *plate = "", const char *destination = "") const
    {
        return ConsumptionSummary::build(path, {QString::fromUtf8(plate), QString::fromUtf8(destination),
                                                FormRules::parseDate(QString::fromLatin1(start)),
                                                FormRules::parseDate(QString::fromLatin1(end))});
    }
    QTemporaryDir dir;
    QString path;
};

// The departure dates of the listed lines, in list order.
QStringList departures(const ListLines &lines)
{
    QStringList out;
    // Each line begins with "Dal: " (five characters) and then the ten-character departure, so the
    // characters from 5 to 14 are the date.
    for (const QString &l : lines.toStringList())
        out << l.mid(5, 10);
    return out;
}

} // namespace

TEST(ConsumptionSummary, LineFollowsItsColumns)
{
    // Each field is longer than its column so the cut shows: destination and vehicle keep 25
    // characters ("Stazione di Roma Termini," is 25), plate and km keep 10, and the cost is
    // printed whole.
    const Record r = trip("05/03/2024", {{"txtDataRientro", "07/03/2024"},
                                         {"txtLuogo", "Stazione di Roma Termini, binario 4"},
                                         {"txtVeicolo", "Mercedes-Benz Sprinter 316 CDI"},
                                         {"txtTarga", "ABCDEFGHIJKL"},
                                         {"txtLitriTot", "45,5"},
                                         {"txtKmPercorsi", "1234567890123"},
                                         {"txtImportoTot", "123456789,1234"}});
    EXPECT_EQ(ConsumptionSummary::line().build(r),
              QStringLiteral("Dal: 05/03/2024  Al: 07/03/2024  Stazione di Roma Termini,  Mercedes-Benz Sprinter 31  "
                             "Targa: ABCDEFGHIJ  Litri: 45,5   Km: 1234567890  Costo: \u20ac 123456789,1234"));
}

TEST(ConsumptionSummary, IntervalIncludesBothEndsByDeparture)
{
    // Returns are far from the departures: only the departure counts.
    const Register reg({trip("29/02/2024", {{"txtDataRientro", "05/03/2024"}}), trip("10/03/2024", {{"txtDataRientro", "20/04/2024"}}),
                        trip("11/03/2024", {{"txtDataRientro", "10/03/2024"}}), trip("01/03/2024"), trip("31/12/2023"),
                        trip("01/01/2024"), trip("05/03/2024"), trip("05/03/2025")});
    // The list orders lines by their text, so dates compare day first: 29/02/2024 comes after
    // 11/03/2024 because "29" is greater than "11".
    const struct {
        const char *start, *end;
        QStringList listed;   // sorted as the list sorts them
    } cases[] = {
        {"01/03/2024", "10/03/2024", {"01/03/2024", "05/03/2024", "10/03/2024"}},
        {"05/03/2024", "05/03/2024", {"05/03/2024"}},
        {"11/03/2024", "11/03/2024", {"11/03/2024"}},
        {"01/01/2024", "31/12/2024", {"01/01/2024", "01/03/2024", "05/03/2024", "10/03/2024", "11/03/2024", "29/02/2024"}},
        {"31/12/2023", "31/12/2023", {"31/12/2023"}},
        {"12/03/2024", "31/12/2024", {}},
    };
    // Both ends are inclusive, so 01/03 to 10/03 lists 01/03, 05/03 and 10/03. The trip leaving
    // 11/03 and returning 10/03 shows only for 11/03. 31/12/2023 shows only for its own day, and
    // 05/03/2025 for no case.
    for (const auto &c : cases) {
        const auto s = reg.build(c.start, c.end);
        EXPECT_EQ(departures(s.lines), c.listed) << c.start << " - " << c.end;
        // Every one of these trips has readable values, so none is counted as excluded.
        EXPECT_EQ(s.excluded, 0);
    }
}

TEST(ConsumptionSummary, TextCriteriaFollowTheMatchRule)
{
    // Plates and destinations differ in case so matching shows through: "roma" finds "Roma
    // Termini", "ROMANO" and "Via Roma", and "AB" finds "XAB12", "ab999" and "ABCDEFGHIJKL".
    const Register reg({trip("01/03/2024", {{"txtTarga", "XAB12"}, {"txtLuogo", "Roma Termini"}}),
                        trip("02/03/2024", {{"txtTarga", "ab999"}, {"txtLuogo", "ROMANO"}}),
                        trip("03/03/2024", {{"txtTarga", "CD123"}, {"txtLuogo", "Via Roma"}}),
                        trip("04/03/2024", {{"txtTarga", "ABCDEFGHIJKL"}, {"txtLuogo", "Milano"}}),
                        trip("05/03/2024", {{"txtTarga", "EF456"}, {"txtLuogo", "Mil\u00e0n"}})});
    // inUse is what criteriaInUse returns for the same two texts. A value of spaces only counts as
    // not in use and filters nothing.
    const struct {
        const char *plate, *destination;
        int inUse;
        QStringList listed;
    } cases[] = {
        {"", "", 0, {"01/03/2024", "02/03/2024", "03/03/2024", "04/03/2024", "05/03/2024"}},
        {"   ", " ", 0, {"01/03/2024", "02/03/2024", "03/03/2024", "04/03/2024", "05/03/2024"}},
        {"AB", "", 1, {"01/03/2024", "02/03/2024", "04/03/2024"}},
        {"", "roma", 1, {"01/03/2024", "02/03/2024", "03/03/2024"}},
        {"AB", "roma", 2, {"01/03/2024", "02/03/2024"}},
        {"CD", "roma", 2, {"03/03/2024"}},
        // The destination as typed: its spaces count.
        {"", " roma", 1, {"03/03/2024"}},
        // The whole plate is tested, though the line shows ten characters.
        {"JKL", "", 1, {"04/03/2024"}},
        // Only A to Z ignore their case.
        {"", "MIL\u00c0N", 1, {}},
        {"", "mil\u00e0n", 1, {"05/03/2024"}},
        {"ZZ", "", 1, {}},
    };
    for (const auto &c : cases) {
        // The interval covers all five departures, so only the text criteria decide. With both set
        // a trip must match both: "CD" with "roma" leaves only 03/03.
        const auto s = reg.build("01/03/2024", "31/03/2024", c.plate, c.destination);
        EXPECT_EQ(departures(s.lines), c.listed) << "[" << c.plate << "] [" << c.destination << "]";
        // The dates are left empty here; the expected counts follow from the two texts alone.
        EXPECT_EQ(ConsumptionSummary::criteriaInUse({QString::fromUtf8(c.plate), QString::fromUtf8(c.destination), {}, {}}), c.inUse);
    }
}

TEST(ConsumptionSummary, TotalsAreExactSums)
{
    // Sums are exact decimals: 0,1 + 0,2 gives "0,3". Litres and km show no trailing zeros ("30",
    // "3,75"). The cost keeps at least two decimals ("30,00") and more when a value has them
    // ("0,0003"). Negative km add as they are: -120 + 20 = -100.
    const struct {
        std::initializer_list<std::array<const char *, 3>> trips;   // litres, km, amount
        const char *litres, *km, *cost;
    } cases[] = {
        {{}, "0", "0", "0,00"},
        {{{"10", "100", "10,5"}, {"20", "200", "20,25"}}, "30", "300", "30,75"},
        {{{"10", "100", "10"}, {"20", "200", "20"}}, "30", "300", "30,00"},
        {{{"0,1", "1", "0,10"}, {"0,2", "2", "0,20"}}, "0,3", "3", "0,30"},
        {{{"45", "-120", "55,50"}, {"0", "20", "0,00"}}, "45", "-100", "55,50"},
        {{{"1,25", "10", "0,0001"}, {"2,5", "15", "0,0002"}}, "3,75", "25", "0,0003"},
        {{{"0", "0", "0,00"}}, "0", "0", "0,00"},
    };
    for (const auto &c : cases) {
        // A fresh folder for each case, so earlier cases' trips never reach these totals; every
        // trip departs 15/06/2024, inside the 2024 interval.
        QTemporaryDir dir;
        const QString path = dir.filePath(TripRecord::fileName());
        ArchiveFile f;
        f.openOrCreate(path, TripRecord::layout().size());
        for (const auto &[litres, km, amount] : c.trips)
            f.append(trip("15/06/2024", {{"txtLitriTot", litres}, {"txtKmPercorsi", km}, {"txtImportoTot", amount}}).bytes());
        f.close();
        const auto s = ConsumptionSummary::build(path, {{}, {}, QDate(2024, 1, 1), QDate(2024, 12, 31)});
        // No trip is dropped, the single all-zero one included.
        EXPECT_EQ(s.lines.size(), qsizetype(c.trips.size()));
        EXPECT_EQ(s.litres, QString::fromLatin1(c.litres)) << c.cost;
        EXPECT_EQ(s.km, QString::fromLatin1(c.km)) << c.cost;
        EXPECT_EQ(s.cost, QString::fromLatin1(c.cost)) << c.cost;
    }
}

TEST(ConsumptionSummary, UnreadableTripsAreLeftOutAndCounted)
{
    const Register reg({
        trip("01/03/2024", {{"txtLitriTot", "10"}, {"txtKmPercorsi", "100"}, {"txtImportoTot", "10,5"}}),
        trip("31/02/2024", {{"txtLitriTot", "1"}, {"txtKmPercorsi", "1"}, {"txtImportoTot", "1"}}),   // no such day
        trip("2024-03-02", {{"txtLitriTot", "1"}, {"txtKmPercorsi", "1"}, {"txtImportoTot", "1"}}),
        trip("03/03/2024", {{"txtLitriTot", "1,2,3"}, {"txtKmPercorsi", "1"}, {"txtImportoTot", "1"}}),
        trip("04/03/2024", {{"txtLitriTot", "1"}, {"txtKmPercorsi", ""}, {"txtImportoTot", "1"}}),
        trip("05/03/2024", {{"txtLitriTot", "1"}, {"txtKmPercorsi", "1"}, {"txtImportoTot", "12.50"}}),
        trip("06/03/2024", {{"txtLitriTot", "20"}, {"txtKmPercorsi", "200"}, {"txtImportoTot", "20,25"}}),
        // Skipped before their values are read: not counted.
        trip("07/03/2025", {{"txtImportoTot", "abc"}}),
        trip("xx/03/2024", {{"txtTarga", "ZZ999ZZ"}}),
    });
    const auto all = reg.build("01/01/2024", "31/12/2024");
    EXPECT_EQ(departures(all.lines), (QStringList{"01/03/2024", "06/03/2024"}));
    EXPECT_EQ(all.excluded, 6);
    // Only the two readable trips add up: 10 + 20 = 30 litres, 100 + 200 = 300 km, 10,5 + 20,25 =
    // 30,75.
    EXPECT_EQ(all.litres, QStringLiteral("30"));
    EXPECT_EQ(all.km, QStringLiteral("300"));
    EXPECT_EQ(all.cost, QStringLiteral("30,75"));

    // The text criteria come first: a trip of another vehicle is not read further.
    const auto one = reg.build("01/01/2024", "31/12/2024", "ZZ");
    EXPECT_TRUE(one.lines.isEmpty());
    // Only the xx/03/2024 trip has plate ZZ999ZZ, and its departure cannot be read, so it is the
    // single exclusion.
    EXPECT_EQ(one.excluded, 1);
    // "AA" matches the default plate AA000AA of the five flawed trips from 31/02 to 05/03, so all
    // five are excluded; the ZZ999ZZ trip is dropped by its plate before its date is read.
    EXPECT_EQ(reg.build("01/01/2024", "31/12/2024", "AA").excluded, 5);
}

TEST(ConsumptionSummary, AnArchiveThatCannotBeOpenedThrows)
{
    QTemporaryDir dir;
    // The path names a folder that does not exist, so opening the archive fails and build throws
    // ArchiveError instead of returning an empty summary.
    const QString missingFolder = dir.filePath(QStringLiteral("nessuna/") + TripRecord::fileName());
    EXPECT_THROW(ConsumptionSummary::build(missingFolder, {{}, {}, QDate(2024, 1, 1), QDate(2024, 12, 31)}), ArchiveError);
    // A register not yet written is empty.
    const auto s = ConsumptionSummary::build(dir.filePath(TripRecord::fileName()), {{}, {}, QDate(2024, 1, 1), QDate(2024, 12, 31)});
    EXPECT_TRUE(s.lines.isEmpty());
    // The zero cost still shows two decimals, as in the totals test.
    EXPECT_EQ(s.cost, QStringLiteral("0,00"));
}

TEST(ConsumptionSummary, IntervalEndsComposedFromTheLists)
{
    // composeDate trims each part and reads Italian month names in any case, but pads nothing: "5"
    // stays "5/03/2024", which parseDate rejects. An unknown month gives an empty string. Validity
    // is left to parseDate, so 31/02/2024 is composed but invalid, and 29/02 is valid only in the
    // leap year 2024.
    const struct {
        const char *day, *month, *year, *date;
        bool valid;
    } cases[] = {
        {"05", "Marzo", "2024", "05/03/2024", true},
        {"01", "gennaio", "2024", "01/01/2024", true},
        {" 31 ", " DICEMBRE ", " 2024 ", "31/12/2024", true},
        {"31", "Febbraio", "2024", "31/02/2024", false},
        {"29", "Febbraio", "2023", "29/02/2023", false},
        {"29", "Febbraio", "2024", "29/02/2024", true},
        {"01", "Marz", "2024", "", false},
        {"01", "Marzo", "0000", "01/03/0000", false},
        {"5", "Marzo", "2024", "5/03/2024", false},
    };
    for (const auto &c : cases) {
        const QString date = ConsumptionSummary::composeDate(QString::fromLatin1(c.day), QString::fromLatin1(c.month),
                                                             QString::fromLatin1(c.year));
        EXPECT_EQ(date, QString::fromLatin1(c.date)) << c.day << " " << c.month;
        EXPECT_EQ(FormRules::parseDate(date).isValid(), c.valid) << c.date;
    }
    // The day list holds 01 to 31, two digits each.
    EXPECT_EQ(ConsumptionSummary::dayItems().size(), 31);
    EXPECT_EQ(ConsumptionSummary::dayItems().first(), QStringLiteral("01"));
    EXPECT_EQ(ConsumptionSummary::dayItems().last(), QStringLiteral("31"));
    // Month names are Italian: "settembre" is 9, and a name not in the list, such as "September",
    // gives 0.
    EXPECT_EQ(ConsumptionSummary::monthNumber(u"settembre"), 9);
    EXPECT_EQ(ConsumptionSummary::monthNumber(u"September"), 0);
}
