#include "agenda/Agenda.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"
#include "core/FormRules.h"
#include "core/PasswordStore.h"
#include "core/SafeFile.h"
#include "drivers/DriverRecord.h"
#include "fleet/VehicleRecord.h"
#include "kmschedule/KmRecord.h"
#include "maintenance/AppointmentRecord.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace Agenda {

// The rows found and the texts they show.
struct Entries::Store {
    // Where a row's texts lie and what sorts and colours it.
    struct Row {
        qint64 position;
        qint64 texts;          // offset of its texts in `texts`
        qint32 daysLeft;
        qint32 notice;
        Kind kind;
        quint8 archive;        // in `archives`
        quint8 tag;            // in kTags
        bool overdue;
    };
    QDate today;
    std::vector<Row> rows;
    // The texts of each row, one after the other: each field's trimmed bytes
    // in the code page after a length byte, in the order of Piece.
    std::string texts;
    QStringList archives;
};

namespace {

using Row = Entries::Store::Row;

// The texts kept for a row. Details: the appointment's hour, or the km
// job's due and current readings.
enum Piece { Make, Model, Plate, What, Detail1, Detail2, Driver, kPieces };

// Which deadline of a record, for the UID.
const char *const kTags[] = {"revisione", "tagliando", "assicurazione", "bollo", "manutenzione", "chilometrico", "carta"};
enum Tag : quint8 { Revisione, Tagliando, Assicurazione, Bollo, Manutenzione, Chilometrico, Carta };

enum Archive : quint8 { Vehicles, ThisYear, NextYear, KmJobs, Drivers };

// A field's place in its record.
struct Field {
    int offset;
    int capacity;
};

// The trimmed bytes of a counted field.
QByteArrayView raw(const char *record, Field field)
{
    const char *f = record + field.offset;
    qsizetype n = std::min<int>(static_cast<unsigned char>(f[0]), field.capacity);
    const char *p = f + 1;
    while (n > 0 && static_cast<unsigned char>(p[0]) <= 32) {
        ++p;
        --n;
    }
    while (n > 0 && static_cast<unsigned char>(p[n - 1]) <= 32)
        --n;
    return QByteArrayView(p, n);
}

// Appends trimmed field bytes in the code page: the bytes that the code page
// holds as Latin-1 does (all but 0x80 to 0x9F) go in one copy.
void appendText(QString &out, QByteArrayView bytes)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0) {
            out += Cp1252::decode(bytes.constData(), int(bytes.size()));
            return;
        }
    }
    out += QLatin1StringView(bytes.constData(), bytes.size());
}

QString text(QByteArrayView bytes)
{
    QString out;
    appendText(out, bytes);
    return out;
}

bool ticked(const char *record, Field field)
{
    const char *f = record + field.offset;
    if (f[0] == 2)
        return f[1] == 'S' && f[2] == '\xEC';
    return raw(record, field) == QByteArrayView("S\xEC", 2);
}

constexpr bool isLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Whether a day of a year from 1 to 9999 exists, as QDate::isValid says.
constexpr bool isDay(int year, int month, int day)
{
    constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1]
           && (month != 2 || day != 29 || isLeapYear(year));
}

// The Julian day of a date that isDay(), as QDate::toJulianDay() gives it.
constexpr qint64 dayNumber(int year, int month, int day)
{
    const int a = month <= 2 ? 1 : 0;
    const qint64 y = qint64(year) + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}
static_assert(dayNumber(1, 1, 1) == 1721426 && dayNumber(2000, 2, 29) == 2451604 && dayNumber(9999, 12, 31) == 5373484);

enum class DateField { Empty, Date, Unreadable };

