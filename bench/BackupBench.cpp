// The copy of safety of an archive folder of 100,000 vehicles (341 MB) and
// 1,000 photos, against `cp -r` of the same folder in the same run.
#include "core/Backup.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "BenchFiles.h"
#include "Vehicles.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kVehicles = 100000;
constexpr int kPhotos = 1000;

// Bytes that do not compress, as in a JPEG photo.
QByteArray photoBytes(int n, quint32 seed)
{
    QByteArray b(n + 3, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(b.data()), b.size() / 4);
    b.truncate(n);
    b[0] = char(0xFF);
    b[1] = char(0xD8);
    return b;
}

struct Folder : GeneratedFile {
    Folder()
        : GeneratedFile(QStringLiteral("Parco_Automezzi.pro"))
    {
        writeVehicles(*this, kVehicles);
        finish();
        qputenv("QUINDORA_ARCHIVE_DIR", QFile::encodeName(root()));
        QDir().mkpath(folderFile(QStringLiteral("Autoparco")));
        for (int i = 1; i <= kPhotos; ++i) {
            QFile f(folderFile(QStringLiteral("Autoparco/Scheda_Veicolo_%1.jpg").arg(i)));
            if (!f.open(QIODevice::WriteOnly) || f.write(photoBytes(60000 + (i * 7919) % 80000, quint32(i))) < 0)
                std::abort();
        }
        QFile ini(folderFile(QStringLiteral("unins000.dll")));
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[Accesso]\r\nValore=0\r\n") < 0)
            std::abort();
    }
    QString root() const { return QFileInfo(path).absolutePath(); }
    double megabytes() const
    {
        double bytes = double(QFileInfo(path).size());
        for (const QFileInfo &fi : QDir(folderFile(QStringLiteral("Autoparco"))).entryInfoList(QDir::Files))
            bytes += double(fi.size());
        return bytes / 1e6;
    }
};

Folder &folder()
{
    static Folder f;
    return f;
}

// The floor: the same folder copied by cp -r, to the same disk.
void BM_CopyFolderFloor(benchmark::State &state)
{
    const QString root = folder().root();
    QTemporaryDir out;
    int n = 0;
    for (auto _ : state) {
        const QString target = out.filePath(QString::number(n++));
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral("--"), root, target}) != 0)
            std::abort();
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["MB"] = folder().megabytes();
}

// The copy of safety: zip written beside its name, read back and checked,
// flushed to the disk, renamed.
void BM_BackupCopy(benchmark::State &state)
{
    const QString root = folder().root();
    QTemporaryDir out;
    QDateTime when(QDate(2026, 12, 5), QTime(9, 0));
    double zipMB = 0;
    for (auto _ : state) {
        const QString zip = Backup::create(root, out.path(), when);
        state.PauseTiming();
        zipMB = double(QFileInfo(zip).size()) / 1e6;
        QFile::remove(zip);
        when = when.addSecs(60);
        state.ResumeTiming();
    }
    state.counters["MB"] = folder().megabytes();
    state.counters["zipMB"] = zipMB;
}

} // namespace

#define REPEATED(b) BENCHMARK(b)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("min", minimumOf)

REPEATED(BM_CopyFolderFloor)->Iterations(1);
REPEATED(BM_BackupCopy)->Iterations(1);

QUINDORA_BENCH_MAIN();
