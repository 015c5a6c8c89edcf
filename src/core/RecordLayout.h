#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <initializer_list>

// A record is a fixed sequence of counted strings; its layout is the table
// of their names and capacities, and the offsets follow from it.
struct FieldDef {
    const char *name;
    int capacity;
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
