#include "core/LineLayout.h"

#include "core/CountedString.h"

#include <algorithm>
#include <cstring>
#include <vector>

QString fitColumn(QStringView text, int width)
{
    if (width < 0)
        return text.toString();
    QString out = text.left(width).toString();
    if (out.size() < width)
        out.append(QString(width - out.size(), QLatin1Char(' ')));
    return out;
}

LineLayout::LineLayout(const RecordLayout &layout, std::initializer_list<LinePiece> pieces)
    : m_layout(&layout)
{
    for (const LinePiece &p : pieces) {
        Piece piece{p.label ? Cp1252::encode(QString::fromUtf8(p.label)) : QByteArray(), {}, p.width};
        Q_ASSERT_X(!p.label || Cp1252::decode(piece.label) == QString::fromUtf8(p.label), "LineLayout", p.label);
        for (const char *f : p.fields)
            piece.fields.append(layout.field(f));
        m_bound += int(piece.label.size()) + std::max(0, piece.width);
        for (const FieldRef &f : piece.fields)
            m_bound += f.capacity + 1;
        m_pieces.append(piece);
    }
}

namespace {

// Copies of a few bytes, without the start-up cost of a string instruction.
inline char *copyShort(char *out, const char *in, qsizetype n)
{
    for (; n >= 16; n -= 16, in += 16, out += 16)
        std::memcpy(out, in, 16);
    if (n >= 8) {
        std::memcpy(out, in, 8);
        in += 8;
        out += 8;
        n -= 8;
    }
    while (n-- > 0)
        *out++ = *in++;
    return out;
}

inline char *padShort(char *out, char *end)
{
    static const char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (; end - out >= 16; out += 16)
        std::memcpy(out, blanks, 16);
    while (out < end)
        *out++ = ' ';
    return out;
}

} // namespace

char *LineLayout::write(const char *record, char *out) const
{
    for (const Piece &p : m_pieces) {
        if (p.fields.isEmpty()) {
            out = copyShort(out, p.label.constData(), p.label.size());
            continue;
        }
        char *const start = out;
        for (qsizetype i = 0; i < p.fields.size(); ++i) {
            if (i > 0)
                *out++ = ' ';
            const QByteArrayView text = p.fields[i].text(record);
            out = copyShort(out, text.data(), text.size());
        }
        if (p.width >= 0) {
            char *const end = start + p.width;
            out = out < end ? padShort(out, end) : end;
        }
    }
    return out;
}

QString LineLayout::build(const char *record) const
{
    thread_local std::vector<char> scratch;
    if (scratch.size() < size_t(m_bound))
        scratch.resize(size_t(m_bound));
    const char *const end = write(record, scratch.data());
    return Cp1252::decode(scratch.data(), int(end - scratch.data()));
}

QString LineLayout::build(const Record &record) const
{
    return build(record.bytes().constData());
}

void LineLayout::appendTo(const char *record, ListLines &lines) const
{
    lines.endLine(write(record, lines.beginLine(m_bound)));
}
