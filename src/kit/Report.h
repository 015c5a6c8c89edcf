#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>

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
    void render(QPrinter &printer) const;
};

QFont font(const QString &family, double points, bool bold = false);
void setUpPrinter(QPrinter &printer, bool landscape);

} // namespace Report
