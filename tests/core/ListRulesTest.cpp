#include "core/ArchiveFile.h"
#include "core/CountedString.h"
#include "core/ExportRows.h"
#include "core/ListRules.h"
#include "core/SpreadsheetWriter.h"
#include "fleet/VehicleLists.h"
#include "fleet/VehicleRecord.h"
#include "kmschedule/KmRecord.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "MakeRecord.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <sys/stat.h>

TEST(ListRules, FitColumnPadsAndCuts)
{
    EXPECT_EQ(fitColumn(u"abc", 10), QStringLiteral("abc       "));
    EXPECT_EQ(fitColumn(u"abcdefghijklmn", 10), QStringLiteral("abcdefghij"));
    EXPECT_EQ(fitColumn(u"", 3), QStringLiteral("   "));
    EXPECT_EQ(fitColumn(u"never cut at all", -1), QStringLiteral("never cut at all"));
}

TEST(ListRules, VehicleLinesFollowTheirColumns)
{
    const Record r = makeRecord(VehicleRecord::layout(), {{"txtTipo", "Autocarro"}, {"txtMarca", "Mercedes-Benz"}, {"txtModello", "Sprinter 316 CDI Furgone Lungo"},
                              {"txtTarga", "AB123CD"}, {"txtProprietario", "Trasporti Bianchi S.r.l. di Bianchi Giovanni e figli"},
                              {"txtAnno", "2019"}, {"txtChilometri", "184500"}, {"txtScadBollo", "17/06/2024"}});
    EXPECT_EQ(VehicleLists::searchLine().build(r),
              QStringLiteral("Autocarro             Mercedes-Benz Sprinter 316 CDI  Targa: AB123CD       Titolare: "
                             "Trasporti Bianchi S.r.l. di Bi  Anno: 2019        Km: 184500"));
    EXPECT_EQ(VehicleLists::deadlineLine(VehicleLists::Deadline::Bollo).build(r),
              QStringLiteral("Autocarro             Mercedes-Benz Sprinter 316 CDI  Targa: AB123CD       Scad. 17/06/2024  "
                             "Km: 184500      Titolare: Trasporti Bianchi S.r.l. di Bianchi Giovanni e fig"));  // capacity 50
    // Only the list's own date reaches its line.
    EXPECT_TRUE(VehicleLists::deadlineLine(VehicleLists::Deadline::Revisione).build(r).contains(QStringLiteral("Scad.             Km")));
}

TEST(ListRules, LinesAreTheirFieldsJoinedAndFittedToTheirColumns)
{
    // Columns narrower and wider than their fields, two fields in one column
    // (cut inside the first, or right after it, leaving the blank between),
    // empty columns, a label, and a last column never cut: the line written
    // from the record's bytes is the fields' texts joined and fitted.
    const RecordLayout &layout = VehicleRecord::layout();
    const LineLayout line(layout, {{nullptr, {"txtMarca", "txtModello"}, 7},
                                   {" | "},
                                   {nullptr, {"txtTarga"}, 3},
                                   {nullptr, {"txtTipo", "txtAnno"}, 61},
                                   {nullptr, {"txtAnno"}, 0},
                                   {"Titolare: "},
                                   {nullptr, {"txtProprietario", "txtTarga"}, -1}});
    const char *names[] = {"txtMarca", "txtModello", "txtTarga", "txtTipo", "txtAnno", "txtProprietario"};
    const QString letters = QStringLiteral("aZ 9à€");
    std::mt19937 random(3);
    for (int i = 0; i < 400; ++i) {
        Record r(layout);
        for (const char *name : names) {
            const int capacity = layout.capacity(layout.indexOf(QLatin1String(name)));
            const int length = i < 4 ? (i % 2 ? capacity : 0) : int(random() % (capacity + 1));
            QString text;
            for (int k = 0; k < length; ++k)
                text += letters[int(random() % letters.size())];
            r.setText(name, text);
        }
        const auto join = [&](const char *a, const char *b) { return r.text(a) + QLatin1Char(' ') + r.text(b); };
        const QString expected = fitColumn(join("txtMarca", "txtModello"), 7) + QStringLiteral(" | ") + fitColumn(r.text("txtTarga"), 3)
                                 + fitColumn(join("txtTipo", "txtAnno"), 61) + QStringLiteral("Titolare: ")
                                 + join("txtProprietario", "txtTarga");
        ASSERT_EQ(line.build(r.bytes().constData()), expected) << i;
        ListLines lines;
        line.appendTo(r.bytes().constData(), lines);
        ASSERT_EQ(lines.at(0), expected) << i;
    }
}

