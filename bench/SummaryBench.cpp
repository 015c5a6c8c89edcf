// The consumption summary over a generated trips register of 100,000 trips
// (338 MB), against the floor of reading the same file into memory.
#include "core/ArchiveFile.h"
#include "core/RecordLayout.h"
#include "core/TripRecord.h"
#include "summaries/ConsumptionSummary.h"

#include <QDate>
#include <QFile>

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The number of trips written to the register.
constexpr int kTrips = 100000;

// Writes the trips register by reusing one Record for every trip.
struct Register : GeneratedFile {
    Register()
        : GeneratedFile(TripRecord::fileName())
    {
        const char *places[] = {"Roma Termini", "Milano Centrale", "Romano di Lombardia", "Brescia", "Torino Porta Nuova",
                                "Napoli", "Firenze", "Bologna", "Verona", "Roma Fiumicino"};
        const char *vehicles[] = {"Fiat Ducato", "Iveco Daily", "Renault Master", "Volkswagen Transporter", "Ford Transit",
                                  "Mercedes-Benz Sprinter"};
        Record r(TripRecord::layout());
        const QDate base(2024, 1, 1);
        for (int i = 0; i < kTrips; ++i) {
            // Trip i leaves on day i%366 of 2024 and returns 0 to 3 days later.
            const QDate departure = base.addDays(i % 366);
            r.setText("txtDataPartenza", departure.toString(QStringLiteral("dd/MM/yyyy")));
            r.setText("txtOraPartenza", QStringLiteral("08:30"));
            r.setText("txtDataRientro", departure.addDays(i % 4).toString(QStringLiteral("dd/MM/yyyy")));
            r.setText("txtOraRientro", QStringLiteral("18:15"));
            // Three of the ten places begin with "Roma", one of them Romano di Lombardia.
            r.setText("txtLuogo", QString::fromLatin1(places[i % 10]));
            r.setText("txtItinerario", QStringLiteral("Partenza dalla sede, tappa %1, rientro in sede").arg(i));
            r.setText("txtScopo", QStringLiteral("Consegna materiale presso il cliente numero %1").arg(i % 5000));
            r.setText("txtVeicolo", QString::fromLatin1(vehicles[(i / 10) % 6]));
            // Two plates in five hold "AB".
            r.setText("txtTarga", ((i / 7) % 5 < 2 ? QStringLiteral("AB%1CD") : QStringLiteral("FG%1HL")).arg(i % 1000, 3, 10, QLatin1Char('0')));
            r.setText("txtConduttore", QStringLiteral("Autista %1").arg(i % 300));
            r.setText("txtPersone", QStringLiteral("Nessun passeggero"));
            r.setText("txtTotViaggiatori", QStringLiteral("1"));
            r.setText("txtMerce", QStringLiteral("Bancali e colli vari"));
            r.setText("txtDataRif01", departure.toString(QStringLiteral("dd/MM/yyyy")));
            r.setText("txtStazione01", QStringLiteral("Distributore autostradale"));
            r.setText("txtLitri01", QString::number(20 + i % 40) + QStringLiteral(",5"));
            r.setText("txtImporto01", QString::number(30 + i % 70) + QStringLiteral(",25"));
            // The totals repeat the single refuelling, from 20 to 59 litres and from 30 to 99
            // euros.
            r.setText("txtLitriTot", QString::number(20 + i % 40) + QStringLiteral(",5"));
            r.setText("txtImportoTot", QString::number(30 + i % 70) + QStringLiteral(",25"));
            r.setText("txtKmPartenza", QString::number(10000 + i));
            // The return reading is the departure reading plus the distance written in
            // txtKmPercorsi, so the three values agree.
            r.setText("txtKmRientro", QString::number(10000 + i + 150 + i % 400));
            r.setText("txtKmPercorsi", QString::number(150 + i % 400));
            r.setText("chkInCorso", QStringLiteral("No"));
            append(r.bytes());
        }
        finish();
    }
};

// Generated on first use only.
Register &trips()
{
    static Register r;
    return r;
}

void BM_ReadFloor(benchmark::State &state)
{
    readWhole(state, trips().path);
}

// The whole build runs inside the function handed to runList, and only its lines are returned.
void summary(benchmark::State &state, const ConsumptionSummary::Criteria &criteria)
{
    const QString path = trips().path;
    runList(state, [&] { return ConsumptionSummary::build(path, criteria).lines; });
}

// Plate and destination criteria over ten months.
void BM_SummaryBothCriteria(benchmark::State &state)
{
    // From 1 Feb to 30 Nov 2024, with the text "AB" for the plate and "roma" for the destination.
    summary(state, {QStringLiteral("AB"), QStringLiteral("roma"), QDate(2024, 2, 1), QDate(2024, 11, 30)});
}

// No criteria over the whole year: every trip is listed.
void BM_SummaryAllTrips(benchmark::State &state)
{
    summary(state, {QString(), QString(), QDate(2024, 1, 1), QDate(2024, 12, 31)});
}

// The sort alone, on the lines of every trip.
void BM_SortSummaryLines(benchmark::State &state)
{
    // Each iteration rescans the file with the timer paused, because sort changes the lines in
    // place; only the sort is timed.
    for (auto _ : state) {
        state.PauseTiming();
        ListLines lines;
        scanLines(trips().path, ConsumptionSummary::line(), {}, lines);
        state.ResumeTiming();
        lines.sort();
        benchmark::DoNotOptimize(lines);
    }
}

} // namespace

BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SummaryBothCriteria)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SummaryAllTrips)->Unit(benchmark::kMillisecond)->MinTime(2);
// One second is enough for the sort.
BENCHMARK(BM_SortSummaryLines)->Unit(benchmark::kMillisecond)->MinTime(1);

BENCHMARK_MAIN();
