#pragma once

#include "core/ListRules.h"

// The km schedule, "Scadenzario_Chilometrico.pro": 23 counted strings, 1193
// bytes. Field names are the card's control names.
namespace KmRecord {
const RecordLayout &layout();
QString path();

inline const char *const kValid = "VALIDA";
inline const char *const kOverdue = "SCADUTA";

// The due reading: initial reading + interval, blanks read as 0. When one
// of them does not read, `unreadable` names it (0: initial, 1: interval).
struct Due {
    QString kmRil;
    QString ogni;
    QString prossima;
    int unreadable = -1;
};
Due dueReading(const QString &kmRil, const QString &ogni);

// The state: "SCADUTA" when the current reading is above the due reading,
// otherwise "VALIDA". `unreadable`: 0 the due reading, 1 the current one.
struct State {
    QString prossima;
    QString kmAttuali;
    QString stato;
    int unreadable = -1;
};
State state(const QString &prossima, const QString &kmAttuali);

// The three lists, on the stored flag and state.
enum class List { Done, ToDo, Overdue };
bool inList(const char *record, List list);
// Lines: the done list's own; the to-do and overdue lists and the search
// results share the other.
const LineLayout &doneLine();
const LineLayout &toDoLine();
}
