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

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace Agenda {

namespace {

// The trimmed bytes of a counted field.
// A field's place in its record.
struct Field {
    int offset;
    int capacity;
};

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

QString text(const char *record, Field field)
{
    QString out;
    appendText(out, raw(record, field));
    return out;
}

bool ticked(const char *record, Field field)
{
    return raw(record, field) == QByteArrayView("S\xEC", 2);
}

enum class DateField { Empty, Date, Unreadable };

// A date field as the program writes it, "dd/mm/yyyy", read straight from
// its bytes; any other text goes the general way.
DateField dateField(const char *record, Field field, int *year, int *month, int *day)
{
    const auto *p = reinterpret_cast<const unsigned char *>(record + field.offset);
    if (p[0] == 10 && field.capacity >= 10 && p[3] == '/' && p[6] == '/') {
        const unsigned char *t = p + 1;
        unsigned v[8];
        const int at[8] = {0, 1, 3, 4, 6, 7, 8, 9};
        bool digits = true;
        for (int i = 0; i < 8; ++i) {
            v[i] = unsigned(t[at[i]]) - '0';
            digits = digits && v[i] <= 9;
        }
        if (digits) {
            *day = int(v[0] * 10 + v[1]);
            *month = int(v[2] * 10 + v[3]);
            *year = int(v[4] * 1000 + v[5] * 100 + v[6] * 10 + v[7]);
            static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            if (*month < 1 || *month > 12 || *day < 1 || *day > kDays[*month - 1])
                return DateField::Unreadable;
            if (*month == 2 && *day == 29 && !QDate::isLeapYear(*year))
                return DateField::Unreadable;
            return *year == 0 ? DateField::Unreadable : DateField::Date;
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

// The date of an appointment from its day, month name (any letter case of
// a to z) and year, as the calendar composes it; invalid when it does not
// read.
QDate appointmentDate(QByteArrayView day, QByteArrayView month, QByteArrayView year)
{
    static const QVector<QByteArray> names = [] {
        QVector<QByteArray> n;
        for (const QString &name : AppointmentRecord::monthNames())
            n << name.toLatin1().toLower();
        return n;
    }();
    if (day.size() != 2 || year.size() != 4)
        return {};
    int number = 0;
    for (int m = 0; m < 12 && number == 0; ++m) {
        const QByteArray &name = names[m];
        if (name.size() != month.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; i < name.size() && same; ++i) {
            char c = month[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            same = c == name[i];
        }
        if (same)
            number = m + 1;
    }
    if (number == 0)
        return {};
    const char composed[10] = {day[0], day[1], '/', char('0' + number / 10), char('0' + number % 10), '/',
                               year[0], year[1], year[2], year[3]};
    int y, m, d;
    return FormRules::parseDateParts(composed, 10, &y, &m, &d) ? QDate(y, m, d) : QDate();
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

QString vehicleOf(const char *record, const Fields &f, int make)
{
    const QByteArrayView makeText = raw(record, f[make]), model = raw(record, f[make + 1]),
                         plate = raw(record, f[make + 2]);
    QString v;
    v.reserve(makeText.size() + model.size() + plate.size() + 4);
    appendText(v, makeText);
    if (!makeText.isEmpty() && !model.isEmpty())
        v += QLatin1Char(' ');
    appendText(v, model);
    if (plate.isEmpty())
        return v;
    v += v.isEmpty() ? QStringLiteral("(") : QStringLiteral(" (");
    appendText(v, plate);
    v += QLatin1Char(')');
    return v;
}

class Collector
{
public:
    Collector(const Options &o, bool countOnly)
        : m_o(o), m_last(o.today.addDays(o.days)), m_countOnly(countOnly)
    {
        m_lastNumber = m_last.year() * 10000 + m_last.month() * 100 + m_last.day();
    }
    qsizetype count() const { return m_count; }

    // Reads every record of an archive that exists; one that cannot be read
    // is named and the others go on.
    // `hot`: where in a record the fields read first lie, fetched a few
    // records ahead so that a large archive is not read at memory latency.
    void scan(const QString &path, const RecordLayout &layout, Field hot, const std::function<bool(const char *, qint64)> &record)
    {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return;
        try {
            // One file object for every archive: its read-ahead buffer is
            // touched once.
            ArchiveFile &file = m_file;
            file.openForReading(path, layout.size());
            qint64 position = 0;
            while (!file.atEnd()) {
                const QByteArrayView bytes = file.readNextView();
                // A prefetch never faults, even past the records read ahead.
                const char *ahead = bytes.constData() + 8 * bytes.size() + hot.offset;
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + hot.capacity);
                ++position;
                if (!record(bytes.constData(), position))
                    ++m_result.excluded;
            }
            file.close();
        } catch (const std::exception &) {
            m_result.unreadable << info.fileName();
        }
    }

    // True when a date is shown: overdue or up to the last day.
    bool inView(const QDate &date) const { return date <= m_last; }

    // The entry to fill, or null when only counting.
    Entry *add(Kind kind, const QDate &date, const QString &archive, qint64 position, const char *tag)
    {
        ++m_count;
        if (m_countOnly)
            return nullptr;
        Entry e;
        e.kind = kind;
        e.date = date;
        e.daysLeft = int(m_o.today.daysTo(date));
        e.overdue = e.daysLeft < 0;
        e.archive = archive;
        e.position = position;
        e.tag = tag;
        m_result.entries.append(std::move(e));
        return &m_result.entries.last();
    }

    void vehicles()
    {
        const RecordLayout &l = VehicleRecord::layout();
        const Fields f(l, {"txtScadRevisione", "txtScadTagliando", "txtScadAssicurazione", "txtScadBollo", "txtMarca", "txtModello",
                           "txtTarga", "txtAutista"});
        static const QString what[] = {QStringLiteral("Revisione"), QStringLiteral("Tagliando"), QStringLiteral("Rinnovo assicurazione"),
                                       QStringLiteral("Bollo")};
        static const char *const tags[] = {"revisione", "tagliando", "assicurazione", "bollo"};
        const QString name = VehicleRecord::fileName();
        scan(VehicleRecord::path(), l, {f[0].offset, f[3].offset + f[3].capacity - f[0].offset}, [&](const char *r, qint64 position) {
            bool readable = true;
            for (int d = 0; d < 4; ++d) {
                int y, m, dd;
                const DateField read = dateField(r, f[d], &y, &m, &dd);
                if (read == DateField::Empty)
                    continue;
                if (read == DateField::Unreadable) {
                    readable = false;
                    continue;
                }
                // Compared as yyyymmdd first: most dates are far ahead.
                if (y * 10000 + m * 100 + dd > m_lastNumber)
                    continue;
                const QDate when(y, m, dd);
                if (Entry *e = add(Kind::Vehicle, when, name, position, tags[d])) {
                    e->vehicle = vehicleOf(r, f, 4);
                    e->what = what[d];
                    e->driver = text(r, f[7]);
                    e->notice = 7;
                }
            }
            return readable;
        });
    }

    void appointments()
    {
        const RecordLayout &l = AppointmentRecord::layout();
        const Fields f(l, {"txtGiorno", "txtMese", "lblAnno", "txtAvviso", "chkEffettuata", "txtMarca", "txtModello", "txtTarga",
                           "txtManutenzione", "txtConducente", "lblOra"});
        for (const int year : {m_o.today.year(), m_o.today.year() + 1}) {
            const QString name = QString::number(year) + QStringLiteral(".sca");
            scan(archivePath(name), l, f[4], [&](const char *r, qint64 position) {
                if (ticked(r, f[4]))
                    return true;
                const QDate when = appointmentDate(raw(r, f[0]), raw(r, f[1]), raw(r, f[2]));
                qint64 notice = 0;
                const QByteArrayView days = raw(r, f[3]);
                if (!when.isValid() || (!days.isEmpty() && !wholeNumber(days, &notice)))
                    return false;
                // Shown within the days asked for, and from the first day of its notice on.
                if (!inView(when) && when.addDays(-std::min<qint64>(notice, kMaxDays)) > m_o.today)
                    return true;
                Entry *e = add(Kind::Maintenance, when, name, position, "manutenzione");
                if (!e)
                    return true;
                e->vehicle = vehicleOf(r, f, 5);
                e->what = text(r, f[8]);
                const QString hour = text(r, f[10]);
                if (!hour.isEmpty())
                    e->what += QStringLiteral(" (ore ") + hour + QLatin1Char(')');
                e->driver = text(r, f[9]);
                e->notice = int(notice);
                return true;
            });
        }
    }

    void kmJobs()
    {
        const RecordLayout &l = KmRecord::layout();
        const Fields f(l, {"chkEffettuata", "txtStato", "txtProssima", "txtKmAttuali", "txtMarca", "txtModello", "txtTarga",
                           "txtManutenzione", "txtConducente"});
        const QString name = QFileInfo(KmRecord::path()).fileName();
        scan(KmRecord::path(), l, {f[1].offset, f[3].offset + f[3].capacity - f[1].offset}, [&](const char *r, qint64 position) {
            if (ticked(r, f[0]))
                return true;
            const bool overdue = raw(r, f[1]) == QByteArrayView(KmRecord::kOverdue);
            qint64 due = 0, now = 0;
            const bool numbers = wholeNumber(raw(r, f[2]), &due) && wholeNumber(raw(r, f[3]), &now);
            if (!overdue && !numbers)
                return false;
            if (!overdue && due - now > m_o.kmMargin)
                return true;
            Entry *e = add(Kind::KmSchedule, m_o.today, name, position, "chilometrico");
            if (!e)
                return true;
            e->overdue = overdue || now > due;
            e->vehicle = vehicleOf(r, f, 4);
            e->what = text(r, f[7]);
            if (numbers)
                e->what += e->overdue ? QStringLiteral(" (scaduta a km ") + QString::number(due) + QStringLiteral(", km attuali ")
                                            + QString::number(now) + QLatin1Char(')')
                                      : QStringLiteral(" (scadenza a km ") + QString::number(due) + QStringLiteral(", mancano ")
                                            + QString::number(due - now) + QStringLiteral(" km)");
            e->driver = text(r, f[8]);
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
        const QString name = QFileInfo(DriverRecord::path()).fileName();
        scan(DriverRecord::path(), l, f[0], [&](const char *r, qint64 position) {
            const QDate when = cardExpiry(raw(r, f[0]));
            if (!when.isValid() || !inView(when))
                return true;
            if (Entry *e = add(Kind::Driver, when, name, position, "carta")) {
                e->vehicle = vehicleOf(r, f, 2);
                e->what = QStringLiteral("Scadenza carta di pagamento");
                e->driver = text(r, f[1]);
                e->notice = 30;
            }
            return true;
        });
    }

    Result take()
    {
        // By date, the overdue first, then by kind and in the order of the
        // archives: integers only, so that a large fleet sorts at once.
        QVector<Entry> &all = m_result.entries;
        std::vector<std::pair<quint64, int>> keys;
        keys.reserve(size_t(all.size()));
        for (int i = 0; i < all.size(); ++i) {
            const Entry &e = all[i];
            const quint64 key = (quint64(e.date.toJulianDay() + (qint64(1) << 31)) << 3) | (e.overdue ? 0 : 4) | quint64(e.kind);
            keys.emplace_back(key, i);
        }
        std::sort(keys.begin(), keys.end());
        QVector<Entry> sorted;
        sorted.reserve(all.size());
        for (const auto &k : keys)
            sorted.append(std::move(all[k.second]));
        all = std::move(sorted);
        return std::move(m_result);
    }

private:
    Options m_o;
    QDate m_last;
    int m_lastNumber = 0;
    ArchiveFile m_file;
    bool m_countOnly;
    qsizetype m_count = 0;
    Result m_result;
};

const QByteArray kSection = "Agenda";

} // namespace

QString Entry::uid() const
{
    return QStringLiteral("%1-%2-%3@quindora").arg(QString::fromLatin1(tag), archive).arg(position);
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
