/*
 * Describes the per-vehicle costs archive: its record layout, its file name, the text line each
 * cost is listed as, and how a spreadsheet fills it. read() scans the file through line(), keeps
 * only costs that have an amount, and adds those amounts into one total.
 */
#include "fleet/CostRecord.h"

#include "core/FormRules.h"

namespace CostRecord {

const RecordLayout &layout()
{
    static const RecordLayout l{
        {"txtData", 10}, {"txtCausale", 40}, {"txtPagatore", 26}, {"txtBeneficiario", 26}, {"txtImporto", 15},
    };
    return l;
}

QString path(qint64 vehiclePosition)
{
    // Position 3 gives the file Costi_Veicolo_3.pro.
    return archivePath(QStringLiteral("Costi_Veicolo_") + QString::number(vehiclePosition) + QStringLiteral(".pro"));
}

const LineLayout &line()
{
    // Each field width here matches layout(), except the amount, which comes last and is given -1.
    static const LineLayout l(layout(), {{"Data: "},
                                         {nullptr, {"txtData"}, 10},
                                         {"   Da: "},
                                         {nullptr, {"txtPagatore"}, 26},
                                         {"   A: "},
                                         {nullptr, {"txtBeneficiario"}, 26},
                                         {"  Causale: "},
                                         {nullptr, {"txtCausale"}, 40},
                                         {"  Costo: \u20ac "},
                                         {nullptr, {"txtImporto"}, -1}});
    return l;
}

Costs read(const QString &path)
{
    const FieldRef amount = layout().field("txtImporto");
    FormRules::AmountSum sum(2);
    Costs out;
    // A record with empty amount text is skipped. Any amount that AmountSum cannot add aborts the
    // whole read, so no partial total is returned.
    out.excluded = scanLines(path, line(), [&](const char *record) {
        const QString text = amount.string(record);
        if (text.isEmpty())
            return false;   // never written by the dialog: not listed, not counted
        if (!sum.add(text))
            throw UnreadableValue("amount");
        return true;
    }, out.lines);
    out.total = sum.text();
    return out;
}

const Import::Target &importTarget()
{
    using K = Import::Kind;
    // The extra names Da, A and Costo repeat the labels of line(), so columns with those headings
    // also fill the payer, payee and amount fields.
    static const Import::Target t{
        &layout(),
        {
            {"txtData", "Data", K::Date, true},
            {"txtCausale", "Causale", K::Text, true},
            {"txtPagatore", "Pagatore", K::Text, true, {QStringLiteral("Da")}},
            {"txtBeneficiario", "Beneficiario", K::Text, true, {QStringLiteral("A")}},
            {"txtImporto", "Importo", K::Amount2, true, {QStringLiteral("Costo"), QStringLiteral("Importo \u20ac")}},
        },
    };
    return t;
}

} // namespace CostRecord
