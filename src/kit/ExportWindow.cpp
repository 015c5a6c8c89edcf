/*
 * Shows the records of one or more fixed-size archives in an editable grid and writes them to a
 * workbook. ArchiveGridSource scans the archives once. Without a selection it only counts them;
 * with one it picks records, counts those it cannot read and sorts the picks. GridModel serves the
 * view from a cache of at most eight 512-row blocks, and keeps typed-over cells in a hash keyed by
 * row times column count plus column. ExportWindow builds a new source each time the program shows
 * it. Export hands the model's cell writer to writeSheet, which runs the workbook writer in the
 * background with progress and a way to stop. The writers capture the model and source by pointer,
 * so both must outlive the write.
 */
#include "kit/ExportWindow.h"
#include "kit/Background.h"
#include "core/Decimals.h"

#include "kit/FormKit.h"
#include "kit/ListWindows.h"
#include "kit/OpenURL.h"
#include "kit/Platform.h"
#include "core/ArchiveFile.h"
#include "core/RecordLayout.h"

#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QTableView>

#include <algorithm>
#include <numeric>
#include <vector>

ArchiveGridSource::ArchiveGridSource(const QStringList &paths, const RecordLayout &layout, const QVector<ExportColumn> &columns,
                                     const GridSelection &selection)
    : m_paths(paths), m_recordSize(layout.size())
{
    for (const ExportColumn &c : columns)
        m_cells.append(ExportCells(layout, c.fieldNames(), c.compute));
    // Either function switches rows to the picked list, so every later lookup goes through
    // m_picked.
    m_selected = selection.filter || selection.sortKey;
    qint64 count = 0;
    QStringList keys;
    for (int i = 0; i < m_paths.size(); ++i) {
        ArchiveFile file;
        file.openOrCreate(m_paths.at(i), m_recordSize);
        if (!m_selected) {
            count += file.recordCount();
        } else {
            // Positions count from 1 within each file: the first record read is stored as position
            // 1.
            qint64 position = 0;
            while (!file.atEnd()) {
                const QByteArrayView record = file.readNextView();
                ++position;
                try {
                    if (selection.filter && !selection.filter(record.data()))
                        continue;
                } catch (const UnreadableValue &) {
                    // Only UnreadableValue excludes a record; any other exception from the filter
                    // leaves the constructor.
                    ++m_excluded;
                    continue;
                }
                // Checked before appending, so picking stops at the limit instead of holding every
                // record.
                if (m_picked.size() >= kMaxGridRows)
                    throw ArchiveTooLarge(kMaxGridRows);
                // number is the record's place in reading order across all files, kept through
                // sorting: the third record kept gets 3.
                m_picked.append({i, position, int(m_picked.size()) + 1});
                if (selection.sortKey)
                    keys.append(selection.sortKey(record.data()));
            }
            // m_picked spans all files read so far, so its size replaces the running count.
            count = m_picked.size();
        }
        file.close();
    }
    // Without a selection this is the first check, made on the total of all files.
    if (count > kMaxGridRows)
        throw ArchiveTooLarge(kMaxGridRows);
    m_rows = int(count);
    // An index permutation is sorted because keys and m_picked are parallel by index. stable_sort
    // keeps equal keys in reading order: keys "B","A","B" give order 1,0,2.
    if (selection.sortKey) {
        QVector<int> order(m_picked.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys.at(a) < keys.at(b); });
        QVector<Picked> sorted;
        sorted.reserve(order.size());
        for (int i : std::as_const(order))
            sorted.append(m_picked.at(i));
        m_picked = std::move(sorted);
    }
}

const char *ArchiveGridSource::record(ExportRecords &records, int row) const
{
    // Without a selection the grid row is passed to ExportRecords unchanged.
    if (!m_selected)
        return records.row(row);
    const Picked &p = m_picked.at(row);
    return records.at(p.file, p.position);
}

