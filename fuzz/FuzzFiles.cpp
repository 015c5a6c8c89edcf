// Files a damaged or planted archive folder can hold, read from disk: the
// archive reader against a plain read of the same bytes; the gate's month
// counts, the cost list, the consumption summary and the calendar's
// imminence check against the same scan done the slow way; attachment
// names kept inside their folder; the password file read and rewritten.
//
// Input: a header line (the case, then parameter characters), then what
// the case reads (records as readRecords reads them, or plain bytes).
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "FuzzReference.h"

#include "core/ArchiveFile.h"
#include "core/Attachments.h"
#include "core/FolderLock.h"
#include "core/Crypt.h"
#include "core/FormRules.h"
#include "core/PasswordStore.h"
#include "core/SafeFile.h"
#include "core/TripRecord.h"
#include "fleet/CostRecord.h"
#include "gate/GateRecord.h"
#include "maintenance/AppointmentRecord.h"
#include "summaries/ConsumptionSummary.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// A fresh archive folder for every input, under TMPDIR.
QString freshFolder()
{
    static QTemporaryDir root;
    static const QString archive = root.path() + QStringLiteral("/archivio");
    static const bool once = [] {
        qputenv("QUINDORA_ARCHIVE_DIR", QFile::encodeName(archive));
        return true;
    }();
    Q_UNUSED(once);
    FUZZ_CHECK(root.isValid());
    QDir(root.path()).removeRecursively();
    QDir().mkpath(archive);
    return root.path();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under `root` but those under `skip`, with its bytes or its
// link target.
QMap<QString, QByteArray> snapshot(const QString &root, const QString &skip)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The folder's lock, made by the first save, holds nothing.
        if (path.startsWith(skip + u'/') || path == skip || info.fileName() == FolderLock::fileName())
            continue;
        out[path] = info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget()) : info.isFile() ? readFile(path) : "dir";
    }
    return out;
}

// Records for a file, and a few bytes of a record never finished after them.
QByteArray recordFile(FuzzInput &in, const RecordLayout &layout, int most, int tail, QVector<Record> *records)
{
    QByteArray bytes;
    for (const QByteArray &raw : readRecords(in, layout, most)) {
        records->append(Record(layout, raw));
        bytes += raw;
    }
    return bytes + QByteArray(tail % 8, '\x07');
}

// Reads in every way the reader offers, in the order the input says, while
// the file grows behind it, and compares each record with the bytes.
void checkArchive(FuzzInput &in, const QString &archive)
{
    const QString path = archive + QStringLiteral("/prova.pro");
    const int pick = in.byte();
    // Small records, or records near a fraction of the megabyte read ahead
    // at once, so that reads cross from one chunk to the next.
    int size = 1 + pick % 64;
    int records = 0;
    if (pick >= 224) {
        size = (1 << 20) / (1 + pick % 4) + in.byte() - 128;
        records = std::min(1 + in.byte() % 8, (5 << 19) / size);
    }
    // Reads and writes of megabyte records are few, and the file grows to
    // a few megabytes at most, so that an input takes well under a second.
    const QByteArray script = in.bytes(records > 0 ? in.byte() % 24 : in.byte());
    const qsizetype most = 6 << 20;
    QByteArray model = in.rest();
    if (records > 0) {
        QByteArray big;
        big.reserve(qsizetype(size) * records + 8);
        while (big.size() < qsizetype(size) * records)
            big += model.isEmpty() ? QByteArray(size, 'r') : model;
        big.truncate(qsizetype(size) * records + model.size() % 8);
        model = big;
    }
    writeFile(path, model);
    QFile other(path);
    FUZZ_CHECK(other.open(QIODevice::ReadWrite | QIODevice::Unbuffered));

    ArchiveFile file;
    file.openOrCreate(path, size);
    QByteArray buffer;
    qint64 next = 1;
    auto count = [&] { return qint64(model.size()) / size; };
    auto record = [&](qint64 p) { return model.mid((p - 1) * size, size); };
    for (char c : script) {
        const int op = static_cast<unsigned char>(c);
        switch (op % 7) {
        case 0:
        case 1:
        {
            if (op % 7 == 1 && op / 7 % 2) {
                // As many whole records as the kept buffer holds; none past the last.
                const qint64 held = std::max<qint64>(1, std::max<qint64>(buffer.capacity(), 1 << 20) / size);
                const qint64 n = std::min(held, std::max<qint64>(0, count() - next + 1));
                FUZZ_CHECK(file.readNextRecords(buffer) == QByteArrayView(model.mid((next - 1) * size, n * size)));
                next += n;
                break;
            }
            auto read = [&] { return op % 7 ? file.readNextView().toByteArray() : file.readNext(); };
            if (next > count())
                FUZZ_CHECK(throws<ArchiveError>(read));
            else
                FUZZ_CHECK(read() == record(next++));
            break;
        }
        case 2: {
            const qint64 p = op / 7 % (count() + 2);
            if (p < 1 || p > count()) {
                FUZZ_CHECK(throws<ArchiveError>([&] { file.readAt(p); }));
            } else {
                FUZZ_CHECK(file.readAt(p) == record(p));
                next = p + 1;
            }
            break;
        }
        case 3:
            FUZZ_CHECK(file.atEnd() == (next > count()));
            FUZZ_CHECK(file.recordCount() == count());
            break;
        case 4: {
            if (model.size() > most)
                break;
            // Another copy of the program adds a record, or part of one.
            const QByteArray more((op / 7) % 2 ? size : 1 + op % 3, char(op));
            FUZZ_CHECK(other.seek(other.size()) && other.write(more) == more.size());
            model += more;
            break;
        }
        case 5: {
            const qint64 p = op / 7 % (count() + 2);
            const QByteArray bytes(size, char(op));
            if (p < 1 || p > count()) {
                FUZZ_CHECK(throws<ArchiveError>([&] { file.writeAt(p, bytes); }));
            } else {
                file.writeAt(p, bytes);
                model.replace((p - 1) * size, size, bytes);
                next = p + 1;
            }
            break;
        }
        default: {
            if (model.size() > most)
                break;
            // Appending overwrites a record never finished.
            const QByteArray bytes(size, char(op));
            FUZZ_CHECK(throws<ArchiveError>([&] { file.append(bytes + 'x'); }));
            const qint64 p = file.append(bytes);
            FUZZ_CHECK(p == count() + 1);
            model.truncate((p - 1) * size);
            model += bytes;
            next = p + 1;
            break;
        }
        }
    }
    file.close();
    other.close();
    FUZZ_CHECK(readFile(path) == model);
}

