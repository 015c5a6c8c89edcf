#include "core/ListRules.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"

#include <algorithm>
#include <cstring>
#include <vector>

QString fitColumn(QStringView text, int width)
{
    if (width < 0)
        return text.toString();
    QString out = text.left(width).toString();
    if (out.size() < width)
        out.append(QString(width - out.size(), QLatin1Char(' ')));
    return out;
}

QString lowerAZ(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

LineLayout::LineLayout(const RecordLayout &layout, std::initializer_list<LinePiece> pieces)
    : m_layout(&layout)
{
    for (const LinePiece &p : pieces) {
        Piece piece{p.label ? Cp1252::encode(QString::fromUtf8(p.label)) : QByteArray(), {}, p.width};
        Q_ASSERT_X(!p.label || Cp1252::decode(piece.label) == QString::fromUtf8(p.label), "LineLayout", p.label);
        for (const char *f : p.fields)
            piece.fields.append(layout.field(f));
        m_bound += int(piece.label.size()) + std::max(0, piece.width);
        for (const FieldRef &f : piece.fields)
            m_bound += f.capacity + 1;
        m_pieces.append(piece);
    }
}

char *LineLayout::write(const char *record, char *out) const
{
    for (const Piece &p : m_pieces) {
        if (p.fields.isEmpty()) {
            std::memcpy(out, p.label.constData(), size_t(p.label.size()));
            out += p.label.size();
            continue;
        }
        char *const start = out;
        for (qsizetype i = 0; i < p.fields.size(); ++i) {
            if (i > 0)
                *out++ = ' ';
            const QByteArrayView text = p.fields[i].text(record);
            std::memcpy(out, text.data(), size_t(text.size()));
            out += text.size();
        }
        if (p.width >= 0) {
            char *const end = start + p.width;
            if (out < end)
                std::memset(out, ' ', size_t(end - out));
            out = end;
        }
    }
    return out;
}

QString LineLayout::build(const char *record) const
{
    thread_local std::vector<char> scratch;
    if (scratch.size() < size_t(m_bound))
        scratch.resize(size_t(m_bound));
    const char *const end = write(record, scratch.data());
    return Cp1252::decode(scratch.data(), int(end - scratch.data()));
}

QString LineLayout::build(const Record &record) const
{
    return build(record.bytes().constData());
}

void LineLayout::appendTo(const char *record, ListLines &lines) const
{
    lines.endLine(write(record, lines.beginLine(m_bound)));
}

int scanLines(const QString &path, const LineLayout &line, const std::function<bool(const char *)> &filter, ListLines &out,
              qint64 maxLines)
{
    ArchiveFile file;
    file.openOrCreate(path, line.recordLayout().size());
    int excluded = 0;
    while (!file.atEnd()) {
        const char *record = file.readNextView().data();
        try {
            if (!filter || filter(record)) {
                if (out.size() >= maxLines) {
                    out.clear();
                    throw ArchiveTooLarge(maxLines);
                }
                line.appendTo(record, out);
            }
        } catch (const UnreadableValue &) {
            ++excluded;
        }
    }
    file.close();
    return excluded;
}

QString excludedNotice(int excluded)
{
    if (excluded <= 0)
        return {};
    if (excluded == 1)
        return QStringLiteral("1 scheda non leggibile \u00e8 stata esclusa dal riepilogo.");
    return QStringLiteral("%1 schede non leggibili sono state escluse dal riepilogo.").arg(excluded);
}

QString excludedTotalMark(int excluded)
{
    if (excluded <= 0)
        return {};
    if (excluded == 1)
        return QStringLiteral("(esclusa 1 scheda non leggibile)");
    return QStringLiteral("(escluse %1 schede non leggibili)").arg(excluded);
}

void releaseListMemory()
{
    ListMemory::releaseIdle(0);
}

namespace {

// A new text starts at the first line and tests it; the same text again
// goes on after the selected line.
template<class Contains>
int findLine(int n, int selected, const QString &typed, QString &previous, const Contains &contains)
{
    const QString s = lowerAZ(typed);
    if (n == 0)
        return -1;
    if (selected < 0 || selected >= n)
        selected = 0;
    const bool same = s == previous;
    previous = s;
    if (s.isEmpty())
        return -1;
    const int start = same ? selected : 0;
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
            folded[k] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
        }
        return folded.contains(needle);
    };
    return findLine(int(lines.size()), selected, typed, previous, contains);
}

MatchRule::MatchRule(const RecordLayout &layout, const QVector<QPair<const char *, QString>> &criteria)
{
    for (const auto &[name, text] : criteria) {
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
        if (c.impossible)
            return false;
        const QByteArrayView field = c.field.text(record);
        const char *const text = field.data();
        const int length = int(field.size());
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