// A date field as the program writes it, "dd/mm/yyyy", read straight from
// its bytes eight at a time; any other text goes the general way.
DateField dateField(const char *record, Field field, int *year, int *month, int *day)
{
    const char *p = record + field.offset;
    if (p[0] == 10 && field.capacity >= 10) {
        // "dd/mm/yy" and "yy": each digit less '0' and each slash less '/'
        // leaves bytes of 0 to 9 for digits and 0 for slashes only.
        const quint64 x = qFromLittleEndian<quint64>(p + 1) ^ Q_UINT64_C(0x30302F30302F3030);
        const quint32 y = qFromLittleEndian<quint16>(p + 9) ^ 0x3030u;
        constexpr quint64 kHigh = Q_UINT64_C(0x8080808080808080);
        const bool digits = ((x | (x + Q_UINT64_C(0x7676767676767676))) & kHigh) == 0
                            && (x & Q_UINT64_C(0x0000FF0000FF0000)) == 0 && ((y | (y + 0x7676u)) & 0x8080u) == 0;
        if (digits) {
            const auto at = [x](int i) { return int((x >> (8 * i)) & 0xFF); };
            *day = at(0) * 10 + at(1);
            *month = at(3) * 10 + at(4);
            *year = at(6) * 1000 + at(7) * 100 + int(y & 0xFF) * 10 + int(y >> 8);
            return isDay(*year, *month, *day) ? DateField::Date : DateField::Unreadable;
        }
    }
    const QByteArrayView text = raw(record, field);
    if (text.isEmpty())
        return DateField::Empty;
    return FormRules::parseDateParts(text.constData(), text.size(), year, month, day) ? DateField::Date : DateField::Unreadable;
}