// A year's register: the counts by entry date, and no file made for a
// year without one.
void checkMonthCounts(FuzzInput &in, const QByteArray &header)
{
    QString year = in.textLine();
    if (!FormRules::isYear(year))
        year = QStringLiteral("2024");
    const QString path = GateRecord::path(year);
    QVector<Record> records;
    const QByteArray bytes = recordFile(in, GateRecord::layout(), 64, param(header, 1), &records);
    const bool present = param(header, 2) % 2 == 0;
    if (present)
        writeFile(path, bytes);
    std::array<int, 12> months{};
    int excluded = 0;
    for (const Record &r : records) {
        const QDate d = Ref::date(r.text("txtDataEnt"));
        if (!d.isValid())
            ++excluded;
        else if (d.year() == year.toInt())
            ++months[size_t(d.month() - 1)];
    }
    const GateRecord::MonthCounts counts = GateRecord::monthCounts(path, year);
    if (present) {
        FUZZ_CHECK(counts.months == months && counts.excluded == excluded);
    } else {
        FUZZ_CHECK((counts.months == std::array<int, 12>{}) && counts.excluded == 0);
        FUZZ_CHECK(!QFileInfo::exists(path));
    }
}

// The costs of a vehicle: every cost with an amount listed in file order,
// the total rounded as amounts are, costs whose amount is not a number
// left out and counted.
void checkCosts(FuzzInput &in, const QByteArray &header)
{
    const QString path = CostRecord::path(1 + param(header, 2));
    QVector<Record> records;
    writeFile(path, recordFile(in, CostRecord::layout(), 64, param(header, 1), &records));
    QStringList lines;
    Ref::Decimal total;
    int excluded = 0;
    for (const Record &r : records) {
        const QString amount = r.text("txtImporto");
        Ref::Decimal v;
        if (amount.isEmpty())
            continue;
        if (!Ref::parse(amount, &v)) {
            ++excluded;
            continue;
        }
        lines << CostRecord::line().build(r);
        total = Ref::add(total, Ref::rounded(v, 2));
    }
    const CostRecord::Costs costs = CostRecord::read(path);
    FUZZ_CHECK(costs.lines.toStringList() == lines);
    FUZZ_CHECK(costs.total == Ref::amountText(total, 2));
    FUZZ_CHECK(costs.excluded == excluded);
}