TEST(ListRules, LinesSortIgnoringTheCaseOfAtoZ)
{
    QStringList lines = {QStringLiteral("beta"), QStringLiteral("AB 2"), QStringLiteral("ab 1"), QStringLiteral("Alfa"),
                         QStringLiteral("\u00e0 accent"), QStringLiteral("ab 1")};
    sortLines(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("ab 1"), QStringLiteral("ab 1"), QStringLiteral("AB 2"), QStringLiteral("Alfa"),
                                  QStringLiteral("beta"), QStringLiteral("\u00e0 accent")}));
    // Equal lines apart from the case keep their order of arrival.
    QStringList same = {QStringLiteral("AB"), QStringLiteral("ab"), QStringLiteral("Ab")};
    sortLines(same);
    EXPECT_EQ(same, (QStringList{QStringLiteral("AB"), QStringLiteral("ab"), QStringLiteral("Ab")}));
}

TEST(ListRules, SortAgreesWithTheLineOrderOnManyLines)
{
    // Short alphabet and long shared prefixes, as fixed-width lists have.
    // Lines beyond single bytes (the euro sign, a letter past U+00FF, the
    // two halves of a surrogate pair) sort on their UTF-16 units, whether
    // they use a few different units or more than 256.
    std::mt19937 random(7);
    QString many = QStringLiteral("AaBb Z");
    for (char16_t c = 0x100; c < 0x100 + 300; ++c)
        many += QChar(c);
    for (const QString &alphabet : {QStringLiteral("AaBb Z\u00e0\u00ff"), QStringLiteral("AaBb Z\u00e0\u20ac\u0100\U0001F600\u00ff"), many}) {
        QStringList lines;
        for (int i = 0; i < 3000; ++i) {
            QString line = QStringLiteral("Autovettura           Fiat Punto  ").left(int(random() % 36));
            const int extra = int(random() % 20);
            for (int k = 0; k < extra; ++k)
                line += alphabet[int(random() % alphabet.size())];
            lines << line;
        }
        QStringList expected = lines;
        std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return lineLess(a, b); });
        sortLines(lines);
        EXPECT_EQ(lines, expected);
    }
}

TEST(ListRules, SortAgreesWithTheLineOrderOnLongSharedBeginnings)
{
    // Lines far longer than the sort reads at once, sharing long beginnings
    // that differ only in the case of A to Z, with units the sort has to
    // write in more than one byte (U+00FF and beyond) and NUL units inside.
    struct Case {
        QString shared;
        QString alphabet;
    };
    const QString padded = QStringLiteral("Autovettura           Fiat Punto                    Targa: ");
    const Case cases[] = {
        {padded.repeated(4), QStringLiteral("aA0 ")},
        {padded.toUpper() + padded, QStringLiteral("aAbB\u00fe\u00ff\u0100")},
        {QString(70, QChar(0xFF)), QStringLiteral("\u00ff\u0100\u00fe")},
        {QStringLiteral("Ab\u0000cD").repeated(20), QString(QChar(0)) + QStringLiteral("aAz")},
    };
    std::mt19937 random(11);
    for (const Case &c : cases) {
        QStringList lines;
        for (int i = 0; i < 2000; ++i) {
            QString line = c.shared.left(int(random() % (c.shared.size() + 1)));
            // Some lines flip the case of their shared part.
            if (random() % 3 == 0)
                line = random() % 2 ? line.toUpper() : line.toLower();
            const int extra = int(random() % 12);
            for (int k = 0; k < extra; ++k)
                line += c.alphabet[int(random() % c.alphabet.size())];
            lines << line;
        }
        QStringList expected = lines;
        std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return lineLess(a, b); });
        sortLines(lines);
        EXPECT_EQ(lines, expected) << qPrintable(c.shared.left(20));
    }
}