// A whole number of digits only, at most 15 of them.
bool wholeNumber(QByteArrayView digits, qint64 *value)
{
    if (digits.isEmpty() || digits.size() > 15)
        return false;
    qint64 v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// The date of an appointment from its two-digit day, month name (any letter
// case of a to z) and four-digit year, as the calendar composes it; false
// when it does not read.
bool appointmentDate(QByteArrayView day, QByteArrayView month, QByteArrayView year, int *y, int *m, int *d)
{
    static const QVector<QByteArray> names = [] {
        QVector<QByteArray> n;
        for (const QString &name : AppointmentRecord::monthNames())
            n << name.toLatin1().toLower();
        return n;
    }();
    if (day.size() != 2 || year.size() != 4)
        return false;
    int number = 0;
    for (int i = 0; i < 12 && number == 0; ++i) {
        const QByteArray &name = names[i];
        if (name.size() != month.size())
            continue;
        bool same = true;
        for (qsizetype k = 0; k < name.size() && same; ++k) {
            char c = month[k];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            same = c == name[k];
        }
        if (same)
            number = i + 1;
    }
    const auto digit = [](char c) { return unsigned(c) - '0' <= 9; };
    if (number == 0 || !digit(day[0]) || !digit(day[1]) || !digit(year[0]) || !digit(year[1]) || !digit(year[2]) || !digit(year[3]))
        return false;
    *d = (day[0] - '0') * 10 + (day[1] - '0');
    *m = number;
    *y = (year[0] - '0') * 1000 + (year[1] - '0') * 100 + (year[2] - '0') * 10 + (year[3] - '0');
    return isDay(*y, *m, *d);
}

// Indexes of the fields each scan reads, looked up once.
struct Fields {
    explicit Fields(const RecordLayout &l, std::initializer_list<const char *> names)
    {
        for (const char *n : names) {
            const int i = l.indexOf(QLatin1String(n));
            at.append({l.offset(i), l.capacity(i)});
        }
    }
    QVector<Field> at;
    Field operator[](int i) const { return at[i]; }
};

QString vehicleText(QByteArrayView make, QByteArrayView model, QByteArrayView plate)
{
    QString v;
    v.reserve(make.size() + model.size() + plate.size() + 4);
    appendText(v, make);
    if (!make.isEmpty() && !model.isEmpty())
        v += QLatin1Char(' ');
    appendText(v, model);
    if (plate.isEmpty())
        return v;
    v += v.isEmpty() ? QStringLiteral("(") : QStringLiteral(" (");
    appendText(v, plate);
    v += QLatin1Char(')');
    return v;
}

// The read buffer of every scan of this thread, kept between scans: fresh
// memory costs a page fault for each of its pages at its first touch.
QByteArray &readBuffer()
{
    thread_local QByteArray buffer;
    return buffer;
}

class Collector
{
public:
    Collector(const Options &o, bool countOnly)
        : m_o(o), m_todayNumber(o.today.toJulianDay()), m_countOnly(countOnly), m_store(std::make_shared<Entries::Store>())
    {
        const QDate last = o.today.addDays(o.days);
        m_lastDate = last.year() * 10000 + last.month() * 100 + last.day();
        m_store->today = o.today;
        m_store->archives = {VehicleRecord::fileName(), QString::number(o.today.year()) + QStringLiteral(".sca"),
                             QString::number(o.today.year() + 1) + QStringLiteral(".sca"), QFileInfo(KmRecord::path()).fileName(),
                             QFileInfo(DriverRecord::path()).fileName()};
    }
    qsizetype count() const { return m_count; }

    // Reads every record of an archive that exists; one that cannot be read
    // is named and the others go on.
    // `hot`: where in a record the fields read first lie, fetched a few
    // records ahead so that a large archive is not read at memory latency.
    template <typename Read>
    void scan(const QString &path, const RecordLayout &layout, Field hot, Read &&record)
    {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return;
        const qsizetype size = layout.size();
        try {
            m_file.openForReading(path, int(size));
            qint64 position = 0;
            for (;;) {
                const QByteArrayView block = m_file.readNextRecords(readBuffer());
                if (block.isEmpty())
                    break;
                const char *const end = block.constData() + block.size();
                for (const char *r = block.constData(); r != end; r += size) {
                    if (end - r > 8 * size) {
                        const char *ahead = r + 8 * size + hot.offset;
                        __builtin_prefetch(ahead);
                        __builtin_prefetch(ahead + hot.capacity);
                    }
                    ++position;
                    if (!record(r, position))
                        ++m_excluded;
                }
            }
            m_file.close();
        } catch (const std::exception &) {
            m_unreadable << info.fileName();
        }
    }

    // Counts a deadline; the row to fill with its texts, or null when only
    // counting.
    Row *add(Kind kind, qint64 daysLeft, Archive archive, qint64 position, Tag tag, int notice)
    {
        ++m_count;
        if (m_countOnly)
            return nullptr;
        Row &row = m_store->rows.emplace_back();
        row.position = position;
        row.texts = qint64(m_store->texts.size());
        row.daysLeft = qint32(daysLeft);
        row.notice = notice;
        row.kind = kind;
        row.archive = archive;
        row.tag = tag;
        row.overdue = daysLeft < 0;
        return &row;
    }

    // The texts of the row added last, in the order of Piece.
    void keep(std::initializer_list<QByteArrayView> pieces)
    {
        char bytes[kPieces * 256];
        char *p = bytes;
        for (const QByteArrayView &piece : pieces) {
            const qsizetype n = std::min<qsizetype>(piece.size(), 255);
            *p++ = char(n);
            std::memcpy(p, piece.constData(), size_t(n));
            p += n;
        }
        m_store->texts.append(bytes, size_t(p - bytes));
    }

    void vehicles()
    {
        const RecordLayout &l = VehicleRecord::layout();
        const Fields f(l, {"txtScadRevisione", "txtScadTagliando", "txtScadAssicurazione", "txtScadBollo", "txtMarca", "txtModello",
                           "txtTarga", "txtAutista"});
        const Field dates[] = {f[0], f[1], f[2], f[3]};
        scan(VehicleRecord::path(), l, {f[0].offset, f[3].offset + f[3].capacity - f[0].offset}, [&](const char *r, qint64 position) {
            bool readable = true;
            for (int d = 0; d < 4; ++d) {
                int y, m, dd;
                const DateField read = dateField(r, dates[d], &y, &m, &dd);
                if (read == DateField::Empty)
                    continue;
                if (read == DateField::Unreadable) {
                    readable = false;
                    continue;
                }
                // Compared as yyyymmdd first: most dates are far ahead.
                if (y * 10000 + m * 100 + dd > m_lastDate)
                    continue;
                if (add(Kind::Vehicle, dayNumber(y, m, dd) - m_todayNumber, Vehicles, position, Tag(d), 7))
                    keep({raw(r, f[4]), raw(r, f[5]), raw(r, f[6]), {}, {}, {}, raw(r, f[7])});
            }
            return readable;
        });
    }

    void appointments()
    {
        const RecordLayout &l = AppointmentRecord::layout();
        const Fields f(l, {"txtGiorno", "txtMese", "lblAnno", "txtAvviso", "chkEffettuata", "txtMarca", "txtModello", "txtTarga",
                           "txtManutenzione", "txtConducente", "lblOra"});
        for (const Archive archive : {ThisYear, NextYear}) {
            scan(archivePath(m_store->archives[archive]), l, f[4], [&](const char *r, qint64 position) {
                if (ticked(r, f[4]))
                    return true;
                int y, m, d;
                qint64 notice = 0;
                const QByteArrayView days = raw(r, f[3]);
                if (!appointmentDate(raw(r, f[0]), raw(r, f[1]), raw(r, f[2]), &y, &m, &d)
                    || (!days.isEmpty() && !wholeNumber(days, &notice)))
                    return false;
                // Shown within the days asked for, and from the first day of its notice on.
                const qint64 daysLeft = dayNumber(y, m, d) - m_todayNumber;
                if (daysLeft > m_o.days && daysLeft - std::min<qint64>(notice, kMaxDays) > 0)
                    return true;
                if (add(Kind::Maintenance, daysLeft, archive, position, Manutenzione, int(notice)))
                    keep({raw(r, f[5]), raw(r, f[6]), raw(r, f[7]), raw(r, f[8]), raw(r, f[10]), {}, raw(r, f[9])});
                return true;
            });
        }
    }

    void kmJobs()
    {
        const RecordLayout &l = KmRecord::layout();
        const Fields f(l, {"chkEffettuata", "txtStato", "txtProssima", "txtKmAttuali", "txtMarca", "txtModello", "txtTarga",
                           "txtManutenzione", "txtConducente"});
        scan(KmRecord::path(), l, {f[1].offset, f[3].offset + f[3].capacity - f[1].offset}, [&](const char *r, qint64 position) {
            if (ticked(r, f[0]))
                return true;
            const bool overdue = raw(r, f[1]) == QByteArrayView(KmRecord::kOverdue);
            qint64 due = 0, now = 0;
            const QByteArrayView dueText = raw(r, f[2]), nowText = raw(r, f[3]);
            const bool numbers = wholeNumber(dueText, &due) && wholeNumber(nowText, &now);
            if (!overdue && !numbers)
                return false;
            if (!overdue && due - now > m_o.kmMargin)
                return true;
            if (Row *row = add(Kind::KmSchedule, 0, KmJobs, position, Chilometrico, 0)) {
                row->overdue = overdue || now > due;
                keep({raw(r, f[4]), raw(r, f[5]), raw(r, f[6]), raw(r, f[7]), numbers ? dueText : QByteArrayView(),
                      numbers ? nowText : QByteArrayView(), raw(r, f[8])});
            }
            return true;
        });
    }

    // A card's expiry as written on it: dd/mm/yyyy, or mm/yy and mm/yyyy
    // (the last day of that month). Anything else is no date at all.
    static QDate cardExpiry(QByteArrayView t)
    {
        int y, m, d;
        if (FormRules::parseDateParts(t.constData(), t.size(), &y, &m, &d))
            return QDate(y, m, d);
        const qsizetype slash = t.indexOf('/');
        qint64 month = 0, year = 0;
        if (slash < 1 || slash > 2 || !wholeNumber(t.first(slash), &month) || !wholeNumber(t.sliced(slash + 1), &year))
            return {};
        const qsizetype yearDigits = t.size() - slash - 1;
        if (yearDigits == 2)
            year += 2000;
        else if (yearDigits != 4)
            return {};
        if (month < 1 || month > 12)
            return {};
        const QDate first(int(year), int(month), 1);
        return first.addDays(first.daysInMonth() - 1);
    }

    void drivers()
    {
        const RecordLayout &l = DriverRecord::layout();
        const Fields f(l, {"txtScadeCarta", "txtConducente", "txtMarca", "txtModello", "txtTarga", "txtCarta"});
        scan(DriverRecord::path(), l, f[0], [&](const char *r, qint64 position) {
            const QDate when = cardExpiry(raw(r, f[0]));
            if (!when.isValid())
                return true;
            const qint64 daysLeft = m_o.today.daysTo(when);
            if (daysLeft > m_o.days)
                return true;
            if (add(Kind::Driver, daysLeft, Drivers, position, Carta, 30))
                keep({raw(r, f[2]), raw(r, f[3]), raw(r, f[4]), {}, {}, {}, raw(r, f[1])});
            return true;
        });
    }

    Result take()
    {
        // By date, the overdue first, then by kind and in the order of the
        // archives: integers only, so that a large fleet sorts at once.
        std::vector<Row> &all = m_store->rows;
        std::vector<std::pair<quint64, quint32>> keys;
        keys.reserve(all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            const Row &e = all[i];
            const quint64 key = (quint64(qint64(e.daysLeft) + (qint64(1) << 31)) << 3) | (e.overdue ? 0 : 4) | quint64(e.kind);
            keys.emplace_back(key, quint32(i));
        }
        std::sort(keys.begin(), keys.end());
        std::vector<Row> sorted;
        sorted.reserve(all.size());
        for (const auto &k : keys)
            sorted.push_back(all[k.second]);
        all = std::move(sorted);
        Result result;
        result.entries = Entries(std::move(m_store));
        result.excluded = m_excluded;
        result.unreadable = m_unreadable;
        return result;
    }

private:
    Options m_o;
    qint64 m_todayNumber;
    int m_lastDate = 0;        // today + days as yyyymmdd
    ArchiveFile m_file;
    bool m_countOnly;
    qsizetype m_count = 0;
    int m_excluded = 0;
    QStringList m_unreadable;
    std::shared_ptr<Entries::Store> m_store;
};

const QByteArray kSection = "Agenda";

} // namespace

