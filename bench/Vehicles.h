/*
 * Generates vehicle archive records for the benches. writeVehicles reuses one Record, sets its
 * fields for each index from fixed tables and arithmetic on that index, and appends the bytes to
 * the given GeneratedFile; the caller finishes the file.
 */
#pragma once

#include "core/RecordLayout.h"
#include "fleet/VehicleRecord.h"

#include <QDate>

#include "BenchFiles.h"

// `count` generated vehicles of the archive "Parco_Automezzi.pro", written
// into `out`; every road tax date of 2024 is due by the summer.
inline void writeVehicles(GeneratedFile &out, int count)
{
    const char *types[] = {"Autovettura", "Furgone", "Autocarro", "Motociclo", "Pulmino"};
    const char *brands[] = {"Fiat", "Iveco", "Renault", "Volkswagen", "Ford", "Peugeot", "Mercedes-Benz", "Opel"};
    const char *models[] = {"Punto", "Daily", "Master", "Transporter", "Transit", "Partner", "Sprinter", "Vivaro", "Panda"};
    const char *owners[] = {"Trasporti Rossi S.r.l.", "Bianchi Logistica", "Verdi & Figli", "Comune di Brescia"};
    Record r(VehicleRecord::layout());
    const QDate base(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        r.setText("txtTipo", QString::fromLatin1(types[i % 5]));
        r.setText("txtDestinazione", u"Consegne in citt\u00e0");
        r.setText("txtMarca", QString::fromLatin1(brands[i % 8]));
        r.setText("txtModello", QString::fromLatin1(models[(i / 8) % 9]));
        // Three digits of i%1000 followed by i/1000 keep every plate distinct: vehicle 1234 gets
        // AB234CD1.
        r.setText("txtTarga", QStringLiteral("AB%1CD").arg(i % 1000, 3, 10, QLatin1Char('0')) + QString::number(i / 1000));
        r.setText("txtAnno", QString::number(2005 + i % 19));
        // Stepping by 7919 spreads the mileage over 1,000 to 300,999 km rather than letting it
        // climb with i.
        r.setText("txtChilometri", QString::number(1000 + (i * 7919) % 300000));
        r.setText("txtProprietario", QString::fromLatin1(owners[i % 4]));
        r.setText("txtAutista", QStringLiteral("Autista %1").arg(i));
        r.setText("txtNote", QStringLiteral("Nota del veicolo numero %1 con qualche parola in pi\u00f9").arg(i));
        // Road tax falls i%150 days after 1 Jan 2024, so no later than 29/05/2024; the revision
        // falls 400 to 699 days after it, from 04/02/2025 to 30/11/2025.
        r.setText("txtScadBollo", base.addDays(i % 150).toString(QStringLiteral("dd/MM/yyyy")));
        r.setText("txtScadRevisione", base.addDays(400 + i % 300).toString(QStringLiteral("dd/MM/yyyy")));
        out.append(r.bytes());
    }
}
