#include "fleet/CostRecord.h"

#include "core/CountedString.h"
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
    return archivePath(QStringLiteral("Costi_Veicolo_") + QString::number(vehiclePosition) + QStringLiteral(".pro"));
}

const LineLayout &line()
{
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
    const int amount = layout().indexOf(QStringLiteral("txtImporto"));
    const int offset = layout().offset(amount), capacity = layout().capacity(amount);
    FormRules::AmountSum sum(2);
    Costs out;
    out.excluded = scanLines(path, layout().size(), line(), [&](const char *record) {
        const QString text = CountedString::decode(record + offset, capacity);
        if (text.isEmpty())
            return false;   // never written by the dialog: not listed, not counted
        if (!sum.add(text))
            throw UnreadableValue("amount");
        return true;
    }, out.lines);
    out.total = sum.text();
    return out;
}

} // namespace CostRecord
