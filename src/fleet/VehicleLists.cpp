/*
 * Describes how vehicle records appear in the fleet archive's lists: the search result line, the
 * search criteria, one line per deadline kind, and the spreadsheet export columns. Each getter
 * builds its table once in a function-local static and returns a reference, so every caller shares
 * one copy for the rest of the run. The deadline helpers tie each Deadline value to a record date
 * field and to a line showing that field. The two isDue overloads apply the same seven-day rule,
 * one to text and one straight to a record's bytes.
 */
#include "fleet/VehicleLists.h"

#include "fleet/VehicleRecord.h"
#include "core/FormRules.h"


namespace VehicleLists {

// Built on the first call. Entries alternate between record-field entries and literal separator
// texts, and every field named is one of VehicleRecord::layout()'s names.
const LineLayout &searchLine()
{
    static const LineLayout l(VehicleRecord::layout(),
                              {{nullptr, {"txtTipo"}, 20},
                               {"  "},
                               {nullptr, {"txtMarca", "txtModello"}, 30},
                               {"  Targa: "},
                               {nullptr, {"txtTarga"}, 12},
                               {"  Titolare: "},
                               {nullptr, {"txtProprietario"}, 30},
                               {"  Anno: "},
                               {nullptr, {"txtAnno"}, 10},
                               {"  Km: "},
                               {nullptr, {"txtChilometri"}, -1}});
    return l;
}

// Every one of these ten names also appears in VehicleRecord::layout().
const QVector<const char *> &searchFields()
{
    static const QVector<const char *> f = {"txtTipo",  "txtDestinazione", "txtMarca",      "txtModello",      "txtTarga",
                                            "txtStato", "txtAutista",      "txtMeccanico", "txtProprietario", "txtNote"};
    return f;
}

const char *deadlineField(Deadline d)
{
    // The four names returned here are the same ones deadlineLine builds its lines from, in the
    // same order.
    switch (d) {
    case Deadline::Revisione: return "txtScadRevisione";
    case Deadline::Tagliando: return "txtScadTagliando";
    case Deadline::Assicurazione: return "txtScadAssicurazione";
    case Deadline::Bollo: return "txtScadBollo";
    }
    return "";
}

const LineLayout &deadlineLine(Deadline d)
{
    // Same shape as the search line, but the deadline's date takes the year's place and the owner
    // moves to the end.
    auto make = [](const char *field) {
        return LineLayout(VehicleRecord::layout(), {{nullptr, {"txtTipo"}, 20},
                                                    {"  "},
                                                    {nullptr, {"txtMarca", "txtModello"}, 30},
                                                    {"  Targa: "},
                                                    {nullptr, {"txtTarga"}, 12},
                                                    {"  Scad. "},
                                                    {nullptr, {field}, 10},
                                                    {"  Km: "},
                                                    {nullptr, {"txtChilometri"}, 10},
                                                    {"  Titolare: "},
                                                    {nullptr, {"txtProprietario"}, -1}});
    };
    // The array order must follow the enum's order because the return below indexes it with
    // int(d): Revisione is 0 and gets the revisione line, and Bollo is 3 and gets the bollo line.
    static const LineLayout lines[] = {make("txtScadRevisione"), make("txtScadTagliando"),
                                       make("txtScadAssicurazione"), make("txtScadBollo")};
    return lines[int(d)];
}

bool isDue(QStringView date, const QDate &today)
{
    // Blank text means no deadline is set, which counts as not due rather than as an error.
    const QString t = FormRules::trimmed(date);
    if (t.isEmpty())
        return false;
    const QDate d = FormRules::parseDate(t);
    // A non-empty text that does not parse throws instead of returning false, so callers must
    // catch UnreadableValue.
    if (!d.isValid())
        throw UnreadableValue("not a date");
    // d minus seven days <= today is the same as d <= today plus seven. A date exactly seven days
    // ahead is due, eight days ahead is not, and any past date is due.
    return d.addDays(-7) <= today;
}

bool isDue(const char *record, const FieldRef &field, const QDate &today)
{
    // Works on the record's raw bytes and parses them into numbers, so no QString or QDate is
    // built for each record of a long list.
    const QByteArrayView text = field.text(record);
    if (text.isEmpty())
        return false;
    int year, month, day;
    if (!FormRules::parseDateParts(text.data(), text.size(), &year, &month, &day))
        throw UnreadableValue("not a date");
    // Compared as yyyymmdd numbers: one date per record in a list.
    thread_local QDate cachedToday;
    thread_local int limit = 0;
    // The limit is recomputed only when today changes, so a whole list checked against one today
    // does the date arithmetic once. Being thread_local, the cache is never shared between
    // threads.
    if (today != cachedToday) {
        const QDate last = today.addDays(7);
        // The 5th of month 3 in year Y becomes Y*10000 + 305. Month*100 + day is at most 1231,
        // below 10000, so number order matches date order even across a year end.
        limit = last.year() * 10000 + last.month() * 100 + last.day();
        cachedToday = today;
    }
    // Same rule as the text overload: a date on or before today plus seven is due.
    return year * 10000 + month * 100 + day <= limit;
}

const QVector<ExportColumn> &exportColumns()
{
    // Twenty-five columns in export order, each reading the record field named in its fifth entry.
    // txtLettura, txtPosti, txtPortata, the insurance fields, txtIncidenti and the six lbl fields
    // are not exported.
    static const QVector<ExportColumn> c = {
        {"colTipo", "Tipo veicolo", 200, 250, "txtTipo", true},
        {"colDestinazione", "Destinazione ed uso", 200, 300, "txtDestinazione", true},
        {"colMarca", "Marca", 200, 250, "txtMarca", true},
        {"colModello", "Modello", 200, 250, "txtModello", false},
        {"colTarga", "Targa", 160, 200, "txtTarga", false},
        {"colAnno", "Immatricolazione", 160, 200, "txtAnno", false},
        {"colColore", "Colore", 200, 250, "txtColore", false},
        {"colTelaio", "Telaio", 200, 250, "txtTelaio", true},
        {"colPneumatici", "Pneumatici", 250, 300, "txtPneumatici", true},
        {"colStato", "Stato veicolo", 200, 250, "txtStato", false},
        {"colKm", "Km percorsi", 180, 250, "txtChilometri", true},
        {"colAlimentazione", "Alimentazione", 180, 250, "txtAlimentazione", true},
        {"colCilindrata", "Cilindrata", 180, 250, "txtCilindrata", true},
        {"colKW", "kW", 160, 250, "txtKW", false},
        {"colAmbiente", "Compatibilit\u00e0 ambientale", 200, 250, "txtAmbiente", true},
        {"coProprietario", "Proprietario", 250, 300, "txtProprietario", false},
        {"colAutista", "Autista", 200, 250, "txtAutista", true},
        {"colTelAutista", "Tel. autista", 160, 200, "txtTelAutista", false},
        {"colMeccanico", "Meccanico", 200, 250, "txtMeccanico", false},
        {"coTelMeccanico", "Tel. meccanico", 160, 200, "txtTelMeccanico", false},
        {"colScadRevisione", "Scad. revisione", 160, 200, "txtScadRevisione", false},
        {"colScadTagliando", "Scad. tagliando", 160, 200, "txtScadTagliando", false},
        {"coScadAssicurazione", "Scad. assicurazione", 160, 200, "txtScadAssicurazione", false},
        {"colScadBollo", "Scad. bollo", 160, 200, "txtScadBollo", false},
        {"colNote", "Note", 350, 400, "txtNote", false},
    };
    return c;
}

QVector<SheetColumn> sheetColumns()
{
    // The leading :: calls the global sheetColumns. Without it, the call would resolve to this
    // function, which has the same name.
    return ::sheetColumns(exportColumns());
}

QString exportFileName()
{
    return QStringLiteral("Parco_Automezzi.xls");
}

QString exportSheetName()
{
    return QStringLiteral("Parco Automezzi");
}

} // namespace VehicleLists