Entries::Entries()
    : m_store(std::make_shared<Store>())
{
}

Entries::Entries(std::shared_ptr<const Store> store)
    : m_store(std::move(store))
{
}

qsizetype Entries::size() const
{
    return qsizetype(m_store->rows.size());
}

Entry Entries::bare(qsizetype i) const
{
    const Store &s = *m_store;
    const Row &row = s.rows[size_t(i)];
    Entry e;
    e.kind = row.kind;
    e.daysLeft = row.daysLeft;
    e.date = s.today.addDays(row.daysLeft);
    e.notice = row.notice;
    e.overdue = row.overdue;
    e.archive = s.archives[row.archive];
    e.position = row.position;
    e.tag = kTags[row.tag];
    return e;
}

Entry Entries::at(qsizetype i) const
{
    static const QString what[] = {QStringLiteral("Revisione"), QStringLiteral("Tagliando"), QStringLiteral("Rinnovo assicurazione"),
                                   QStringLiteral("Bollo")};
    const Store &s = *m_store;
    const Row &row = s.rows[size_t(i)];
    Entry e = bare(i);
    QByteArrayView piece[kPieces];
    const char *p = s.texts.data() + row.texts;
    for (QByteArrayView &v : piece) {
        const auto n = static_cast<unsigned char>(*p++);
        v = QByteArrayView(p, n);
        p += n;
    }
    e.vehicle = vehicleText(piece[Make], piece[Model], piece[Plate]);
    e.driver = text(piece[Driver]);
    switch (row.kind) {
    case Kind::Vehicle:
        e.what = what[row.tag];
        break;
    case Kind::Maintenance:
        e.what = text(piece[What]);
        if (!piece[Detail1].isEmpty())
            e.what += QStringLiteral(" (ore ") + text(piece[Detail1]) + QLatin1Char(')');
        break;
    case Kind::KmSchedule: {
        e.what = text(piece[What]);
        qint64 due = 0, now = 0;
        if (wholeNumber(piece[Detail1], &due) && wholeNumber(piece[Detail2], &now))
            e.what += e.overdue ? QStringLiteral(" (scaduta a km ") + QString::number(due) + QStringLiteral(", km attuali ")
                                      + QString::number(now) + QLatin1Char(')')
                                : QStringLiteral(" (scadenza a km ") + QString::number(due) + QStringLiteral(", mancano ")
                                      + QString::number(due - now) + QStringLiteral(" km)");
        break;
    }
    case Kind::Driver:
        e.what = QStringLiteral("Scadenza carta di pagamento");
        break;
    }
    return e;
}

