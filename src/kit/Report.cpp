/*
 * Draws printed reports on a QPrinter in millimetres: an MmPainter wraps a QPainter on the
 * printer's printable area, turns millimetre rectangles into device pixels and draws Memo boxes.
 * Sheet paints one page of named memos over an optional picture, and ListSheet splits text lines
 * over landscape pages with a title on the first page and a footer on each. TableSheet measures
 * and paginates rows in layOut, keeping column widths, lines per row and page starts that render
 * then reuses, so layOut must run on the same printer before render. Each render throws when
 * painting cannot begin, and the paged ones abort the job when their progress callback returns
 * false.
 */
#include "kit/Report.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Report {

namespace {

// The margin on each side, which setUpPrinter sets and the page-size sums below subtract twice.
constexpr double kMarginMm = 10;
const QColor kSlateGrey(0x70, 0x80, 0x90);

class MmPainter
{
public:
    // Dots per millimetre: at 600 dpi this is 600 / 25.4 ≈ 23.6, so a 10 mm box becomes about 236
    // device pixels.
    explicit MmPainter(QPrinter &printer)
        : m_painter(&printer), m_scale(printer.resolution() / 25.4)
    {
        // The painter starts at the printable area, inside the margins.
    }
    QPainter &p() { return m_painter; }
    QRectF rect(const QRectF &mm) const
    {
        return QRectF(mm.x() * m_scale, mm.y() * m_scale, mm.width() * m_scale, mm.height() * m_scale);
    }
    double scale() const { return m_scale; }
    bool isActive() const { return m_painter.isActive(); }

    // Paints in layers: the fill when it is not fully transparent, then a black frame at least one
    // pixel or 0.2 mm wide, then the text clipped to the box and inset by padMm left and right.
    // Save and restore keep the clip, font and pen from reaching later drawing.
    void drawMemo(const Memo &m)
    {
        const QRectF r = rect(m.mm);
        if (m.fill.alpha() > 0)
            m_painter.fillRect(r, m.fill);
        if (m.frame) {
            m_painter.setPen(QPen(Qt::black, std::max(1.0, 0.2 * m_scale)));
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawRect(r);
        }
        if (m.text.isEmpty())
            return;
        m_painter.save();
        m_painter.setClipRect(r);
        m_painter.setFont(m.font);
        m_painter.setPen(m.colour);
        QRectF inner = r.adjusted(m.padMm * m_scale, 0, -m.padMm * m_scale, 0);
        if (m.wrap) {
            const double line = QFontMetricsF(m.font, m_painter.device()).height();
            // Wrapped text starts lower by half the gap between firstLineMm and one font line, so
            // the first line sits centred in that height: 5 mm at 600 dpi is about 118 px, and
            // with a 40 px font line the text moves down 39 px. A font line taller than
            // firstLineMm moves nothing.
            inner.setTop(inner.top() + std::max(0.0, (m.firstLineMm * m_scale - line) / 2));
            m_painter.drawText(inner, int(Qt::AlignLeft | Qt::AlignTop) | Qt::TextWordWrap, m.text);
        }
        else
            m_painter.drawText(inner, int(m.align) | Qt::TextSingleLine, m.text);
        m_painter.restore();
    }

private:
    QPainter m_painter;
    double m_scale;
};

} // namespace

QFont font(const QString &family, double points, bool bold)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// ListSheet's page sums assume this paper in landscape, 277 by 190 mm inside these margins.
void setUpPrinter(QPrinter &printer, bool landscape)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

// A name already present keeps its first place in the drawing order and only its memo is replaced,
// so repeating addMemo never draws a name twice.
void Sheet::addMemo(const QString &name, const Memo &memo)
{
    if (!m_memos.contains(name))
        m_order.append(name);
    m_memos.insert(name, memo);
}

// nullptr for an unknown name; otherwise a pointer to the sheet's own stored memo, so changes made
// through it show in the next render.
Memo *Sheet::memo(const QString &name)
{
    auto it = m_memos.find(name);
    return it == m_memos.end() ? nullptr : &*it;
}

void Sheet::setPicture(const QRectF &mm, const QImage &image)
{
    m_pictureRect = mm;
    m_picture = image;
}