TEST(ListRules, FindInListCyclesThroughMatches)
{
    const QStringList lines = {QStringLiteral("uno"), QStringLiteral("due AB"), QStringLiteral("tre"), QStringLiteral("quattro"),
                               QStringLiteral("cinque AB"), QStringLiteral("sei")};
    QString previous;
    int sel = findInList(lines, -1, QStringLiteral("ab"), previous);
    EXPECT_EQ(sel, 1);
    sel = findInList(lines, sel, QStringLiteral("ab"), previous);
    EXPECT_EQ(sel, 4);
    sel = findInList(lines, sel, QStringLiteral("ab"), previous);
    EXPECT_EQ(sel, 1);
    // A new text starts again from the first line, which is tested too.
    EXPECT_EQ(findInList(lines, 4, QStringLiteral("UNO"), previous), 0);
    EXPECT_EQ(previous, QStringLiteral("uno"));
    EXPECT_EQ(findInList(lines, 2, QStringLiteral("nessuno"), previous), -1);
    EXPECT_EQ(findInList(lines, 2, QString(), previous), -1);
    // Spaces are part of the text searched.
    EXPECT_EQ(findInList(lines, 0, QStringLiteral(" ab"), previous), 1);
}

TEST(ListRules, SearchMatchRule)
{
    const Record punto = makeRecord(VehicleRecord::layout(), {{"txtMarca", "FIAT"}, {"txtModello", "Grande Punto"}, {"txtTarga", "AB123CD"}});
    const Record xab = makeRecord(VehicleRecord::layout(), {{"txtMarca", "Alfa Romeo"}, {"txtModello", "Giulia"}, {"txtTarga", "XAB999"}});
    const Record citta = makeRecord(VehicleRecord::layout(), {{"txtMarca", "Fiat"}, {"txtModello", "Panda"}, {"txtNote", "uso citt\u00e0"}});
    struct Case {
        QVector<QPair<const char *, QString>> criteria;
        int inUse;
        bool p, x, c;
    } cases[] = {
        {{{"txtMarca", QStringLiteral("fi")}, {"txtModello", QStringLiteral("PUNTO")}}, 2, true, false, false},
        {{{"txtTarga", QStringLiteral("ab")}}, 1, true, true, false},
        {{{"txtTipo", QStringLiteral(" ")}, {"txtMarca", QStringLiteral("fiat")}}, 1, true, false, true},
        {{}, 0, true, true, true},
        {{{"txtMarca", QStringLiteral("fiat ")}}, 1, false, false, false},
        {{{"txtModello", QStringLiteral(" punto")}}, 1, true, false, false},
        {{{"txtNote", QStringLiteral("CITT\u00e0")}}, 1, false, false, true},
        {{{"txtNote", QStringLiteral("CITT\u00c0")}}, 1, false, false, false},
        {{{"txtNote", QStringLiteral("citt\u03b1")}}, 1, false, false, false},
    };
    for (const Case &k : cases) {
        const MatchRule rule(VehicleRecord::layout(), k.criteria);
        EXPECT_EQ(rule.inUse(), k.inUse);
        EXPECT_EQ(rule.matches(punto.bytes().constData()), k.p);
        EXPECT_EQ(rule.matches(xab.bytes().constData()), k.x);
        EXPECT_EQ(rule.matches(citta.bytes().constData()), k.c);
    }
}