QString Entry::uid(const QString &folder) const
{
    const QString local = QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(tag), archive).arg(position);
    return folder.isEmpty() ? local + QStringLiteral("@quindora") : QStringLiteral("%1@%2.quindora").arg(local, folder);
}

namespace {
void scanAll(Collector &c)
{
    c.vehicles();
    c.appointments();
    c.kmJobs();
    c.drivers();
}
} // namespace

Result collect(const Options &options)
{
    Collector c(options, false);
    scanAll(c);
    return c.take();
}

qsizetype count(const Options &options)
{
    Collector c(options, true);
    scanAll(c);
    return c.count();
}

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Vehicle: return QStringLiteral("Veicolo");
    case Kind::Maintenance: return QStringLiteral("Manutenzione");
    case Kind::KmSchedule: return QStringLiteral("Chilometrico");
    case Kind::Driver: return QStringLiteral("Conducente");
    }
    return {};
}

QString daysText(const Entry &entry)
{
    if (entry.overdue)
        return entry.kind == Kind::KmSchedule && entry.daysLeft == 0 ? QStringLiteral("SCADUTA")
                                                                     : QStringLiteral("%1 SCADUTA").arg(entry.daysLeft);
    if (entry.withinNotice())
        return QStringLiteral("%1 IN SCADENZA").arg(entry.daysLeft);
    return QString::number(entry.daysLeft);
}

