// The agenda over a generated fleet: 100,000 vehicles (341 MB), a year of
// 100,000 appointments (133 MB) and 100,000 km jobs (119 MB) in one
// folder, against the floor of reading the same three files into memory.
// The hub's line after login runs the same scan with seven days.
#include "agenda/Agenda.h"
#include "agenda/Reminders.h"
#include "core/RecordLayout.h"
#include "fleet/VehicleRecord.h"
#include "kmschedule/KmRecord.h"
#include "maintenance/AppointmentRecord.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 100000;
const QDate kToday(2026, 12, 13);

QString date(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// One file of the folder, written in large chunks.
void writeFile(const QString &path, const RecordLayout &layout, const std::function<void(Record &, int)> &fill)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray chunk;
    Record r(layout);
    for (int i = 0; i < kRecords; ++i) {
        fill(r, i);
        chunk += r.bytes();
        if (chunk.size() > (8 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    f.close();
    freshCopy(path);
}

struct Fleet {
    QTemporaryDir dir;
    QStringList files;

    Fleet()
    {
        qputenv("QUINDORA_ARCHIVE_DIR", dir.path().toUtf8());
        if (qEnvironmentVariableIsSet("QUINDORA_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "generated: %s\n", qPrintable(dir.path()));
        }
        const char *makes[] = {"Fiat", "Iveco", "Renault", "Volkswagen", "Ford", "Mercedes-Benz"};
        const char *jobs[] = {"Tagliando", "Revisione", "Cambio gomme", "Freni", "Carrozzeria"};
        const QDate base(2026, 1, 1);
        // Deadlines mostly ahead, as in a fleet that is kept up to date.
        const QDate ahead = kToday.addDays(-10);
        files << VehicleRecord::path() << AppointmentRecord::path(u"2026") << KmRecord::path();
        writeFile(files[0], VehicleRecord::layout(), [&](Record &r, int i) {
            r.setText("txtTipo", QStringLiteral("Furgone"));
            r.setText("txtMarca", QString::fromLatin1(makes[(i / 7) % 6]));
            r.setText("txtModello", QStringLiteral("Modello %1").arg(i % 12));
            r.setText("txtTarga", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')));
            r.setText("txtAutista", QStringLiteral("Autista %1").arg(i % 300));
            r.setText("txtNote", QStringLiteral("Veicolo assegnato al servizio consegne della sede centrale"));
            r.setText("txtScadRevisione", date(ahead.addDays(i % 730)));
            r.setText("txtScadTagliando", date(ahead.addDays((i * 7) % 730)));
            r.setText("txtScadAssicurazione", date(ahead.addDays((i * 13) % 730)));
            // One vehicle in a thousand has a road tax date that does not read.
            r.setText("txtScadBollo", i % 1000 == 999 ? QStringLiteral("31/02/2026") : date(ahead.addDays((i * 31) % 730)));
        });
        writeFile(files[1], AppointmentRecord::layout(), [&](Record &r, int i) {
            const QDate day = base.addDays(i % 365);
            r.setText("txtGiorno", day.toString(QStringLiteral("dd")));
            r.setText("txtMese", AppointmentRecord::monthNames().at(day.month() - 1));
            r.setText("lblAnno", QStringLiteral("2026"));
            r.setText("lblData", date(day));
            r.setText("lblOra", QStringLiteral("%1:00").arg(8 + i % 10, 2, 10, QLatin1Char('0')));
            r.setText("txtAvviso", QString::number(i % 15));
            r.setText("txtConducente", QStringLiteral("Autista %1").arg(i % 300));
            r.setText("txtMarca", QString::fromLatin1(makes[(i / 7) % 6]));
            r.setText("txtModello", QStringLiteral("Modello %1").arg(i % 12));
            r.setText("txtTarga", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')));
            r.setText("txtManutenzione", QString::fromLatin1(jobs[i % 5]));
            r.setText("txtDettagli", QStringLiteral("Controllo livelli, filtri e pastiglie secondo il piano del costruttore"));
            // What is past has been carried out; half of what is ahead not yet.
            r.setText("chkEffettuata", day < kToday || i % 2 ? QStringLiteral("S\u00ec") : QStringLiteral("No"));
        });
        writeFile(files[2], KmRecord::layout(), [&](Record &r, int i) {
            const qint64 due = 10000 + (i % 100) * 1000;
            r.setText("txtMarca", QString::fromLatin1(makes[(i / 7) % 6]));
            r.setText("txtModello", QStringLiteral("Modello %1").arg(i % 12));
            r.setText("txtTarga", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')));
            r.setText("txtConducente", QStringLiteral("Autista %1").arg(i % 300));
            r.setText("txtManutenzione", QString::fromLatin1(jobs[i % 5]));
            r.setText("txtProssima", QString::number(due));
            r.setText("txtKmAttuali", QString::number(due - (i % 100) * 300));
            r.setText("txtStato", i % 10 == 0 ? QStringLiteral("SCADUTA") : QStringLiteral("VALIDA"));
            r.setText("chkEffettuata", i % 3 ? QStringLiteral("No") : QStringLiteral("S\u00ec"));
        });
    }
};

Fleet &fleet()
{
    static Fleet f;
    return f;
}

void BM_ReadFloor(benchmark::State &state)
{
    const QStringList &files = fleet().files;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    double mb = 0;
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString &path : files) {
            QFile f(path);
            f.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            qint64 n;
            while ((n = f.read(buffer.data(), buffer.size())) > 0)
                total += n;
        }
        mb = double(total) / 1e6;
        benchmark::DoNotOptimize(total);
    }
    state.counters["MB"] = mb;
}

void BM_Agenda(benchmark::State &state)
{
    fleet();
    Agenda::Result found;
    for (auto _ : state) {
        found = Agenda::collect({kToday, 30, 1000});
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = double(found.entries.size());
    state.counters["excluded"] = double(found.excluded);
}

// The hub's line counts what is due within seven days.
void BM_HubLine(benchmark::State &state)
{
    fleet();
    qsizetype n = 0;
    for (auto _ : state) {
        n = Agenda::count({kToday, 7, 1000});
        benchmark::DoNotOptimize(n);
    }
    state.counters["rows"] = double(n);
}

// The reminders' run on the same folder: the agenda's scan, the journal,
// the message and its calendar, to one recipient through a mail server
// that accepts at once. The first run of a day sends; then nothing is new.
void reminderRun(benchmark::State &state, bool journalKept)
{
    fleet();
    Reminders::Settings s;
    s.server = QStringLiteral("127.0.0.1");
    s.sender = QStringLiteral("flotta@ufficio.prova");
    s.recipients = {QStringLiteral("anna@ufficio.prova")};
    Reminders::saveSettings(s);
    qint64 bytes = 0;
    const Reminders::Sender accepted = [&bytes](const Smtp::Account &, const QString &, const QString &, const QByteArray &m) {
        bytes = m.size();
        Smtp::Result r;
        r.ok = true;
        return r;
    };
    QFile::remove(Reminders::Journal::path());
    Reminders::Outcome o;
    if (journalKept)   // every deadline already told, a thousand a message
        while (Reminders::run(QDateTime(kToday, QTime(7, 0)), accepted).messages > 0) {
        }
    for (auto _ : state) {
        if (!journalKept) {
            state.PauseTiming();
            QFile::remove(Reminders::Journal::path());
            state.ResumeTiming();
        }
        o = Reminders::run(QDateTime(kToday, QTime(7, 0)), accepted);
        benchmark::DoNotOptimize(o);
    }
    state.counters["messages"] = o.messages;
    state.counters["message MB"] = double(bytes) / 1e6;
}

void BM_ReminderSends(benchmark::State &state)
{
    reminderRun(state, false);
}

void BM_ReminderNothingNew(benchmark::State &state)
{
    reminderRun(state, true);
}

} // namespace

// Five repetitions each, reported as mean, median and minimum.
#define REPEATED(b) BENCHMARK(b)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("min", minimumOf)

REPEATED(BM_ReadFloor)->MinTime(2);
REPEATED(BM_Agenda)->MinTime(2);
REPEATED(BM_HubLine)->MinTime(2);
REPEATED(BM_ReminderSends)->MinTime(2);
REPEATED(BM_ReminderNothingNew)->MinTime(2);

BENCHMARK_MAIN();
