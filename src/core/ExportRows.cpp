/*
 * Turns export column descriptions into spreadsheet columns and cell texts, and finds the record
 * bytes behind each export row. ExportCells resolves field names against a RecordLayout once.
 * Then, for each record, it either calls the compute function or joins the fields' texts with
 * blanks. ExportRecords opens each archive on first use and counts its records at that moment, so
 * a row number walks the archives in path order.
 */
#include "core/ExportRows.h"

#include "core/CountedString.h"

QStringList ExportColumn::fieldNames() const
{
    // A null field pointer gives no names, and runs of blanks are skipped, so "a  b" gives two
    // names.
    return field ? QString::fromLatin1(field).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

QVector<SheetColumn> sheetColumns(const QVector<ExportColumn> &columns)
{
    QVector<SheetColumn> out;
    out.reserve(columns.size());
    for (const ExportColumn &c : columns)
        out.append(c.sheetColumn());
    return out;
}

ExportCells::ExportCells(const RecordLayout &layout, const QStringList &fields, std::function<QString(const char *)> compute)
    : m_compute(std::move(compute))
{
    for (const QString &f : fields) {
        const int i = layout.indexOf(f);
        m_fields.append(i >= 0 ? layout.field(i) : FieldRef{0, 0});
    }
}

void ExportCells::write(const char *record, SheetCell &cell) const
{
    // A compute function takes precedence, and the fields are then not read.
    if (m_compute) {
        cell.append(m_compute(record));
        return;
    }
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            cell.append(' ');
        cell.append(m_fields[i].text(record));
    }
}

QString ExportCells::text(const char *record) const
{
    if (m_compute)
        return m_compute(record);
    QByteArray joined;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (i > 0)
            joined.append(' ');
        const QByteArrayView t = m_fields[i].text(record);
        joined.append(t.data(), t.size());
    }
    // The bytes are decoded as Windows-1252 once, after joining.
    return Cp1252::decode(joined);
}

ExportRecords::ExportRecords(QStringList paths, int recordSize)
    : m_paths(std::move(paths)), m_recordSize(recordSize), m_files(size_t(m_paths.size())), m_counts(size_t(m_paths.size()), -1)
{
}

ArchiveFile &ExportRecords::open(int file)
{
    std::unique_ptr<ArchiveFile> &f = m_files[size_t(file)];
    if (!f) {
        f = std::make_unique<ArchiveFile>();
        f->openOrCreate(m_paths.at(file), m_recordSize);
        // The count is taken when the archive is opened and kept, so rows are numbered against the
        // archive as it was at that moment.
        m_counts[size_t(file)] = f->recordCount();
    }
    return *f;
}

const char *ExportRecords::at(int file, qint64 position)
{
    return open(file).viewAt(position).data();
}

const char *ExportRecords::row(qint64 row)
{
    for (int file = 0; file < m_paths.size(); ++file) {
        open(file);
        if (row < m_counts[size_t(file)])
            return at(file, row + 1);
        row -= m_counts[size_t(file)];
    }
    // Reached when the row lies beyond the sum of all the counts taken.
    throw ArchiveError("the archives are shorter than when they were counted");
}
