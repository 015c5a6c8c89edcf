// The month count of the transit statistics over a generated gate register
// of 100,000 visits (137 MB), against the floor of reading the same file
// into memory.
#include "core/RecordLayout.h"
#include "gate/GateRecord.h"

#include <QDate>

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

namespace {

// One record per visit, all in the single register file.
constexpr int kVisits = 100000;

// Writes "2024.vis" by reusing one Record and appending its bytes for each visit.
struct Register : GeneratedFile {
    Register()
        : GeneratedFile(QStringLiteral("2024.vis"))
    {
        const char *vehicles[] = {"Fiat Ducato", "Iveco Daily", "Renault Master", "Volkswagen Transporter", "Ford Transit",
                                  "Mercedes-Benz Sprinter"};
        Record r(GateRecord::layout());
        const QDate base(2024, 1, 1);
        for (int i = 0; i < kVisits; ++i) {
            // Visit i enters on day i%366 of 2024, a leap year, so every one of its 366 days is
            // used; visit 57 enters on 27/02/2024.
            const QDate entry = base.addDays(i % 366);
            // One visit in fifty entered the year before, one in a thousand has no readable date.
            const QString entryText = i % 1000 == 999 ? QStringLiteral("31/02/2024")
                                      : i % 50 == 7   ? entry.addYears(-1).toString(QStringLiteral("dd/MM/yyyy"))
                                                      : entry.toString(QStringLiteral("dd/MM/yyyy"));
            // The two special cases never meet: any i with i%1000 == 999 has i%50 == 49. Visit 57
            // (57%50 == 7) is written as 27/02/2023, and visit 999 gets the impossible 31/02/2024.
            r.setText("txtDataEnt", entryText);
            r.setText("txtOraEnt", QStringLiteral("08:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
            r.setText("txtOperatoreEnt", QStringLiteral("Portineria turno %1").arg(i % 3 + 1));
            // The vehicle name changes every ten visits and cycles through the six names.
            r.setText("txtVeicolo", QString::fromLatin1(vehicles[(i / 10) % 6]));
            r.setText("txtTarga", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')));
            r.setText("txtConduttore", QStringLiteral("Autista %1").arg(i % 300));
            r.setText("txtPersone", QStringLiteral("Nessun passeggero"));
            r.setText("txtMerce", QStringLiteral("Bancali e colli vari per il magazzino centrale"));
            r.setText("txtFoglio", QStringLiteral("FV-%1").arg(i));
            r.setText("txtTessere", QStringLiteral("%1").arg(i % 40 + 1));
            r.setText("txtLuogo", QStringLiteral("Magazzino, banchina %1").arg(i % 8 + 1));
            r.setText("txtTelCel", QStringLiteral("333 %1").arg(1000000 + i));
            r.setText("txtNote", QStringLiteral("Consegna programmata, scarico con carrello elevatore"));
            // The exit is 0 to 2 days after the unshifted entry, so visits moved to the year
            // before still leave in 2024, and the last days of the year can leave in 2025.
            r.setText("txtDataUsc", entry.addDays(i % 3).toString(QStringLiteral("dd/MM/yyyy")));
            r.setText("txtOraUsc", QStringLiteral("17:30"));
            r.setText("txtOperatoreUsc", QStringLiteral("Portineria turno %1").arg((i + 1) % 3 + 1));
            append(r.bytes());
        }
        // Called once, after the last record is appended.
        finish();
    }
};

// Generated on first use only, before any timed loop.
Register &visits()
{
    static Register r;
    return r;
}

void BM_ReadFloor(benchmark::State &state)
{
    readWhole(state, visits().path);
}

// Counts the months of "2024" each iteration; afterwards counted sums the month counts of the last
// result and excluded reports the visits it set aside.
void BM_MonthCounts(benchmark::State &state)
{
    const QString path = visits().path;
    GateRecord::MonthCounts counts;
    for (auto _ : state) {
        counts = GateRecord::monthCounts(path, u"2024");
        benchmark::DoNotOptimize(counts);
    }
    int counted = 0;
    for (int n : counts.months)
        counted += n;
    state.counters["counted"] = double(counted);
    state.counters["excluded"] = double(counts.excluded);
}

} // namespace

// Each case runs for at least two seconds.
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_MonthCounts)->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