// The picture is scaled to fit its box without distortion and centred in it; the memos are then
// drawn over it in the order of their first addition, so a later memo covers an earlier one where
// they overlap.
void Sheet::render(QPrinter &printer) const
{
    MmPainter mp(printer);
    if (!mp.isActive())
        throw std::runtime_error("cannot start printing");
    if (!m_picture.isNull() && m_pictureRect.isValid()) {
        const QRectF box = mp.rect(m_pictureRect);
        QSizeF s = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(s.width() / 2, s.height() / 2), s);
        mp.p().setRenderHint(QPainter::SmoothPixmapTransform);
        mp.p().drawImage(target, m_picture);
    }
    for (const QString &name : m_order)
        mp.drawMemo(m_memos.value(name));
}

// The whole lines that fit in the 190 mm page height between the title (first page only, plus a 2
// mm gap) and the footer, keeping 2 mm spare. Never less than one, so pageCount always moves
// forward.
int ListSheet::linesPerPage(bool firstPage) const
{
    const double pageMm = 210 - 2 * kMarginMm;
    const double footerMm = unitsToMm(kTitleUnits) * 0.8;
    const double titleMm = firstPage ? unitsToMm(kTitleUnits) + 2 : 0;
    return std::max(1, int(std::floor((pageMm - titleMm - footerMm - 2) / unitsToMm(kLineUnits))));
}

// Takes the first page's lines off the total, then the later pages' lines until none are left:
// with 40 lines on the first page, 45 on the others and 100 lines, 60 are left, then 15, then
// none, giving 3 pages. No lines at all still make one page.
int ListSheet::pageCount() const
{
    int pages = 1;
    qsizetype left = lines.size() - linesPerPage(true);
    while (left > 0) {
        ++pages;
        left -= linesPerPage(false);
    }
    return pages;
}

// progress gets the index of the page about to be drawn and the page count, before each page.
void ListSheet::render(QPrinter &printer, const std::function<bool(qint64, qint64)> &progress) const
{
    MmPainter mp(printer);
    if (!mp.isActive())
        throw std::runtime_error("cannot start printing");
    const double widthMm = 297 - 2 * kMarginMm;
    const double pageMm = 210 - 2 * kMarginMm;
    const double lineMm = unitsToMm(kLineUnits);
    const double footerMm = unitsToMm(kTitleUnits) * 0.8;
    const QFont linesFont = font(QStringLiteral("Courier New"), 8);
    qsizetype next = 0;
    const int pages = pageCount();
    for (int page = 0; page < pages; ++page) {
        // Stopped: the job is abandoned while it is still open, so that
        // nothing of it reaches the printer.
        if (progress && !progress(page, pages)) {
            printer.abort();
            return;
        }
        if (page > 0)
            printer.newPage();
        double y = 0;
        // The title band, white bold on slate grey across the page width, is on the first page
        // only; the lines start 2 mm below it.
        if (page == 0) {
            Memo t{QRectF(0, 0, widthMm, unitsToMm(kTitleUnits)), title, font(QStringLiteral("Verdana"), 9, true), Qt::white,
                   kSlateGrey, false, Qt::AlignCenter};
            mp.drawMemo(t);
            y = unitsToMm(kTitleUnits) + 2;
        }
        const int count = linesPerPage(page == 0);
        // next carries over between pages, so each page resumes at the first line not yet drawn;
        // the count matches pageCount, so the last page takes the rest.
        for (int i = 0; i < count && next < lines.size(); ++i, ++next) {
            Memo line{QRectF(0, y, widthMm, lineMm), lines[next], linesFont, Qt::black};
            mp.drawMemo(line);
            y += lineMm;
        }
        // The footer band sits at the foot of every page, its top at the page height less its own
        // height.
        Memo f{QRectF(0, pageMm - footerMm, widthMm, footerMm), footer, font(QStringLiteral("Verdana"), 8, true), Qt::white,
               kSlateGrey, false, Qt::AlignCenter};
        mp.drawMemo(f);
    }
}

