/*
 * Lays fixed records out as counted-string fields end to end, and reads and writes those fields in
 * a record's bytes. Each field takes one length byte plus its capacity, so offsets and the total
 * size follow from the definitions in order. Record keeps a pointer to its layout, which must
 * outlive it, and holds exactly the layout's size in bytes. FieldRef reads the raw bytes directly,
 * with no Record involved.
 */
#include "core/RecordLayout.h"

#include "core/CountedString.h"

#include <stdexcept>
#include <string>

RecordLayout::RecordLayout(std::initializer_list<FieldDef> fields)
    : m_fields(fields)
{
    m_offsets.reserve(m_fields.size());
    for (const FieldDef &f : m_fields) {
        // The capacity must fit the single length byte. For example, fields of capacity 10 and 4
        // get offsets 0 and 11 and a total size of 16.
        if (f.capacity < 1 || f.capacity > 255)
            throw std::invalid_argument("field capacity out of range");
        m_offsets.append(m_size);
        m_size += f.capacity + 1;
    }
}

int RecordLayout::indexOf(const QString &name) const
{
    // A linear search in which the first field with the name wins, so a duplicated name hides the
    // later field.
    for (int i = 0; i < m_fields.size(); ++i)
        if (name == QLatin1String(m_fields[i].name))
            return i;
    return -1;
}

FieldRef RecordLayout::field(const char *name) const
{
    const int i = indexOf(QLatin1String(name));
    if (i < 0)
        throw std::invalid_argument(std::string("no record field ") + name);
    return field(i);
}

QString FieldRef::string(const char *record) const
{
    const QByteArrayView t = text(record);
    return Cp1252::decode(t.data(), int(t.size()));
}

bool FieldRef::equals(const char *record, QStringView other) const
{
    const QByteArrayView t = text(record);
    if (t.size() != other.size())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const auto b = static_cast<unsigned char>(t[i]);
        // A byte below 0x80, or from 0xA0 up, decodes to the same code point, so it compares
        // directly; only the others need the full decode.
        if (b >= 0x80 && b < 0xA0)
            return string(record) == other;   // these bytes decode beyond U+00FF
        if (other[i].unicode() != b)
            return false;
    }
    return true;
}

Record::Record(const RecordLayout &layout)
    : m_layout(&layout), m_bytes(layout.size(), '\0')
{
}

Record::Record(const RecordLayout &layout, QByteArray bytes)
    : m_layout(&layout)
{
    setBytes(bytes);
}

void Record::setBytes(const QByteArray &bytes)
{
    if (bytes.size() != m_layout->size())
        throw std::invalid_argument("record size does not match its layout");
    m_bytes = bytes;
}

QString Record::text(int field) const
{
    // The name overloads pass on indexOf's -1 for an unknown name, and it ends up here as
    // out_of_range.
    if (field < 0 || field >= m_layout->fieldCount())
        throw std::out_of_range("no such record field");
    return CountedString::decode(m_bytes.constData() + m_layout->offset(field), m_layout->capacity(field));
}

void Record::setText(int field, QStringView value)
{
    if (field < 0 || field >= m_layout->fieldCount())
        throw std::out_of_range("no such record field");
    CountedString::encodeInto(m_bytes.data() + m_layout->offset(field), value, m_layout->capacity(field));
}
