#pragma once

#include "kit/Report.h"

#include "kit/SmallWindow.h"
#include "core/ListRules.h"

#include <QAbstractListModel>
#include <QListView>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The lines of a summary or result list, in Courier New, 1600 units wide.
class LinesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setLines(ListLines lines);
    const ListLines &lines() const { return m_lines; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    ListLines m_lines;   // a line becomes a string only when it is shown
};

class LinesList : public QListView
{
    Q_OBJECT
public:
    LinesList(const QString &objectName, QWidget *parent);
    LinesModel *linesModel() const { return m_model; }
    // Every line as a string (printing, tests).
    QStringList lines() const { return m_model->lines().toStringList(); }
    qsizetype lineCount() const { return m_model->lines().size(); }
    QString line(int row) const { return m_model->lines().at(row); }
    int selectedRow() const;
    void selectRow(int row);

signals:
    // A double click anywhere in the list, on a line or below the last one;
    // or Enter on the selected line.
    void doubleClickedAnywhere();

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    LinesModel *m_model;
};

// "Trova" under a list: the search field with its frame and the button
// beside it; Enter in the field gives the button the focus, the button
// selects the next line holding the text.
class ListSearch : public QObject
{
    Q_OBJECT
public:
    // The field at `at` (260 wide), the button 12 to its right.
    ListSearch(QWidget *parent, LinesList *list, QPoint at);
    QLineEdit *field() const { return m_field; }
    // Forgets the remembered text and empties the field.
    void reset();

private:
    QLineEdit *m_field;
    QString m_previous;
};

// Where a list's lines come from.
struct ListSource {
    std::function<QString()> path;
    int recordSize;
    const LineLayout *line;
};

namespace ListOps {
struct Filled {
    ListLines lines;       // sorted
    int excluded = 0;      // records whose values could not be read
    bool failed = false;   // the archive could not be opened or read
    bool tooMany = false;  // more lines than a list can hold: none kept
    bool cancelled = false; // the user stopped it: none kept
};
// Lines of the records that pass the filter, sorted, made in the background
// while `parent`'s window keeps answering (a long one shows its progress
// and can be stopped). An unreadable record is left out and counted; an
// archive failure ends the scan with the lines found so far.
Filled fill(QWidget *parent, const ListSource &source, const std::function<bool(const char *record)> &filter);
// The one-line notice under a list: shown only when records were left out.
QLabel *addExcludedNotice(QWidget *parent, const QRect &geometry);
void showExcluded(QLabel *notice, int excluded);
// "Trova" in a list, with its messages.
void find(QWidget *parent, LinesList *list, const QString &typed, QString &previous);
// Prints the lines through the print dialog.
void print(QWidget *parent, const QString &title, const QStringList &lines, const QString &footer);
// The same for the lines of a list of any length: they are made and drawn
// in the background with progress, a long print's pages told first.
void print(QWidget *parent, const QString &title, const LinesList *list, const QString &footer);
// Prints a table without holding the window: laid out on the page and
// drawn in the background with progress, a long print's pages told before
// the print dialog, which offers their range.
void printTable(QWidget *parent, const QString &document, Report::TableSheet sheet);
QString footerWithTime();
QString footerWithDate();
// Finds the records whose line equals `line` (both trimmed) and gives the
// last one to `apply`. Returns false when the archive could not be read.
bool openFromList(const ListSource &source, const QString &line, const std::function<void(const QByteArray &, qint64)> &apply);
}

// A summary list dialog: fills itself when shown, prints, optionally
// searches in its lines and hands a double-clicked record to a card.
struct SummarySetup {
    QString objectName;
    QString caption;
    QSize size;
    QString sentence;
    QString printTitle;
    ListSource source;
    std::function<bool(const char *record)> filter;
    bool hasSearch = false;
    bool footerWithTime = false;        // otherwise the date alone
    std::function<void(const QByteArray &, qint64)> handOff;   // none: no double-click
};

class SummaryList : public SmallWindow
{
    Q_OBJECT
public:
    SummaryList(const SummarySetup &setup, QWidget *parent = nullptr);
    LinesList *lstRecords;
    QLineEdit *txtTrova = nullptr;
    QLabel *lblEsclusi;

protected:
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *) override;

private:
    SummarySetup m_setup;
    ListSearch *m_search = nullptr;
};