QVector<QStringList> ArchiveGridSource::rows(int first, int count) const
{
    QVector<QStringList> out;
    out.reserve(count);
    // Each call opens its own ExportRecords, so a block read does not share file state with the
    // file writer.
    ExportRecords records(m_paths, m_recordSize);
    for (int r = first; r < first + count; ++r) {
        const char *bytes = record(records, r);
        QStringList row;
        row.reserve(m_cells.size());
        for (const ExportCells &c : m_cells)
            row.append(c.text(bytes));
        out.append(row);
    }
    return out;
}

SpreadsheetWriter::CellWriter ArchiveGridSource::cellWriter() const
{
    auto records = std::make_shared<ExportRecords>(m_paths, m_recordSize);
    // The writer owns a separate ExportRecords, held by shared_ptr so the copyable function can
    // carry it. It rereads the record only when the row changes, so the columns of one row cost
    // one read.
    return [this, records, last = -1, bytes = static_cast<const char *>(nullptr)](int row, int column, SheetCell &cell) mutable {
        if (row != last) {
            bytes = record(*records, row);
            last = row;
        }
        m_cells.at(column).write(bytes, cell);
    };
}

QString ArchiveGridSource::rowNumber(int row) const
{
    // With a selection "N." shows reading order, not the row's place in the sorted grid.
    return m_selected ? QString::number(m_picked.at(row).number) : QString::number(row + 1);
}

