#pragma once

#include "core/ArchiveFile.h"
#include "core/LineLayout.h"
#include "core/LineSort.h"
#include "core/ListLines.h"
#include "core/MatchRule.h"
#include "core/RecordLayout.h"
#include "core/TextRules.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

// A value of a record that a list, count or total needs cannot be read (a
// date or number that does not parse): the record is left out, the scan
// goes on.
class UnreadableValue : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Scans an archive of the line's record layout in position order and
// appends the lines of the records the filter accepts (all when it is
// empty). A record whose filter throws UnreadableValue is left out and
// counted; the count is returned. An archive failure throws ArchiveError,
// leaving the lines found so far in `out`; more than `maxLines` lines throw
// ArchiveTooLarge and leave none.
int scanLines(const QString &path, const LineLayout &line, const std::function<bool(const char *record)> &filter, ListLines &out,
              qint64 maxLines = kMaxListLines);
// The same, for a filter that may be called from two threads at once (it
// changes nothing outside itself): where there are two cores, a large
// archive's two halves are scanned at once, the lines of the second after
// those of the first, as one scan would have found them.
int scanLinesInHalves(const QString &path, const LineLayout &line, const std::function<bool(const char *record)> &filter,
                      ListLines &out, qint64 maxLines = kMaxListLines);

// The one-line notice of a list that left out `excluded` records, and the
// mark of a total that excludes them; both empty when none was left out.
QString excludedNotice(int excluded);
QString excludedTotalMark(int excluded);

// Hands the memory of the lists let go back to the system at once, rather
// than keeping it for the next list.
void releaseListMemory();
