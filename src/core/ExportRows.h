#pragma once

#include "core/ArchiveFile.h"
#include "core/RecordLayout.h"
#include "core/SpreadsheetWriter.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// Where one exported column takes its text from: record fields joined by
// one blank, or a text worked out from the whole record.
class ExportCells
{
public:
    // Field names the layout lacks read as blank.
    ExportCells(const RecordLayout &layout, const QStringList &fields, std::function<QString(const char *record)> compute = {});
    // The cell straight from the record's bytes, for the file.
    void write(const char *record, SheetCell &cell) const;
    // The same as a text, for a grid.
    QString text(const char *record) const;

private:
    QVector<FieldRef> m_fields;
    std::function<QString(const char *)> m_compute;
};

// The records behind the rows of an export, read without a copy: the
// records of the archives in turn, or chosen places in them. A record is
// valid until the next call.
class ExportRecords
{
public:
    ExportRecords(QStringList paths, int recordSize);
    // Row `row` (from 0) of all the archives' records in turn. Throws
    // ArchiveError when the archives no longer hold it.
    const char *row(qint64 row);
    // Record `position` (from 1) of archive `file`.
    const char *at(int file, qint64 position);

private:
    ArchiveFile &open(int file);

    QStringList m_paths;
    int m_recordSize;
    std::vector<std::unique_ptr<ArchiveFile>> m_files;
    std::vector<qint64> m_counts;
};
