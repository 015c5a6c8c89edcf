#pragma once

// Reading a fuzz input from its front: bytes, lines and the records of a
// layout, so that seeds can be written by hand as plain text.
#include "core/RecordLayout.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cstdint>

class FuzzInput
{
public:
    FuzzInput(const std::uint8_t *data, std::size_t size)
        : m_p(reinterpret_cast<const char *>(data)), m_n(qsizetype(size))
    {
    }
    bool empty() const { return m_n == 0; }
    int peek() const { return m_n ? static_cast<unsigned char>(*m_p) : -1; }
    // 0 once the input is used up.
    int byte()
    {
        if (!m_n)
            return 0;
        --m_n;
        return static_cast<unsigned char>(*m_p++);
    }
    QByteArray bytes(qsizetype n)
    {
        n = std::clamp<qsizetype>(n, 0, m_n);
        const QByteArray b(m_p, n);
        m_p += n;
        m_n -= n;
        return b;
    }
    // Up to the next line feed, which is dropped.
    QByteArray line()
    {
        const char *end = std::find(m_p, m_p + m_n, '\n');
        const QByteArray b = bytes(end - m_p);
        byte();
        return b;
    }
    QString textLine() { return QString::fromUtf8(line()); }
    QByteArray rest() { return bytes(m_n); }

private:
    const char *m_p;
    qsizetype m_n;
};

// A parameter character of a header line, 0 past its end.
inline int param(const QByteArray &header, int i)
{
    return i < header.size() ? static_cast<unsigned char>(header[i]) : 0;
}

// The case a header line names by its first character, '0' being the first.
inline int caseOf(const QByteArray &header, int cases)
{
    return (param(header, 0) + cases * 64 - '0') % cases;
}

// Records described by the input, at most `most`: a line "name=text" sets
// a field as a card does; '#' at a line's start, an offset (two bytes), a
// length and that many bytes writes them raw, as a damaged file holds
// them; a line "%" starts the next record, a line "&" ends the list.
inline QVector<QByteArray> readRecords(FuzzInput &in, const RecordLayout &layout, int most)
{
    QVector<QByteArray> out;
    Record current(layout);
    while (!in.empty()) {
        if (in.peek() == '#') {
            in.byte();
            const int high = in.byte();
            const int at = (high << 8 | in.byte()) % layout.size();
            QByteArray bytes = current.bytes();
            const QByteArray raw = in.bytes(in.byte()).left(layout.size() - at);
            bytes.replace(at, raw.size(), raw);
            current.setBytes(bytes);
            continue;
        }
        const QByteArray line = in.line();
        if (line == "&")
            break;
        if (line == "%") {
            out.append(current.bytes());
            current = Record(layout);
            if (out.size() >= most)
                return out;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        const int field = eq > 0 ? layout.indexOf(QString::fromUtf8(line.left(eq))) : -1;
        if (field >= 0)
            current.setText(field, QString::fromUtf8(line.mid(eq + 1)));
    }
    out.append(current.bytes());
    return out;
}

// The same record with every field written afresh from the text the card
// shows: what a damaged record should read as.
inline Record cleanCopy(const Record &record)
{
    Record copy(record.layout());
    for (int f = 0; f < record.layout().fieldCount(); ++f)
        copy.setText(f, record.text(f));
    return copy;
}
