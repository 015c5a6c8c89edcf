/*
 * Describes and computes the km schedule records: a fixed layout of named field widths, the
 * archive path, the due-reading sum and the state comparison over decimal text, list membership
 * read from stored fields, and the two line layouts for lists and search results.
 */
#include "kmschedule/KmRecord.h"

#include "core/ArchiveFile.h"
#include "core/FormRules.h"

namespace KmRecord {

const RecordLayout &layout()
{
    // Built once on the first call and returned by reference.
    static const RecordLayout l{
        {"txtVeicolo", 50},     {"txtMarca", 50},      {"txtModello", 50},      {"txtColore", 50},    {"txtAlimentazione", 50},
        {"txtTarga", 30},       {"txtConducente", 50}, {"txtCodFisc", 16},      {"txtRecapito", 50},  {"txtManutenzione", 50},
        {"txtDettagli", 250},   {"txtOfficina", 120},  {"txtCosto", 15},        {"txtDataInt", 10},   {"txtKmRil", 10},
        {"txtDataRil", 10},     {"txtOgni", 10},       {"txtProssima", 15},     {"txtKmAttuali", 15}, {"txtDataAtt", 10},
        {"txtStato", 7},        {"chkEffettuata", 2},  {"txtNote", 250},
    };
    return l;
}

QString path()
{
    return archivePath(QStringLiteral("Scadenzario_Chilometrico.pro"));
}

namespace {

// Trims the text and turns an empty value into 0, so blank edits count as zero.
QString orZero(const QString &text)
{
    const QString t = FormRules::trimmed(text);
    return t.isEmpty() ? QStringLiteral("0") : t;
}

} // namespace

Due dueReading(const QString &kmRil, const QString &ogni)
{
    // unreadable starts at -1, meaning both values read; after a failed add, prossima stays empty.
    Due due{orZero(kmRil), orZero(ogni), {}, -1};
    FormRules::DecimalSum sum;
    if (!sum.add(due.kmRil))
        due.unreadable = 0;
    else if (!sum.add(due.ogni))
        due.unreadable = 1;
    else
        due.prossima = sum.text();
    return due;
}

State state(const QString &prossima, const QString &kmAttuali)
{
    State s{orZero(prossima), orZero(kmAttuali), {}, -1};
    double check = 0;
    // The due reading is tested first, so unreadable 0 takes precedence; once it parses, a failed
    // comparison is blamed on the current reading.
    if (!FormRules::parseDecimal(s.prossima, &check)) {
        s.unreadable = 0;
        return s;
    }
    bool ok = false;
    const int order = FormRules::compareDecimal(s.kmAttuali, s.prossima, &ok);
    if (!ok) {
        s.unreadable = 1;
        return s;
    }
    // For example, current 30000 against due 27000 gives an order above 0 and so SCADUTA; equal
    // readings give VALIDA.
    s.stato = QLatin1String(order > 0 ? kOverdue : kValid);
    return s;
}

bool inList(const char *record, List list)
{
    static const FieldRef done = layout().field("chkEffettuata"), state = layout().field("txtStato");
    switch (list) {
    case List::Done: return done.ticked(record);
    case List::ToDo: return done.is(record, "No");
    case List::Overdue: return done.is(record, "No") && state.is(record, kOverdue);
    }
    // Reached only for a value outside the enum.
    return false;
}

const LineLayout &doneLine()
{
    // Fixed labels alternate with field slots of set widths; marque and model share one slot.
    static const LineLayout l(layout(), {{nullptr, {"txtMarca", "txtModello"}, 32}, {"  Targa: "}, {nullptr, {"txtTarga"}, 12}, {"  "},
                                         {nullptr, {"txtManutenzione"}, 45}, {"  Data: "}, {nullptr, {"txtDataInt"}, 10},
                                         {"  Km attuali: "}, {nullptr, {"txtKmAttuali"}, -1}});
    return l;
}

const LineLayout &toDoLine()
{
    static const LineLayout l(layout(), {{nullptr, {"txtMarca", "txtModello"}, 30}, {"  Targa: "}, {nullptr, {"txtTarga"}, 12}, {"  "},
                                         {nullptr, {"txtManutenzione"}, 40}, {"  Km iniziali: "}, {nullptr, {"txtKmRil"}, 12},
                                         {"  Scadenza a km: "}, {nullptr, {"txtProssima"}, -1}});
    return l;
}

} // namespace KmRecord
