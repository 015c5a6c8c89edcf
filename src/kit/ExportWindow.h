#pragma once

#include "kit/SmallWindow.h"
#include "core/SpreadsheetWriter.h"

#include <QAbstractTableModel>

#include <functional>

class QLabel;
class QTableView;

// A grid column: its name, title, width, whether typing is refused, and
// where its text comes from (a record field; empty for the row number).
struct GridColumn {
    QString name;
    QString title;
    int width;
    bool readOnly;
    QString field;
};

// Rows to export; cells can be typed over where the column allows it.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    GridModel(QVector<GridColumn> columns, QObject *parent);
    void setRows(QVector<QStringList> rows);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    const QVector<GridColumn> &columns() const { return m_columns; }
    // Text of an exported cell (the row number column is not exported).
    QString cell(int row, int column) const { return m_rows[row][column]; }

private:
    QVector<GridColumn> m_columns;
    QVector<QStringList> m_rows;
};

struct ExportSetup {
    QString objectName;
    QString fileName;
    QString sheetName;
    QString helpTitle;
    QString helpTopic;
    QVector<GridColumn> columns;          // without the row number column
    QVector<SheetColumn> sheetColumns;    // the same columns in the file
    std::function<QString()> archivePath;
    int recordSize;
    const class RecordLayout *layout;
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
