/*
 * Defines one year's gate register: its record fields, the file a year maps to, and the text lines
 * of the search and daily lists. It also holds the rule deciding which visits each daily list
 * shows and a per-month count of entries read straight from the file. Lines and field references
 * are statics, built on first use and shared afterwards. All are expressed against layout(), so a
 * field renamed there must be renamed here too.
 */
#include "gate/GateRecord.h"

#include "core/ArchiveFile.h"
#include "core/FormRules.h"

#include <QFile>

#include <algorithm>

namespace GateRecord {

const RecordLayout &layout()
{
    // The lengths add up to 1350, and the header's 1366 is that plus 16, one per counted string.
    static const RecordLayout l{
        {"txtDataEnt", 10},  {"txtOraEnt", 5},   {"txtOperatoreEnt", 50}, {"txtVeicolo", 50},
        {"txtTarga", 30},    {"txtConduttore", 50}, {"txtPersone", 250},  {"txtMerce", 250},
        {"txtFoglio", 50},   {"txtTessere", 120}, {"txtLuogo", 120},      {"txtTelCel", 50},
        {"txtNote", 250},    {"txtDataUsc", 10},  {"txtOraUsc", 5},       {"txtOperatoreUsc", 50},
    };
    return l;
}

QString path(QStringView year)
{
    // Trimming makes a year typed with spaces around it map to the same file.
    return archivePath(FormRules::trimmed(year) + QStringLiteral(".vis"));
}

const LineLayout &dailyLine(Daily list)
{
    // make and model (30), plate (12), the list's own part, then the driver
    static const LineLayout entered(layout(), {{nullptr, {"txtVeicolo"}, 30}, {"  Targa: "}, {nullptr, {"txtTarga"}, 12},
                                               {"  Ora entrata: "}, {nullptr, {"txtOraEnt"}, 5}, {"  Uscita: "},
                                               {nullptr, {"txtDataUsc"}, 10}, {"  Ora: "}, {nullptr, {"txtOraUsc"}, 5},
                                               {"  Conduttore: "}, {nullptr, {"txtConduttore"}, -1}});
    static const LineLayout left(layout(), {{nullptr, {"txtVeicolo"}, 30}, {"  Targa: "}, {nullptr, {"txtTarga"}, 12},
                                            {"  Ora uscita: "}, {nullptr, {"txtOraUsc"}, 5}, {"  Entrata: "},
                                            {nullptr, {"txtDataEnt"}, 10}, {"  Ora: "}, {nullptr, {"txtOraEnt"}, 5},
                                            {"  Conduttore: "}, {nullptr, {"txtConduttore"}, -1}});
    static const LineLayout inside(layout(), {{nullptr, {"txtVeicolo"}, 30}, {"  Targa: "}, {nullptr, {"txtTarga"}, 12},
                                              {"  Entrata: "}, {nullptr, {"txtDataEnt"}, 10}, {"  Ora: "},
                                              {nullptr, {"txtOraEnt"}, 5}, {"  Conduttore: "}, {nullptr, {"txtConduttore"}, -1}});
    switch (list) {
    case Daily::Entered: return entered;
    case Daily::Left: return left;
    case Daily::Inside: return inside;
    }
    // Reached only for a value the switch does not list. Such a value gets the not-yet-left line.
    return inside;
}

bool inDailyList(const char *record, Daily list, const QString &today)
{
    // Looked up once and kept, so each call of the filter costs no field search.
    static const FieldRef entered = layout().field("txtDataEnt"), left = layout().field("txtDataUsc");
    switch (list) {
    case Daily::Entered: return entered.equals(record, today);
    case Daily::Left: return left.equals(record, today);
    // Only the exit date matters here: a visit entered on an earlier day that has no exit date
    // still belongs in this list.
    case Daily::Inside: return left.text(record).isEmpty();
    }
    return false;
}

const LineLayout &searchLine()
{
    static const LineLayout line(layout(), {{nullptr, {"txtVeicolo"}, 28}, {"  Targa: "}, {nullptr, {"txtTarga"}, 12},
                                            {"  Entrata: "}, {nullptr, {"txtDataEnt"}, 10}, {"  Ora: "}, {nullptr, {"txtOraEnt"}, 5},
                                            {"  Uscita: "}, {nullptr, {"txtDataUsc"}, 10}, {"  Ora: "}, {nullptr, {"txtOraUsc"}, 5},
                                            {"  Conduttore: "}, {nullptr, {"txtConduttore"}, -1}});
    return line;
}

MonthCounts monthCounts(const QString &path, QStringView year)
{
    MonthCounts counts;
    // A year that is not a number gives 0 here, so no parsed date matches it.
    const int wanted = FormRules::trimmed(year).toInt();
    // Looking at a year must not leave an empty register of that year behind.
    if (!QFile::exists(path))
        return counts;
    ArchiveFile file;
    // openOrCreate would create a missing file, which is why the existence check above must come
    // first.
    file.openOrCreate(path, layout().size());
    while (!file.atEnd()) {
        const QByteArrayView record = file.readNextView();
        static const FieldRef entered = layout().field("txtDataEnt");
        const QByteArrayView date = entered.text(record.data());
        int y = 0, m = 0, d = 0;
        // A record whose entry date does not parse is counted in excluded. A valid date from
        // another year is skipped without being counted.
        if (!FormRules::parseDateParts(date.data(), date.size(), &y, &m, &d))
            ++counts.excluded;
        else if (y == wanted)
            ++counts.months[size_t(m - 1)];
    }
    file.close();
    return counts;
}

} // namespace GateRecord
