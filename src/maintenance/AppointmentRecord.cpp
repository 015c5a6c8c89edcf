/*
 * Reads and classifies the records of one year's maintenance calendar file. layout() fixes the 25
 * fields of a record and path() names the year file. The predicates and sort keys take a raw
 * record and read its fields through that layout, for the list, search and export windows.
 * checkImminent scans this year's file and, when it exists, next year's, testing each record with
 * imminentOn. imminentOn parses the stored date and notice days and compares whole day numbers; a
 * record that does not parse is counted rather than stopping the scan.
 */
#include "maintenance/AppointmentRecord.h"

#include "core/ArchiveFile.h"
#include "core/Dates.h"
#include "core/FormRules.h"

#include <QFile>

namespace AppointmentRecord {

const RecordLayout &layout()
{
    // The order and widths here fix where each field sits in a record. The 25 widths sum to 1303
    // bytes, which is 25 short of the 1328 the header gives.
    static const RecordLayout l{
        {"txtGiorno", 2},         {"txtMese", 10},         {"lblAnno", 4},          {"lblData", 10},
        {"txtOreApp", 2},         {"txtMinutiApp", 2},     {"lblOra", 5},           {"txtAvviso", 3},
        {"txtConducente", 50},    {"txtCodFisc", 16},      {"txtRecapito", 50},     {"txtVeicolo", 50},
        {"txtMarca", 50},         {"txtModello", 50},      {"txtColore", 50},       {"txtAlimentazione", 50},
        {"txtTarga", 30},         {"txtManutenzione", 50}, {"txtDettagli", 250},    {"txtOfficina", 250},
        {"txtCosto", 15},         {"txtContatto", 50},     {"txtNote", 250},        {"chkDaConfermare", 2},
        {"chkEffettuata", 2},
    };
    return l;
}

QString path(QStringView year)
{
    // Trimming makes " 2024" and "2024" name the same file.
    return archivePath(FormRules::trimmed(year) + QStringLiteral(".sca"));
}

const QStringList &monthNames()
{
    return FormRules::monthNames();
}

QString monthNumber(QStringView name)
{
    const int m = FormRules::monthNumber(name);
    // A name becomes a zero-padded number, e.g. "Marzo" gives 3 and so "03". FormRules returns 0
    // for no month, which becomes the empty string.
    return m ? QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) : QString();
}

QString composeDate(QStringView day, QStringView month, QStringView year)
{
    return FormRules::composeDate(day, month, year);
}

namespace {

QString text(const char *record, const char *name)
{
    // Looks the field up by name on every call; the per-record paths below keep static FieldRefs
    // instead.
    return layout().field(name).string(record);
}

} // namespace

namespace {

// Days since 1 March of year 0 of a proleptic Gregorian date: enough to
// compare and subtract dates without building a QDate per record.
qint64 dayNumber(int y, int m, int d)
{
    if (m <= 2) {
        --y;
        m += 12;
    }
    // Moving January and February to months 13 and 14 of the year before puts any leap day at the
    // end of the counted year. Example: 28 Feb 2024 counts as month 14 of 2023 and 1 Mar 2024 as
    // month 3 of 2024, and their numbers differ by 2, the 29th lying in between.
    return 365LL * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + d;
}

bool imminentOn(const char *record, qint64 today)
{
    // Resolved once, on the first call, then reused for every record of a scan.
    static const FieldRef date = layout().field("lblData");
    static const FieldRef notice = layout().field("txtAvviso");
    int y = 0, m = 0, d = 0;
    const QByteArrayView dateText = date.text(record);
    // A date that does not split into year, month and day throws, and checkImminent counts that
    // record as excluded.
    if (!FormRules::parseDateParts(dateText.data(), dateText.size(), &y, &m, &d))
        throw UnreadableValue("date");
    const QByteArrayView days = notice.text(record);
    if (days.isEmpty())
        throw UnreadableValue("notice");
    int n = 0;
    // Any character other than a digit, a blank included, makes the notice unreadable.
    for (char c : days) {
        if (c < '0' || c > '9')
            throw UnreadableValue("notice");
        n = n * 10 + (c - '0');
    }
    const qint64 deadline = dayNumber(y, m, d);
    // Both ends are inclusive. A date of 10/03 with 3 days' notice is due from 07/03 through
    // 10/03, and a notice of 0 is due only on the day itself.
    return deadline - n <= today && today <= deadline;
}

} // namespace

