/*
 * Converts text to and from Windows-1252 bytes and stores it in fixed fields of one length byte
 * followed by capacity bytes. Cp1252::encode composes the text and maps each code point through
 * encodeChar, and the CountedString functions trim, encode, cut and zero-pad.
 */
#include "core/CountedString.h"

#include "core/RecordLayout.h"

#include <algorithm>
#include <cstring>

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes, which
// read back as the C1 control of the same code.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char encodeChar(char32_t c)
{
    // Below 0x80 and from 0xA0 to 0xFF a code point is its own byte. The rest are looked up in the
    // table, and anything not found becomes '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] != 0 && kHigh[i] == c)
            return char(0x80 + i);
        // A C1 code point in an unassigned slot maps to its own byte, matching what decode
        // produces for it.
        if (kHigh[i] == 0 && c == char32_t(0x80 + i))
            return char(c);
    }
    return '?';
}

} // namespace

namespace Cp1252 {

QByteArray encode(QStringView text)
{
    // Decomposed letters (e + combining grave) are composed first, so that
    // they keep their one Windows-1252 byte. Combining marks start at U+0300.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x300; })) {
        const QString composed = text.toString().normalized(QString::NormalizationForm_C);
        if (composed != text)
            return encode(composed);
    }
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A valid surrogate pair is joined into one code point, which the table cannot match, so
        // it gives a single '?'. A lone surrogate also gives '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out.append(encodeChar(c));
    }
    return out;
}

QString decode(const char *bytes, int length)
{
    QString out(length, Qt::Uninitialized);
    QChar *d = out.data();
    for (int i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            d[i] = QChar(kHigh[b - 0x80]);
        else
            d[i] = QChar(b);
    }
    return out;
}

} // namespace Cp1252

namespace CountedString {

QString trimControl(QStringView text)
{
    qsizetype from = 0, to = text.size();
    // Only the ends are trimmed, of anything at or below the space; all-blank text becomes empty.
    while (from < to && text[from].unicode() <= 32)
        ++from;
    while (to > from && text[to - 1].unicode() <= 32)
        --to;
    return text.mid(from, to - from).toString();
}

bool fits(QStringView text, int capacity)
{
    return Cp1252::encode(trimControl(text)).size() <= capacity;
}

void encodeInto(char *field, QStringView text, int capacity)
{
    QByteArray bytes = Cp1252::encode(trimControl(text));
    // The length byte caps the text at 255 bytes and at capacity. With capacity 10, "  abc "
    // stores 3, then abc, then seven zero bytes, and the field must hold capacity + 1 bytes.
    const int length = int(std::min<qsizetype>({bytes.size(), 255, capacity}));
    field[0] = char(static_cast<unsigned char>(length));
    std::memcpy(field + 1, bytes.constData(), size_t(length));
    std::memset(field + 1 + length, 0, size_t(capacity - length));
}

QByteArray encode(QStringView text, int capacity)
{
    QByteArray field(capacity + 1, '\0');
    encodeInto(field.data(), text, capacity);
    return field;
}

QString decode(const char *field, int capacity)
{
    return FieldRef{0, capacity}.string(field);
}

} // namespace CountedString
