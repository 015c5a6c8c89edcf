#pragma once

#include "core/RecordLayout.h"

#include <initializer_list>
#include <utility>

// A record of `layout` with the given fields set (UTF-8 texts).
inline Record makeRecord(const RecordLayout &layout, std::initializer_list<std::pair<const char *, const char *>> fields)
{
    Record r(layout);
    for (const auto &[name, value] : fields)
        r.setText(name, QString::fromUtf8(value));
    return r;
}
