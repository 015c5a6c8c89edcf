// The cost analysis over a generated folder of 1,000 vehicles, 100,000
// trips, 100,000 appointments (two years) and 100,000 costs (100 in each
// vehicle's cost archive), against the floor of reading the same archives;
// its first run in a fresh process; and, in the real window offscreen, the
// time to redraw the charts when another vehicle is chosen.
#include "core/Dates.h"
#include "core/RecordLayout.h"
#include "core/TripRecord.h"
#include "costs/CostAnalysis.h"
#include "costs/TfrmAnalisiCosti.h"
#include "fleet/CostRecord.h"
#include "fleet/VehicleRecord.h"
#include "kit/FormKit.h"
#include "kit/Platform.h"
#include "maintenance/AppointmentRecord.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QTableView>

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

namespace {

// The folder holds 1,000 vehicles and 100,000 records of each archive kind; the cost archives
// split their 100,000 into 100 per vehicle (kRecords / kVehicles).
constexpr int kVehicles = 1000;
constexpr int kRecords = 100000;

// Dates are written as day/month/year text, so 4 March 2025 becomes "04/03/2025".
QString date(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Plates are padded to three digits, so vehicle 7 gets "CA007BE"; with indices 0 to 999 every
// plate is distinct and of the same width.
QString plate(int i)
{
    return QStringLiteral("CA%1BE").arg(i, 3, 10, QLatin1Char('0'));
}

// Owns the temporary folder of generated archives; files lists each written path in write order,
// and the read floor walks that list.
struct Folder {
    QTemporaryDir dir;
    QStringList files;

    // Builds count records with one reused Record that fill sets for index i, joins their bytes
    // into one chunk and writes it in a single call; a file that cannot be opened aborts the run.
    void write(const QString &name, const RecordLayout &layout, int count, const std::function<void(Record &, int)> &fill)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        Record r(layout);
        QByteArray chunk;
        for (int i = 0; i < count; ++i) {
            fill(r, i);
            chunk += r.bytes();
        }
        f.write(chunk);
        f.close();
        // Each path goes through freshCopy before it joins files.
        freshCopy(path);
        files << path;
    }

    Folder()
    {
        // With QUINDORA_BENCH_KEEP set, the folder outlives the run and its path is printed to
        // stderr.
        if (qEnvironmentVariableIsSet("QUINDORA_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "generated: %s\n", qPrintable(dir.path()));
        }
        // The archive folder variable points at the generated folder before any analysis runs in
        // this process.
        qputenv("QUINDORA_ARCHIVE_DIR", dir.path().toUtf8());
        QFile::copy(QStringLiteral(QUINDORA_SHIPPED_DIR "/unins000.dll"), dir.filePath(QStringLiteral("unins000.dll")));
        const char *types[] = {"Furgone", "Autovettura", "Autocarro"};
        const char *brands[] = {"Fiat", "Iveco", "Renault", "Ford"};
        // Vehicle i takes type i%3, brand i%4 and model i%9, so vehicle 5 is an Autocarro, an
        // Iveco, "Modello 5", plate CA005BE.
        write(QStringLiteral("Parco_Automezzi.pro"), VehicleRecord::layout(), kVehicles, [&](Record &r, int i) {
            r.setText("txtTipo", QString::fromLatin1(types[i % 3]));
            r.setText("txtMarca", QString::fromLatin1(brands[i % 4]));
            r.setText("txtModello", QStringLiteral("Modello %1").arg(i % 9));
            r.setText("txtTarga", plate(i));
        });
        const QDate base(2025, 1, 1);
        // Trip i belongs to vehicle i%1000 and leaves i%730 days after 1 Jan 2025, which spans two
        // years; trip 1234 is vehicle 234's and leaves on 20/05/2026 with "8,5" litres.
        write(TripRecord::fileName(), TripRecord::layout(), kRecords, [&](Record &r, int i) {
            r.setText("txtTarga", plate(i % kVehicles));
            r.setText("txtDataPartenza", date(base.addDays(i % 730)));
            r.setText("txtKmPercorsi", QString::number(50 + i % 400));
            r.setText("txtLitriTot", QStringLiteral("%1,5").arg(4 + i % 30));
            r.setText("txtImportoTot", QStringLiteral("%1,2345").arg(8 + i % 60));
        });
        // One 50,000-record file per year; appointment i falls on day 1+i%28 of month i%12, and
        // odd i are ticked as done.
        for (int year : {2025, 2026})
            write(QStringLiteral("%1.sca").arg(year), AppointmentRecord::layout(), kRecords / 2, [&](Record &r, int i) {
                r.setText("txtTarga", plate(i % kVehicles));
                r.setText("txtGiorno", QStringLiteral("%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
                r.setText("txtMese", FormRules::monthNames().at(i % 12));
                r.setText("lblAnno", QString::number(year));
                r.setText("chkEffettuata", i % 2 ? tickedText() : QStringLiteral("No"));
                r.setText("txtCosto", QStringLiteral("%1,50").arg(40 + i % 300));
            });
        // One archive per vehicle v from 1 to 1,000, named like CostRecord::path(v); cost i is
        // dated (7v+13i)%730 days after 1 Jan 2025, so v=1, i=2 gives day 33, 03/02/2025.
        for (int v = 1; v <= kVehicles; ++v)
            write(QFileInfo(CostRecord::path(v)).fileName(), CostRecord::layout(), kRecords / kVehicles, [&](Record &r, int i) {
                r.setText("txtData", date(base.addDays((v * 7 + i * 13) % 730)));
                r.setText("txtCausale", QStringLiteral("Pedaggio"));
                r.setText("txtImporto", QStringLiteral("%1,75").arg(5 + i % 90));
            });
    }
};

// The static local builds the folder on its first call only, so every case shares it and
// generation stays outside the timed loops.
Folder &folder()
{
    static Folder f;
    return f;
}

// Reads every generated file whole in unbuffered 1 MB reads, the least any pass over them can
// cost; MB reports the bytes of the last pass.
void BM_CostReadFloor(benchmark::State &state)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (auto _ : state) {
        total = 0;
        for (const QString &path : folder().files) {
            QFile f(path);
            f.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            qint64 n;
            while ((n = f.read(buffer.data(), buffer.size())) > 0)
                total += n;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["MB"] = double(total) / 1e6;
}

// Calling folder() first keeps generation out of the first timed iteration; the counters report
// the sizes of the last result.
void BM_CostAnalysisYear(benchmark::State &state)
{
    folder();
    CostAnalysis::Result r;
    for (auto _ : state) {
        r = CostAnalysis::analyse(CostAnalysis::Period::year(2026), {});
        benchmark::DoNotOptimize(r);
    }
    state.counters["vehicles"] = double(r.vehicles.size());
    state.counters["unplaced"] = double(r.unplaced.size());
}

// The task registers at load under "analysis"; it takes the folder as its first argument, sets the
// archive variable itself and returns the milliseconds of one analysis of 2026.
const bool analysisOnce = onceTasks().emplace("analysis", [](const QStringList &args) {
    qputenv("QUINDORA_ARCHIVE_DIR", args.at(0).toUtf8());
    return millisecondsOf([] { benchmark::DoNotOptimize(CostAnalysis::analyse(CostAnalysis::Period::year(2026), {})); });
}).second;

// Each repetition runs one iteration, its time set by hand.
void BM_CostAnalysisFirstRun(benchmark::State &state)
{
    firstRun(state, "analysis", {folder().dir.path()});
}

// The window filled; then another vehicle chosen, its two charts drawn again.
const bool switchOnce = onceTasks().emplace("switch", [](const QStringList &args) {
    qputenv("QUINDORA_ARCHIVE_DIR", args.at(0).toUtf8());
    // The offscreen platform has to be set before QApplication is built, since the application
    // picks its platform when it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "cost_bench";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    FormKit::applyFormats();
    Platform::Script script;
    Platform::setScript(&script);
    TfrmAnalisiCosti window;
    window.show();
    // Lets the window fill and show before any switch is timed.
    QApplication::processEvents();
    double longest = 0;
    // Rows 1 to 10 are chosen in turn, and only the slowest of the ten switches is returned.
    for (int row = 1; row < 11; ++row) {
        longest = std::max(longest, millisecondsOf([&] {
            window.grdCosti->setCurrentIndex(window.grdCosti->model()->index(row, 0));
            // repaint draws at once, so the timed part includes drawing both charts and not just
            // the selection change.
            window.repaint();
        }));
    }
    // The script is unset before it goes out of scope, so the platform keeps no pointer to it.
    Platform::setScript(nullptr);
    return longest;
}).second;

void BM_CostChartsSwitch(benchmark::State &state)
{
    firstRun(state, "switch", {folder().dir.path()});
}

} // namespace

// Five repetitions in milliseconds, only their aggregates reported, plus a "min" statistic
// computed by minimumOf.
#define REPEATED(b) BENCHMARK(b)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("min", minimumOf)

REPEATED(BM_CostReadFloor)->MinTime(0.5);
REPEATED(BM_CostAnalysisYear)->MinTime(0.5);
REPEATED(BM_CostAnalysisFirstRun)->Iterations(1)->UseManualTime();
REPEATED(BM_CostChartsSwitch)->Iterations(1)->UseManualTime();

QUINDORA_BENCH_MAIN();
