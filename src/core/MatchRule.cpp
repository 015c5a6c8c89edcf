/*
 * Finds typed text in lists and records by folding only the letters A to Z to lower case and
 * searching for substrings. findLine holds the wrap-around walk that both forms of findInList
 * share: one runs on decoded strings, the other on the Windows-1252 bytes of a ListLines.
 * MatchRule turns the search criteria into lower-cased byte needles once, and matches then tests
 * each record's fields against them.
 */
#include "core/MatchRule.h"

#include "core/CountedString.h"

#include <algorithm>

namespace {

// A new text starts at the first line and tests it; the same text again
// goes on after the selected line.
template<class Contains>
int findLine(int n, int selected, const QString &typed, QString &previous, const Contains &contains)
{
    const QString s = lowerAZ(typed);
    if (n == 0)
        return -1;
    // A selection out of range counts as the first line.
    if (selected < 0 || selected >= n)
        selected = 0;
    // `previous` is updated only when the list has lines; an empty text still replaces it and
    // finds nothing.
    const bool same = s == previous;
    previous = s;
    if (s.isEmpty())
        return -1;
    const int start = same ? selected : 0;
    // Trace with n = 5 and selected = 3: the same text again tests 4, 0, 1, 2 and finally 3
    // itself; a new text tests 0 to 4.
    for (int step = same ? 1 : 0; step < n; ++step) {
        const int i = (start + step) % n;
        if (contains(i, s))
            return i;
    }
    return -1;
}

} // namespace

int findInList(const QStringList &lines, int selected, const QString &typed, QString &previous)
{
    return findLine(int(lines.size()), selected, typed, previous,
                    [&lines](int i, const QString &s) { return lowerAZ(lines[i]).contains(s); });
}

int findInList(const ListLines &lines, int selected, const QString &typed, QString &previous)
{
    // Lines hold only what the code page holds: a text beyond it matches none.
    QByteArray needle;
    bool possible = true;
    const auto contains = [&](int i, const QString &s) {
        // The needle is encoded on the first test and reused for the rest of this search; s cannot
        // be empty here, because findLine returns before testing an empty text.
        if (needle.isEmpty()) {
            needle = Cp1252::encode(s);
            possible = Cp1252::decode(needle) == s;
        }
        if (!possible)
            return false;
        thread_local QByteArray folded;
        const QByteArrayView line = lines.bytes(i);
        folded.resize(line.size());
        for (qsizetype k = 0; k < line.size(); ++k) {
            const char c = line[k];
            // Only A to Z are folded, matching how the typed text is lowered, so accented letters
            // must match as typed.
            folded[k] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
        }
        return folded.contains(needle);
    };
    return findLine(int(lines.size()), selected, typed, previous, contains);
}

MatchRule::MatchRule(const RecordLayout &layout, const QVector<QPair<const char *, QString>> &criteria)
{
    for (const auto &[name, text] : criteria) {
        // Blank criteria are skipped, so inUse counts only the others.
        if (CountedString::trimControl(text).isEmpty())
            continue;
        const FieldRef field = layout.field(name);
        const QString lowered = lowerAZ(text);
        const QByteArray bytes = Cp1252::encode(lowered);
        // Only characters that survive the round trip can ever match.
        const bool impossible = Cp1252::decode(bytes) != lowered;
        m_criteria.append({field, bytes, impossible});
    }
}

bool MatchRule::matches(const char *record) const
{
    char buffer[256];
    for (const Criterion &c : m_criteria) {
        // One criterion that can never match fails the record, since every criterion must hold.
        if (c.impossible)
            return false;
        const QByteArrayView field = c.field.text(record);
        const char *const text = field.data();
        const int length = int(field.size());
        // A needle longer than the field cannot be inside it.
        if (c.needle.size() > length)
            return false;
        for (int i = 0; i < length; ++i) {
            const char ch = text[i];
            buffer[i] = (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch;
        }
        const char *end = buffer + length;
        if (std::search(static_cast<const char *>(buffer), end, c.needle.constData(), c.needle.constData() + c.needle.size()) == end)
            return false;
    }
    return true;
}
