#include "gate/GateRecord.h"

#include "core/ArchiveFile.h"
#include "core/CountedString.h"
#include "core/FormRules.h"

namespace GateRecord {

const RecordLayout &layout()
{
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
    return archivePath(FormRules::trimmed(year) + QStringLiteral(".vis"));
}

namespace {

QString text(const char *record, const char *name)
{
    const int f = layout().indexOf(QLatin1String(name));
    return CountedString::decode(record + layout().offset(f), layout().capacity(f));
}

} // namespace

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
    return inside;
}

bool inDailyList(const char *record, Daily list, const QString &today)
{
    switch (list) {
    case Daily::Entered: return text(record, "txtDataEnt") == today;
    case Daily::Left: return text(record, "txtDataUsc") == today;
    case Daily::Inside: return text(record, "txtDataUsc").isEmpty();
    }
    return false;
}

std::array<int, 12> monthCounts(const QString &path, QStringView year)
{
    std::array<int, 12> counts{};
    const QString wanted = FormRules::trimmed(year);
    ArchiveFile file;
    file.openOrCreate(path, layout().size());
    while (!file.atEnd()) {
        // The entry date padded with ten blanks: characters 4-5 the month, 7-10 the year.
        const QString date = text(file.readNextView().data(), "txtDataEnt") + QString(10, QLatin1Char(' '));
        const QString month = FormRules::trimmed(QStringView(date).mid(3, 2));
        const QString y = FormRules::trimmed(QStringView(date).mid(6, 4));
        bool ok = false;
        const int m = month.toInt(&ok);
        if (month.size() == 2 && ok && m >= 1 && m <= 12 && y == wanted)
            ++counts[size_t(m - 1)];
    }
    file.close();
    return counts;
}

} // namespace GateRecord
