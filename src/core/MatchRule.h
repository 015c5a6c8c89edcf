#pragma once

#include "core/ListLines.h"
#include "core/RecordLayout.h"
#include "core/TextRules.h"

#include <QByteArray>
#include <QPair>
#include <QStringList>
#include <QVector>

// "Trova" inside a list: returns the line to select, or -1 when none
// matches (the selection stays). `previous` is updated.
int findInList(const QStringList &lines, int selected, const QString &typed, QString &previous);
int findInList(const ListLines &lines, int selected, const QString &typed, QString &previous);

// The search match rule: every criterion in use (not blank once trimmed) is
// a case-insensitive (A to Z) substring of its field, spaces as typed.
class MatchRule
{
public:
    MatchRule(const RecordLayout &layout, const QVector<QPair<const char *, QString>> &criteria);
    int inUse() const { return int(m_criteria.size()); }
    bool matches(const char *record) const;

private:
    struct Criterion {
        FieldRef field;
        QByteArray needle;   // lower-cased Windows-1252 bytes
        bool impossible;     // holds a character no field can hold
    };
    QVector<Criterion> m_criteria;
};
