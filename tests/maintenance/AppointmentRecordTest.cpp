/*
 * Tests AppointmentRecord's layout and per-year file name, how a deadline date is composed from
 * day, month name and year, and whether an appointment is imminent on a given day. It also tests
 * the scan of this year's and next year's archive files, which counts records that cannot be read.
 * A helper builds appointments from a date and a notice text. ArchiveFolder points the archive
 * directory at a temporary folder through an environment variable for the life of one object, so
 * checkImminent and imminentFiles create and read files only there.
 */
#include "core/ArchiveFile.h"
#include "core/FormRules.h"
#include "maintenance/AppointmentRecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "MakeRecord.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

Record appointment(const char *date, const char *notice, std::initializer_list<std::pair<const char *, const char *>> more = {})
{
    // makeRecord applies `more` first, so the date and notice set afterwards override any lblData
    // or txtAvviso passed in it.
    Record r = makeRecord(AppointmentRecord::layout(), more);
    r.setText("lblData", QString::fromUtf8(date));
    r.setText("txtAvviso", QString::fromUtf8(notice));
    return r;
}

// The archive folder points at a fresh folder for one test.
class ArchiveFolder
{
public:
    // m_dir is constructed before this body runs, so its path is ready to export. The destructor
    // unsets the variable rather than restoring an earlier value.
    ArchiveFolder() { qputenv("QUINDORA_ARCHIVE_DIR", m_dir.path().toUtf8()); }
    ~ArchiveFolder() { qunsetenv("QUINDORA_ARCHIVE_DIR"); }
    QString file(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    void write(const char *name, std::initializer_list<Record> records) const
    {
        ArchiveFile f;
        // The record size is passed so the file holds whole AppointmentRecord records.
        f.openOrCreate(file(name), AppointmentRecord::layout().size());
        for (const Record &r : records)
            f.append(r.bytes());
        f.close();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST(AppointmentRecord, OffsetsMatchTheArchive)
{
    const RecordLayout &l = AppointmentRecord::layout();
    // ASSERT, so a wrong field count stops the test before the loop reads 25 offsets.
    ASSERT_EQ(l.fieldCount(), 25);
    EXPECT_EQ(l.size(), 1328);
    const int offsets[25] = {0,   3,   14,  19,  30,  33,  36,  42,  46,   97,   114,  165, 216,
                             267, 318, 369, 420, 451, 502, 753, 1004, 1020, 1071, 1322, 1325};
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(l.offset(i), offsets[i]) << l.name(i);
    // The year is trimmed before it names the file: " 2025 " gives "2025.sca".
    EXPECT_TRUE(AppointmentRecord::path(u" 2025 ").endsWith(QStringLiteral("/2025.sca")));
}

TEST(AppointmentRecord, DeadlineDateFromDayMonthAndYear)
{
    const struct {
        const char *day, *month, *year, *composed;
        bool isDate;
    } cases[] = {
        {"07", "Marzo", "2025", "07/03/2025", true},
        {"07", " marzo ", " 2025", "07/03/2025", true},   // blanks and letter case do not matter
        {"31", "Febbraio", "2024", "31/02/2024", false},
        {"29", "Febbraio", "2024", "29/02/2024", true},    // leap year
        {"29", "Febbraio", "2023", "29/02/2023", false},
        {"31", "Dicembre", "2023", "31/12/2023", true},
        {"01", "Marz", "2025", "", false},                 // not a month
        {"01", "", "2025", "", false},
    };
    for (const auto &c : cases) {
        // Days that do not exist, such as 31 February, are still composed, and only parseDate
        // rejects them. 29 February 2024 passes as a leap day. An unknown or empty month gives an
        // empty text.
        const QString date = AppointmentRecord::composeDate(QString::fromUtf8(c.day), QString::fromUtf8(c.month), QString::fromUtf8(c.year));
        EXPECT_EQ(date, QString::fromUtf8(c.composed)) << c.day << c.month;
        EXPECT_EQ(FormRules::parseDate(date).isValid(), c.isDate) << c.composed;
    }
}

TEST(AppointmentRecord, ImminentFromTheNoticeDayToTheDeadline)
{
    const struct {
        const char *date, *notice, *today;
        bool imminent;
    } cases[] = {
        {"10/03/2025", "5", "04/03/2025", false}, {"10/03/2025", "5", "05/03/2025", true},
        {"10/03/2025", "5", "10/03/2025", true},  {"10/03/2025", "5", "11/03/2025", false},
        {"10/03/2025", "0", "09/03/2025", false}, {"10/03/2025", "0", "10/03/2025", true},
        {"02/01/2025", "7", "28/12/2024", true},  {"01/03/2024", "1", "29/02/2024", true},   // across the year and a leap day
    };
    // An appointment is imminent from its date minus the notice days through the date itself.
    // 10/03/2025 with 5 days covers 05/03 to 10/03, and 0 days covers the date alone. 02/01/2025
    // with 7 days reaches back to 26/12/2024.
    for (const auto &c : cases)
        EXPECT_EQ(AppointmentRecord::isImminent(appointment(c.date, c.notice).bytes().constData(), FormRules::parseDate(QString::fromUtf8(c.today))),
                  c.imminent)
            << c.date << " " << c.notice << " " << c.today;
    // A nonexistent date, an empty or non-numeric notice, or a date without two-digit day and
    // month each throw UnreadableValue instead of answering false.
    for (const auto &[date, notice] : {std::pair{"31/02/2025", "5"}, {"", "5"}, {"10/03/2025", ""}, {"10/03/2025", "x"}, {"1/3/2025", "5"}})
        EXPECT_THROW(AppointmentRecord::isImminent(appointment(date, notice).bytes().constData(), QDate(2025, 3, 10)), UnreadableValue)
            << date << " " << notice;
}

TEST(AppointmentRecord, ImminenceReadsNextYearAndSkipsDamagedRecords)
{
    ArchiveFolder folder;
    const QDate today(2024, 12, 28);
    // Only this year's file, and nothing imminent: next year's is not created.
    AppointmentRecord::Imminence none = AppointmentRecord::checkImminent(today);
    EXPECT_FALSE(none.any);
    EXPECT_TRUE(QFile::exists(folder.file("2024.sca")));
    EXPECT_FALSE(QFile::exists(folder.file("2025.sca")));

    // A damaged record first does not hide the ones after it.
    folder.write("2024.sca", {appointment("31/02/2024", "3"), appointment("15/06/2024", "3"), appointment("30/12/2024", "2")});
    AppointmentRecord::Imminence found = AppointmentRecord::checkImminent(today);
    EXPECT_TRUE(found.any);
    EXPECT_EQ(found.excluded, 1);

    // Early January of next year, with notice reaching back into December.
    QFile::remove(folder.file("2024.sca"));
    folder.write("2025.sca", {appointment("02/01/2025", "7")});
    found = AppointmentRecord::checkImminent(today);
    EXPECT_TRUE(found.any);
    EXPECT_EQ(found.excluded, 0);
    // checkImminent has made 2024.sca again, so imminentFiles lists both years.
    EXPECT_EQ(AppointmentRecord::imminentFiles(today).size(), 2);
}

TEST(AppointmentRecord, NextYearThatCannotBeReadIsNamedNotFatal)
{
    const QDate today(2024, 12, 28);
    // The two ways next year's file is made unreadable: read permission only, or a directory in
    // its place.
    enum class Next { ReadOnly, Folder };
    const struct {
        const char *tag;
        Next next;
        const char *thisYearDate;   // with 3 days' notice
        bool imminent;
    } cases[] = {
        {"read-only, this year's imminent", Next::ReadOnly, "30/12/2024", true},
        {"read-only, nothing imminent this year", Next::ReadOnly, "15/06/2024", false},
        {"a folder, this year's imminent", Next::Folder, "28/12/2024", true},
        {"a folder, nothing imminent this year", Next::Folder, "05/12/2024", false},
    };
    for (const auto &c : cases) {
        ArchiveFolder folder;
        folder.write("2024.sca", {appointment(c.thisYearDate, "3")});
        // A file that can be read but not written is reported as unreadable, just like a
        // directory.
        if (c.next == Next::ReadOnly) {
            // Imminent if it could be read.
            folder.write("2025.sca", {appointment("02/01/2025", "7")});
            ASSERT_TRUE(QFile::setPermissions(folder.file("2025.sca"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        } else {
            ASSERT_TRUE(QDir().mkdir(folder.file("2025.sca")));
        }
        // The cases with 30/12 or 28/12 and 3 days' notice are imminent; 15/06 and 05/12 are not.
        // In all four, next year's appointment is left out. Its year is named in unreadableYear
        // rather than counted in excluded.
        const AppointmentRecord::Imminence found = AppointmentRecord::checkImminent(today);
        EXPECT_EQ(found.any, c.imminent) << c.tag;
        EXPECT_EQ(found.excluded, 0) << c.tag;
        EXPECT_EQ(found.unreadableYear, QStringLiteral("2025")) << c.tag;
        QString unreadable;
        // imminentFiles returns only the readable file and reports the skipped year through its
        // optional out-parameter.
        EXPECT_EQ(AppointmentRecord::imminentFiles(today, &unreadable), QStringList{folder.file("2024.sca")}) << c.tag;
        EXPECT_EQ(unreadable, QStringLiteral("2025")) << c.tag;
    }

    // This year's file unreadable still ends the check.
    ArchiveFolder folder;
    // A directory in place of this year's file makes checkImminent throw ArchiveError instead of
    // carrying on.
    ASSERT_TRUE(QDir().mkdir(folder.file("2024.sca")));
    EXPECT_THROW(AppointmentRecord::checkImminent(today), ArchiveError);
}

TEST(AppointmentRecord, StatusListsLineAndSortKey)
{
    using AppointmentRecord::Status;
    const struct {
        const char *done, *awaiting;
        bool toDo, isDone, isAwaiting;
    } cases[] = {
        {"No", "No", true, false, false},
        {"S\xc3\xac", "S\xc3\xac", false, true, true},   // done and still awaiting confirmation
        {"No", "S\xc3\xac", true, false, true},
        {"si", "", false, false, false},                  // neither word: in no list by its state
        {" No ", "No", true, false, false},
    };
    for (const auto &c : cases) {
        const Record r = makeRecord(AppointmentRecord::layout(), {{"chkEffettuata", c.done}, {"chkDaConfermare", c.awaiting}});
        const char *b = r.bytes().constData();
        EXPECT_EQ(AppointmentRecord::hasStatus(b, Status::ToDo), c.toDo) << c.done;
        EXPECT_EQ(AppointmentRecord::hasStatus(b, Status::Done), c.isDone) << c.done;
        EXPECT_EQ(AppointmentRecord::hasStatus(b, Status::Awaiting), c.isAwaiting) << c.awaiting;
    }

    const Record r = makeRecord(AppointmentRecord::layout(),
                                {{"txtGiorno", "07"}, {"txtMese", "Marzo"}, {"lblAnno", "2025"}, {"lblData", "07/03/2025"}, {"txtOreApp", "14"},
                                 {"txtMinutiApp", "30"}, {"lblOra", "14:30"}, {"txtMarca", "Mercedes-Benz"}, {"txtModello", "Sprinter 316 CDI"},
                                 {"txtTarga", "AB123CD"}, {"txtConducente", "Rossi Mario"}, {"txtRecapito", "+39 333 1234567 interno 4"},
                                 {"txtManutenzione", "Tagliando"}});
    const char *b = r.bytes().constData();
    // The line cuts brand plus model to 28 characters ("Mercedes-Benz Sprinter 316 C") and the
    // phone to 14 ("+39 333 123456"). Fields are padded and separated by two spaces.
    EXPECT_EQ(AppointmentRecord::line().build(r),
              QStringLiteral("Mercedes-Benz Sprinter 316 C  Targa: AB123CD       Data: 07/03/2025  Ora: 14:30  Rossi Mario                 "
                             "  Tel. +39 333 123456  Tagliando"));
    // The sort key is month, day, hour and minute run together with no year: 07/03/2025 at 14:30
    // gives "03071430".
    EXPECT_EQ(AppointmentRecord::sortKey(b), QStringLiteral("03071430"));
    EXPECT_TRUE(AppointmentRecord::onDay(b, QStringLiteral("07/03/2025")));
    EXPECT_FALSE(AppointmentRecord::onDay(b, QStringLiteral("08/03/2025")));
    // inMonth compares the stored month name and year with the date's and ignores the day. So 1
    // March 2025 matches, while March 2024 and 7 April 2025 do not.
    EXPECT_TRUE(AppointmentRecord::inMonth(b, QDate(2025, 3, 1)));
    EXPECT_FALSE(AppointmentRecord::inMonth(b, QDate(2024, 3, 1)));
    EXPECT_FALSE(AppointmentRecord::inMonth(b, QDate(2025, 4, 7)));
    // The month name is compared without regard to case, so "MARZO" matches any day of March 2025.
    const Record lower = makeRecord(AppointmentRecord::layout(), {{"txtMese", "MARZO"}, {"lblAnno", "2025"}});
    EXPECT_TRUE(AppointmentRecord::inMonth(lower.bytes().constData(), QDate(2025, 3, 31)));
}