// The consumption summary: trips that match the plate and destination and
// departed in the interval, sorted, with their exact totals.
void checkConsumption(FuzzInput &in, const QByteArray &header)
{
    ConsumptionSummary::Criteria criteria;
    criteria.plate = in.textLine();
    criteria.destination = in.textLine();
    criteria.start = FormRules::parseDate(in.textLine());
    criteria.end = FormRules::parseDate(in.textLine());
    if (!criteria.start.isValid() || !criteria.end.isValid()) {
        criteria.start = QDate(2024, 1, 1);
        criteria.end = QDate(2024, 12, 31);
    }
    QVector<Record> records;
    writeFile(TripRecord::path(), recordFile(in, TripRecord::layout(), 64, param(header, 1), &records));

    const QVector<QPair<const char *, QString>> rule = {{"txtTarga", criteria.plate}, {"txtLuogo", criteria.destination}};
    QStringList lines;
    Ref::Decimal litres, km, cost;
    int excluded = 0;
    for (const Record &r : records) {
        if (!Ref::matches(r, rule))
            continue;
        const QDate departed = Ref::date(r.text("txtDataPartenza"));
        if (!departed.isValid()) {
            ++excluded;
            continue;
        }
        if (departed < criteria.start || departed > criteria.end)
            continue;
        Ref::Decimal l, k, c;
        if (!Ref::parse(r.text("txtLitriTot"), &l) || !Ref::parse(r.text("txtKmPercorsi"), &k) || !Ref::parse(r.text("txtImportoTot"), &c)) {
            ++excluded;
            continue;
        }
        litres = Ref::add(litres, l);
        km = Ref::add(km, k);
        cost = Ref::add(cost, c);
        lines << ConsumptionSummary::line().build(r);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) { return Ref::foldAZ(a) < Ref::foldAZ(b); });

    const ConsumptionSummary::Summary summary = ConsumptionSummary::build(TripRecord::path(), criteria);
    FUZZ_CHECK(summary.lines.toStringList() == lines);
    FUZZ_CHECK(summary.excluded == excluded);
    FUZZ_CHECK(summary.litres == Ref::text(litres) && summary.km == Ref::text(km));
    FUZZ_CHECK(summary.cost == Ref::amountText(cost, 4));
}

// The calendar's imminence check over this year's file (made when missing)
// and next year's when there is one.
void checkImminence(FuzzInput &in, const QByteArray &header)
{
    QDate today = FormRules::parseDate(in.textLine());
    if (!today.isValid() || today.year() > 9990)
        today = QDate(2024, 12, 28);
    const QString thisYear = AppointmentRecord::path(QString::number(today.year()));
    const QString nextYear = AppointmentRecord::path(QString::number(today.year() + 1));
    QVector<Record> records;
    const QByteArray first = recordFile(in, AppointmentRecord::layout(), 32, param(header, 1), &records);
    if (param(header, 2) % 2 == 0)
        writeFile(thisYear, first);
    else
        records.clear();
    if (!in.empty())
        writeFile(nextYear, recordFile(in, AppointmentRecord::layout(), 32, param(header, 3), &records));

    AppointmentRecord::Imminence expected;
    for (const Record &r : records) {
        const QDate due = Ref::date(r.text("lblData"));
        const QString notice = r.text("txtAvviso");
        bool digits = !notice.isEmpty();
        for (QChar c : notice)
            digits = digits && c >= u'0' && c <= u'9';
        if (!due.isValid() || !digits)
            ++expected.excluded;
        else if (due.addDays(-notice.toInt()) <= today && today <= due)
            expected.any = true;
    }
    const AppointmentRecord::Imminence got = AppointmentRecord::checkImminent(today);
    FUZZ_CHECK(got.any == expected.any && got.excluded == expected.excluded);
    FUZZ_CHECK(QFileInfo(thisYear).isFile());
}

// A stored attachment name, whatever it holds, names a file in the
// attachments folder, and copying a file in writes nowhere else.
void checkAttachments(FuzzInput &in, const QByteArray &header, const QString &root)
{
    const QString name = in.textLine();
    const QByteArray content = in.rest();
    const QString folder = Attachments::folder();
    const QString part = Attachments::fileName(name);
    FUZZ_CHECK(!part.contains(u'/') && !part.contains(u'\\') && part != QLatin1String(".") && part != QLatin1String(".."));
    FUZZ_CHECK(name.contains(part));
    const QString path = Attachments::pathOf(name);
    FUZZ_CHECK(path.isEmpty() == part.isEmpty());
    if (!path.isEmpty())
        FUZZ_CHECK(path == folder + u'/' + part);

    // The file to attach, under the last part of the name a file system takes.
    const QString outside = root + QStringLiteral("/fuori");
    const QString base = name.section(u'/', -1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..") || base.contains(QChar(0))
        || QFile::encodeName(base).size() > 200)
        return;
    QDir().mkpath(outside);
    const QString source = outside + u'/' + base;
    writeFile(source, content);
    writeFile(root + QStringLiteral("/bersaglio"), "non toccare");
    // Something planted: a link where the copy goes, to a file outside, or
    // the folder itself a link to a folder outside.
    const int plant = param(header, 1) % 3;
    if (plant == 1 && !part.isEmpty()) {
        QDir().mkpath(folder);
        FUZZ_CHECK(QFile::link(root + QStringLiteral("/bersaglio"), folder + u'/' + part));
    } else if (plant == 2) {
        QDir().mkpath(root + QStringLiteral("/altrove"));
        FUZZ_CHECK(QFile::link(root + QStringLiteral("/altrove"), folder));
    }
    if (plant != 0)
        FUZZ_CHECK(Attachments::pathOf(name).isEmpty() && !Attachments::exists(name));
    const QMap<QString, QByteArray> before = snapshot(root, folder);
    const bool refused = throws<FileError>([&] { Attachments::copyIn(source, part); });
    FUZZ_CHECK(refused == (part.isEmpty() || plant != 0));
    if (!refused) {
        FUZZ_CHECK(readFile(folder + u'/' + part) == content && !QFileInfo(folder + u'/' + part).isSymLink());
        FUZZ_CHECK(Attachments::exists(name));
    }
    FUZZ_CHECK(snapshot(root, folder) == before);
}

QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> out = text.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    for (QByteArray &l : out)
        if (l.endsWith('\r'))
            l.chop(1);
    return out;
}

// The password file as found on disk: the stored value is what a plain
// read finds; a new value is written in, read back and opens the program,
// every other line kept; a file too large, a folder or a pipe is refused,
// a link is not written through, and nothing outside the archive folder
// changes.
void checkPasswordFile(FuzzInput &in, const QByteArray &header, const QString &root)
{
    const QString path = PasswordStore::defaultPath();
    QString typed = in.textLine();
    if (typed.isEmpty() || !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() > 32 && c.unicode() < 127; }))
        typed = QStringLiteral("quindora");
    QByteArray bytes = in.rest();
    const QString target = root + QStringLiteral("/bersaglio");
    const int kind = param(header, 1) % 5;
    if (kind == 1)   // larger than any password file
        bytes = bytes.leftJustified(16 * 1024 + 1 + param(header, 2), '\n');
    if (kind == 2) {   // a link to a file outside the archive folder
        writeFile(target, bytes);
        FUZZ_CHECK(QFile::link(target, path));
    } else if (kind == 3) {
        QDir().mkpath(path);
    } else if (kind == 4) {
        FUZZ_CHECK(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        writeFile(path, bytes);
    }
    const QMap<QString, QByteArray> before = snapshot(root, QFileInfo(path).absolutePath());
    const bool readable = kind == 0 || kind == 2;
    QString stored;
    FUZZ_CHECK(throws<PasswordError>([&] { stored = PasswordStore::readStored(path); }) == !readable);
    if (readable)
        FUZZ_CHECK(stored == QString::fromLatin1(PasswordStore::valueOf(readFile(path), "Accesso", "Valore")));

    // A link is read through but never written through.
    const bool writable = kind == 0;
    const QString value = encryptPassword(PasswordStore::normalise(typed));
    FUZZ_CHECK(throws<PasswordError>([&] { PasswordStore::writeStored(path, value); }) == !writable);
    FUZZ_CHECK(snapshot(root, QFileInfo(path).absolutePath()) == before);
    if (!writable)
        return;
    FUZZ_CHECK(PasswordStore::readStored(path) == value);
    FUZZ_CHECK(PasswordStore::matches(value, typed));
    // The other lines, in their order; at most a section line and the
    // value's line added.
    const QList<QByteArray> now = lines(readFile(path));
    const QByteArray entry = "Valore=" + value.toLatin1();
    FUZZ_CHECK(now.size() <= lines(bytes).size() + 2);
    qsizetype at = 0;
    for (const QByteArray &line : lines(bytes)) {
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && line.left(eq).trimmed().compare("Valore", Qt::CaseInsensitive) == 0)
            continue;
        while (at < now.size() && now[at] != line)
            ++at;
        FUZZ_CHECK(at < now.size());
        ++at;
    }
    FUZZ_CHECK(now.contains(entry));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString root = freshFolder();
    FuzzInput in(data, size);
    const QByteArray header = in.line();
    const int kind = caseOf(header, 7);
    switch (kind) {
    case 0: checkArchive(in, archiveFolder()); break;
    case 1: checkMonthCounts(in, header); break;
    case 2: checkCosts(in, header); break;
    case 3: checkConsumption(in, header); break;
    case 4: checkImminence(in, header); break;
    case 5: checkAttachments(in, header, root); break;
    default: checkPasswordFile(in, header, root); break;
    }
    return 0;
}
