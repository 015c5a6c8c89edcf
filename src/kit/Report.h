#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

class QPainter;
class QPrinter;

// A small report layer on QPainter: pages of named memos, caption strips,
// value boxes and pictures placed in millimetres inside the margins. Memo
// text is one line, cut at its box edge, unless the memo wraps its words.
namespace Report {

// Report units are pixels at 96 dpi.
inline double unitsToMm(double units) { return units * 25.4 / 96.0; }

struct Memo {
    QRectF mm;             // inside the margins
    QString text;
    QFont font;
    QColor colour = Qt::black;
    QColor fill = Qt::transparent;
    bool frame = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double padMm = 0;      // text inset from the left edge
    bool wrap = false;     // words wrap from the top; what does not fit is cut
    double firstLineMm = 0; // wrapped: the first line stands where a one-line
                            // memo this high would centre it
};

// One-page sheet of a card.
class Sheet
{
public:
    void addMemo(const QString &name, const Memo &memo);
    Memo *memo(const QString &name);
    QStringList memoNames() const { return m_order; }
    void setPicture(const QRectF &mm, const QImage &image);
    const QImage &picture() const { return m_picture; }
    void render(QPrinter &printer) const;

private:
    QMap<QString, Memo> m_memos;
    QStringList m_order;
    QRectF m_pictureRect;
    QImage m_picture;
};

// Printed summary list: title band, the lines, a footer on every page; A4
// landscape with 10 mm margins.
class ListSheet
{
public:
    static QString documentName() { return QStringLiteral("Riepilogo dati"); }
    QString title = QStringLiteral("Riepilogo");
    QStringList lines;
    QString footer;

    static constexpr double kLineUnits = 12.822;
    static constexpr double kTitleUnits = 30.236;
    // Heights the memo and its band take for the lines, in report units.
    double memoHeight() const { return lines.size() * kLineUnits; }
    double bandHeight() const { return memoHeight() + 10; }
    int linesPerPage(bool firstPage) const;
    int pageCount() const;
    // `progress` is told the pages drawn; false stops the drawing.
    void render(QPrinter &printer, const std::function<bool(qint64, qint64)> &progress = {}) const;
};

// A printed table of any length: the title band on the first page, the
// column headings on every page, the columns fitted to the page's width,
// long texts wrapped within their column, a footer with the page's number.
// layOut() measures every row and breaks the pages; both it and render()
// may run on a worker thread, so `cells` and `fill` must allow that.
class TableSheet
{
public:
    struct Column {
        QString heading;
        bool alignRight = false;
    };
    // Told the work done of the total; false stops the work.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    QString title;
    QString footer;
    QVector<Column> columns;
    qsizetype rows = 0;
    std::function<QStringList(qsizetype row)> cells;
    std::function<QColor(qsizetype row)> fill;   // none: white
    QVector<QImage> pictures;                    // after the table, on a page of their own

    // False when `progress` stopped it.
    bool layOut(QPrinter &printer, const Progress &progress = {});
    // The page layOut() was made for, to know whether a changed printer needs it again.
    QRectF laidOutPage() const { return m_page; }
    int laidOutResolution() const { return m_resolution; }
    int pageCount() const { return int(m_pageStarts.size()) + (pictures.isEmpty() ? 0 : 1); }
    QVector<double> columnWidthsMm() const { return m_widthsMm; }
    // Pages `from` to `to`, counted from 1 (0 and 0: all), after layOut().
    // False when `progress` stopped it, the job then aborted; throws when
    // the printer fails.
    bool render(QPrinter &printer, int from = 0, int to = 0, const Progress &progress = {}) const;
    // What layOut() keeps, given back.
    void release();

private:
    QVector<double> m_widthsMm;
    std::vector<quint16> m_lines;       // lines of text of each row
    std::vector<qsizetype> m_pageStarts;
    QRectF m_page;
    int m_resolution = 0;
};

QFont font(const QString &family, double points, bool bold = false);
void setUpPrinter(QPrinter &printer, bool landscape);

} // namespace Report
