// Scans of a generated vehicle archive of 100,000 records (341 MB), against
// the floor of reading the same file into memory with no decoding.
#include "core/ArchiveFile.h"
#include "core/CountedString.h"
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
    Archive()
        : GeneratedFile(QStringLiteral("Parco_Automezzi.pro"))
    {
        writeVehicles(*this, kVehicles);
        finish();
    }
};

Archive &archive()
{
    static Archive a;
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
        QStringList lines;
        scanLines(path, VehicleRecord::layout().size(), VehicleLists::searchLine(),
                  [&rule](const char *r) { return rule.matches(r); }, lines);
        sortLines(lines);
        hits = lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["hits"] = double(hits);
}

// The road tax list's lines, unsorted.
QStringList roadTaxLines(const QString &path)
{
    const RecordLayout &l = VehicleRecord::layout();
    const int field = l.indexOf(QStringLiteral("txtScadBollo"));
    const int offset = l.offset(field), capacity = l.capacity(field);
    const QDate today(2024, 6, 10);
    QStringList lines;
    scanLines(path, l.size(), VehicleLists::deadlineLine(VehicleLists::Deadline::Bollo),
              [&](const char *r) { return VehicleLists::isDue(r + offset, capacity, today); }, lines);
    return lines;
}

// The road tax list as its window fills it: built and sorted.
QStringList roadTaxList(const QString &path)
{
    QStringList lines = roadTaxLines(path);
    sortLines(lines);
    return lines;
}

void BM_DeadlineListAll(benchmark::State &state)
{
    const QString path = archive().path;   // made before the clock starts
    qsizetype listed = 0;
    for (auto _ : state) {
        QStringList lines = roadTaxList(path);
        listed = lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["listed"] = double(listed);
}

// The list the first time, in a fresh process; its counters tell what the
// process held once the list was built, and what it still held after the
// list was let go as its window lets it go, beyond what it held before.
const bool listOnce = onceTasks().emplace("list", [](const QStringList &args) {
    const double before = residentMB();
    QStringList lines;
    const double ms = millisecondsOf([&] { lines = roadTaxList(args.at(0)); });
    const double built = residentMB();
    lines = QStringList();
    releaseListMemory();
    onceCounters() << QStringLiteral("listedMB=%1").arg(built - before) << QStringLiteral("keptMB=%1").arg(residentMB() - before);
    return ms;
}).second;

void BM_DeadlineListFirstRun(benchmark::State &state)
{
    firstRun(state, "list", {archive().path});
}

// The deadline list in two halves: building the lines, and sorting them.
void BM_DeadlineLinesUnsorted(benchmark::State &state)
{
    const QString path = archive().path;
    for (auto _ : state) {
        QStringList lines = roadTaxLines(path);
        benchmark::DoNotOptimize(lines);
    }
}

void BM_SortLines(benchmark::State &state)
{
    QStringList all;
    scanLines(archive().path, VehicleRecord::layout().size(), VehicleLists::deadlineLine(VehicleLists::Deadline::Bollo), {}, all);
    for (auto _ : state) {
        QStringList lines = all;
        sortLines(lines);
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
REPEATED(BM_DeadlineListFirstRun)->Iterations(1)->UseManualTime();
REPEATED(BM_DeadlineLinesUnsorted)->MinTime(0.5);
REPEATED(BM_SortLines)->MinTime(0.5);
REPEATED(BM_WriteFloor)->Iterations(2);
REPEATED(BM_ExportWriter)->Iterations(2);
REPEATED(BM_ExportWriterFirstRun)->Iterations(1)->UseManualTime();

QUINDORA_BENCH_MAIN();
