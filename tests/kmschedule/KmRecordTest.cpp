/*
 * Checks KmRecord's fixed record layout against the archive, its due-km and state arithmetic on
 * plain texts, and which lists a stored record falls in, together with the two text lines built
 * for those lists. Records are built with makeRecord from field names and texts, and the raw bytes
 * are read back, so every later check depends on the layout's field order and offsets.
 */
#include "core/FormRules.h"
#include "kmschedule/KmRecord.h"

#include "MakeRecord.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(KmRecord, OffsetsMatchTheArchive)
{
    const RecordLayout &l = KmRecord::layout();
    // ASSERT rather than EXPECT, so a wrong count stops the test before the loop indexes all 23
    // expected offsets.
    ASSERT_EQ(l.fieldCount(), 23);
    EXPECT_EQ(l.size(), 1193);
    const int offsets[23] = {0, 51, 102, 153, 204, 255, 286, 337, 354, 405, 456, 707, 828, 844, 855, 866, 877, 888, 904, 920, 931, 939, 942};
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(l.offset(i), offsets[i]) << l.name(i);
    EXPECT_TRUE(KmRecord::path().endsWith(QStringLiteral("/Scadenzario_Chilometrico.pro")));
}

TEST(KmRecord, DueReadingAndState)
{
    const struct {
        const char *kmRil, *ogni, *prossima;
        // unreadable is the index of the argument that could not be read: 0 for the first, 1 for
        // the second, and -1 when both were read. When either is unreadable the result text is
        // empty.
        int unreadable;
    } due[] = {
        {"120000", "15000", "135000", -1},
        {"", " ", "0", -1},                        // blanks read as 0
        {"1000,5", "0,5", "1001", -1},
        {"99999999999999999999", "1", "100000000000000000000", -1},   // exact past a double's digits
        {"12a", "15000", "", 0},
        {"120000", "1.5", "", 1},
    };
    // The comma is the decimal sign and the sum is rounded to whole km: "1000,5" plus "0,5" gives
    // 1001. "1.5" is refused as the second argument. The 20-digit row checks that the sum is exact
    // rather than rounded through a double.
    for (const auto &c : due) {
        const KmRecord::Due d = KmRecord::dueReading(QString::fromUtf8(c.kmRil), QString::fromUtf8(c.ogni));
        EXPECT_EQ(d.unreadable, c.unreadable) << c.kmRil << " " << c.ogni;
        EXPECT_EQ(d.prossima, QString::fromUtf8(c.prossima)) << c.kmRil << " " << c.ogni;
    }
    const struct {
        const char *prossima, *attuali, *stato;
        int unreadable;
    } states[] = {
        {"135000", "135000", "VALIDA", -1},
        {"135000", "135001", "SCADUTA", -1},
        {"135000", "134999", "VALIDA", -1},
        {"135000", "135000,5", "SCADUTA", -1},
        {"", "", "VALIDA", -1},
        {"99999999999999999999", "100000000000000000000", "SCADUTA", -1},
        {"x", "1", "", 0},
        {"135000", "1e9", "", 1},
    };
    // stato is "SCADUTA" only when the current km exceed the due km, as 135001 or 135000,5 against
    // 135000. Equal or lower readings give "VALIDA", and so do two empty texts. "1e9" is refused
    // as the second argument.
    for (const auto &c : states) {
        const KmRecord::State s = KmRecord::state(QString::fromUtf8(c.prossima), QString::fromUtf8(c.attuali));
        EXPECT_EQ(s.unreadable, c.unreadable) << c.prossima << " " << c.attuali;
        EXPECT_EQ(s.stato, QString::fromUtf8(c.stato)) << c.prossima << " " << c.attuali;
    }
    // A pasted reading with a comma becomes whole km when the field is left.
    EXPECT_EQ(FormRules::normaliseKm(u"1200,7"), QStringLiteral("1201"));
}

TEST(KmRecord, ListsOnTheStoredFlagAndState)
{
    using KmRecord::List;
    const struct {
        const char *stato, *done;
        bool inDone, inToDo, inOverdue;
    } cases[] = {
        {"VALIDA", "No", false, true, false},
        {"SCADUTA", "No", false, true, true},
        {"SCADUTA", "S\xc3\xac", true, false, false},   // done: out of the overdue list, state kept
        {"SCADUTA", "si", false, false, false},
        {" SCADUTA ", " No ", false, true, true},
    };
    for (const auto &c : cases) {
        const Record r = makeRecord(KmRecord::layout(), {{"txtStato", c.stato}, {"chkEffettuata", c.done}});
        const char *b = r.bytes().constData();
        EXPECT_EQ(KmRecord::inList(b, List::Done), c.inDone) << c.stato << c.done;
        EXPECT_EQ(KmRecord::inList(b, List::ToDo), c.inToDo) << c.stato << c.done;
        EXPECT_EQ(KmRecord::inList(b, List::Overdue), c.inOverdue) << c.stato << c.done;
    }
    const Record r = makeRecord(KmRecord::layout(), {{"txtMarca", "Mercedes-Benz"}, {"txtModello", "Sprinter 316 CDI Lungo"}, {"txtTarga", "AB123CD"},
                                                     {"txtManutenzione", "Tagliando"}, {"txtDataInt", "03/05/2024"}, {"txtKmRil", "120000"},
                                                     {"txtProssima", "135000"}, {"txtKmAttuali", "134000"}});
    // The to-do line cuts brand plus model to 30 characters, "Mercedes-Benz Sprinter 316 CDI". The
    // done line keeps 32, ending in " L". The first line ends with the starting and due km, the
    // second with the date and current km.
    EXPECT_EQ(KmRecord::toDoLine().build(r), QStringLiteral("Mercedes-Benz Sprinter 316 CDI  Targa: AB123CD       Tagliando"
                                                            "                                 Km iniziali: 120000        Scadenza a km: 135000"));
    EXPECT_EQ(KmRecord::doneLine().build(r), QStringLiteral("Mercedes-Benz Sprinter 316 CDI L  Targa: AB123CD       Tagliando"
                                                            "                                      Data: 03/05/2024  Km attuali: 134000"));
}
