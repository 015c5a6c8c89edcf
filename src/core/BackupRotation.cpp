/*
 * Names backup copies by minute and sequence, parses those names back, and lists a folder's copies
 * newest first. toRemove picks, from the copies' times alone, those outside the kept days and
 * months, and rotate deletes the matching files. reminder builds the warning for a missing or
 * stale copy, and failureLine and stateLine both reuse it.
 */
#include "core/Backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

// The names of the copies, which of them the rotation keeps, and the lines
// that say how the copies stand.

namespace Backup {

// Sequence 1 or less gives the plain minute name, and sequence 3 of the same minute adds "_3"
// before the extension, so copies of one minute get distinct names.
QString fileName(const QDateTime &when, int sequence)
{
    const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd_HHmm"));
    if (sequence <= 1)
        return QStringLiteral("Quindora_%1.zip").arg(stamp);
    return QStringLiteral("Quindora_%1_%2.zip").arg(stamp).arg(sequence);
}

QDateTime timeOfName(const QString &name, int *sequence)
{
    // The sequence group takes 2 to 9 or 10 to 9999 with no leading zero, so a "_1" or "_02"
    // suffix makes the whole name fail to match.
    static const QRegularExpression re(QStringLiteral("^Quindora_(\\d{4}-\\d{2}-\\d{2}_\\d{4})(?:_([2-9]|[1-9]\\d{1,3}))?\\.zip$"));
    const QRegularExpressionMatch m = re.match(name);
    if (!m.hasMatch())
        return {};
    if (sequence)
        *sequence = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    return QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd_HHmm"));
}

QList<Copy> copies(const QString &folder)
{
    QList<Copy> out;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("Quindora_*.zip")}, QDir::Files);
    for (const QFileInfo &fi : files) {
        int sequence = 1;
        const QDateTime when = timeOfName(fi.fileName(), &sequence);
        if (when.isValid() && !fi.isSymLink())
            out.append({fi.absoluteFilePath(), when, fi.size(), sequence});
    }
    // Newest first, and within one minute the higher sequence comes first, so first() is the
    // latest copy.
    std::sort(out.begin(), out.end(), [](const Copy &a, const Copy &b) {
        return a.when != b.when ? a.when > b.when : a.sequence > b.sequence;
    });
    return out;
}

bool hasCopyOf(const QList<Copy> &copies, QDate day)
{
    return std::any_of(copies.begin(), copies.end(), [day](const Copy &c) { return c.when.date() == day; });
}

QList<QDateTime> toRemove(const QList<QDateTime> &all, QDate today)
{
    QList<QDateTime> sorted = all;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    QSet<QDate> days;
    QSet<int> months;
    // Months are counted as year*12 + month - 1 so differences cross years. With today in March, a
    // copy from April of the previous year differs by 11 and may be kept, while one from March of
    // that year differs by 12 and is not.
    const int thisMonth = today.year() * 12 + today.month() - 1;
    QList<QDateTime> out;
    for (const QDateTime &t : sorted) {
        const QDate d = t.date();
        const int month = d.year() * 12 + d.month() - 1;
        bool keep = d > today;
        // The 14 newest distinct days are kept whole, every copy on them included. Copies dated
        // after today also take these slots.
        if (days.contains(d) || days.size() < 14) {
            days.insert(d);
            keep = true;
        }
        // Newest first, so the first seen of a month is its newest.
        if (thisMonth - month < 12 && !months.contains(month)) {
            months.insert(month);
            keep = true;
        }
        if (!keep)
            out.append(t);
    }
    return out;
}

int rotate(const QString &folder, QDate today)
{
    QList<Copy> all = copies(folder);
    QList<QDateTime> times;
    for (const Copy &c : all)
        times.append(c.when);
    // Oldest first: of one minute, the lowest sequence goes first.
    std::reverse(all.begin(), all.end());
    int removed = 0;
    for (const QDateTime &t : toRemove(times, today)) {
        // Copies of one minute share a time, so each listed time removes the oldest remaining copy
        // of that minute. Erasing the entry even when removal fails keeps a repeated time from
        // hitting the same file twice.
        const auto it = std::find_if(all.begin(), all.end(), [&](const Copy &c) { return c.when == t; });
        if (it == all.end())
            continue;
        if (QFile::remove(it->path))
            ++removed;
        all.erase(it);
    }
    return removed;
}

QString reminder(const QList<Copy> &copies, QDate today)
{
    if (copies.isEmpty())
        return QStringLiteral("Attenzione: nessuna copia di sicurezza disponibile");
    const QDate last = copies.first().when.date();
    // A last copy seven days old or less, or dated after today, gives no reminder; at eight days
    // it does.
    if (last.daysTo(today) <= 7)
        return {};
    return QStringLiteral("Attenzione: nessuna copia di sicurezza dal %1").arg(last.toString(QStringLiteral("dd/MM/yyyy")));
}

QString failureLine(const QString &reason, const QList<Copy> &copies, QDate today)
{
    const QString late = reminder(copies, today);
    const QString failed = QStringLiteral("Copia di sicurezza non riuscita: %1.").arg(reason);
    if (late.isEmpty())
        return failed + QStringLiteral(" Verr\u00e0 ritentata al prossimo avvio.");
    return QStringLiteral("%1 %2.").arg(failed, late);
}

QString stateLine(const QList<Copy> &copies, QDate today, bool *warning)
{
    const QString late = reminder(copies, today);
    if (warning)
        *warning = !late.isEmpty();
    if (!late.isEmpty())
        return late + QLatin1Char('.');
    // The reminder is empty only for a non-empty list, so first() exists and is the newest copy.
    const QDateTime last = copies.first().when;
    const QString hour = last.toString(QStringLiteral("HH:mm"));
    if (last.date() == today)
        return QStringLiteral("Ultima copia di sicurezza: oggi alle %1.").arg(hour);
    return QStringLiteral("Ultima copia di sicurezza: %1 alle %2.").arg(last.toString(QStringLiteral("dd/MM/yyyy")), hour);
}

} // namespace Backup
