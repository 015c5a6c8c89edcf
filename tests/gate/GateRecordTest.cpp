/*
 * Checks the gate record layout and the helpers built on it: field offsets and record size, the
 * register path for a year, which daily lists a record falls in, the text lines those lists and
 * the search show, and the per-month count of entries read from a register file. Records are built
 * by field name with makeRecord against GateRecord::layout(). One test writes them through
 * ArchiveFile so the month count reads a real file.
 */
#include "core/ArchiveFile.h"
#include "gate/GateRecord.h"

#include <QFile>
#include <QTemporaryDir>

#include "MakeRecord.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(GateRecord, OffsetsMatchTheArchive)
{
    const RecordLayout &l = GateRecord::layout();
    ASSERT_EQ(l.fieldCount(), 16);
    // 1366 minus the last offset 1315 leaves 51 bytes for the last field, and 1366 is the stride
    // the register test reads records at.
    EXPECT_EQ(l.size(), 1366);
    const int offsets[16] = {0, 11, 17, 68, 119, 150, 201, 452, 703, 754, 875, 996, 1047, 1298, 1309, 1315};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(l.offset(i), offsets[i]) << l.name(i);
    // The year is trimmed before it names the file, so " 2024 " still gives 2024.vis.
    EXPECT_TRUE(GateRecord::path(u" 2024 ").endsWith(QStringLiteral("/2024.vis")));
}

TEST(GateRecord, DailyListsAndTheirLines)
{
    using GateRecord::Daily;
    const QString today = QStringLiteral("10/06/2024");
    // Entered means the entry date is today, Left that the exit date is today, and Inside that the
    // exit date is blank. Inside ignores the entry date, as the first row shows, and a record can
    // sit in two lists at once.
    const struct {
        const char *entry, *exit;
        bool entered, left, inside;
    } cases[] = {
        {"09/06/2024", "", false, false, true},             // entered yesterday, still inside
        {"10/06/2024", "10/06/2024", true, true, false},    // in and out today
        {"10/06/2024", "", true, false, true},
        {"01/01/2023", "10/06/2024", false, true, false},
        {" 10/06/2024 ", "   ", true, false, true},         // read trimmed
    };
    for (const auto &c : cases) {
        const Record r = makeRecord(GateRecord::layout(), {{"txtDataEnt", c.entry}, {"txtDataUsc", c.exit}});
        const char *b = r.bytes().constData();
        EXPECT_EQ(GateRecord::inDailyList(b, Daily::Entered, today), c.entered) << c.entry << c.exit;
        EXPECT_EQ(GateRecord::inDailyList(b, Daily::Left, today), c.left) << c.entry << c.exit;
        EXPECT_EQ(GateRecord::inDailyList(b, Daily::Inside, today), c.inside) << c.entry << c.exit;
    }
    // Long values are cut to their column width: the 36-character vehicle to 30 and the
    // 13-character plate to 12, each followed by two spaces.
    const Record r = makeRecord(GateRecord::layout(), {{"txtDataEnt", "10/06/2024"}, {"txtOraEnt", "08:05"}, {"txtVeicolo", "Mercedes-Benz Sprinter 316 CDI Lungo"},
                            {"txtTarga", "AB123CDEFGHIJ"}, {"txtConduttore", "Rossi"}, {"txtDataUsc", "10/06/2024"}, {"txtOraUsc", "17:30"}});
    EXPECT_EQ(GateRecord::dailyLine(Daily::Entered).build(r),
              QStringLiteral("Mercedes-Benz Sprinter 316 CDI  Targa: AB123CDEFGHI  Ora entrata: 08:05  Uscita: 10/06/2024  Ora: 17:30"
                             "  Conduttore: Rossi"));
    EXPECT_EQ(GateRecord::dailyLine(Daily::Left).build(r),
              QStringLiteral("Mercedes-Benz Sprinter 316 CDI  Targa: AB123CDEFGHI  Ora uscita: 17:30  Entrata: 10/06/2024  Ora: 08:05"
                             "  Conduttore: Rossi"));
    EXPECT_EQ(GateRecord::dailyLine(Daily::Inside).build(r),
              QStringLiteral("Mercedes-Benz Sprinter 316 CDI  Targa: AB123CDEFGHI  Entrata: 10/06/2024  Ora: 08:05  Conduttore: Rossi"));
}

TEST(GateRecord, MonthCountsByEntryDateOfTheYear)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2024.vis"));
    ArchiveFile f;
    f.openOrCreate(path, GateRecord::layout().size());
    // The entry date decides the month. The first visit counts in March though it left in April,
    // and 05/03/2023 belongs to another year rather than being excluded.
    for (const auto &[entry, exit] : {std::pair{"15/03/2024", "02/04/2024"}, {"01/03/2024", ""}, {"31/12/2024", ""},
                                      {"05/03/2023", ""}, {"", ""}, {"1/3/2024", ""}, {"05/13/2024", ""}, {"07/01/2024", ""}})
        f.append(makeRecord(GateRecord::layout(), {{"txtDataEnt", entry}, {"txtDataUsc", exit}}).bytes());
    f.close();
    const GateRecord::MonthCounts counts = GateRecord::monthCounts(path, u"2024");
    const std::array<int, 12> expected = {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(counts.months, expected);
    EXPECT_EQ(counts.excluded, 3);   // "", "1/3/2024" and "05/13/2024" are not dates
    // The same file read for 2023 puts its one 2023 entry in March, so the year comes from each
    // entry date, not from the file name.
    EXPECT_EQ(GateRecord::monthCounts(path, u"2023").months[2], 1);

    // Looking at a year without a register counts nothing and creates nothing.
    const QString none = dir.filePath(QStringLiteral("2019.vis"));
    const GateRecord::MonthCounts empty = GateRecord::monthCounts(none, u"2019");
    EXPECT_EQ(empty.months, (std::array<int, 12>{}));
    EXPECT_FALSE(QFile::exists(none));
}

TEST(GateRecord, SearchLine)
{
    const Record r = makeRecord(GateRecord::layout(), {{"txtDataEnt", "10/06/2024"}, {"txtOraEnt", "08:05"},
                                                       {"txtVeicolo", "Mercedes-Benz Sprinter 316 CDI"}, {"txtTarga", "ab123cd"},
                                                       {"txtConduttore", "Rossi Mario"}});
    // The search line is narrower than the daily lines. The vehicle is cut to 28, and the blank
    // exit date and time are padded to their widths instead of being dropped.
    EXPECT_EQ(GateRecord::searchLine().build(r),
              QStringLiteral("Mercedes-Benz Sprinter 316 C  Targa: ab123cd       Entrata: 10/06/2024  Ora: 08:05  Uscita: "
                             "            Ora:        Conduttore: Rossi Mario"));
}