bool isImminent(const char *record, const QDate &today)
{
    return imminentOn(record, dayNumber(today.year(), today.month(), today.day()));
}

QStringList imminentFiles(const QDate &today, QString *unreadableYear)
{
    // This year's path is listed without checking that the file exists, because the caller's
    // openOrCreate makes it when it is missing.
    QStringList files{path(QString::number(today.year()))};
    const QString year = QString::number(today.year() + 1);
    const QString next = path(year);
    // Next year's file is never created here; when it is absent, only this year's file is read.
    if (!QFile::exists(next))
        return files;
    try {
        // Opening and closing at once only tests that the file reads. A failure names the year
        // instead of aborting.
        ArchiveFile probe;
        probe.openOrCreate(next, layout().size());
        probe.close();
        files << next;
    } catch (const ArchiveError &) {
        if (unreadableYear)
            *unreadableYear = year;
    }
    return files;
}

Imminence checkImminent(const QDate &today)
{
    Imminence result;
    const qint64 day = dayNumber(today.year(), today.month(), today.day());
    const QStringList files = imminentFiles(today, &result.unreadableYear);
    for (qsizetype i = 0; i < files.size(); ++i) {
        try {
            ArchiveFile archive;
            archive.openOrCreate(files.at(i), layout().size());
            while (!archive.atEnd()) {
                try {
                    // The scan runs to the end even after a hit, so excluded counts every
                    // unreadable record in both files.
                    if (imminentOn(archive.readNextView().data(), day))
                        result.any = true;
                } catch (const UnreadableValue &) {
                    ++result.excluded;
                }
            }
            archive.close();
        } catch (const ArchiveError &) {
            // Only this year's file decides whether there is a signal at all.
            if (i == 0)
                throw;
            // Next year's file can pass the probe and still fail while it is being read. It is
            // then named in the same way as one that failed the probe.
            result.unreadableYear = QString::number(today.year() + 1);
        }
    }
    return result;
}

const LineLayout &line()
{
    static const LineLayout l(layout(), {{nullptr, {"txtMarca", "txtModello"}, 28}, {"  Targa: "}, {nullptr, {"txtTarga"}, 12},
                                         {"  Data: "}, {nullptr, {"lblData"}, 10}, {"  Ora: "}, {nullptr, {"lblOra"}, 5}, {"  "},
                                         {nullptr, {"txtConducente"}, 28}, {"  Tel. "}, {nullptr, {"txtRecapito"}, 14}, {"  "},
                                         {nullptr, {"txtManutenzione"}, -1}});
    return l;
}

bool hasStatus(const char *record, Status status)
{
    static const FieldRef done = layout().field("chkEffettuata"), awaiting = layout().field("chkDaConfermare");
    switch (status) {
    case Status::ToDo: return done.is(record, "No");
    case Status::Done: return done.ticked(record);
    case Status::Awaiting: return awaiting.ticked(record);
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

bool onDay(const char *record, const QString &date)
{
    // Exact text comparison, so the caller must format the date the same way the card stored it.
    return text(record, "lblData") == date;
}

bool inMonth(const char *record, const QDate &date)
{
    // Month names are compared after lowerAZ, so the case of the letters A to Z does not matter.
    // The year is padded to four digits, e.g. 987 becomes "0987".
    return lowerAZ(text(record, "txtMese")) == lowerAZ(monthNames().at(date.month() - 1))
           && text(record, "lblAnno") == QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
}

QString sortKey(const char *record)
{
    // Characters 4 and 5 of the date are its month.
    const QString date = text(record, "lblData") + QString(5, QLatin1Char(' '));
    // Five blanks of padding let mid(3, 2) read a short or empty date without running out. The key
    // is month, day, hour and minutes at two characters each: 05/03/2024 at 09:30 gives
    // "03050930", and these keys sort as text in time order.
    return FormRules::trimmed(QStringView(date).mid(3, 2)) + text(record, "txtGiorno") + text(record, "txtOreApp")
           + text(record, "txtMinutiApp");
}

// E.g. 10/01/2025 at 09:30 gives "2025" + "01100930", so next January sorts after this December.
QString yearAndSortKey(const char *record)
{
    // Characters 7 to 10 of the date are its year.
    return text(record, "lblData").mid(6, 4) + sortKey(record);
}

} // namespace AppointmentRecord
