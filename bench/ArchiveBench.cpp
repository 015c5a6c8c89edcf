// Scans of a generated vehicle archive of 100,000 records (341 MB), against
// the floor of reading the same file into memory with no decoding.
#include "core/ArchiveFile.h"
#include "core/CountedString.h"
#include "core/ExportRows.h"
#include "core/ListMemory.h"
#include "core/ListRules.h"
#include "core/SpreadsheetWriter.h"
#include "fleet/VehicleLists.h"
#include "fleet/VehicleRecord.h"

#include <QDate>
#include <QFile>

#include "BenchFiles.h"
#include "Vehicles.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kVehicles = 100000;

struct Archive : GeneratedFile {
    explicit Archive(int vehicles)
        : GeneratedFile(QStringLiteral("Parco_Automezzi.pro"))
    {
        writeVehicles(*this, vehicles);
        finish();
    }
};

Archive &archive()
{
    static Archive a(kVehicles);
    return a;
}

// Three times as many vehicles (1 GB), made only when its cases run.
Archive &largeArchive()
{
    static Archive a(3 * kVehicles);
    return a;
}

void BM_ReadFloor(benchmark::State &state)
{
    readWhole(state, archive().path);
}

void BM_SearchTwoCriteria(benchmark::State &state)
{
    const MatchRule rule(VehicleRecord::layout(), {{"txtMarca", QStringLiteral("fi")}, {"txtModello", QStringLiteral("PUNTO")}});
    const QString path = archive().path;
    qsizetype hits = 0;
    for (auto _ : state) {
        ListLines lines;
        scanLinesInHalves(path, VehicleLists::searchLine(), [&rule](const char *r) { return rule.matches(r); }, lines);
        lines.sort();
        hits = lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["hits"] = double(hits);
}

// The road tax list's lines, unsorted.
ListLines roadTaxLines(const QString &path)
{
    const FieldRef bollo = VehicleRecord::layout().field("txtScadBollo");
    const QDate today(2024, 6, 10);
    ListLines lines;
    scanLinesInHalves(path, VehicleLists::deadlineLine(VehicleLists::Deadline::Bollo),
                      [&](const char *r) { return VehicleLists::isDue(r, bollo, today); }, lines);
    return lines;
}

// The road tax list as its window fills it: built and sorted.
ListLines roadTaxList(const QString &path)
{
    ListLines lines = roadTaxLines(path);
    lines.sort();
    return lines;
}

void BM_DeadlineListAll(benchmark::State &state)
{
    const QString path = archive().path;   // made before the clock starts
    runList(state, [&] { return roadTaxList(path); });
}

void BM_DeadlineListAllDropped(benchmark::State &state)
{
    const QString path = archive().path;
    runList(state, [&] { ListMemory::dropPooledPages(); return roadTaxList(path); });
}

void BM_DeadlineListAll300kDropped(benchmark::State &state)
{
    const QString path = largeArchive().path;
    runList(state, [&] { ListMemory::dropPooledPages(); return roadTaxList(path); });
}

void BM_ReadFloor300k(benchmark::State &state)
{
    readWhole(state, largeArchive().path);
}

void BM_DeadlineListAll300k(benchmark::State &state)
{
    const QString path = largeArchive().path;
    runList(state, [&] { return roadTaxList(path); });
}

// The list the first time, in a fresh process, asked for the moment the
// process starts, with no memory made ready for it. The counters tell what
// the process held once the list was built and the minor page faults its
// building took, what it kept once the window let the list go (kept for the
// next opening), and what it still held once that memory went back, as
// after a minute idle; and the bytes of the list's lines, beside them.
const bool listOnce = onceTasks().emplace("list", [](const QStringList &args) {
    const double before = residentMB();
    const long faultsBefore = minorFaults();
    ListLines lines;
    const double ms = millisecondsOf([&] {
        lines = roadTaxList(args.at(0));
        // As the list window does once its list is built.
        ListMemory::dropPooledPages();
    });
    const long faults = minorFaults() - faultsBefore;
    const double built = residentMB();
    size_t bytes = 0;
    for (qsizetype i = 0; i < lines.size(); ++i)
        bytes += size_t(lines.bytes(i).size());
    lines = ListLines();
    const double kept = residentMB();
    releaseListMemory();
    onceCounters() << QStringLiteral("linesMB=%1").arg(double(bytes) / 1e6) << QStringLiteral("listedMB=%1").arg(built - before)
                   << QStringLiteral("faults=%1").arg(faults) << QStringLiteral("keptMB=%1").arg(kept - before)
                   << QStringLiteral("idleMB=%1").arg(residentMB() - before);
    return ms;
}).second;

void BM_DeadlineListFirstRun(benchmark::State &state)
{
    firstRun(state, "list", {archive().path});
}

void BM_DeadlineListFirstRun300k(benchmark::State &state)
{
    firstRun(state, "list", {largeArchive().path});
}

// The list opened a second time in the same process, after the window let
// the first one go.
const bool reopenOnce = onceTasks().emplace("reopen", [](const QStringList &args) {
    {
        ListLines first = roadTaxList(args.at(0));
        benchmark::DoNotOptimize(first);
    }
    const long faultsBefore = minorFaults();
    ListLines lines;
    const double ms = millisecondsOf([&] { lines = roadTaxList(args.at(0)); });
    onceCounters() << QStringLiteral("faults=%1").arg(minorFaults() - faultsBefore);
    return ms;
}).second;

void BM_DeadlineListReopened(benchmark::State &state)
{
    firstRun(state, "reopen", {archive().path});
}

// The deadline list in two halves: building the lines, and sorting them.
void BM_DeadlineLinesUnsorted(benchmark::State &state)
{
    const QString path = archive().path;
    for (auto _ : state) {
        ListLines lines = roadTaxLines(path);
        benchmark::DoNotOptimize(lines);
    }
}

void BM_SortLines(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ListLines lines;
        scanLines(archive().path, VehicleLists::deadlineLine(VehicleLists::Deadline::Bollo), {}, lines);
        state.ResumeTiming();
        lines.sort();
        benchmark::DoNotOptimize(lines);
    }
}

