/*
 * Pins the fixed-width driver record to the archive's byte layout and checks the list lines and
 * holiday flag built from a record. Records are built from field-name and value pairs with
 * makeRecord.
 */
#include "core/ArchiveFile.h"
#include "core/ListRules.h"
#include "drivers/DriverRecord.h"
#include "fleet/CostRecord.h"

#include "MakeRecord.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(DriverRecord, OffsetsMatchTheArchive)
{
    const RecordLayout &l = DriverRecord::layout();
    ASSERT_EQ(l.fieldCount(), 34);
    EXPECT_EQ(l.size(), 3206);
    // Absolute start bytes of the 34 fields; a field's width is the gap to the next. For example,
    // 274 − 153 gives 121 bytes, and the last field runs from 2955 to the record size 3206, which
    // is 251 bytes.
    const int offsets[34] = {0,    51,   102,  153,  274,  287,  338,  341,  592,  623,  654,  685,  736,  787,  804,  835,  866,
                             878,  906,  957,  1008, 1059, 1110, 1161, 1192, 1443, 1694, 1697, 1700, 1951, 2202, 2453, 2704, 2955};
    for (int i = 0; i < 34; ++i)
        EXPECT_EQ(l.offset(i), offsets[i]) << l.name(i);
    EXPECT_EQ(DriverRecord::provinces().size(), 112);
    EXPECT_EQ(DriverRecord::provinces().first(), QStringLiteral("AG"));
    EXPECT_EQ(DriverRecord::provinces().last(), QStringLiteral("VV"));

    const RecordLayout &c = CostRecord::layout();
    EXPECT_EQ(c.size(), 122);
    // CostRecord offsets are looked up by field name through indexOf rather than by position.
    for (const auto &[name, offset] : {std::pair{"txtData", 0}, {"txtCausale", 11}, {"txtPagatore", 52}, {"txtBeneficiario", 79},
                                       {"txtImporto", 106}})
        EXPECT_EQ(c.offset(c.indexOf(QLatin1String(name))), offset) << name;
}

TEST(DriverRecord, ListLinesAndFlags)
{
    // Values are longer than some columns, so the lines below show how each column cuts them.
    const Record r = makeRecord(DriverRecord::layout(), {{"txtConducente", "Bianchi Giovanni Battista Maria"}, {"txtRecapito", "333 1234567 (sera)"},
                             {"txtMarca", "Fiat"}, {"txtModello", "Ducato Maxi"}, {"txtTarga", "AB123CD"},
                             {"txtProgramma", "Agosto, 1-21"}, {"txtNote", "Solo nord Italia"},
                             {"chkFerie", "S\u00ec"}, {"chkTrasferte", "No"}});
    // The availability line cuts the driver name shorter than the trips line does: "Battista" here
    // against "Battista Mari" below. It ends with the schedule rather than the notes.
    EXPECT_EQ(DriverRecord::availabilityLine().build(r),
              QStringLiteral("Bianchi Giovanni Battista   Tel. 333 1234567 (s  Fiat Ducato Maxi            Targa: AB123CD       Agosto, 1-21"));
    EXPECT_EQ(DriverRecord::tripsLine().build(r),
              QStringLiteral("Bianchi Giovanni Battista Mari  Tel. 333 1234567 (s  Fiat Ducato Maxi                Targa: AB123CD       "
                             "Note: Solo nord Italia"));
    EXPECT_EQ(DriverRecord::searchLine().build(r), DriverRecord::tripsLine().build(r));

    using DriverRecord::Flag;
    const struct {
        const char *holiday;
        bool onHoliday, inService;
    } cases[] = {{"S\u00ec", true, false}, {"No", false, true}, {"", false, false}, {"si", false, false}, {" No ", false, true}};
    for (const auto &c : cases) {
        const Record d = makeRecord(DriverRecord::layout(), {{"chkFerie", c.holiday}});
        EXPECT_EQ(DriverRecord::flagIs(d.bytes().constData(), Flag::OnHoliday, true), c.onHoliday) << c.holiday;
        EXPECT_EQ(DriverRecord::flagIs(d.bytes().constData(), Flag::OnHoliday, false), c.inService) << c.holiday;
    }
    // "Sì" is the two Windows-1252 bytes of the archive.
    EXPECT_EQ(r.bytes().mid(1694, 3), QByteArray("\x02S\xec"));
    EXPECT_EQ(r.bytes().mid(1697, 3), QByteArray("\x02No"));
}
