/*
 * Renders one text line per record from a list of pieces, each a label or one or more fields, with
 * a fixed width or a free one. The constructor precomputes a blank template of the leading run of
 * fixed pieces, a slot for each field in them, and m_bound, an upper limit on a line's bytes.
 * write copies the template and fills the slots, then writes the remaining pieces one after
 * another. build goes through a per-thread scratch buffer, and appendTo writes straight into the
 * space ListLines reserves.
 */
#include "core/LineLayout.h"

#include "core/CountedString.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// A negative width means no fixed width and returns the text as it is. Otherwise "abc" becomes
// "abc  " at width 5 and "ab" at width 2.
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
        // Labels are encoded to the code page once. The assertion checks that each label survives
        // the round trip.
        Piece piece{p.label ? Cp1252::encode(QString::fromUtf8(p.label)) : QByteArray(), {}, p.width};
        Q_ASSERT_X(!p.label || Cp1252::decode(piece.label) == QString::fromUtf8(p.label), "LineLayout", p.label);
        for (const char *f : p.fields)
            piece.fields.append(layout.field(f));
        // The bound counts the label, the fixed width if there is one, and each field's capacity
        // plus one separating blank. That covers both the fixed and the free way of writing a
        // piece.
        m_bound += int(piece.label.size()) + std::max(0, piece.width);
        for (const FieldRef &f : piece.fields)
            m_bound += f.capacity + 1;
        m_pieces.append(piece);
    }
    // The fixed prefix ends at the first free-width piece that has fields. That piece and every
    // piece after it, labels included, are written by write's second loop.
    for (const Piece &piece : std::as_const(m_pieces)) {
        const int at = int(m_blank.size());
        if (piece.fields.isEmpty()) {
            m_blank.append(piece.label);
        } else if (piece.width >= 0) {
            m_blank.append(QByteArray(piece.width, ' '));
            // Fields after the first in a fixed piece share its column and follow the previous
            // field.
            for (qsizetype i = 0; i < piece.fields.size(); ++i)
                m_slots.append({piece.fields[i], at, at + piece.width, i > 0});
        } else {
            break;
        }
        ++m_fixedPieces;
    }
}

namespace {

// Fills whole 16-byte blocks with blanks, then single bytes up to end.
inline char *padShort(char *out, char *end)
{
    static const char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (; end - out >= 16; out += 16)
        std::memcpy(out, blanks, 16);
    while (out < end)
        *out++ = ' ';
    return out;
}

// Copies exactly `n` bytes in a few moves, without writing past them or
// the start-up cost of a string instruction; returns the end.
inline char *copyShort(char *out, const char *in, qsizetype n)
{
    // The last 8-byte move ends exactly at n and may start inside bytes already copied. For 20
    // bytes: 16, then bytes 12 to 19. For 5 to 7 bytes, two 4-byte moves overlap.
    char *const end = out + n;
    if (n >= 8) {
        for (; n > 16; n -= 16, in += 16, out += 16)
            std::memcpy(out, in, 16);
        if (n > 8)
            std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);   // overlaps what is copied already
    } else if (n >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = in[i];
    }
    return end;
}

} // namespace

char *LineLayout::write(const char *record, char *out) const
{
    // The beginning of fixed width: blanks and labels at once, then each
    // field cut to its column; what a field leaves is already blank.
    std::memcpy(out, m_blank.constData(), size_t(m_blank.size()));
    // A following field gets one separating blank only while room is left, and nothing once the
    // column is full. At width 10, "ROSSI" and "MARIO" give "ROSSI MARI".
    char *at = out, *end = out;
    for (const Slot &s : m_slots) {
        if (!s.follows) {
            at = out + s.start;
            end = out + s.end;
        } else if (at < end) {
            ++at;   // the blank between fields
        } else {
            continue;
        }
        const QByteArrayView text = s.field.text(record);
        // Text shorter than its column leaves the template's blanks after it.
        at = copyShort(at, text.data(), std::min(text.size(), qsizetype(end - at)));
    }
    out += m_blank.size();
    for (qsizetype k = m_fixedPieces; k < m_pieces.size(); ++k) {
        const Piece &p = m_pieces[k];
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
        // A fixed piece after the prefix is padded up to its width, or cut back by moving out to
        // the width's end. Bytes written past that end stay in the buffer but are not part of the
        // line.
        if (p.width >= 0) {
            char *const end = start + p.width;
            out = out < end ? padShort(out, end) : end;
        }
    }
    return out;
}

QString LineLayout::build(const char *record) const
{
    // The buffer grows to the largest bound seen on the thread and is reused. Decoding copies the
    // line out before the next build overwrites it.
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
    // The line is written in place into the space beginLine gives for m_bound bytes, and endLine
    // is passed where the line ends.
    lines.endLine(write(record, lines.beginLine(m_bound)));
}