namespace {

constexpr double kCellPadMm = 1.2;     // left and right of a cell's text
constexpr double kRowPadMm = 0.7;      // above and below a row's text
constexpr double kSlackMm = 0.5;       // over a text's measured width, so that rounding never wraps it
constexpr int kMeasureStep = 512;      // rows between two reports of progress

QFont cellFont() { return font(QStringLiteral("Verdana"), 8); }
QFont headingFont() { return font(QStringLiteral("Verdana"), 8, true); }

// The lines `text` takes in `widthPx`, at most `maxLines`: broken between
// words, or within a word longer than the width. Measured and drawn alike.
QStringList wrappedLines(const QString &text, const QFont &font, QPaintDevice *device, double widthPx, int maxLines)
{
    const QFontMetricsF fm(font, device);
    // A single line that already fits needs no layout.
    if (!text.contains(QLatin1Char('\n')) && fm.horizontalAdvance(text) <= widthPx)
        return {text};
    QString t = text;
    // Carriage returns are dropped and newlines become line separators, where QTextLayout breaks
    // as at any line end; each line then loses the separator and its outer spaces.
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(t, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    // Stops after maxLines lines and leaves out the rest of the text; layOut and render both count
    // this way, so their line counts agree.
    for (QTextLine line = layout.createLine(); line.isValid() && out.size() < maxLines; line = layout.createLine()) {
        line.setLineWidth(widthPx);
        out << t.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    // At least one entry, so an empty cell still counts as one line.
    return out.isEmpty() ? QStringList{QString()} : out;
}

// Widths that fill `total`: columns narrower than an even share keep their
// width, the others share what is left in proportion to their own.
QVector<double> fitted(const QVector<double> &natural, double total)
{
    QVector<double> widths(natural.size(), 0);
    double sum = 0;
    for (double n : natural)
        sum += n;
    // With no width to share, every column stays 0.
    if (sum <= 0)
        return widths;
    // When all columns fit, every one grows in proportion, so the widths add up to total exactly.
    if (sum <= total) {
        for (int c = 0; c < natural.size(); ++c)
            widths[c] = natural[c] * total / sum;
        return widths;
    }
    QVector<bool> fixed(natural.size(), false);
    double remaining = total;
    // Repeats until a pass fixes nothing, as each fixed column raises the others' share. For
    // natural 10, 50, 60 and total 90: a share of 30 fixes the 10, leaving 80; a share of 40 fixes
    // neither 50 nor 60, which then get 80 × 50/110 ≈ 36.4 and 80 × 60/110 ≈ 43.6, making 90.
    for (bool changed = true; changed;) {
        changed = false;
        const auto open = std::count(fixed.begin(), fixed.end(), false);
        if (open == 0)
            break;
        const double share = remaining / double(open);
        for (int c = 0; c < natural.size(); ++c)
            if (!fixed[c] && natural[c] <= share) {
                fixed[c] = true;
                widths[c] = natural[c];
                remaining -= natural[c];
                changed = true;
            }
    }
    double openSum = 0;
    for (int c = 0; c < natural.size(); ++c)
        if (!fixed[c])
            openSum += natural[c];
    for (int c = 0; c < natural.size(); ++c)
        if (!fixed[c])
            widths[c] = remaining * natural[c] / openSum;
    return widths;
}

struct TableMetrics {
    double lineMm;
    double titleMm;
    double footerMm;
    double headingMm;
};

// One line is the cell font's line spacing in millimetres; the heading band holds headingLines
// such lines plus a row's padding above and below.
TableMetrics tableMetrics(QPrinter &printer, int headingLines)
{
    const double scale = printer.resolution() / 25.4;
    const double lineMm = QFontMetricsF(cellFont(), &printer).lineSpacing() / scale;
    return {lineMm, unitsToMm(ListSheet::kTitleUnits), unitsToMm(ListSheet::kTitleUnits) * 0.8,
            headingLines * lineMm + 2 * kRowPadMm};
}

} // namespace

// Two passes over the rows, each reporting every 512 rows against twice the row count: the first
// finds each column's widest heading or cell, the second counts each row's wrapped lines and
// breaks pages. Returns false as soon as progress returns false.
bool TableSheet::layOut(QPrinter &printer, const Progress &progress)
{
    release();
    const double scale = printer.resolution() / 25.4;
    m_page = printer.pageRect(QPrinter::Millimeter);
    m_resolution = printer.resolution();
    const int n = int(columns.size());
    const QFont cell = cellFont(), heading = headingFont();
    const QFontMetricsF cellMetrics(cell, &printer), headingMetrics(heading, &printer);
    const qint64 total = 2 * qint64(rows);

    QVector<double> natural(n, 0);
    for (int c = 0; c < n; ++c)
        natural[c] = headingMetrics.horizontalAdvance(columns[c].heading) / scale + 2 * kCellPadMm + kSlackMm;
    for (qsizetype r = 0; r < rows; ++r) {
        const QStringList texts = cells(r);
        for (int c = 0; c < n && c < texts.size(); ++c)
            natural[c] = std::max(natural[c], cellMetrics.horizontalAdvance(texts[c]) / scale + 2 * kCellPadMm + kSlackMm);
        if (progress && r % kMeasureStep == 0 && !progress(r, total))
            return false;
    }
    m_widthsMm = fitted(natural, m_page.width());

    // Headings wrap to at most four lines; the tallest sets the heading band of every page.
    int headingLines = 1;
    for (int c = 0; c < n; ++c)
        headingLines = std::max<int>(headingLines, int(wrappedLines(columns[c].heading, heading, &printer,
                                                                    (m_widthsMm[c] - 2 * kCellPadMm) * scale, 4).size()));
    const TableMetrics m = tableMetrics(printer, headingLines);
    // The first page also gives up the title and its 2 mm gap; every page keeps 2 mm between the
    // rows and the footer.
    const double firstRoom = m_page.height() - m.titleMm - 2 - m.headingMm - m.footerMm - 2;
    const double room = m_page.height() - m.headingMm - m.footerMm - 2;
    // A row never outgrows a page: what does not fit in it is cut.
    const int maxLines = std::max(1, int((std::min(firstRoom, room) - 2 * kRowPadMm) / m.lineMm));

    m_lines.assign(size_t(rows), 1);
    m_pageStarts.assign(1, 0);
    double y = 0;
    for (qsizetype r = 0; r < rows; ++r) {
        const QStringList texts = cells(r);
        int lines = 1;
        for (int c = 0; c < n && c < texts.size(); ++c)
            lines = std::max<int>(lines, int(wrappedLines(texts[c], cell, &printer, (m_widthsMm[c] - 2 * kCellPadMm) * scale, maxLines).size()));
        m_lines[size_t(r)] = quint16(lines);
        const double height = lines * m.lineMm + 2 * kRowPadMm;
        // A row that would overrun the room starts a new page unless it would be the first on its
        // page, so every page holds at least one row.
        if (y > 0 && y + height > (m_pageStarts.size() == 1 ? firstRoom : room)) {
            m_pageStarts.push_back(r);
            y = 0;
        }
        y += height;
        if (progress && r % kMeasureStep == 0 && !progress(rows + r, total))
            return false;
    }
    return true;
}

void TableSheet::release()
{
    m_widthsMm.clear();
    // Swapping with empty vectors frees their storage, which clear alone would keep.
    std::vector<quint16>().swap(m_lines);
    std::vector<qsizetype>().swap(m_pageStarts);
    m_page = QRectF();
    m_resolution = 0;
}

// from and to are 1-based, 0 meaning no limit, and both are clamped to the page count: with 5
// pages, from 3 and to 9 draw indices 2 to 4, while 0 and 0 draw every page.
bool TableSheet::render(QPrinter &printer, int from, int to, const Progress &progress) const
{
    MmPainter mp(printer);
    if (!mp.isActive())
        throw std::runtime_error("cannot start printing");
    const int pages = pageCount();
    const int first = from > 0 ? std::min(from, pages) - 1 : 0;
    const int last = to > 0 ? std::min(to, pages) - 1 : pages - 1;
    const int n = int(columns.size());
    const double scale = mp.scale();
    const QFont cell = cellFont(), heading = headingFont();
    // Headings are wrapped as in layOut, so the band keeps the height the pages were measured
    // with.
    int headingLines = 1;
    QVector<QStringList> headings;
    for (int c = 0; c < n; ++c) {
        headings << wrappedLines(columns[c].heading, heading, &printer, (m_widthsMm[c] - 2 * kCellPadMm) * scale, 4);
        headingLines = std::max<int>(headingLines, int(headings.last().size()));
    }
    const TableMetrics m = tableMetrics(printer, headingLines);
    const double width = m_page.width();
    const double height = m_page.height();
    QPainter &p = mp.p();
    const QPen rule(QColor(0xB0, 0xB0, 0xB0), std::max(1.0, 0.15 * scale));

    // A cell's lines from `top`, each one line high, cut at the cell's edge.
    const auto drawLines = [&](const QStringList &lines, double x, double top, double w, bool right) {
        for (int i = 0; i < lines.size(); ++i) {
            const QRectF box = mp.rect(QRectF(x + kCellPadMm, top + i * m.lineMm, w - 2 * kCellPadMm, m.lineMm));
            p.drawText(box, int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter) | Qt::TextSingleLine, lines[i]);
        }
    };

    const int tablePages = int(m_pageStarts.size());
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        double y = 0;
        if (page >= tablePages) {
            // The pictures, two a row, each as large as its cell allows.
            const int across = 2, down = int((pictures.size() + across - 1) / across);
            const double cellW = width / across, cellH = (height - m.footerMm - 4) / std::max(1, down);
            for (int i = 0; i < pictures.size(); ++i) {
                const QRectF cell = mp.rect(QRectF((i % across) * cellW + 2, (i / across) * cellH + 2, cellW - 4, cellH - 4));
                const QSizeF s = QSizeF(pictures[i].size()).scaled(cell.size(), Qt::KeepAspectRatio);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(QRectF(cell.center() - QPointF(s.width() / 2, s.height() / 2), s), pictures[i]);
            }
        } else {
            if (page == 0) {
                mp.drawMemo({QRectF(0, 0, width, m.titleMm), title, font(QStringLiteral("Verdana"), 9, true), Qt::white, kSlateGrey,
                             false, Qt::AlignCenter});
                y = m.titleMm + 2;
            }
            // The heading band is repeated on every table page, so each page starts with the
            // column headings.
            p.fillRect(mp.rect(QRectF(0, y, width, m.headingMm)), kSlateGrey);
            p.setFont(heading);
            p.setPen(Qt::white);
            double x = 0;
            for (int c = 0; c < n; ++c) {
                drawLines(headings[c], x, y + kRowPadMm, m_widthsMm[c], columns[c].alignRight);
                x += m_widthsMm[c];
            }
            y += m.headingMm;

            p.setFont(cell);
            // A page's rows run to the next page's first row, or to the last row on the last table
            // page.
            const qsizetype end = size_t(page + 1) < m_pageStarts.size() ? m_pageStarts[size_t(page + 1)] : rows;
            for (qsizetype r = m_pageStarts[size_t(page)]; r < end; ++r) {
                const double rowMm = m_lines[size_t(r)] * m.lineMm + 2 * kRowPadMm;
                // fill, when set, colours row r; white, the default, is left unpainted.
                const QColor background = fill ? fill(r) : QColor(Qt::white);
                if (background != Qt::white)
                    p.fillRect(mp.rect(QRectF(0, y, width, rowMm)), background);
                const QStringList texts = cells(r);
                p.setPen(Qt::black);
                x = 0;
                for (int c = 0; c < n; ++c) {
                    p.save();
                    // Each cell is clipped to its column and row and rewrapped with the line count
                    // from layOut, so it draws exactly the lines its height was made for.
                    p.setClipRect(mp.rect(QRectF(x, y, m_widthsMm[c], rowMm)));
                    drawLines(wrappedLines(texts.value(c), cell, &printer, (m_widthsMm[c] - 2 * kCellPadMm) * scale, m_lines[size_t(r)]),
                              x, y + kRowPadMm, m_widthsMm[c], columns[c].alignRight);
                    p.restore();
                    x += m_widthsMm[c];
                }
                y += rowMm;
                p.setPen(rule);
                p.drawLine(mp.rect(QRectF(0, y, width, 0)).topLeft(), mp.rect(QRectF(width, y, 0, 0)).topLeft());
            }
        }

        // Footer text and page number share one band; the number's transparent fill keeps the
        // footer visible, and it counts against all pages, not only the range printed.
        const QRectF band(0, height - m.footerMm, width, m.footerMm);
        mp.drawMemo({band, footer, font(QStringLiteral("Verdana"), 8, true), Qt::white, kSlateGrey, false, Qt::AlignCenter});
        mp.drawMemo({band, QStringLiteral("Pagina %1 di %2").arg(page + 1).arg(pages), font(QStringLiteral("Verdana"), 8, true), Qt::white,
                     Qt::transparent, false, Qt::AlignRight | Qt::AlignVCenter, 3});
        // Progress counts the pages of the range done against its length: indices 2 to 4 report 1,
        // 2 and 3 of 3.
        if (progress && !progress(page - first + 1, last - first + 1)) {
            printer.abort();   // nothing of a cancelled print reaches the printer
            return false;
        }
    }
    return true;
}

} // namespace Report
