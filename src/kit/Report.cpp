#include "kit/Report.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace Report {

namespace {

constexpr double kMarginMm = 10;
const QColor kSlateGrey(0x70, 0x80, 0x90);

class MmPainter
{
public:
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

void setUpPrinter(QPrinter &printer, bool landscape)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

void Sheet::addMemo(const QString &name, const Memo &memo)
{
    if (!m_memos.contains(name))
        m_order.append(name);
    m_memos.insert(name, memo);
}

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

int ListSheet::linesPerPage(bool firstPage) const
{
    const double pageMm = 210 - 2 * kMarginMm;
    const double footerMm = unitsToMm(kTitleUnits) * 0.8;
    const double titleMm = firstPage ? unitsToMm(kTitleUnits) + 2 : 0;
    return std::max(1, int(std::floor((pageMm - titleMm - footerMm - 2) / unitsToMm(kLineUnits))));
}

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

void ListSheet::render(QPrinter &printer) const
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
    for (int page = 0; page < pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        double y = 0;
        if (page == 0) {
            Memo t{QRectF(0, 0, widthMm, unitsToMm(kTitleUnits)), title, font(QStringLiteral("Verdana"), 9, true), Qt::white,
                   kSlateGrey, false, Qt::AlignCenter};
            mp.drawMemo(t);
            y = unitsToMm(kTitleUnits) + 2;
        }
        const int count = linesPerPage(page == 0);
        for (int i = 0; i < count && next < lines.size(); ++i, ++next) {
            Memo line{QRectF(0, y, widthMm, lineMm), lines[next], linesFont, Qt::black};
            mp.drawMemo(line);
            y += lineMm;
        }
        Memo f{QRectF(0, pageMm - footerMm, widthMm, footerMm), footer, font(QStringLiteral("Verdana"), 8, true), Qt::white,
               kSlateGrey, false, Qt::AlignCenter};
        mp.drawMemo(f);
    }
}

} // namespace Report
