#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <initializer_list>

// A record is a fixed sequence of counted strings; its layout is the table
// of their names and capacities, and the offsets follow from it.
struct FieldDef {
    const char *name;
    int capacity;
};

// A ticked box as the archives hold it: "Sì", in Windows-1252.
inline constexpr QByteArrayView kTickedBytes("S\xEC", 2);
// The same as a text.
inline QString tickedText()
{
    return QStringLiteral("S\u00ec");
}

// One field of a layout, read straight from the bytes of a record.
struct FieldRef {
    int offset = 0;
    int capacity = 0;

    // The stored text as bytes: the length byte clamped to the capacity,
    // bytes of 32 or less trimmed at both ends.
    QByteArrayView text(const char *record) const
    {
        const auto *p = reinterpret_cast<const unsigned char *>(record + offset);
        int length = p[0] < capacity ? p[0] : capacity;
        ++p;
        while (length > 0 && p[0] <= 32) {
            ++p;
            --length;
        }
        while (length > 0 && p[length - 1] <= 32)
            --length;
        return QByteArrayView(reinterpret_cast<const char *>(p), length);
    }
    // The same, decoded.
    QString string(const char *record) const;
    // The decoded text equals `other`, without decoding it.
    bool equals(const char *record, QStringView other) const;
    // The stored text is exactly `bytes`: compared in place, byte by byte,
    // for the short texts the lists filter on.
    bool is(const char *record, QByteArrayView bytes) const
    {
        const QByteArrayView t = text(record);
        if (t.size() != bytes.size())
            return false;
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i] != bytes[i])
                return false;
        return true;
    }
    // The box is ticked: the text is "Sì".
    bool ticked(const char *record) const { return is(record, kTickedBytes); }
};

class RecordLayout
{
public:
    RecordLayout(std::initializer_list<FieldDef> fields);

    int fieldCount() const { return int(m_fields.size()); }
    int size() const { return m_size; }
    const char *name(int i) const { return m_fields[i].name; }
    int capacity(int i) const { return m_fields[i].capacity; }
    int offset(int i) const { return m_offsets[i]; }
    // -1 when the layout has no field of that name.
    int indexOf(const QString &name) const;
    // The field of that name, which the layout must have.
    FieldRef field(const char *name) const;
    FieldRef field(int i) const { return {offset(i), capacity(i)}; }

private:
    QVector<FieldDef> m_fields;
    QVector<int> m_offsets;
    int m_size = 0;
};

// The bytes of one record of a layout.
class Record
{
public:
    explicit Record(const RecordLayout &layout);
    Record(const RecordLayout &layout, QByteArray bytes);

    const RecordLayout &layout() const { return *m_layout; }
    const QByteArray &bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);

    QString text(int field) const;
    QString text(const char *name) const { return text(m_layout->indexOf(QLatin1String(name))); }
    void setText(int field, QStringView value);
    void setText(const char *name, QStringView value) { setText(m_layout->indexOf(QLatin1String(name)), value); }

private:
    const RecordLayout *m_layout;
    QByteArray m_bytes;
};
