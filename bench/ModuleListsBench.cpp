// The km schedule's and the drivers' summary lists over generated archives
// of 100,000 records each, against the floor of reading the same file.
#include "core/ListMemory.h"
#include "core/ListRules.h"
#include "core/MatchRule.h"
#include "core/RecordLayout.h"
#include "drivers/DriverRecord.h"
#include "kmschedule/KmRecord.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// The record count of each 100,000-record archive.
constexpr int kRecords = 100000;

// records defaults to 100,000; the same generator builds the two-million-record archive.
struct KmArchive : GeneratedFile {
    explicit KmArchive(int records = kRecords)
        : GeneratedFile(QStringLiteral("Scadenzario_Chilometrico.pro"))
    {
        const char *brands[] = {"Fiat", "Iveco", "Renault", "Volkswagen", "Ford", "Peugeot"};
        const char *jobs[] = {"Cambio olio e filtri", "Sostituzione pneumatici", "Controllo freni", "Cinghia di distribuzione"};
        Record r(KmRecord::layout());
        for (int i = 0; i < records; ++i) {
            r.setText("txtVeicolo", QStringLiteral("Furgone"));
            r.setText("txtMarca", QString::fromLatin1(brands[i % 6]));
            r.setText("txtModello", QStringLiteral("Modello %1").arg(i % 40));
            // The padding sets only the minimum width: past 999,999 the plate gets seven digits,
            // so the last of two million is KM1999999XY.
            r.setText("txtTarga", QStringLiteral("KM%1XY").arg(i, 6, 10, QLatin1Char('0')));
            r.setText("txtConducente", QStringLiteral("Autista %1").arg(i % 500));
            r.setText("txtManutenzione", QString::fromLatin1(jobs[i % 4]));
            r.setText("txtDettagli", QStringLiteral("Intervento programmato sul veicolo numero %1, ricambi originali").arg(i));
            r.setText("txtOfficina", QStringLiteral("Officina Meccanica del Borgo"));
            r.setText("txtCosto", QStringLiteral("250,00"));
            r.setText("txtDataInt", QStringLiteral("12/03/2024"));
            r.setText("txtKmRil", QString::number(10000 + i));
            r.setText("txtOgni", QStringLiteral("15000"));
            r.setText("txtProssima", QString::number(25000 + i));
            // Parsed as (2*i)%20000 + 20000, so record 12,345 has 24,690 km now, against its next
            // service at 37,345.
            r.setText("txtKmAttuali", QString::number(20000 + 2 * i % 20000));
            // Records with i%3 == 0 are overdue; the others are valid.
            r.setText("txtStato", QString::fromLatin1(i % 3 ? KmRecord::kValid : KmRecord::kOverdue));
            // Ticked only when i%4 == 0, so three records in four are not done, the share the
            // to-do list comment expects.
            r.setText("chkEffettuata", i % 4 ? QStringLiteral("No") : tickedText());
            r.setText("txtNote", QStringLiteral("Nessuna nota"));
            append(r.bytes());
        }
        finish();
    }
};

// Driver i is named from surnames[i%8] plus i ("Rossi Mario 0"), and even i have chkFerie ticked.
struct DriverArchive : GeneratedFile {
    DriverArchive()
        : GeneratedFile(DriverRecord::fileName())
    {
        const char *surnames[] = {"Rossi", "Bianchi", "Verdi", "Esposito", "Romano", "Colombo", "Ricci", "Marino"};
        Record r(DriverRecord::layout());
        for (int i = 0; i < kRecords; ++i) {
            r.setText("txtConducente", QStringLiteral("%1 Mario %2").arg(QLatin1String(surnames[i % 8])).arg(i));
            r.setText("txtPatenti", QStringLiteral("B, C"));
            r.setText("txtRecapito", QStringLiteral("333 %1").arg(i, 7, 10, QLatin1Char('0')));
            r.setText("txtVia", QStringLiteral("Via Roma %1").arg(i % 200));
            r.setText("txtCitta", QStringLiteral("Brescia"));
            r.setText("txtProv", QStringLiteral("BS"));
            r.setText("txtMarca", QStringLiteral("Fiat"));
            r.setText("txtModello", QStringLiteral("Ducato"));
            r.setText("txtTarga", QStringLiteral("DR%1ZZ").arg(i, 6, 10, QLatin1Char('0')));
            r.setText("txtProgramma", QStringLiteral("Ferie dal 1 al 15 agosto, poi in sede"));
            r.setText("txtNote", QStringLiteral("Disponibile per trasferte brevi"));
            r.setText("chkFerie", i % 2 ? QStringLiteral("No") : tickedText());
            r.setText("chkTrasferte", QStringLiteral("No"));
            append(r.bytes());
        }
        finish();
    }
};