TEST(ListRules, DeadlineWindowIsSevenDaysAndOverdueForever)
{
    const QDate today(2024, 6, 10);
    const std::pair<const char *, bool> cases[] = {
        {"17/06/2024", true}, {"18/06/2024", false}, {"10/06/2024", true}, {"01/01/2020", true}, {"", false}, {"   ", false},
        {"09/06/2024", true}, {"31/12/2099", false},
    };
    for (const auto &[date, due] : cases)
        EXPECT_EQ(VehicleLists::isDue(QString::fromLatin1(date), today), due) << date;
    EXPECT_THROW(VehicleLists::isDue(u"31/02/2024", today), UnreadableValue);
    EXPECT_THROW(VehicleLists::isDue(u"domani", today), UnreadableValue);
}

TEST(ListRules, UnreadableRecordsAreLeftOutCountedAndTheScanGoesOn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Parco_Automezzi.pro"));
    ArchiveFile f;
    f.openOrCreate(path, VehicleRecord::layout().size());
    for (const char *date : {"01/06/2024", "31/02/2024", "xx", "02/06/2024", "", "30/12/2030"})
        f.append(makeRecord(VehicleRecord::layout(), {{"txtTipo", date}, {"txtScadBollo", date}}).bytes());
    f.close();
    const FieldRef bollo = VehicleRecord::layout().field("txtScadBollo");
    ListLines lines;
    const int excluded = scanLines(path, VehicleLists::deadlineLine(VehicleLists::Deadline::Bollo),
                                   [&](const char *r) { return VehicleLists::isDue(r, bollo, QDate(2024, 6, 1)); }, lines);
    EXPECT_EQ(excluded, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("01/06/2024")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("02/06/2024")));

    // An archive that cannot be opened is a failure, not a short list.
    lines.clear();
    EXPECT_THROW(scanLines(dir.path(), VehicleLists::searchLine(), {}, lines), ArchiveError);

    EXPECT_EQ(excludedNotice(0), QString());
    EXPECT_EQ(excludedNotice(1), QStringLiteral("1 scheda non leggibile \u00e8 stata esclusa dal riepilogo."));
    EXPECT_EQ(excludedNotice(3), QStringLiteral("3 schede non leggibili sono state escluse dal riepilogo."));
    EXPECT_EQ(excludedTotalMark(0), QString());
    EXPECT_EQ(excludedTotalMark(1), QStringLiteral("(esclusa 1 scheda non leggibile)"));
    EXPECT_EQ(excludedTotalMark(2), QStringLiteral("(escluse 2 schede non leggibili)"));
}

