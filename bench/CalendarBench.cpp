// The imminent-deadline check of the maintenance calendar over a generated
// year of 100,000 appointments (133 MB), against the floor of reading the
// same file into memory. It runs each time the calendar's start face is
// shown, so it is what the user waits for.
#include "core/RecordLayout.h"
#include "maintenance/AppointmentRecord.h"

#include <QDate>
#include <QFileInfo>

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kAppointments = 100000;
const QDate kToday(2026, 12, 13);

struct Calendar : GeneratedFile {
    Calendar()
        : GeneratedFile(QStringLiteral("2026.sca"))
    {
        const char *makes[] = {"Fiat", "Iveco", "Renault", "Volkswagen", "Ford", "Mercedes-Benz"};
        const char *jobs[] = {"Tagliando", "Revisione", "Cambio gomme", "Freni", "Carrozzeria"};
        Record r(AppointmentRecord::layout());
        const QDate base(2026, 1, 1);
        for (int i = 0; i < kAppointments; ++i) {
            const QDate day = base.addDays(i % 365);
            r.setText("txtGiorno", day.toString(QStringLiteral("dd")));
            r.setText("txtMese", AppointmentRecord::monthNames().at(day.month() - 1));
            r.setText("lblAnno", QStringLiteral("2026"));
            // One appointment in a thousand has a date that does not read.
            r.setText("lblData", i % 1000 == 999 ? QStringLiteral("31/02/2026") : day.toString(QStringLiteral("dd/MM/yyyy")));
            r.setText("txtOreApp", QStringLiteral("%1").arg(8 + i % 10, 2, 10, QLatin1Char('0')));
            r.setText("txtMinutiApp", QStringLiteral("%1").arg(i % 60, 2, 10, QLatin1Char('0')));
            r.setText("lblOra", QStringLiteral("%1:%2").arg(8 + i % 10, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
            r.setText("txtAvviso", QString::number(i % 15));
            r.setText("txtConducente", QStringLiteral("Autista %1").arg(i % 300));
            r.setText("txtCodFisc", QStringLiteral("RSSMRA80A01H501U"));
            r.setText("txtRecapito", QStringLiteral("333 %1").arg(1000000 + i));
            r.setText("txtVeicolo", QStringLiteral("Furgone"));
            r.setText("txtMarca", QString::fromLatin1(makes[(i / 7) % 6]));
            r.setText("txtModello", QStringLiteral("Modello %1").arg(i % 12));
            r.setText("txtTarga", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')));
            r.setText("txtManutenzione", QString::fromLatin1(jobs[i % 5]));
            r.setText("txtDettagli", QStringLiteral("Controllo livelli, filtri e pastiglie secondo il piano del costruttore"));
            r.setText("txtCosto", QStringLiteral("0,00"));
            r.setText("chkDaConfermare", QStringLiteral("No"));
            r.setText("chkEffettuata", i % 2 ? QStringLiteral("S\u00ec") : QStringLiteral("No"));
            append(r.bytes());
        }
        finish();
        qputenv("QUINDORA_ARCHIVE_DIR", QFileInfo(path).absolutePath().toUtf8());
    }
};

Calendar &calendar()
{
    static Calendar c;
    return c;
}

void BM_ReadFloor(benchmark::State &state)
{
    readWhole(state, calendar().path);
}

// The whole file is read, damaged appointments counted on the way.
void BM_ImminentCheck(benchmark::State &state)
{
    calendar();
    AppointmentRecord::Imminence found;
    for (auto _ : state) {
        found = AppointmentRecord::checkImminent(kToday);
        benchmark::DoNotOptimize(found);
    }
    state.counters["imminent"] = found.any ? 1 : 0;
    state.counters["excluded"] = double(found.excluded);
}

} // namespace

BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ImminentCheck)->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