// Each archive is made on its first call, so a run that skips its cases never generates it.
KmArchive &kmArchive()
{
    static KmArchive a;
    return a;
}

// Two million jobs (2.4 GB), decades of a large fleet, made only when its
// cases run.
KmArchive &hugeKmArchive()
{
    static KmArchive a(2000000);
    return a;
}

DriverArchive &driverArchive()
{
    static DriverArchive a;
    return a;
}

// A list as its window fills it: the lines of the records the filter
// keeps, sorted.
void list(benchmark::State &state, const QString &path, const LineLayout &line, const std::function<bool(const char *)> &filter)
{
    runList(state, [&] {
        ListLines lines;
        scanLinesInHalves(path, line, filter, lines);
        lines.sort();
        return lines;
    });
}

void BM_KmReadFloor(benchmark::State &state)
{
    readWhole(state, kmArchive().path);
}

// The jobs still to do: three in four.
void BM_KmToDoList(benchmark::State &state)
{
    list(state, kmArchive().path, KmRecord::toDoLine(), [](const char *r) { return KmRecord::inList(r, KmRecord::List::ToDo); });
}

void BM_DriverReadFloor(benchmark::State &state)
{
    readWhole(state, driverArchive().path);
}

// The drivers on holiday: one in two.
void BM_DriversOnHoliday(benchmark::State &state)
{
    // Keeps the drivers whose OnHoliday flag is set.
    list(state, driverArchive().path, DriverRecord::availabilityLine(),
         [](const char *r) { return DriverRecord::flagIs(r, DriverRecord::Flag::OnHoliday, true); });
}

void BM_KmReadFloor2M(benchmark::State &state)
{
    readWhole(state, hugeKmArchive().path);
}

// Every job of the two million, listed and sorted; the counters tell the
// bytes of its lines and what the process held with the list built.
void BM_KmAllList2M(benchmark::State &state)
{
    // The archive is built before the baseline is read, and list memory is released first, so
    // before covers neither the generation nor an earlier list.
    const QString path = hugeKmArchive().path;
    releaseListMemory();
    const double before = residentMB();
    double held = 0, bytes = 0;
    runList(state, [&] {
        ListLines lines;
        // An empty filter, for the list of every job.
        scanLinesInHalves(path, KmRecord::toDoLine(), {}, lines);
        lines.sort();
        // As the list window does once its list is built.
        ListMemory::dropPooledPages();
        // Measured after the pooled pages are dropped and while the list is still alive, as growth
        // over the baseline.
        held = residentMB() - before;
        bytes = 0;
        // Reset and summed on every call, so the counters describe the last list built.
        for (qsizetype i = 0; i < lines.size(); ++i)
            bytes += double(lines.bytes(i).size());
        return lines;
    });
    state.counters["linesMB"] = bytes / 1e6;
    state.counters["heldMB"] = held;
    releaseListMemory();
}

// "Trova" in that list, from the top to a plate near its end.
void BM_KmFind2M(benchmark::State &state)
{
    // The list is built and sorted once outside the loop, so only the search is timed.
    ListLines lines;
    scanLinesInHalves(hugeKmArchive().path, KmRecord::toDoLine(), {}, lines);
    lines.sort();
    int found = -1;
    for (auto _ : state) {
        // A fresh previous each iteration, so each search starts from the same state.
        QString previous;
        found = findInList(lines, 0, QStringLiteral("KM1999990XY"), previous);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found at"] = found;
    state.counters["lines"] = double(lines.size());
}

} // namespace

#define REPEATED(b) BENCHMARK(b)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("min", minimumOf)

REPEATED(BM_KmReadFloor)->MinTime(0.5);
REPEATED(BM_KmToDoList)->MinTime(0.5);
REPEATED(BM_DriverReadFloor)->MinTime(0.5);
REPEATED(BM_DriversOnHoliday)->MinTime(0.5);
REPEATED(BM_KmReadFloor2M)->MinTime(0.5);
// Two iterations, since each one builds the whole two-million list.
REPEATED(BM_KmAllList2M)->Iterations(2);
REPEATED(BM_KmFind2M)->Iterations(2);

QUINDORA_BENCH_MAIN();