// A km archive of `records` jobs, enough from 20,000 to be scanned in two
// halves at once; one in five is done.
QString writeKmArchive(const QTemporaryDir &dir, int records)
{
    const QString path = dir.filePath(QStringLiteral("Scadenzario_Chilometrico.pro"));
    QByteArray bytes;
    Record r(KmRecord::layout());
    for (int i = 0; i < records; ++i) {
        r.setText("txtMarca", i % 3 ? QStringLiteral("Fiat") : QStringLiteral("Iveco"));
        r.setText("txtTarga", QStringLiteral("KM%1").arg(i));
        r.setText("chkEffettuata", i % 5 ? QStringLiteral("No") : QStringLiteral("S\u00ec"));
        bytes += r.bytes();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

TEST(ListRules, LargeArchivesScannedInHalvesGiveTheLinesOfOneScan)
{
    // The lines, their order and the records left out are those of one
    // scan, and a limit that only both halves together pass still leaves
    // no lines.
    QTemporaryDir dir;
    const QString path = writeKmArchive(dir, 21001);
    ASSERT_FALSE(path.isEmpty());
    const FieldRef plate = KmRecord::layout().field("txtTarga");
    const auto filter = [plate](const char *record) {
        if (plate.text(record).endsWith('7'))
            throw UnreadableValue("test");
        return KmRecord::inList(record, KmRecord::List::ToDo);
    };
    ListLines one, halves;
    const int excluded = scanLines(path, KmRecord::toDoLine(), filter, one);
    EXPECT_EQ(excluded, 2100);
    ASSERT_EQ(one.size(), 14700);
    EXPECT_EQ(scanLinesInHalves(path, KmRecord::toDoLine(), filter, halves), excluded);
    EXPECT_EQ(halves.toStringList(), one.toStringList());
    halves.sort();
    one.sort();
    EXPECT_EQ(halves.toStringList(), one.toStringList());

    ListLines limited;
    EXPECT_THROW(scanLinesInHalves(path, KmRecord::toDoLine(), filter, limited, one.size() - 1), ArchiveTooLarge);
    EXPECT_EQ(limited.size(), 0);
    EXPECT_EQ(scanLinesInHalves(path, KmRecord::toDoLine(), filter, limited, one.size()), excluded);
    EXPECT_EQ(limited.size(), one.size());
}

TEST(SpreadsheetWriter, BytesMatchTheHandWrittenWorkbook)
{
    QFile fixture(QStringLiteral(QUINDORA_FIXTURES_DIR "/prova.xls"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QStringList cells = {QStringLiteral(" Autocarro "), QStringLiteral("<b>grassetto</b> & co"),
                               QStringLiteral("Compatibilit\u00e0"), QString()};
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    SpreadsheetWriter::write(out, QStringLiteral("Prova"), {{QStringLiteral("Tipo veicolo"), 250}, {QStringLiteral("Note"), 400}}, 2,
                             [&](int r, int c) { return cells[r * 2 + c]; });
    EXPECT_EQ(out.data(), fixture.readAll());
}

TEST(SpreadsheetWriter, CellTextsCannotChangeTheTableOrBreakTheLine)
{
    const struct {
        const char *text;
        const char *written;
    } cases[] = {
        {"</td></tr>", "&lt;/td&gt;&lt;/tr&gt;"},
        {"</table>", "&lt;/table&gt;"},
        {"a<td>b", "a&lt;td&gt;b"},
        {"A<B", "A&lt;B"},
        {"Mod&amp;ello", "Mod&amp;amp;ello"},
        {"\"citato\"", "&quot;citato&quot;"},
        {"riga uno\nriga due\r\ntre", "riga uno&#10;riga due&#13;&#10;tre"},
        {"00184", "00184"},
        {"Compatibilit\u00e0", "Compatibilit\xe0"},
    };
    for (const auto &c : cases) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        SpreadsheetWriter::write(out, QStringLiteral("S"), {{QStringLiteral("A"), 1}}, 1,
                                 [&](int, int) { return QString::fromUtf8(c.text); });
        const QByteArray b = out.data();
        EXPECT_FALSE(b.contains('\n') || b.contains('\r')) << c.text;
        EXPECT_EQ(b.count("<td"), 2) << c.text;
        EXPECT_TRUE(b.contains(QByteArray("sdnum=\"1040;0;@\">") + c.written + "</td></tr></table>")) << c.text;
    }
}

TEST(SpreadsheetWriter, CellTextsAreTrimmedAndWrittenInTheCodePage)
{
    const struct {
        QString text;
        QByteArray written;
    } cases[] = {
        {QStringLiteral(" \t citt\u00e0 \r\n"), "citt\xe0"},
        {QStringLiteral("5 \u20ac & pi\u00f9"), "5 \x80 &amp; pi\xf9"},
        // A decomposed accent is composed into its one byte.
        {QStringLiteral("caff") + QChar(u'e') + QChar(0x301), "caff\xe9"},
        // U+0080 to U+009F are not the code page's bytes 0x80 to 0x9F.
        {QStringLiteral("\u0080\u0081x\u00ff\u00a0"), "?\x81x\xff\xa0"},
        {QStringLiteral("\u03b1<\u00e8"), "?&lt;\xe8"},
        // Longer than the writer's buffer, escaped or not.
        {QString(300000, QLatin1Char('&')), QByteArray("&amp;").repeated(300000)},
        {QString(1500000, QChar(0xe0)), QByteArray(1500000, '\xe0')},
    };
    for (const auto &c : cases) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        SpreadsheetWriter::write(out, QStringLiteral("S"), {{QStringLiteral("A"), 1}}, 2, [&](int, int) { return c.text; });
        const QByteArray cell = QByteArray("sdnum=\"1040;0;@\">") + c.written + "</td></tr>";
        EXPECT_EQ(out.data().count(cell), 2) << qPrintable(c.text.left(20));
        EXPECT_TRUE(out.data().endsWith(cell + "</table></body></html>")) << qPrintable(c.text.left(20));
    }
}

TEST(SpreadsheetWriter, VehicleHeaderAndRefusedFile)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    SpreadsheetWriter::write(out, VehicleLists::exportSheetName(), VehicleLists::sheetColumns(), 0, [](int, int) { return QString(); });
    const QByteArray b = out.data();
    EXPECT_FALSE(b.contains('\n') || b.contains('\r'));
    EXPECT_TRUE(b.contains("<x:Name>Parco Automezzi</x:Name>"));
    EXPECT_EQ(b.count("<td style=\"text-align: left; font-weight: bold;\" width="), 25);
    EXPECT_TRUE(b.contains("<tr><td style=\"text-align: left; font-weight: bold;\" width=250>Tipo veicolo</td>"
                           "<td style=\"text-align: left; font-weight: bold;\" width=300>Destinazione ed uso</td>"));
    EXPECT_TRUE(b.contains("width=250>Compatibilit\xe0 ambientale</td>"));
    EXPECT_TRUE(b.endsWith("width=400>Note</td></tr></table></body></html>"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Parco_Automezzi.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    QFile lock(dir.filePath(QStringLiteral(".~lock.Parco_Automezzi.xls#")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    EXPECT_THROW(SpreadsheetWriter::writeFile(path, QStringLiteral("S"), {{QStringLiteral("A"), 1}}, 0, [](int, int) { return QString(); }),
                 ExportError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));

    // A pipe named like the export would never be read: refused at once.
    const QString fifo = dir.filePath(QStringLiteral("Viaggi.xls"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(SpreadsheetWriter::writeFile(fifo, QStringLiteral("S"), {{QStringLiteral("A"), 1}}, 0, [](int, int) { return QString(); }),
                 ExportError);
    EXPECT_LT(t.elapsed(), 1000);
}

namespace {

void appendLine(ListLines &lines, const QByteArray &line)
{
    char *out = lines.beginLine(int(line.size()));
    std::memcpy(out, line.constData(), size_t(line.size()));
    lines.endLine(out + line.size());
}

// Sorts the block and checks it against its decoded lines put in the
// order of lineLess, equal ones in their order of arrival.
void sortAndExpectLineOrder(ListLines &block, QStringList &expected)
{
    std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return lineLess(a, b); });
    block.sort();
    EXPECT_EQ(block.toStringList(), expected);
}

} // namespace

TEST(ListRules, CodePageLinesSortAndFindAsTheirText)
{
    // Lines held as Windows-1252 bytes sort as their decoded text does:
    // the bytes 0x80 to 0x9F decode beyond U+00FF (the euro sign) or to C1
    // controls, so byte order alone would misplace them; A to Z fold.
    std::mt19937 random(5);
    const QByteArray alphabet = QByteArray("AaZz \x80\x81\x9F\xA0\xE0\xFF", 12) + QByteArray(1, '\0');
    const QByteArray shared("Autovettura           Fiat Punto        \x80 ");
    ListLines block;
    QStringList expected;
    for (int i = 0; i < 4000; ++i) {
        QByteArray line = shared.left(int(random() % (shared.size() + 1)));
        if (random() % 3 == 0)
            line = line.toUpper();
        const int extra = int(random() % 14);
        for (int k = 0; k < extra; ++k)
            line += alphabet[int(random() % alphabet.size())];
        appendLine(block, line);
        expected << Cp1252::decode(line);
    }
    sortAndExpectLineOrder(block, expected);

    struct Find {
        QString typed;
        int selected;
    };
    for (const Find &f : {Find{QStringLiteral("\u20ac a"), 0}, Find{QStringLiteral("FIAT"), 7}, Find{QStringLiteral("\u00ff"), 3},
                          Find{QStringLiteral("\u0100"), 0}, Find{QStringLiteral("zz"), 100}}) {
        QString previousBlock, previousStrings;
        int atBlock = f.selected, atStrings = f.selected;
        for (int round = 0; round < 3; ++round) {
            atBlock = findInList(block, atBlock, f.typed, previousBlock);
            atStrings = findInList(expected, atStrings, f.typed, previousStrings);
            EXPECT_EQ(atBlock, atStrings) << qPrintable(f.typed) << " round " << round;
        }
    }
}

TEST(ListRules, LongListsOfFewDifferentLinesKeepTheArrivalOfEqualOnes)
{
    // Thousands of lines that differ in the case of A to Z alone: each
    // keeps its place of arrival among those equal to it.
    const QByteArray texts[] = {"Furgone   Fiat Ducato", "FURGONE   fiat ducato", "Autocarro Iveco", "autocarro IVECO", "Furgone   Ford",
                                "furgone   FORD"};
    std::mt19937 random(9);
    ListLines block;
    QStringList expected;
    for (int i = 0; i < 5000; ++i) {
        const QByteArray &line = texts[random() % std::size(texts)];
        appendLine(block, line);
        expected << QString::fromLatin1(line);
    }
    sortAndExpectLineOrder(block, expected);
}

TEST(ListRules, LinesThatArriveInOrderKeepIt)
{
    // Plates entered as the vehicles came: within each model they already
    // ascend, apart from one model entered backwards; every fifth line comes
    // again in capitals, which must stay after the one equal to it.
    ListLines block;
    QStringList expected;
    for (int i = 0; i < 6000; ++i) {
        const int model = i % 20, number = model == 7 ? 6000 - i : i;
        const QByteArray line = QStringLiteral("Fiat Modello %1            Targa: KM%2XY").arg(model, 2).arg(number, 6, 10, QLatin1Char('0')).toLatin1();
        for (const QByteArray &l : i % 5 ? QList<QByteArray>{line} : QList<QByteArray>{line, line.toUpper()}) {
            appendLine(block, l);
            expected << QString::fromLatin1(l);
        }
    }
    sortAndExpectLineOrder(block, expected);
}

TEST(ListRules, LongListsSortAsShortOnesAndAgainWithLinesAddedAfter)
{
    // Long enough to be sorted in two halves at once. Brands whose first
    // eight or sixteen bytes tell nothing apart, models whose second digit
    // orders them, plates out of order, every seventh line again in
    // capitals; then more lines added after the sort, and sorted again.
    const char *brands[] = {"Fiat Modello", "Renault Modello", "Renault Master", "Volkswagen Modello", "Volkswagen Modellino", "Iveco"};
    std::mt19937 random(12);
    ListLines block;
    QStringList expected;
    const auto add = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const QByteArray line = QStringLiteral("%1 %2  Targa: KM%3XY")
                                        .arg(QLatin1String(brands[random() % std::size(brands)]))
                                        .arg(random() % 40)
                                        .arg(random() % 100000, 6, 10, QLatin1Char('0'))
                                        .toLatin1();
            for (const QByteArray &l : i % 7 ? QList<QByteArray>{line} : QList<QByteArray>{line, line.toUpper()}) {
                appendLine(block, l);
                expected << QString::fromLatin1(l);
            }
        }
    };
    add(40000);
    sortAndExpectLineOrder(block, expected);
    add(3000);
    sortAndExpectLineOrder(block, expected);
}

TEST(ListRules, ListMemoryIsKeptForTheNextListAndHandedBackWhenIdle)
{
    ListMemory::releaseIdle(0);
    {
        ListLines lines;
        for (int i = 0; i < 50000; ++i) {
            char *out = lines.beginLine(100);
            std::memset(out, 'a' + i % 26, 100);
            lines.endLine(out + 100);
        }
        EXPECT_EQ(lines.size(), 50000);
    }
    // The 5 MB of the list let go wait for the next list...
    const size_t pooled = ListMemory::pooledBytes();
    EXPECT_GE(pooled, size_t(5000000));
    // ...and stay ready when a short list borrows them (trimmed to the few
    // megabytes a list keeps ahead, not to what the short one asked for).
    {
        ListLines lines;
        char *out = lines.beginLine(10);
        lines.endLine(out);
    }
    EXPECT_GE(ListMemory::pooledBytes(), std::min(pooled, size_t(4) << 20));
    // ...and go back once idle for long enough.
    ListMemory::releaseIdle(3600);
    EXPECT_GE(ListMemory::pooledBytes(), size_t(5000000));
    ListMemory::releaseIdle(0);
    EXPECT_EQ(ListMemory::pooledBytes(), size_t(0));
}

TEST(SpreadsheetWriter, RecordCellsWriteTheBytesTheirTextsWould)
{
    // Cells taken straight from record bytes and the same cells as decoded
    // texts make the same file: markup, line breaks, 0x80 to 0x9F (the
    // euro sign, unassigned bytes), blanks around, a damaged length byte
    // and a field name the layout lacks.
    const RecordLayout &layout = VehicleRecord::layout();
    const FieldRef tipo = layout.field("txtTipo"), note = layout.field("txtNote"), targa = layout.field("txtTarga");
    const QByteArray fields[][3] = {
        {" Autocarro\t", "<b>5 \x80 & \"pi\xf9\"</b>", "AB\r\n12"},
        {QByteArray("\x81\x8d\x9f\xa0", 4), QByteArray(" \x01 uno\x1f ", 8), ""},
        {"", "", ""},
    };
    QVector<QByteArray> records;
    for (const auto &row : fields) {
        QByteArray r(layout.size(), '\0');
        int i = 0;
        for (const FieldRef &f : {tipo, note, targa}) {
            r[f.offset] = char(row[i].size());
            r.replace(f.offset + 1, row[i].size(), row[i]);
            ++i;
        }
        records << r;
    }
    records[2][tipo.offset] = char(250);   // beyond the capacity of 20
    std::memset(records[2].data() + tipo.offset + 1, 'x', 20);
    const QVector<ExportCells> cells = {ExportCells(layout, {QStringLiteral("txtTipo")}),
                                        ExportCells(layout, {QStringLiteral("txtNote"), QStringLiteral("txtTarga")}),
                                        ExportCells(layout, {QStringLiteral("txtTarga"), QStringLiteral("nessuno")}),
                                        ExportCells(layout, {}, [](const char *r) { return QStringLiteral("\u20ac ") + QString::number(r[0]); })};
    const QVector<SheetColumn> columns = {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("C"), 3}, {QStringLiteral("D"), 4}};
    QBuffer fromBytes, fromTexts;
    fromBytes.open(QIODevice::WriteOnly);
    fromTexts.open(QIODevice::WriteOnly);
    SpreadsheetWriter::write(fromBytes, QStringLiteral("S"), columns, 3,
                             [&](int r, int c, SheetCell &cell) { cells[c].write(records[r].constData(), cell); });
    SpreadsheetWriter::write(fromTexts, QStringLiteral("S"), columns, 3, [&](int r, int c) { return cells[c].text(records[r].constData()); });
    EXPECT_EQ(fromBytes.data(), fromTexts.data());
    EXPECT_TRUE(fromBytes.data().contains("&lt;b&gt;5 \x80 &amp; &quot;pi\xf9&quot;&lt;/b&gt; AB&#13;&#10;12</td>"));
    // The texts are the decoded fields joined by one blank.
    const Record second(layout, records[1]);
    EXPECT_EQ(cells[1].text(records[1].constData()), second.text("txtNote") + QLatin1Char(' ') + second.text("txtTarga"));
    EXPECT_EQ(cells[0].text(records[2].constData()), QString(20, QLatin1Char('x')));
}
