/*
 * Totals each vehicle's trips, running costs and appointments marked done, by month and year over
 * a period, then by period and for the whole fleet. analyse() reads the vehicle archive first,
 * which picks the vehicles and maps each plate key to an index. A sibling copy then scans the
 * trips register on a second thread while the original scans the cost archives and the yearly
 * appointment archives. Both passes share a byte counter and a stop flag, merge their sums by
 * vehicle index and list the records they cannot place; marks() flags consumption far above its
 * type's median.
 */
#include "costs/CostAnalysis.h"

#include "core/ArchiveFile.h"
#include "core/Dates.h"
#include "core/MatchRule.h"
#include "core/TripRecord.h"
#include "fleet/CostRecord.h"
#include "fleet/VehicleRecord.h"
#include "maintenance/AppointmentRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>
#include <cstring>

namespace CostAnalysis {

Period Period::year(int year)
{
    // The last month is December, held as its first day, so months() gives 12.
    return {QDate(year, 1, 1), QDate(year, 12, 1)};
}

int Period::months() const
{
    // Counts both ends: a first month of 2023-11 and a last of 2024-02 give 1 x 12 + 2 - 11 + 1 =
    // 4; an invalid period has no months.
    return isValid() ? (last.year() - first.year()) * 12 + last.month() - first.month() + 1 : 0;
}

int Period::indexOf(int year, int month) const
{
    // Zero-based slot of a month within the period, or -1 outside it: with the period above,
    // January 2024 gives 12 + 1 - 11 = 2.
    const int i = (year - first.year()) * 12 + month - first.month();
    return i >= 0 && i < months() ? i : -1;
}

QByteArray plateKey(QByteArrayView plate)
{
    QByteArray key;
    key.reserve(plate.size());
    // Drops every byte of code 32 or less wherever it stands and upper-cases only a to z, so " ab
    // 12c" becomes "AB12C". There is no length cap here, unlike keyOf.
    for (char c : plate) {
        if (static_cast<unsigned char>(c) <= 32)
            continue;
        key += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return key;
}

void Sums::add(const Sums &o)
{
    km.add(o.km.value());
    litres.add(o.litres.value());
    fuel.add(o.fuel.value());
    running.add(o.running.value());
    maintenance.add(o.maintenance.value());
}

FormRules::ExactDecimal Sums::total() const
{
    // The cost total is fuel, running and maintenance; km and litres are not money and stay out.
    FormRules::DecimalSum t;
    t.add(fuel.value());
    t.add(running.value());
    t.add(maintenance.value());
    return t.value();
}

QString Sums::totalText() const
{
    // The total is passed through a fresh sum to get its text form, then normalised to two
    // decimals.
    FormRules::DecimalSum t;
    t.add(total());
    return FormRules::normaliseAmount(t.text(), 2);
}

QString Sums::costPerKm() const
{
    const QString r = FormRules::ratioText(total(), km.value(), 1, 3);
    return r.isEmpty() ? QStringLiteral("-") : r;
}

QString Sums::litresPer100Km() const
{
    const QString r = FormRules::ratioText(litres.value(), km.value(), 100, 2);
    return r.isEmpty() ? QStringLiteral("-") : r;
}

double Sums::costPerKmValue() const
{
    return FormRules::ratioValue(total(), km.value(), 1);
}

double Sums::litresPer100KmValue() const
{
    return FormRules::ratioValue(litres.value(), km.value(), 100);
}

bool Sums::isEmpty() const
{
    return km.isZero() && litres.isZero() && fuel.isZero() && running.isZero() && maintenance.isZero();
}

namespace {

// A plate's key held in place, for looking up a record's plate without
// making a string of it.
struct PlateKey {
    // The array is zero-filled so qHash can read whole 8-byte words past the key; keyOf cuts a
    // plate longer than 32 bytes at that length.
    char bytes[32] = {};
    int size = 0;
    bool operator==(const PlateKey &o) const { return size == o.size && std::memcmp(bytes, o.bytes, size_t(size)) == 0; }
};

// Every record of the trips and appointments looks its plate up: a few
// multiplications over the key's words rather than Qt's hash of any bytes,
// which costs more than the rest of the record.
size_t qHash(const PlateKey &k, size_t seed = 0)
{
    std::uint64_t h = std::uint64_t(seed) ^ (std::uint64_t(k.size) * 0x9E3779B97F4A7C15ull);
    // The hash is seeded with the key length, and each step folds in one 8-byte word. Because at
    // stays below size, which is at most 32, every read stays inside bytes.
    for (int at = 0; at < k.size; at += 8) {
        std::uint64_t w;
        std::memcpy(&w, k.bytes + at, 8);   // the bytes past the key are zeros
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return size_t(h);
}

PlateKey keyOf(QByteArrayView plate)
{
    PlateKey k;
    for (char c : plate) {
        if (static_cast<unsigned char>(c) <= 32)
            continue;
        // Stops at 32 kept bytes, so plates that agree on their first 32 non-blank bytes share a
        // key.
        if (k.size == int(sizeof k.bytes))
            break;
        k.bytes[k.size++] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return k;
}

// "01" to 9999 from a record's digits; 0 for anything else.
int wholeNumber(QByteArrayView digits)
{
    // Allows four digits at most, all decimal: "07" gives 7, while "12345", "1a" and an empty
    // field give 0, which QDate::isValid later rejects.
    if (digits.isEmpty() || digits.size() > 4)
        return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// 1 to 12 for a month's name as the calendar stores it (case ignored); 0
// for anything else.
int monthOf(QByteArrayView name)
{
    // Lower-cased Latin-1 copies of the month names, made once; a name's list position plus one is
    // its month number.
    static const QList<QByteArray> names = [] {
        QList<QByteArray> out;
        for (const QString &n : FormRules::monthNames())
            out << n.toLower().toLatin1();
        return out;
    }();
    for (int i = 0; i < names.size(); ++i)
        if (name.size() == names[i].size() && QByteArray(name.data(), name.size()).toLower() == names[i])
            return i + 1;
    return 0;
}

// A number of a record: an empty field is nothing; false when unreadable.
bool number(const FieldRef &field, const char *record, FormRules::ExactDecimal *value)
{
    const QByteArrayView text = field.text(record);
    *value = {};
    // The value is reset before the test, so an empty field yields zero and true; otherwise the
    // result is whatever parseExact reports.
    return text.isEmpty() || FormRules::parseExact(text.data(), text.size(), value);
}

// One pass of the analysis over the archives, holding the vehicles found, their month and year
// sums, and the plate index. vehicles() must run before the other scans, since they look plates up
// in the index it builds.
class Analysis
{
public:
    Analysis(const Period &period, const Progress &progress)
        : m_period(period), m_firstMonth(period.first.year() * 12 + period.first.month() - 1), m_months(period.months()),
          m_progress(progress), m_shared(std::make_shared<Shared>())
    {
    }
    // Another pass over the same vehicles, its sums its own: for a second
    // thread, its sums added in by merge().
    Analysis sibling() const
    {
        // The copy keeps the vehicle list, the plate index and the same shared state. Both passes
        // therefore index vehicles alike and see one stop flag and one byte counter.
        Analysis other = *this;
        for (Vehicle &v : other.out.vehicles) {
            v.months.fill(Sums());
            v.years.clear();
        }
        other.out.unplaced.clear();
        // With no cached vehicle, place() cannot match and reuse the copied year-sums pointer,
        // which would belong to the original.
        other.m_lastVehicle = nullptr;
        return other;
    }
    void merge(const Analysis &other)
    {
        // Relies on both passes having identical vehicle lists, which holds for a sibling; month
        // slots are added index by index, and year sums are created on demand.
        for (int i = 0; i < out.vehicles.size(); ++i) {
            Vehicle &v = out.vehicles[i];
            const Vehicle &o = other.out.vehicles[i];
            for (int m = 0; m < v.months.size(); ++m)
                v.months[m].add(o.months[m]);
            for (auto it = o.years.cbegin(); it != o.years.cend(); ++it)
                v.years[it.key()].add(it.value());
        }
        out.unplaced += other.out.unplaced;
    }

    Result out;

    void vehicles(const Filter &filter)
    {
        const RecordLayout &l = VehicleRecord::layout();
        // Only the type and brand rule decides which vehicles are kept, but every vehicle with a
        // plate still enters the plate index.
        const MatchRule rule(l, {{"txtTipo", filter.type}, {"txtMarca", filter.brand}});
        const FieldRef plate = l.field("txtTarga"), make = l.field("txtMarca"), model = l.field("txtModello"), type = l.field("txtTipo");
        scan(VehicleRecord::path(), l.size(), [&](const char *r, qint64 position) {
            const PlateKey key = keyOf(plate.text(r));
            // A plate first seen on a vehicle the filter drops maps to -1. A later kept vehicle
            // with the same plate replaces that entry with its own index, while a second kept
            // vehicle leaves the first one in place.
            const bool wanted = rule.matches(r);
            // The first vehicle with a plate takes its records; one the
            // filter keeps goes before one it leaves out.
            if (key.size > 0 && (!m_byPlate.contains(key) || (wanted && m_byPlate.value(key) < 0)))
                m_byPlate.insert(key, wanted ? int(out.vehicles.size()) : -1);
            if (!wanted)
                return;
            Vehicle v;
            // position is the one-based record number of the vehicle, which also names its cost
            // archive.
            v.position = position;
            v.plate = plate.string(r);
            v.makeAndModel = (make.string(r) + QLatin1Char(' ') + model.string(r)).trimmed();
            v.type = type.string(r);
            v.months.resize(m_period.months());
            out.vehicles.append(v);
        });
    }

    void costs()
    {
        const RecordLayout &l = CostRecord::layout();
        const FieldRef date = l.field("txtData"), amount = l.field("txtImporto");
        for (Vehicle &v : out.vehicles) {
            // Each vehicle has its own cost archive, found by its record number; a missing archive
            // adds nothing.
            const QString path = CostRecord::path(v.position);
            scan(path, l.size(), [&](const char *r, qint64 position) {
                int y, m, d;
                const QByteArrayView when = date.text(r);
                FormRules::ExactDecimal value;
                if (!FormRules::parseDateParts(when.data(), when.size(), &y, &m, &d))
                    return unplaced(path, position, QStringLiteral("data non leggibile"));
                if (!number(amount, r, &value))
                    return unplaced(path, position, QStringLiteral("importo non leggibile"));
                place(v, y, m, {{&Sums::running, value}});
            });
        }
    }

    void trips()
    {
        const RecordLayout &l = TripRecord::layout();
        const FieldRef plate = l.field("txtTarga"), date = l.field("txtDataPartenza"), km = l.field("txtKmPercorsi"),
                       litres = l.field("txtLitriTot"), fuel = l.field("txtImportoTot");
        const QString path = TripRecord::path();
        scan(path, l.size(), [&](const char *r, qint64 position) {
            // Records with an unknown or empty plate are listed as unplaced; records of vehicles
            // the filter leaves out are dropped without a note.
            Vehicle *v = vehicleOf(plate.text(r), path, position);
            if (!v)
                return;
            int y, m, d;
            const QByteArrayView when = date.text(r);
            if (!FormRules::parseDateParts(when.data(), when.size(), &y, &m, &d))
                return unplaced(path, position, QStringLiteral("data di partenza non leggibile"));
            FormRules::ExactDecimal k, lt, f;
            // All three numbers are read before any is added, so a record with one bad field adds
            // nothing.
            if (!number(km, r, &k) || !number(litres, r, &lt) || !number(fuel, r, &f))
                return unplaced(path, position, QStringLiteral("km, litri o importo non leggibili"));
            place(*v, y, m, {{&Sums::km, k}, {&Sums::litres, lt}, {&Sums::fuel, f}});
        });
    }

    void appointments()
    {
        const RecordLayout &l = AppointmentRecord::layout();
        const FieldRef plate = l.field("txtTarga"), day = l.field("txtGiorno"), month = l.field("txtMese"), year = l.field("lblAnno"),
                       done = l.field("chkEffettuata"), cost = l.field("txtCosto");
        // Only archives named by exactly four digits are read, in name order, and only records
        // marked done go on to be placed.
        static const QRegularExpression yearFile(QStringLiteral("^\\d{4}\\.sca$"));
        const QStringList files = QDir(archiveFolder()).entryList({QStringLiteral("*.sca")}, QDir::Files, QDir::Name).filter(yearFile);
        for (const QString &name : files) {
            const QString path = archivePath(name);
            scan(path, l.size(), [&](const char *r, qint64 position) {
                if (done.text(r) != kTickedBytes)
                    return;
                Vehicle *v = vehicleOf(plate.text(r), path, position);
                if (!v)
                    return;
                const int d = wholeNumber(day.text(r)), m = monthOf(month.text(r)), y = wholeNumber(year.text(r));
                if (!QDate::isValid(y, m, d))
                    return unplaced(path, position, QStringLiteral("data non leggibile"));
                FormRules::ExactDecimal value;
                if (!number(cost, r, &value))
                    return unplaced(path, position, QStringLiteral("costo dell'intervento non leggibile"));
                place(*v, y, m, {{&Sums::maintenance, value}});
            });
        }
    }

    // Consumption a third above the median of the vehicles of its type.
    void marks()
    {
        // Types are grouped case-insensitively through toUpper, and vehicles without a consumption
        // value are left out of the median.
        QHash<QString, QVector<double>> byType;
        for (const Vehicle &v : std::as_const(out.vehicles)) {
            const double l = v.period.litresPer100KmValue();
            if (!std::isnan(l))
                byType[v.type.toUpper()].append(l);
        }
        QHash<QString, double> median;
        for (auto it = byType.begin(); it != byType.end(); ++it) {
            QVector<double> values = it.value();
            std::sort(values.begin(), values.end());
            const qsizetype n = values.size();
            // Takes the middle value, or the mean of the two middle ones: 6, 8, 9, 12 give (8 + 9)
            // / 2 = 8.5.
            median.insert(it.key(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
        }
        for (Vehicle &v : out.vehicles) {
            const double l = v.period.litresPer100KmValue();
            const QString type = v.type.toUpper();
            // A type with a single measured vehicle has nothing to compare against, so it is never
            // marked.
            if (std::isnan(l) || byType.value(type).size() < 2)
                continue;
            const double m = median.value(type);
            // A vehicle is marked above four thirds of its type's median: with a median of 8.5 the
            // bound is about 11.33, so 12 is marked.
            if (m > 0 && l > m * 4 / 3)
                v.mark = QStringLiteral("Consumo di %1 l/100 km, oltre un terzo sopra la mediana dei veicoli di tipo %2 (%3 l/100 km).")
                             .arg(v.period.litresPer100Km(), v.type.isEmpty() ? QStringLiteral("non indicato") : v.type,
                                  QString::number(m, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
        }
    }

    bool stopped() const { return m_shared->stopped; }
    void stop() { m_shared->stopped = true; }
    bool tooLarge() const { return m_tooLarge; }

private:
    // Every record of the archive at `path`; nothing when it is missing.
    void scan(const QString &path, int size, const std::function<void(const char *, qint64)> &each)
    {
        // Checks the shared stop flag before opening, so later archives are skipped once either
        // pass stops.
        if (m_shared->stopped || !QFileInfo::exists(path))
            return;
        ArchiveFile file;
        file.openForReading(path, size);
        qint64 position = 0;
        // One buffer for every archive: a thousand cost archives do not
        // each take fresh memory.
        for (QByteArrayView block; !(block = file.readNextRecords(m_buffer)).isEmpty();) {
            // position counts records from 1 within this archive and runs on across blocks.
            for (const char *r = block.data(); r != block.data() + block.size(); r += size)
                each(r, ++position);
            // The counter sums bytes over both threads, so progress sees the total read so far. A
            // false return from progress, or a stop from the other pass, sets the shared flag and
            // ends both passes.
            const qint64 read = m_shared->read += block.size();
            if (m_shared->stopped || (m_progress && !m_progress(read, 0))) {
                m_shared->stopped = true;
                break;
            }
        }
        file.close();
    }

    Vehicle *vehicleOf(QByteArrayView plate, const QString &path, qint64 position)
    {
        const PlateKey key = keyOf(plate);
        if (key.size == 0) {
            unplaced(path, position, QStringLiteral("targa non indicata"));
            return nullptr;
        }
        const auto it = m_byPlate.constFind(key);
        if (it == m_byPlate.cend()) {
            unplaced(path, position, QStringLiteral("nessun veicolo con la targa %1").arg(QString::fromLatin1(plateKey(plate))));
            return nullptr;
        }
        return it.value() < 0 ? nullptr : &out.vehicles[it.value()];
    }

    void unplaced(const QString &path, qint64 position, const QString &reason)
    {
        out.unplaced.append({QFileInfo(path).fileName(), position, reason});
    }

    // The values of one record, by what they are.
    struct Value {
        // Points to the Sums member the value goes into, so one place() call serves every kind of
        // record.
        FormRules::DecimalSum Sums::*sum;
        FormRules::ExactDecimal value;
    };
    void place(Vehicle &v, int year, int month, std::initializer_list<Value> values)
    {
        // Reuses the previous call's year sums when the vehicle and year repeat, saving a hash
        // lookup over a run of records from the same year.
        Sums &y = year == m_lastYear && &v == m_lastVehicle ? *m_lastYearSums : v.years[year];
        m_lastYear = year;
        m_lastVehicle = &v;
        m_lastYearSums = &y;
        // The period's month, worked out here rather than from its dates
        // for every record.
        const int at = year * 12 + month - 1 - m_firstMonth;
        // A period starting March 2024 has m_firstMonth 2024 x 12 + 2, so a May 2024 record gives
        // at = 2. A date outside the period still reaches the year sums but no month slot.
        const int i = at >= 0 && at < m_months ? at : -1;
        for (const Value &x : values) {
            if (x.value.units == 0)
                continue;
            // A false add means a sum overflowed; the flag makes analyse() throw rather than
            // return an inexact total.
            if (!(y.*x.sum).add(x.value) || (i >= 0 && !(v.months[i].*x.sum).add(x.value)))
                m_tooLarge = true;
        }
    }
    bool m_tooLarge = false;   // a total outgrew the 36 digits the sums hold
    int m_lastYear = 0;
    const Vehicle *m_lastVehicle = nullptr;
    Sums *m_lastYearSums = nullptr;

    Period m_period;
    int m_firstMonth;   // year x 12 + month - 1 of the period's first month
    int m_months;
    Progress m_progress;
    QHash<PlateKey, int> m_byPlate;
    QByteArray m_buffer;   // index in out.vehicles, -1 for a vehicle the filter leaves out
    // What both passes share: the bytes read, and whether to stop.
    struct Shared {
        std::atomic<qint64> read{0};
        std::atomic<bool> stopped{false};
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace

Result analyse(const Period &period, const Filter &filter, const Progress &progress)
{
    // vehicles() must run before sibling(), so the copy carries the finished vehicle list and
    // plate index.
    Analysis a(period, progress);
    a.vehicles(filter);
    // The trips register, the largest archive, on a second thread.
    Analysis b = a.sibling();
    std::exception_ptr failed;
    std::thread trips([&] {
        try {
            b.trips();
        } catch (...) {
            failed = std::current_exception();
        }
    });
    try {
        a.costs();
        a.appointments();
    } catch (...) {
        // The stop flag ends the trips scan early. Joining before rethrowing is needed, since
        // destroying a joinable std::thread terminates the program.
        a.stop();
        trips.join();
        throw;
    }
    trips.join();
    if (failed)
        std::rethrow_exception(failed);
    // The merge happens only after the join, once b is no longer being written.
    a.merge(b);
    // Totals beyond what is held exactly are not shown as if they were.
    if (a.tooLarge() || b.tooLarge())
        throw ArchiveError("totals too large");
    if (a.stopped())
        return {};
    // Period sums are built from the month slots only, so records outside the period count in the
    // year sums but not here.
    for (Vehicle &v : a.out.vehicles)
        for (const Sums &m : std::as_const(v.months))
            v.period.add(m);
    a.marks();
    Result out = std::move(a.out);
    // The fleet month slots start zeroed, one per period month, and each vehicle's slot is added
    // at the same index.
    out.fleetMonths.resize(period.months());
    for (const Vehicle &v : std::as_const(out.vehicles)) {
        out.fleet.add(v.period);
        for (int i = 0; i < v.months.size(); ++i)
            out.fleetMonths[i].add(v.months[i]);
    }
    return out;
}

} // namespace CostAnalysis
