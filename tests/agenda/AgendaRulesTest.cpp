/*
 * Checks Agenda::collect and Agenda::count against archive files written into a temporary folder.
 * Each test builds records with makeRecord and appends them through ArchiveFile to the paths the
 * record types return. It then calls collect with today, the days ahead and a km margin, and
 * compares the entries' order, days left, texts and UIDs, plus the counts of excluded dates and
 * unreadable archives. The fixture makes its own directory the archive folder, through an
 * environment variable, for the length of each test, so every test starts from empty archives.
 */
#include "agenda/Agenda.h"
#include "core/ArchiveFile.h"
#include "drivers/DriverRecord.h"
#include "fleet/VehicleRecord.h"
#include "kmschedule/KmRecord.h"
#include "maintenance/AppointmentRecord.h"

#include "MakeRecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AgendaTest : public ::testing::Test
{
protected:
    // dir is a member, so it exists before this body runs and its path is valid here. The
    // destructor clears the variable before dir and its files are removed. The unreadable-archive
    // test below creates a folder in dir.path() under an archive's name and sees it reported,
    // which shows that the archive paths resolve inside this directory.
    AgendaTest() { qputenv("QUINDORA_ARCHIVE_DIR", dir.path().toUtf8()); }
    ~AgendaTest() override { qunsetenv("QUINDORA_ARCHIVE_DIR"); }

    // Each call opens the file again, creating it with the layout's record size if it is absent,
    // appends one record and closes it. Records therefore take positions 1, 2, 3... in call order,
    // and the UIDs checked below end in that position.
    static void append(const QString &path, const Record &r)
    {
        ArchiveFile f;
        f.openOrCreate(path, r.layout().size());
        f.append(r.bytes());
        f.close();
    }
    // An empty road tax field adds no deadline and is not counted as excluded. That is why each
    // vehicle in the edge cases yields exactly one entry.
    static void vehicle(const char *plate, const char *revisione, const char *bollo = "")
    {
        append(VehicleRecord::path(), makeRecord(VehicleRecord::layout(), {{"txtMarca", "Fiat"}, {"txtModello", "Ducato"},
                                                                          {"txtTarga", plate}, {"txtAutista", "Rossi"},
                                                                          {"txtScadRevisione", revisione}, {"txtScadBollo", bollo}}));
    }
    // Writes to the archive of the given year and repeats the year inside the record. The month is
    // passed as a name, and done defaults to not carried out.
    static void appointment(int year, const char *day, const char *month, const char *notice, const char *done = "No")
    {
        append(AppointmentRecord::path(QString::number(year)),
               makeRecord(AppointmentRecord::layout(), {{"txtGiorno", day}, {"txtMese", month}, {"lblAnno", QByteArray::number(year).constData()},
                                                        {"txtAvviso", notice}, {"chkEffettuata", done}, {"txtTarga", "CC333CC"},
                                                        {"txtManutenzione", "Cambio gomme"}, {"txtConducente", "Bianchi"}}));
    }
    // Plates of the entries, in the agenda's order.
    static QStringList plates(const Agenda::Result &r)
    {
        QStringList out;
        for (const Agenda::Entry &e : r.entries)
            out << e.vehicle.section(QLatin1Char('('), 1).chopped(1) + QLatin1Char(':') + QString::number(e.daysLeft);
        return out;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(AgendaTest, VehicleDeadlinesAtTheEdgesOfTheDaysAsked)
{
    // Plate and revision date are the same text, so each row names its own case. With 30 days
    // asked, the window runs from today to day 30 inclusive, and overdue dates are shown however
    // old they are.
    const struct {
        const char *date;
        bool shown;
    } cases[] = {
        {"15/06/2024", true},   // today
        {"16/06/2024", true},   // tomorrow
        {"15/07/2024", true},   // day 30
        {"16/07/2024", false},  // day 31
        {"14/06/2024", true},   // overdue by a day
        {"01/01/2020", true},   // long overdue
    };
    for (const auto &c : cases)
        vehicle(c.date, c.date);
    // A road tax date with no such day: that date is left out and counted,
    // the record's other deadlines still shown.
    vehicle("ROTTA", "16/06/2024", "29/02/2023");
    // Entries are sorted by date, and equal dates keep archive order. The vehicle whose plate is
    // the one-day-ahead date was appended before ROTTA, and both are one day ahead, so it comes
    // first.
    const Agenda::Result r = Agenda::collect({QDate(2024, 6, 15), 30, 1000});
    QStringList expected;
    for (const char *e : {"01/01/2020:-1627", "14/06/2024:-1", "15/06/2024:0", "16/06/2024:1", "ROTTA:1", "15/07/2024:30"})
        expected << QString::fromUtf8(e);
    EXPECT_EQ(plates(r), expected);
    // Only the impossible road tax date is counted. The empty road tax fields of the other
    // vehicles are not.
    EXPECT_EQ(r.excluded, 1);
    ASSERT_EQ(r.entries.size(), 6);
    EXPECT_TRUE(r.entries[0].overdue);
    // entries[2] is today's entry and falls inside the vehicles' seven days of notice. entries[5]
    // is day 30, outside the notice but still inside the window.
    EXPECT_TRUE(r.entries[2].withinNotice());   // seven days of notice for vehicles
    EXPECT_FALSE(r.entries[5].withinNotice());
    EXPECT_EQ(r.entries[2].what, QStringLiteral("Revisione"));
    EXPECT_EQ(r.entries[2].driver, QStringLiteral("Rossi"));
    // The UID joins the deadline kind, the archive file's name and the record's position. This
    // vehicle was the first one appended, hence 1.
    EXPECT_EQ(r.entries[2].uid(), QStringLiteral("revisione-Parco_Automezzi.pro-1@quindora"));
}

TEST_F(AgendaTest, AppointmentsOfThisAndNextYearNotYetCarriedOut)
{
    // 31 December with next year's January, and 29 February of a leap year.
    appointment(2024, "31", "Dicembre", "0");
    // Month names are matched regardless of case: the lowercase spelling here still yields an
    // entry.
    appointment(2025, "02", "gennaio", "0");
    appointment(2025, "03", "Gennaio", "0", "S\u00ec");   // carried out
    appointment(2024, "29", "Febbraio", "5");             // overdue, never carried out
    appointment(2024, "30", "Febbraio", "0");             // no such day
    appointment(2025, "20", "Gennaio", "20");             // beyond the days, but its notice has begun
    appointment(2026, "01", "Gennaio", "0");               // a year not read
    // Today is the last day of its year and two days are asked, so the window reaches into the
    // next year, whose archive is read as well. The archive two years ahead contributes nothing.
    const Agenda::Result r = Agenda::collect({QDate(2024, 12, 31), 2, 1000});
    QStringList got;
    for (const Agenda::Entry &e : r.entries)
        got << e.date.toString(Qt::ISODate) + QLatin1Char('/') + e.archive;
    // The leap-day appointment is overdue and not done, so it stays. The one twenty days ahead is
    // shown only because its twenty-day notice has begun. The carried-out one is absent and is not
    // counted as excluded.
    EXPECT_EQ(got, (QStringList{QStringLiteral("2024-02-29/2024.sca"), QStringLiteral("2024-12-31/2024.sca"),
                                QStringLiteral("2025-01-02/2025.sca"), QStringLiteral("2025-01-20/2025.sca")}));
    // The impossible day in February is the single exclusion.
    EXPECT_EQ(r.excluded, 1);
    ASSERT_EQ(r.entries.size(), 4);
    EXPECT_TRUE(r.entries[0].overdue);
    EXPECT_TRUE(r.entries[3].withinNotice());
    EXPECT_EQ(r.entries[3].notice, 20);
    EXPECT_EQ(r.entries[1].driver, QStringLiteral("Bianchi"));
    // Nothing is created by looking.
    EXPECT_FALSE(QFile::exists(VehicleRecord::path()));
    EXPECT_FALSE(QFile::exists(KmRecord::path()));
}

TEST_F(AgendaTest, KmJobsOverdueOrNearAndPaymentCardsThatReadAsDates)
{
    // An overdue job is listed whatever the margin. A valid one is listed only when due minus
    // current km is at most the margin: 20000 - 19000 = 1000 passes a 1000 km margin, and 20000 -
    // 18999 = 1001 does not. A job marked done never appears.
    const struct {
        const char *state, *due, *now, *done;
    } jobs[] = {
        {"SCADUTA", "10000", "10500", "No"},   // overdue
        {"SCADUTA", "10000", "10500", "S\u00ec"},   // done
        {"VALIDA", "20000", "19000", "No"},    // 1000 to go: within the margin
        {"VALIDA", "20000", "18999", "No"},    // 1001 to go
        {"VALIDA", "2x000", "18999", "No"},    // unreadable
    };
    for (const auto &j : jobs)
        append(KmRecord::path(), makeRecord(KmRecord::layout(), {{"txtStato", j.state}, {"txtProssima", j.due}, {"txtKmAttuali", j.now},
                                                                 {"chkEffettuata", j.done}, {"txtManutenzione", "Tagliando"},
                                                                 {"txtTarga", "KM1"}}));
    // A month with a two-digit year reads as that month's last day: the first value gives the
    // 30th, 15 days ahead. A full date reads as itself. The other values either fall beyond day 30
    // or do not read as dates.
    for (const char *expiry : {"06/24", "07/2024", "20/06/2024", "12/30", "scaduta", "13/24"})
        append(DriverRecord::path(), makeRecord(DriverRecord::layout(), {{"txtConducente", "Verdi"}, {"txtScadeCarta", expiry}}));
    const Agenda::Result r = Agenda::collect({QDate(2024, 6, 15), 30, 1000});
    QStringList got;
    for (const Agenda::Entry &e : r.entries)
        got << Agenda::kindText(e.kind) + QLatin1Char(' ') + e.date.toString(Qt::ISODate) + QLatin1Char(' ') + Agenda::daysText(e);
    // Km entries carry today's date, so they sort before the cards. An overdue one shows SCADUTA
    // alone, and a near one shows 0 followed by IN SCADENZA.
    EXPECT_EQ(got, (QStringList{QStringLiteral("Chilometrico 2024-06-15 SCADUTA"), QStringLiteral("Chilometrico 2024-06-15 0 IN SCADENZA"),
                                QStringLiteral("Conducente 2024-06-20 5 IN SCADENZA"), QStringLiteral("Conducente 2024-06-30 15 IN SCADENZA")}));
    // Among the unreadable due km and the card texts that are not dates, exactly one exclusion is
    // expected to be counted.
    EXPECT_EQ(r.excluded, 1);
    ASSERT_EQ(r.entries.size(), 4);
    // When overdue, the task text carries the due and current km. When near, it carries the due km
    // and the distance left.
    EXPECT_EQ(r.entries[0].what, QStringLiteral("Tagliando (scaduta a km 10000, km attuali 10500)"));
    EXPECT_EQ(r.entries[1].what, QStringLiteral("Tagliando (scadenza a km 20000, mancano 1000 km)"));
}

TEST_F(AgendaTest, AnArchiveThatCannotBeReadIsNamedAndTheOthersStillCount)
{
    // Next year's archive name is taken by a directory that cannot be read as a file, and the km
    // archive is made read-only. The vehicle entry and the overdue km job must still both appear.
    vehicle("AA111AA", "16/06/2024");
    QDir(dir.path()).mkdir(QStringLiteral("2025.sca"));
    append(KmRecord::path(), makeRecord(KmRecord::layout(), {{"txtStato", "SCADUTA"}}));
    QFile::setPermissions(KmRecord::path(), QFileDevice::ReadOwner);   // read-only is fine for looking
    const Agenda::Result r = Agenda::collect({QDate(2024, 6, 15), 30, 1000});
    EXPECT_EQ(r.entries.size(), 2);
    // The failing archive is reported by its file name alone, and reading the other archives goes
    // on.
    EXPECT_EQ(r.unreadable, QStringList{QStringLiteral("2025.sca")});
}

TEST_F(AgendaTest, DatesReadFromTheirBytesAgreeWithTheCalendarFarFromToday)
{
    const QDate today(2024, 6, 15);
    // Dates far from today in both directions: the century leap rules, where one century year is a
    // leap year and the other is not; year 1; and malformed texts. The malformed ones are a zero
    // day or year, month 13, the 31st of a 30-day month, wrong separators, a letter in the year, a
    // one-digit day and a two-digit year.
    const struct {
        const char *date;
        bool readable;
    } cases[] = {
        {"16/06/2024", true},  {"29/02/2000", true},  {"28/02/2100", true},  {"01/03/2100", true},
        {"01/01/0001", true},  {"31/12/1899", true},  {"29/02/2100", false}, {"01/01/0000", false},
        {"00/06/2024", false}, {"16/13/2024", false}, {"31/04/2024", false}, {"16.06.2024", false},
        {"16/06/2O24", false}, {"1/06/2024", false},  {"16/06/24", false},
    };
    QStringList expected;
    int unreadable = 0;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Plates D0, D1... are unique, so each result can be matched to its case after sorting.
        const QByteArray plate = "D" + QByteArray::number(i);
        vehicle(plate.constData(), cases[i].date);
        if (cases[i].readable)
            expected << QString::fromLatin1(plate) + QLatin1Char(':')
                            + QString::number(today.daysTo(QDate::fromString(QString::fromLatin1(cases[i].date), QStringLiteral("dd/MM/yyyy"))));
        else
            ++unreadable;
    }
    // 40000 days ahead reaches beyond every readable future date here, and overdue dates are
    // always shown. So every readable case must appear.
    const Agenda::Options options{today, 40000, 1000};
    const Agenda::Result r = Agenda::collect(options);
    QStringList got = plates(r);
    // Both lists are sorted because collect orders by date while the expected list follows the
    // cases.
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(r.excluded, unreadable);
    EXPECT_EQ(Agenda::count(options), expected.size());
}

TEST_F(AgendaTest, TheCountIsTheNumberOfRowsForEveryNumberOfDays)
{
    const QDate today(2024, 6, 15);
    // Sixty records of each kind, with dates at different strides around today so that every
    // window below cuts through all kinds. Revisions come every 7 days from day -100, road tax
    // every 13 days from day -50, and appointments every 5 days from day -60.
    for (int i = 0; i < 60; ++i) {
        const QByteArray plate = "C" + QByteArray::number(i);
        const QByteArray date = today.addDays(i * 7 - 100).toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
        const QByteArray bollo = today.addDays(i * 13 - 50).toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
        // i % 9 == 4 picks i = 4, 13, 22, 31, 40, 49 and 58. That gives seven road tax dates with
        // no such day, the seven exclusions expected for every option.
        vehicle(plate.constData(), date.constData(), i % 9 == 4 ? "31/09/2024" : bollo.constData());
        const QDate day = today.addDays(i * 5 - 60);
        // The day, month name and archive year all come from the computed date, so the series
        // crosses into the next year's archive. Every fourth appointment is carried out, and each
        // has a notice of i % 20 days.
        appointment(day.year(), day.toString(QStringLiteral("dd")).toLatin1().constData(),
                    AppointmentRecord::monthNames().at(day.month() - 1).toLatin1().constData(), QByteArray::number(i % 20).constData(),
                    i % 4 == 0 ? "S\u00ec" : "No");
        // Every sixth job is overdue. The valid ones are due i * 100 km ahead of the same current
        // 20000: i = 10 is due 1000 km ahead and falls inside a 1000 km margin, while i = 11 does
        // not.
        append(KmRecord::path(), makeRecord(KmRecord::layout(), {{"txtStato", i % 6 ? "VALIDA" : "SCADUTA"},
                                                                 {"txtProssima", QByteArray::number(20000 + i * 100).constData()},
                                                                 {"txtKmAttuali", "20000"}}));
        append(DriverRecord::path(), makeRecord(DriverRecord::layout(), {{"txtScadeCarta", date.constData()}}));
    }
    for (const int days : {0, 7, 30, 120, 3660}) {
        for (const qint64 margin : {qint64(0), qint64(1000), qint64(10000)}) {
            const Agenda::Options options{today, days, margin};
            const Agenda::Result r = Agenda::collect(options);
            // For every number of days and every margin, count must equal collect's number of
            // rows, the exclusions stay at seven, and the dates never decrease.
            EXPECT_EQ(Agenda::count(options), r.entries.size()) << days << " days, " << margin << " km";
            EXPECT_EQ(r.excluded, 7);
            for (qsizetype i = 1; i < r.entries.size(); ++i)
                ASSERT_LE(r.entries[i - 1].date, r.entries[i].date);
        }
    }
}

TEST_F(AgendaTest, TextsOfTheRowsComeBackWhole)
{
    // Fifty characters, the last of them outside ASCII, so it takes two bytes in UTF-8.
    const QString fifty = QString(49, QLatin1Char('x')) + QStringLiteral("\u00e8");
    append(VehicleRecord::path(),
           makeRecord(VehicleRecord::layout(), {{"txtMarca", "\u0160koda"}, {"txtModello", fifty.toUtf8().constData()},
                                                {"txtTarga", "ZZ999ZZ"}, {"txtAutista", "Zo\u00eb \u20acuro"},
                                                {"txtScadTagliando", "20/06/2024"}}));
    append(AppointmentRecord::path(u"2024"),
           makeRecord(AppointmentRecord::layout(), {{"txtGiorno", "18"}, {"txtMese", "giugno"}, {"lblAnno", "2024"}, {"txtAvviso", "0"},
                                                    {"lblOra", "08:30"}, {"txtMarca", "Fiat"}, {"txtManutenzione", "Freni \u201cposteriori\u201d"},
                                                    {"txtConducente", "Neri"}}));
    // Leading zeros in the km fields are dropped from the text: 020000 - 019500 leaves 500 km.
    append(KmRecord::path(), makeRecord(KmRecord::layout(), {{"txtStato", "VALIDA"}, {"txtProssima", "020000"}, {"txtKmAttuali", "019500"},
                                                             {"txtModello", "Daily"}, {"txtManutenzione", "Olio"}}));
    append(DriverRecord::path(), makeRecord(DriverRecord::layout(), {{"txtConducente", "Gialli"}, {"txtScadeCarta", "17/06/2024"},
                                                                     {"txtTarga", "DR1"}}));
    // Rows by date: the km job today, the card two days ahead, the appointment three, the vehicle
    // five.
    const Agenda::Result r = Agenda::collect({QDate(2024, 6, 15), 30, 1000});
    QStringList got;
    for (const Agenda::Entry &e : r.entries)
        got << e.vehicle + QLatin1Char('|') + e.what + QLatin1Char('|') + e.driver + QLatin1Char('|') + e.uid();
    // The vehicle text is the model alone for a km job with no brand or plate, the plate in
    // brackets for a card, the brand for an appointment, and brand, model and plate for a vehicle.
    // An appointment's time is added to its task as (ore HH:MM).
    EXPECT_EQ(got, (QStringList{
                       QStringLiteral("Daily|Olio (scadenza a km 20000, mancano 500 km)||chilometrico-Scadenzario_Chilometrico.pro-1@quindora"),
                       QStringLiteral("(DR1)|Scadenza carta di pagamento|Gialli|carta-Conducenti.pro-1@quindora"),
                       QStringLiteral("Fiat|Freni \u201cposteriori\u201d (ore 08:30)|Neri|manutenzione-2024.sca-1@quindora"),
                       QStringLiteral("\u0160koda ") + fifty
                           + QStringLiteral(" (ZZ999ZZ)|Tagliando|Zo\u00eb \u20acuro|tagliando-Parco_Automezzi.pro-1@quindora"),
                   }));
}

TEST_F(AgendaTest, RowsPastTheFirstReadBlockKeepTheirPlaceAndTexts)
{
    // About three hundred vehicle records fill a block read at once.
    const int count = 700;
    // One file stays open for all 700 appends, unlike the fixture's append, which reopens for each
    // record.
    ArchiveFile f;
    f.openOrCreate(VehicleRecord::path(), VehicleRecord::layout().size());
    for (int i = 1; i <= count; ++i)
        f.append(makeRecord(VehicleRecord::layout(), {{"txtTarga", ("P" + QByteArray::number(i)).constData()},
                                                      {"txtScadBollo", i % 2 ? "20/06/2024" : "21/06/2024"}})
                     .bytes());
    f.close();
    const Agenda::Result r = Agenda::collect({QDate(2024, 6, 15), 30, 1000});
    // The odd positions have the earlier date, so they come first. Within each date, archive order
    // holds across reading blocks, and each entry's position and plate still match the record it
    // came from.
    ASSERT_EQ(r.entries.size(), count);
    // The odd positions first (the earlier date), each in archive order.
    int at = 0;
    for (const int first : {1, 2}) {
        for (int position = first; position <= count; position += 2, ++at) {
            const Agenda::Entry e = r.entries[at];
            ASSERT_EQ(e.position, position);
            ASSERT_EQ(e.vehicle, QStringLiteral("(P%1)").arg(position));
        }
    }
}
