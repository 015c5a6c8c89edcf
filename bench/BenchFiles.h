#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

// `path` replaced by a copy of itself: the cached pages of a file just
// written read at half the speed of a copy's, so every case, floor
// included, reads a copy.
inline void freshCopy(const QString &path)
{
    const QString copy = path + QStringLiteral(".copia");
    QFile::remove(copy);
    if (!QFile::copy(path, copy) || !QFile::remove(path) || !QFile::rename(copy, path))
        std::abort();
}

// A generated archive in a temporary folder, written in large chunks.
// QUINDORA_BENCH_KEEP=1 leaves it behind for profiling.
class GeneratedFile
{
    QTemporaryDir m_dir;   // first: the path is made from it

public:
    explicit GeneratedFile(const QString &name)
        : path(m_dir.filePath(name)), m_file(path)
    {
        if (qEnvironmentVariableIsSet("QUINDORA_BENCH_KEEP")) {
            m_dir.setAutoRemove(false);
            std::fprintf(stderr, "generated: %s\n", qPrintable(path));
        }
        if (!m_file.open(QIODevice::WriteOnly))
            std::abort();
    }
    void append(const QByteArray &record)
    {
        m_chunk += record;
        if (m_chunk.size() > (8 << 20))
            flush();
    }
    void finish()
    {
        flush();
        m_file.close();
        freshCopy(path);
    }
    QString folderFile(const QString &name) const { return m_dir.filePath(name); }

    const QString path;

private:
    void flush()
    {
        if (m_file.write(m_chunk) != m_chunk.size())
            std::abort();
        m_chunk.clear();
    }
    QFile m_file;
    QByteArray m_chunk;
};

// The floor every scan is measured against: reading the whole file.
inline void readWhole(benchmark::State &state, const QString &path)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        qint64 total = 0, n;
        while ((n = f.read(buffer.data(), buffer.size())) > 0)
            total += n;
        benchmark::DoNotOptimize(total);
    }
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}

// The floor every export is measured against: writing the same bytes, in
// chunks of the size the writer flushes.
inline void writeWhole(benchmark::State &state, const QString &path, const QByteArray &bytes)
{
    constexpr qsizetype chunk = 1 << 20;
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            std::abort();
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            if (f.write(bytes.constData() + at, std::min(chunk, bytes.size() - at)) < 0)
                std::abort();
        f.close();
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

// First runs: the benchmark starts itself again as `--once NAME ARGS...`,
// the fresh process does the work once and prints the milliseconds the task
// returns (its own timing, leaving set-up out) and any "name=value"
// counters it added, on one line.
using OnceTask = std::function<double(const QStringList &args)>;

inline std::map<std::string, OnceTask> &onceTasks()
{
    static std::map<std::string, OnceTask> tasks;
    return tasks;
}

// What a task reports beside its time.
inline QStringList &onceCounters()
{
    static QStringList counters;
    return counters;
}

inline int runOnce(int argc, char **argv)
{
    const auto task = onceTasks().find(argv[2]);
    if (task == onceTasks().end())
        return 2;
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const double ms = task->second(args);
    std::printf("%.3f %s\n", ms, qPrintable(onceCounters().join(QLatin1Char(' '))));
    return 0;
}

// One repetition of a first run: the time the fresh process measured.
inline void firstRun(benchmark::State &state, const char *task, const QStringList &args)
{
    const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
    for (auto _ : state) {
        QProcess child;
        child.start(self, QStringList{QStringLiteral("--once"), QString::fromLatin1(task)} + args);
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            std::abort();
        const QStringList words = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        state.SetIterationTime(words.value(0).toDouble() / 1e3);
        for (const QString &w : words.mid(1)) {
            const QStringList kv = w.trimmed().split(QLatin1Char('='));
            if (kv.size() == 2)
                state.counters[kv[0].toStdString()] = kv[1].toDouble();
        }
    }
}

inline double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Resident memory of this process, in MB.
inline double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

// Builds a list as its window does, again and again, and counts its lines.
template <typename Build>
void runList(benchmark::State &state, const Build &build)
{
    qsizetype listed = 0;
    for (auto _ : state) {
        auto lines = build();
        listed = lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["listed"] = double(listed);
}

// Minor page faults of this process so far.
inline long minorFaults()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

inline double minimumOf(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// main() of a benchmark with first runs.
#define QUINDORA_BENCH_MAIN()                                              \
    int main(int argc, char **argv)                                         \
    {                                                                       \
        if (argc >= 3 && std::strcmp(argv[1], "--once") == 0)               \
            return runOnce(argc, argv);                                     \
        benchmark::Initialize(&argc, argv);                                 \
        benchmark::RunSpecifiedBenchmarks();                                \
        benchmark::Shutdown();                                              \
        return 0;                                                           \
    }
