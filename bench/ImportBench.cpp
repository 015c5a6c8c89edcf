// The import of 10,000 vehicles from an XLSX that LibreOffice wrote, read,
// checked and written (copy of safety included) into an empty folder,
// against the time LibreOffice headless takes to turn the same file into
// a CSV.
#include "core/ArchiveFile.h"
#include "core/Backup.h"
#include "core/ImportRules.h"
#include "core/SheetRead.h"
#include "fleet/VehicleRecord.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

namespace {

// The number of vehicle rows written to the sheet and expected back from the import.
constexpr int kVehicles = 10000;

// Holds the temporary folder with the generated CSV and the XLSX LibreOffice made from it, plus
// the path of soffice.
struct Sheet {
    QTemporaryDir dir;
    QString office;
    QString xlsx;

    // LibreOffice headless converting `file` into `format` in `outdir`.
    bool convert(const QString &file, const QString &format, const QString &outdir) const
    {
        // The profile goes in a folder inside the temporary folder, so the conversions never touch
        // the user's own LibreOffice profile.
        QProcess p;
        p.start(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76"), QStringLiteral("--convert-to"), format,
                         QStringLiteral("--outdir"), outdir, file});
        // Waits at most 300,000 ms, five minutes; a timeout or a non-zero exit code gives false.
        return p.waitForFinished(300000) && p.exitCode() == 0;
    }

    Sheet()
    {
        if (qEnvironmentVariableIsSet("QUINDORA_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "generated: %s\n", qPrintable(dir.path()));
        }
        // soffice is looked up on PATH, and without it the bench aborts.
        office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (office.isEmpty()) {
            std::fprintf(stderr, "LibreOffice (soffice) is needed: bash quindora.sh test installs it\n");
            std::abort();
        }
        const QString csv = dir.filePath(QStringLiteral("flotta.csv"));
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        // The header row is made from the captions of the import target's fields, in their order,
        // so the import can match every column by its title.
        QStringList titles;
        const Import::Target &target = VehicleRecord::importTarget();
        for (const Import::Field &field : target.fields)
            titles << QString::fromUtf8(field.caption);
        QByteArray text = titles.join(QLatin1Char(',')).toUtf8() + '\n';
        const char *types[] = {"Furgone", "Autovettura", "Autocarro"};
        const char *brands[] = {"Fiat", "Iveco", "Renault", "Ford"};
        // Row i takes type i%3, brand i%4 and plate AB plus i padded to five digits (row 42 gets
        // AB00042CD), so no two plates are alike; dates are ISO, 1 Jan 2026 plus i%700 days, and
        // numbers are 1000+7i.
        for (int i = 0; i < kVehicles; ++i) {
            QStringList row;
            for (const Import::Field &field : target.fields) {
                const QByteArray name(field.field);
                if (name == "txtTipo")
                    row << QLatin1String(types[i % 3]);
                else if (name == "txtMarca")
                    row << QLatin1String(brands[i % 4]);
                else if (name == "txtTarga")
                    row << QStringLiteral("AB%1CD").arg(i, 5, 10, QLatin1Char('0'));
                else if (field.kind == Import::Kind::Date)
                    row << QDate(2026, 1, 1).addDays(i % 700).toString(Qt::ISODate);
                else if (field.kind == Import::Kind::Number)
                    row << QString::number(1000 + i * 7);
                else
                    row << QStringLiteral("%1 %2").arg(QString::fromUtf8(field.caption)).arg(i % 50);
            }
            // Values are joined by commas without any quoting.
            text += row.join(QLatin1Char(',')).toUtf8() + '\n';
        }
        f.write(text);
        f.close();
        // LibreOffice writes flotta.xlsx next to the CSV; a failed conversion aborts.
        if (!convert(csv, QStringLiteral("xlsx"), dir.path()))
            std::abort();
        xlsx = dir.filePath(QStringLiteral("flotta.xlsx"));
    }
};

// Built once, on first use.
Sheet &sheet()
{
    static Sheet s;
    return s;
}

// Times LibreOffice turning the same XLSX back into a CSV in the "csv" subfolder, each iteration's
// time set by hand.
void BM_ImportOfficeToCsv(benchmark::State &state)
{
    const Sheet &s = sheet();
    const QString out = s.dir.filePath(QStringLiteral("csv"));
    QDir().mkpath(out);
    for (auto _ : state) {
        const double ms = millisecondsOf([&] {
            if (!s.convert(s.xlsx, QStringLiteral("csv"), out))
                std::abort();
        });
        state.SetIterationTime(ms / 1000);
    }
}

// What Importa does: read and check for the preview, then the copy of
// safety, the check again and the one write.
void BM_ImportPreviewAndWrite(benchmark::State &state)
{
    const Sheet &s = sheet();
    // The archive folder variable points at "archivi" before VehicleRecord::path() is asked for
    // it.
    const QString folder = s.dir.filePath(QStringLiteral("archivi"));
    qputenv("QUINDORA_ARCHIVE_DIR", folder.toUtf8());
    const Import::Target &target = VehicleRecord::importTarget();
    int added = 0;
    for (auto _ : state) {
        // An installed folder: the password file is there, the vehicles are not.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile::copy(QStringLiteral(QUINDORA_SHIPPED_DIR "/unins000.dll"), folder + QStringLiteral("/unins000.dll"));
        const QString archive = VehicleRecord::path();
        const double ms = millisecondsOf([&] {
            // Only the first sheet is read, and its first row serves as the header row.
            const SheetRead::Book book = SheetRead::readFile(s.xlsx);
            const SheetRead::Table &table = book.sheets.at(0);
            const QVector<int> columns = Import::matchColumns(target, table.rows.at(0));
            // The archive keys are read twice, once for the preview and again after the backup, as
            // the comment above describes.
            const Import::Checked preview = Import::check(target, table, columns, Import::archiveKeys(target, archive));
            benchmark::DoNotOptimize(preview);
            Backup::create(archiveFolder(), Backup::folder(), QDateTime::currentDateTime());
            // The preview is copied, so marking duplicates leaves it as it was shown.
            Import::Checked now = preview;
            Import::markDuplicates(target, now, Import::archiveKeys(target, archive));
            Import::append(archive, target.layout->size(), Import::records(now, false, &added));
        });
        state.SetIterationTime(ms / 1000);
    }
    // Each run has one iteration on an emptied folder, so all 10,000 rows must have been added;
    // any other count aborts.
    if (added != kVehicles)
        std::abort();
    state.counters["vehicles"] = added;
}

} // namespace

// One iteration per repetition with hand-set time, only aggregates and the minimum reported.
#define REPEATED(b) BENCHMARK(b)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime()->ReportAggregatesOnly(true)->ComputeStatistics("min", minimumOf)

// Three repetitions of the LibreOffice conversion and five of the import.
REPEATED(BM_ImportOfficeToCsv)->Repetitions(3);
REPEATED(BM_ImportPreviewAndWrite)->Repetitions(5);

QUINDORA_BENCH_MAIN();
