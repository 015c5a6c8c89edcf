#pragma once

#include "core/ArchiveFile.h"
#include "core/RecordLayout.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>
#include <utility>

// Fields of a record by name, UTF-8 texts.
using Fields = std::initializer_list<std::pair<const char *, const char *>>;

// A record of `layout` with the given fields set.
inline Record makeRecord(const RecordLayout &layout, Fields fields)
{
    Record r(layout);
    for (const auto &[name, value] : fields)
        r.setText(name, QString::fromUtf8(value));
    return r;
}

// Appends records as they are to the archive at `path`, created if missing.
inline void appendBytes(const QString &path, const RecordLayout &layout, const QList<QByteArray> &records)
{
    ArchiveFile f;
    f.openOrCreate(path, layout.size());
    for (const QByteArray &r : records)
        f.append(r);
    f.close();
}

// Appends one record of `layout` for each entry of `records`.
inline void appendRecords(const QString &path, const RecordLayout &layout, std::initializer_list<Fields> records)
{
    QList<QByteArray> bytes;
    for (const Fields &fields : records)
        bytes << makeRecord(layout, fields).bytes();
    appendBytes(path, layout, bytes);
}
