#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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