Options savedOptions(const QDate &today)
{
    Options o;
    o.today = today;
    try {
        const QString path = PasswordStore::defaultPath();
        if (!QFileInfo::exists(path))
            return o;
        const QByteArray ini = SafeFile::readSmall(path, 1 << 16);
        bool ok = false;
        const int days = PasswordStore::valueOf(ini, kSection, "Giorni").toInt(&ok);
        if (ok && days >= 0 && days <= kMaxDays)
            o.days = days;
        const qint64 margin = PasswordStore::valueOf(ini, kSection, "MargineKm").toLongLong(&ok);
        if (ok && margin >= 0 && margin <= kMaxKmMargin)
            o.kmMargin = margin;
    } catch (const std::exception &) {
    }
    return o;
}

QString folderIdentifier()
{
    const QString path = PasswordStore::defaultPath();
    try {
        QByteArray ini = QFileInfo::exists(path) ? SafeFile::readSmall(path, 1 << 16) : QByteArray();
        QByteArray id = PasswordStore::valueOf(ini, kSection, "Identificativo").trimmed();
        const auto valid = [](const QByteArray &v) {
            return v.size() == 32 && std::all_of(v.begin(), v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        };
        if (valid(id))
            return QString::fromLatin1(id);
        quint32 random[4];
        QRandomGenerator::system()->fillRange(random);
        id = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
        SafeFile::replaceWhole(path, PasswordStore::withValue(ini, kSection, "Identificativo", id));
        // Two programs making it at once: the one kept is the one both use.
        const QByteArray kept = PasswordStore::valueOf(SafeFile::readSmall(path, 1 << 16), kSection, "Identificativo").trimmed();
        return QString::fromLatin1(valid(kept) ? kept : id);
    } catch (const std::exception &) {
        const QByteArray where = QFileInfo(path).absolutePath().toUtf8();
        return QString::fromLatin1(QCryptographicHash::hash(where, QCryptographicHash::Sha256).toHex().left(32));
    }
}

void saveOptions(const Options &options)
{
    // A choice that cannot be kept is only not remembered.
    try {
        const QString path = PasswordStore::defaultPath();
        QByteArray ini = QFileInfo::exists(path) ? SafeFile::readSmall(path, 1 << 16) : QByteArray();
        ini = PasswordStore::withValue(ini, kSection, "Giorni", QByteArray::number(options.days));
        ini = PasswordStore::withValue(ini, kSection, "MargineKm", QByteArray::number(options.kmMargin));
        SafeFile::replaceWhole(path, ini);
    } catch (const std::exception &) {
    }
}

} // namespace Agenda
