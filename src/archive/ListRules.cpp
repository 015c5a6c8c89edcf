/*
 * Formats, sorts, searches and filters the lines and records of an archive list. A LineLayout
 * turns field names into field indexes once, when it is built, and then builds each line by
 * decoding each field's counted string and fitting every piece to its column width. lineLess and
 * sortLines order lines with only A–Z folded to lower case. findInList searches the lines for
 * typed text and goes on past the selection when the same text is typed again. A MatchRule lowers
 * and encodes each criterion to code-page bytes once, so matches() can test the raw record bytes
 * directly without decoding whole lines.
 */
#include "ListRules.h"

#include "CountedString.h"

#include <algorithm>
#include <cstring>
#include <numeric>

// A negative width returns the text unchanged; otherwise the text is cut or padded with spaces to
// exactly `width` characters, so "abc" gives "abc  " at width 5 and "ab" at width 2.
QString fitColumn(QStringView text, int width)
{
    if (width < 0)
        return text.toString();
    QString out = text.left(width).toString();
    if (out.size() < width)
        out.append(QString(width - out.size(), QLatin1Char(' ')));
    return out;
}

// Only ASCII A–Z are lowered, by adding 32 (the distance from 'A' to 'a'). Accented letters are
// left as they are, which matches the byte-level lowering in MatchRule::matches.
QString lowerAZ(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

LineLayout::LineLayout(const RecordLayout &layout, std::initializer_list<LinePiece> pieces)
    : m_layout(&layout)
{
    for (const LinePiece &p : pieces) {
        // A piece that lists no fields is a fixed label, copied into each line as it is; a null
        // label gives an empty string.
        Piece piece{p.label ? QString::fromUtf8(p.label) : QString(), {}, p.width};
        for (const char *f : p.fields) {
            const int i = layout.indexOf(QLatin1String(f));
            // A field name the layout lacks stops a debug build here, naming the field.
            Q_ASSERT_X(i >= 0, "LineLayout", f);
            piece.fields.append(i);
        }
        m_pieces.append(piece);
    }
}

QString LineLayout::build(const char *record) const
{
    QString line;
    line.reserve(160);
    for (const Piece &p : m_pieces) {
        if (p.fields.isEmpty()) {
            line += p.label;
            continue;
        }
        QString value;
        // The fields of one piece are joined by single spaces and only then fitted, so "Rossi" and
        // "Anna" at width 8 give "Rossi An".
        for (int i = 0; i < p.fields.size(); ++i) {
            if (i > 0)
                value += QLatin1Char(' ');
            const int f = p.fields[i];
            value += CountedString::decode(record + m_layout->offset(f), m_layout->capacity(f));
        }
        line += fitColumn(value, p.width);
    }
    return line;
}

QString LineLayout::build(const Record &record) const
{
    return build(record.bytes().constData());
}

// Compares code unit by code unit after folding A–Z. When one line is a prefix of the other, the
// shorter comes first. So "abc" comes before "ABCD", and "a" before "B" because 'a' < 'b'.
bool lineLess(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void sortLines(QStringList &lines)
{
    // The sort is stable, so lines that differ only in the case of A–Z keep their earlier order.
    std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) { return lineLess(a, b); });
}

// Returns the index of the matching line, or -1. `previous` is updated on every call, including
// empty text, so the next call can tell whether the text changed.
int findInList(const QStringList &lines, int selected, const QString &typed, QString &previous)
{
    const QString s = lowerAZ(typed);
    const int n = int(lines.size());
    if (n == 0)
        return -1;
    // A selection out of range is treated as the first line.
    if (selected < 0 || selected >= n)
        selected = 0;
    const bool same = s == previous;
    previous = s;
    if (s.isEmpty())
        return -1;
    // A new text starts at the first line and tests it; the same text
    // again goes on after the selected line.
    const int start = same ? selected : 0;
    for (int step = same ? 1 : 0; step < n; ++step) {
        const int i = (start + step) % n;
        if (lowerAZ(lines[i]).contains(s))
            return i;
    }
    return -1;
}

// A criterion whose text is blank after trimControl is dropped. Each one kept stores its field's
// offset and capacity, its lowered code-page bytes, and whether it can match at all.
MatchRule::MatchRule(const RecordLayout &layout, const QVector<QPair<const char *, QString>> &criteria)
{
    for (const auto &[name, text] : criteria) {
        if (CountedString::trimControl(text).isEmpty())
            continue;
        const int i = layout.indexOf(QLatin1String(name));
        Q_ASSERT_X(i >= 0, "MatchRule", name);
        const QString lowered = lowerAZ(text);
        const QByteArray bytes = Cp1252::encode(lowered);
        // Only characters that survive the round trip can ever match.
        const bool impossible = Cp1252::decode(bytes) != lowered;
        m_criteria.append({layout.offset(i), layout.capacity(i), bytes, impossible});
    }
}

// Every criterion must be found in its field for a match; with no criteria every record matches.
bool MatchRule::matches(const char *record) const
{
    char buffer[256];
    for (const Criterion &c : m_criteria) {
        if (c.impossible)
            return false;
        const char *field = record + c.offset;
        // The field's first byte is its length, clamped to the field's capacity; the text starts
        // after that byte.
        int length = std::min<int>(static_cast<unsigned char>(field[0]), c.capacity);
        const char *text = field + 1;
        // Bytes up to 32 (controls and space) are stripped from both ends before comparing.
        while (length > 0 && static_cast<unsigned char>(text[0]) <= 32) {
            ++text;
            --length;
        }
        while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= 32)
            --length;
        // A needle longer than the trimmed text cannot occur in it.
        if (c.needle.size() > length)
            return false;
        // The length comes from one byte and so is at most 255, which always fits the 256-byte
        // buffer. Only A–Z are lowered here, the same rule lowerAZ applied to the criterion.
        for (int i = 0; i < length; ++i) {
            const char ch = text[i];
            buffer[i] = (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch;
        }
        const char *end = buffer + length;
        if (std::search(static_cast<const char *>(buffer), end, c.needle.constData(), c.needle.constData() + c.needle.size()) == end)
            return false;
    }
    return true;
}
