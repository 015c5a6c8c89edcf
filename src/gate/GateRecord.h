#pragma once

#include "core/ListRules.h"

#include <QDate>
#include <array>

// The gate register of one year, "<yyyy>.vis": 16 counted strings, 1366
// bytes. Field names are the gate card's control names.
namespace GateRecord {
const RecordLayout &layout();
// The year file: archive folder + trimmed year + ".vis".
QString path(QStringView year);

// The line of a visit in the search results.
const LineLayout &searchLine();

// The three daily lists: entered today, left today, not yet left.
enum class Daily { Entered, Left, Inside };
const LineLayout &dailyLine(Daily list);
// Whether a visit belongs to a daily list; `today` as "dd/mm/yyyy".
bool inDailyList(const char *record, Daily list, const QString &today);

// Visits per month of `year` by their entry date (January first). Visits
// entered in another year are not counted; a visit whose entry date is not
// a date is left out and counted apart. A year without a register counts
// nothing and creates no file. Throws ArchiveError when the file cannot be read.
struct MonthCounts {
    std::array<int, 12> months{};
    int excluded = 0;
};
MonthCounts monthCounts(const QString &path, QStringView year);
}
