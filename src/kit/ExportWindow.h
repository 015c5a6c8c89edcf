#pragma once

#include "kit/SmallWindow.h"
#include "core/ExportRows.h"
#include "core/SpreadsheetWriter.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>
#include <memory>

class QLabel;
class QTableView;
class Record;
class RecordLayout;

// Where the rows of an export grid come from, read a block at a time so
// that an archive of any size costs the same memory.
class GridSource
{
public:
    virtual ~GridSource() = default;
    virtual int rowCount() const = 0;
    // The texts of rows [first, first + count), one list per row with one
    // text per column. Throws ArchiveError when they cannot be read.
    virtual QVector<QStringList> rows(int first, int count) const = 0;
    // What the "N." column shows for a row.
    virtual QString rowNumber(int row) const { return QString::number(row + 1); }
    // Records left out because a value the selection needs could not be read.
    virtual int excluded() const { return 0; }
    // For the file: writes the cells of rows asked for in order, straight
    // from the records; none where the rows are texts only.
    virtual SpreadsheetWriter::CellWriter cellWriter() const { return {}; }
};

// Which records of the archives become rows, and in what order. Empty
// functions: every record, in reading order.
struct GridSelection {
    // A record whose filter throws UnreadableValue is left out and counted.
    std::function<bool(const char *record)> filter;
    // Rows in ascending key order, equal keys in reading order; "N." then
    // shows each row's place in reading order.
    std::function<QString(const char *record)> sortKey;
};

// The rows of one or more archives read one after another: one per record
// the selection keeps, the columns' fields decoded.
class ArchiveGridSource : public GridSource
{
public:
    // Counts (or, with a selection, picks and sorts) the records now; throws
    // ArchiveError when an archive cannot be opened.
    ArchiveGridSource(const QStringList &paths, const RecordLayout &layout, const QVector<ExportColumn> &columns,
                      const GridSelection &selection = {});
    int rowCount() const override { return m_rows; }
    QVector<QStringList> rows(int first, int count) const override;
    QString rowNumber(int row) const override;
    int excluded() const override { return m_excluded; }
    SpreadsheetWriter::CellWriter cellWriter() const override;

private:
    const char *record(ExportRecords &records, int row) const;

    QStringList m_paths;
    int m_recordSize;
    QVector<ExportCells> m_cells;
    int m_rows = 0;
    int m_excluded = 0;
    // With a selection: where each row's record is, and its reading order.
    struct Picked {
        int file;
        qint64 position;
        int number;
    };
    QVector<Picked> m_picked;
    bool m_selected = false;
};

// Rows to export; cells can be typed over where the column allows it. What
// is typed is kept beside the rows; the rows themselves are read on demand.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    GridModel(QVector<ExportColumn> columns, QObject *parent);
    ~GridModel() override;
    void setSource(std::unique_ptr<GridSource> source);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    const QVector<ExportColumn> &columns() const { return m_columns; }
    // Text of an exported cell (the row number column is not exported).
    // Throws ArchiveError when its row cannot be read.
    QString cell(int row, int column) const;
    // The same for the file, rows in order: what was typed, else the
    // source's cell straight from its record.
    SpreadsheetWriter::CellWriter cellWriter() const;

    static constexpr int kBlockRows = 512;

private:
    const QStringList &row(int r) const;

    QVector<ExportColumn> m_columns;
    std::unique_ptr<GridSource> m_source;
    int m_rows = 0;
    QHash<qint64, QString> m_typed;                        // row * columns + column
    mutable QHash<int, QVector<QStringList>> m_blocks;     // a few blocks of rows
    mutable QList<int> m_recent;                           // least recently used first
};

struct ExportSetup {
    QString objectName;
    QString caption = QStringLiteral(" Esportazione archivio in Microsoft Excel");
    QString fileName;
    QString sheetName;
    QString helpTitle;
    QString helpTopic;
    QVector<ExportColumn> columns;   // without the row number column
    std::function<QString()> archivePath;
    // Further archives whose rows follow (read only, none when empty).
    std::function<QStringList()> morePaths;
    GridSelection selection;
    const RecordLayout *layout;
};

// The export window: the grid of rows, the export button, help, exit.
class ExportWindow : public SmallWindow
{
    Q_OBJECT
public:
    ExportWindow(const ExportSetup &setup, QWidget *parent = nullptr);
    QTableView *grdRecords;
    GridModel *grid;
    QLabel *panInfo;
    QLabel *lblEsclusi;
    void cmdEsportaClick();
    QString filePath() const;

protected:
    void showEvent(QShowEvent *) override;

private:
    void fill();
    ExportSetup m_setup;
};

// Writes a workbook on a worker, the window answering meanwhile, with
// progress and "Annulla" when it takes long; false when the user cancelled
// (the file is then as it was). Throws ExportError.
bool writeSheet(QWidget *parent, const QString &path, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
                const SpreadsheetWriter::CellWriter &cell);

// Writes a workbook of `rows` rows to `path` in the archive folder's way,
// says so if it fails, and on success asks `done` (a question) and opens the
// file if the user wants. False when it could not be written.
bool exportSheet(QWidget *parent, const QString &path, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
                 const std::function<QString(int row, int column)> &cell, const QString &done);

namespace ExportText {
inline const char *const kAsk =
    "L'esportazione dei dati in Excel pu\u00f2 richiedere diversi minuti a seconda del numero di schede presenti in archivio.\r\n\r\n"
    "Si vuole esportare i dati adesso?";
inline const char *const kDone = "Le schede in archivio sono state esportate con successo.\r\n\r\nSi vuole aprire il file di Excel?";
inline const char *const kFailed =
    "Attenzione: il sistema non permette di esportare i dati.\n\r\n\rAccertarsi che il file di Excel non sia gi\u00e0 aperto.";
}