// The export window holds the decoded rows; the writer turns them into the file.
QVector<QStringList> exportRows(const QString &path)
{
    QVector<QStringList> out;
    QVector<int> fields;
    for (const auto &c : VehicleLists::exportColumns())
        fields.append(VehicleRecord::layout().indexOf(QLatin1String(c.field)));
    ArchiveFile f;
    f.openOrCreate(path, VehicleRecord::layout().size());
    Record r(VehicleRecord::layout());
    while (!f.atEnd()) {
        r.setBytes(f.readNext());
        QStringList row;
        for (int i : fields)
            row << r.text(i);
        out.append(row);
    }
    return out;
}

void writeExport(const QString &path, const QVector<QStringList> &rows)
{
    SpreadsheetWriter::writeFile(path, VehicleLists::exportSheetName(), VehicleLists::sheetColumns(), int(rows.size()),
                                 [&rows](int r, int c) { return rows[r][c]; });
}

QString exportPath()
{
    return archive().folderFile(QStringLiteral("Parco_Automezzi.xls"));
}

const QVector<QStringList> &archiveRows()
{
    static const QVector<QStringList> rows = exportRows(archive().path);
    return rows;
}

void BM_ExportWriter(benchmark::State &state)
{
    const QString path = exportPath();
    const QVector<QStringList> &rows = archiveRows();
    for (auto _ : state)
        writeExport(path, rows);
    state.counters["rows"] = double(archiveRows().size());
}

// The export as its window makes it: every row read from the archive and
// written, the cells straight from the records' bytes.
void writeAllRows(const QString &archivePath, const QString &path)
{
    const RecordLayout &layout = VehicleRecord::layout();
    QVector<ExportCells> cells;
    for (const auto &c : VehicleLists::exportColumns())
        cells.append(ExportCells(layout, {QLatin1String(c.field)}));
    ExportRecords records({archivePath}, layout.size());
    ArchiveFile counted;
    counted.openOrCreate(archivePath, layout.size());
    const int rows = int(counted.recordCount());
    counted.close();
    const char *record = nullptr;
    SpreadsheetWriter::writeFile(path, VehicleLists::exportSheetName(), VehicleLists::sheetColumns(), rows,
                                 [&](int r, int c, SheetCell &cell) {
                                     if (c == 0)
                                         record = records.row(r);
                                     cells[c].write(record, cell);
                                 });
}

void BM_ExportAllRows(benchmark::State &state)
{
    const QString path = exportPath();
    for (auto _ : state)
        writeAllRows(archive().path, path);
}

// Writing the bytes the export writes, with nothing to work out.
void BM_WriteFloor(benchmark::State &state)
{
    writeExport(exportPath(), archiveRows());
    QFile written(exportPath());
    if (!written.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray bytes = written.readAll();
    written.close();
    writeWhole(state, archive().folderFile(QStringLiteral("floor.xls")), bytes);
}

// The export the first time, in a fresh process: the rows are read before
// the clock starts, as the window holds them.
const bool exportOnce = onceTasks().emplace("export", [](const QStringList &args) {
    const QVector<QStringList> rows = exportRows(args.at(0));
    return millisecondsOf([&] { writeExport(args.at(1), rows); });
}).second;

void BM_ExportWriterFirstRun(benchmark::State &state)
{
    firstRun(state, "export", {archive().path, exportPath()});
}

} // namespace

// Five repetitions each, reported as mean, median and minimum.
#define REPEATED(b) BENCHMARK(b)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("min", minimumOf)

REPEATED(BM_ReadFloor)->MinTime(0.5);
REPEATED(BM_SearchTwoCriteria)->MinTime(0.5);
REPEATED(BM_DeadlineListAll)->MinTime(0.5);
REPEATED(BM_DeadlineListAllDropped)->MinTime(0.5);
REPEATED(BM_DeadlineListFirstRun)->Iterations(1)->UseManualTime();
REPEATED(BM_DeadlineListReopened)->Iterations(1)->UseManualTime();
REPEATED(BM_DeadlineLinesUnsorted)->MinTime(0.5);
REPEATED(BM_SortLines)->MinTime(0.5);
REPEATED(BM_WriteFloor)->Iterations(2);
REPEATED(BM_ExportWriter)->Iterations(2);
REPEATED(BM_ExportWriterFirstRun)->Iterations(1)->UseManualTime();
REPEATED(BM_ExportAllRows)->Iterations(2);
REPEATED(BM_ReadFloor300k)->MinTime(0.5);
REPEATED(BM_DeadlineListAll300k)->MinTime(0.5);
REPEATED(BM_DeadlineListAll300kDropped)->MinTime(0.5);
REPEATED(BM_DeadlineListFirstRun300k)->Iterations(1)->UseManualTime();

QUINDORA_BENCH_MAIN();
