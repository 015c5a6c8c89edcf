// List lines: the sort agrees with a plain stable sort on the line order,
// whether the lines are strings or code-page bytes, and "Trova" always
// answers a line of the list or none, the same line in both.
#include "FuzzCheck.h"

#include "core/CountedString.h"
#include "core/ListRules.h"

#include <algorithm>
#include <cstring>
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

    // The same input as lines of Windows-1252 bytes, as the lists hold them.
    const QList<QByteArray> raw = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split('\n');
    ListLines block;
    QStringList decoded;
    for (qsizetype i = 0; i + 1 < raw.size(); ++i) {
        char *out = block.beginLine(int(raw[i].size()));
        std::memcpy(out, raw[i].constData(), size_t(raw[i].size()));
        block.endLine(out + raw[i].size());
        decoded << Cp1252::decode(raw[i]);
    }
    const QString typedBytes = Cp1252::decode(raw.last());
    QStringList expected = decoded;
    std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return lineLess(a, b); });
    block.sort();
    FUZZ_CHECK(block.toStringList() == expected);
    // A text the code page cannot hold matches no line of bytes.
    for (const QString &text : {typedBytes, typed}) {
        QString previousBlock, previousStrings;
        int atBlock = selected, atStrings = selected;
        for (int round = 0; round < 3; ++round) {
            atBlock = findInList(block, atBlock, text, previousBlock);
            atStrings = findInList(expected, atStrings, text, previousStrings);
            FUZZ_CHECK(atBlock == atStrings);
        }
    }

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
