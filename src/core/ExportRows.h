#pragma once

#include "core/ArchiveFile.h"
#include "core/RecordLayout.h"
#include "core/SpreadsheetWriter.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// One column of an export: its grid column and its column in the file.
struct ExportColumn {
    const char *name;    // of the grid column
    const char *title;   // in the grid, and in the file unless fileTitle is given
    int gridWidth;
    int fileWidth;
    // Record field names separated by a blank; the cell holds their texts
    // joined by one blank. Names the layout lacks read as blank.
    const char *field;
    bool readOnly;                     // typing in the grid is refused
    const char *fileTitle = nullptr;   // only where the file's title differs
    // Or a text worked out from the whole record, in place of the fields.
    std::function<QString(const char *record)> compute = {};

    QStringList fieldNames() const;
    SheetColumn sheetColumn() const { return {QString::fromUtf8(fileTitle ? fileTitle : title), fileWidth}; }
};
QVector<SheetColumn> sheetColumns(const QVector<ExportColumn> &columns);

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
