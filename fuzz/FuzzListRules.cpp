// List lines: the sort agrees with a plain stable sort on the line order,
// and "Trova" always answers a line of the list or none.
#include "FuzzCheck.h"

#include "core/ListRules.h"

#include <algorithm>
#include <numeric>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int selected = int(data[0]) - 8;
    const QString all = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QStringList lines = all.split(QLatin1Char('\n'));
    const QString typed = lines.takeLast();

    QStringList sorted = lines;
    sortLines(sorted);
    std::vector<int> order(size_t(lines.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lineLess(lines[a], lines[b]); });
    FUZZ_CHECK(sorted.size() == lines.size());
    for (int i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(sorted[i] == lines[order[size_t(i)]]);

    QString previous;
    int at = selected;
    for (int round = 0; round < 3; ++round) {
        at = findInList(sorted, at, typed, previous);
        FUZZ_CHECK(at >= -1 && at < int(sorted.size()));
        if (at >= 0)
            FUZZ_CHECK(lowerAZ(sorted[at]).contains(lowerAZ(typed)));
    }
    return 0;
}