GridModel::GridModel(QVector<ExportColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

GridModel::~GridModel() = default;

void GridModel::setSource(std::unique_ptr<GridSource> source)
{
    // Typed cells and cached blocks belong to the old source's rows, so the reset drops them.
    beginResetModel();
    m_source = std::move(source);
    m_rows = m_source ? m_source->rowCount() : 0;
    m_typed.clear();
    m_blocks.clear();
    m_recent.clear();
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    // One column more than the exported ones, for "N.".
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

const QStringList &GridModel::row(int r) const
{
    // Row 1300 is in block 2, at offset 1300 - 1024 = 276.
    const int block = r / kBlockRows;
    // The export asks row after row: mostly the block last read, already
    // the most recently used.
    if (!m_recent.isEmpty() && m_recent.constLast() == block)
        return (*m_blocks.constFind(block))[r - block * kBlockRows];
    auto it = m_blocks.find(block);
    if (it == m_blocks.end()) {
        const int first = block * kBlockRows;
        // The last block can be short: with 1300 rows, block 2 reads min(512, 1300 - 1024) = 276
        // rows.
        QVector<QStringList> rows = m_source->rows(first, std::min(kBlockRows, m_rows - first));
        // The cache holds at most eight blocks; the least recently used, at the front of m_recent,
        // is evicted.
        if (m_blocks.size() >= 8) {
            m_blocks.remove(m_recent.takeFirst());
        }
        it = m_blocks.insert(block, std::move(rows));
    } else {
        // A block found again moves to the back as most recently used.
        m_recent.removeOne(block);
    }
    m_recent.append(block);
    return (*it)[r - block * kBlockRows];
}

SpreadsheetWriter::CellWriter GridModel::cellWriter() const
{
    // The source's writer is taken once, so every cell of the file uses the same record reader.
    const SpreadsheetWriter::CellWriter source = m_source ? m_source->cellWriter() : SpreadsheetWriter::CellWriter();
    // Rows come from a block of its own, not from the grid's: the file may
    // be written on a worker while the grid paints.
    return [this, source, block = QVector<QStringList>(), first = -1](int r, int column, SheetCell &one) mutable {
        // Same key as setData: with 3 exported columns, row 2 column 1 is 2*3+1 = 7.
        const auto typed = m_typed.constFind(qint64(r) * m_columns.size() + column);
        if (typed != m_typed.constEnd()) {
            one.append(*typed);
        } else if (source) {
            source(r, column, one);
        } else {
            // Used when the source gives no writer. The block is reloaded when r leaves it,
            // aligned to a block boundary: r = 600 loads rows from 512.
            if (first < 0 || r < first || r >= first + block.size()) {
                first = r - r % kBlockRows;
                block = m_source->rows(first, qMin(kBlockRows, m_rows - first));
            }
            one.append(block.value(r - first).value(column));
        }
    };
}

QString GridModel::cell(int r, int column) const
{
    const auto typed = m_typed.constFind(qint64(r) * m_columns.size() + column);
    if (typed != m_typed.constEnd())
        return *typed;
    return row(r).value(column);
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // "N." comes from the source, never from typed cells.
    if (index.column() == 0)
        return m_source ? m_source->rowNumber(index.row()) : QString();
    // A row that cannot be read shows empty cells instead of throwing into the view.
    try {
        return cell(index.row(), index.column() - 1);
    } catch (const std::exception &) {
        return QString();
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The model column minus one, so the key matches cell()'s exported-column numbering.
    m_typed.insert(qint64(index.row()) * m_columns.size() + index.column() - 1, value.toString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Column 0 ("N.") is never editable; other columns follow their readOnly flag.
    if (index.column() > 0 && !m_columns[index.column() - 1].readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? QStringLiteral("N.") : QString::fromUtf8(m_columns[section - 1].title);
}

ExportWindow::ExportWindow(const ExportSetup &setup, QWidget *parent)
    : SmallWindow(setup.objectName, setup.caption, QSize(1000, 640), parent, CloseButton::Yes),
      m_setup(setup)
{
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setGeometry(16, 10, 48, 48);
    logo->setPixmap(FormKit::picture(QStringLiteral("esporta"), QSize(48, 48)));
    auto *title = new QLabel(QStringLiteral("Esportazione in Excel: ") + setup.sheetName, this);
    title->setGeometry(76, 10, 600, 28);
    title->setFont(FormKit::verdana(17, true));
    title->setStyleSheet(QStringLiteral("color: #1F5F8B; background: transparent;"));
    auto *sub = new QLabel(QStringLiteral("Le righe qui sotto saranno scritte nel file \"%1\".").arg(setup.fileName), this);
    sub->setGeometry(76, 38, 600, 20);

    grid = new GridModel(setup.columns, this);
    grdRecords = new QTableView(this);
    grdRecords->setObjectName(QStringLiteral("grdRecords"));
    grdRecords->setModel(grid);
    grdRecords->setGeometry(16, 68, 968, 470);
    grdRecords->setAlternatingRowColors(true);
    grdRecords->verticalHeader()->hide();
    grdRecords->verticalHeader()->setDefaultSectionSize(22);
    grdRecords->setColumnWidth(0, 60);
    for (int c = 0; c < setup.columns.size(); ++c)
        grdRecords->setColumnWidth(c + 1, setup.columns[c].gridWidth);
    grdRecords->setStyleSheet(QStringLiteral("QTableView { background: white; alternate-background-color: #EEF5FB; }"));

    auto *hand = new QLabel(this);
    hand->setObjectName(QStringLiteral("icoHand"));
    hand->setGeometry(732, 552, 48, 48);
    hand->setPixmap(FormKit::picture(QStringLiteral("avanti"), QSize(40, 40)));
    auto *esporta = new PictureButton(QStringLiteral("cmdEsporta"), QStringLiteral("Esporta"), QStringLiteral("esporta"), this);
    esporta->setGeometry(784, 546, 62, 64);
    auto *guida = new PictureButton(QStringLiteral("cmdGuida"), QStringLiteral("Guida"), QStringLiteral("guida"), this);
    guida->setGeometry(852, 546, 62, 64);
    auto *esci = new PictureButton(QStringLiteral("cmdEsci"), QStringLiteral("Esci"), QStringLiteral("esci"), this);
    esci->setGeometry(920, 546, 62, 64);
    lblEsclusi = ListOps::addExcludedNotice(this, QRect(16, 538, 700, 18));
    panInfo = addStatusLine(this, QStringLiteral("Esportazione archivio in Microsoft Excel."), QRect(16, 556, 700, 44));
    installHints(this, panInfo,
                 {{"cmdEsporta", QStringLiteral("Esporta l'archivio in formato Microsoft Excel.")},
                  {"cmdGuida", QStringLiteral("Visualizza la pagina della guida sensibile al contesto.")},
                  {"cmdEsci", QStringLiteral("Esci da questo ambiente di lavoro.")}},
                 {this, grdRecords->viewport()});

    connect(esporta, &QToolButton::clicked, this, &ExportWindow::cmdEsportaClick);
    connect(guida, &QToolButton::clicked, this, [this] { TfrmGuida::showTopic(this, m_setup.helpTitle, m_setup.helpTopic); });
    connect(esci, &QToolButton::clicked, this, &QDialog::close);
}

QString ExportWindow::filePath() const
{
    return archivePath(m_setup.fileName);
}

void ExportWindow::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore, and are skipped so typed
    // cells and the loaded rows stay.
    if (!e->spontaneous())
        fill();
}

void ExportWindow::fill()
{
    // Reset first so a failed fill does not leave an earlier count showing.
    ListOps::showExcluded(lblEsclusi, 0);
    try {
        QStringList paths{m_setup.archivePath()};
        if (m_setup.morePaths)
            paths += m_setup.morePaths();
        auto source = std::make_unique<ArchiveGridSource>(paths, *m_setup.layout, m_setup.columns, m_setup.selection);
        ListOps::showExcluded(lblEsclusi, source->excluded());
        grid->setSource(std::move(source));
    } catch (const ArchiveTooLarge &e) {
        // Too many records: empty grid and a message naming the limit.
        grid->setSource(nullptr);
        Platform::plain(this, archiveTooLargeText(e.records()));
    } catch (const std::exception &) {
        // An archive that cannot be opened shows an empty grid.
        grid->setSource(nullptr);
    }
}

void ExportWindow::cmdEsportaClick()
{
    if (!Platform::question(this, QString::fromUtf8(ExportText::kAsk)))
        return;
    try {
        // False means the user stopped the write: no failure message and no done question.
        if (!writeSheet(this, filePath(), m_setup.sheetName, sheetColumns(m_setup.columns), grid->rowCount(), grid->cellWriter()))
            return;
    } catch (const std::exception &) {
        Platform::plain(this, QString::fromUtf8(ExportText::kFailed));
        return;
    }
    // The path is quoted so a path with spaces opens as one argument.
    if (Platform::question(this, QString::fromUtf8(ExportText::kDone)))
        TMisc::Open(QLatin1Char('"') + filePath() + QLatin1Char('"'));
}

namespace {

// Thrown into the writer when the user cancels: the file is left as it was.
struct Stopped {
};

} // namespace

bool writeSheet(QWidget *parent, const QString &path, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
                const SpreadsheetWriter::CellWriter &cell)
{
    try {
        return Background::run(
            parent,
            [](qint64 done, qint64 total) {
                return QStringLiteral("Esportazione in corso: %1 righe di %2").arg(FormRules::countText(done), FormRules::countText(total));
            },
            [&](const Background::Progress &progress) {
                SpreadsheetWriter::writeFile(path, sheetName, columns, rows, [&](int row, int column, SheetCell &one) {
                    // Progress is asked only at column 0 of every 1024th row. A false answer
                    // throws Stopped out through writeFile to the catch below.
                    if (column == 0 && row % 1024 == 0 && !progress(row, rows))
                        throw Stopped();
                    cell(row, column, one);
                });
            });
    } catch (const Stopped &) {
        // Only a stop becomes false; write failures still propagate to the caller.
        return false;
    }
}

bool exportSheet(QWidget *parent, const QString &path, const QString &sheetName, const QVector<SheetColumn> &columns, int rows,
                 const std::function<QString(int, int)> &cell, const QString &done)
{
    try {
        // Each text cell is wrapped as one appended value in the cell writer's form.
        if (!writeSheet(parent, path, sheetName, columns, rows, [&cell](int r, int c, SheetCell &one) { one.append(cell(r, c)); }))
            return false;
    } catch (const std::exception &) {
        Platform::plain(parent, QString::fromUtf8(ExportText::kFailed));
        return false;
    }
    // The done question is asked only after a complete write.
    if (Platform::question(parent, done))
        TMisc::Open(QLatin1Char('"') + path + QLatin1Char('"'));
    return true;
}
