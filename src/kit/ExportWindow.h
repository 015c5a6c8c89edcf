#pragma once

#include "kit/SmallWindow.h"
#include "core/SpreadsheetWriter.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>
#include <memory>

class QLabel;
class QTableView;
class RecordLayout;

// A grid column: its name, title, width, whether typing is refused, and
// where its text comes from (record fields, joined by one blank).
struct GridColumn {
    QString name;
    QString title;
    int width;
    bool readOnly;
    QStringList fields;
};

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
};

// The rows of an archive: one per record, the columns' fields decoded.
class ArchiveGridSource : public GridSource
{
public:
    // Counts the records now; throws ArchiveError when the archive cannot be opened.
    ArchiveGridSource(const QString &path, int recordSize, const RecordLayout &layout, const QVector<GridColumn> &columns);
    int rowCount() const override { return m_rows; }
    QVector<QStringList> rows(int first, int count) const override;

private:
    QString m_path;
    int m_recordSize;
    const RecordLayout *m_layout;
    QVector<QVector<int>> m_fields;
    int m_rows = 0;
};

// Rows to export; cells can be typed over where the column allows it. What
// is typed is kept beside the rows; the rows themselves are read on demand.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    GridModel(QVector<GridColumn> columns, QObject *parent);
    ~GridModel() override;
    void setSource(std::unique_ptr<GridSource> source);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    const QVector<GridColumn> &columns() const { return m_columns; }
    // Text of an exported cell (the row number column is not exported).
    // Throws ArchiveError when its row cannot be read.
    QString cell(int row, int column) const;

    static constexpr int kBlockRows = 512;

private:
    const QStringList &row(int r) const;

    QVector<GridColumn> m_columns;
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
    QVector<GridColumn> columns;          // without the row number column
    QVector<SheetColumn> sheetColumns;    // the same columns in the file
    std::function<QString()> archivePath;
    int recordSize;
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
    void cmdEsportaClick();
    QString filePath() const;

protected:
    void showEvent(QShowEvent *) override;

private:
    void fill();
    ExportSetup m_setup;
};

namespace ExportText {
inline const char *const kAsk =
    "L'esportazione dei dati in Excel pu\u00f2 richiedere diversi minuti a seconda del numero di schede presenti in archivio.\r\n\r\n"
    "Si vuole esportare i dati adesso?";
inline const char *const kDone = "Le schede in archivio sono state esportate con successo.\r\n\r\nSi vuole aprire il file di Excel?";
inline const char *const kFailed =
    "Attenzione: il sistema non permette di esportare i dati.\n\r\n\rAccertarsi che il file di Excel non sia gi\u00e0 aperto.";
}
