/*
 * Builds the Scadenze Imminenti menu and the four vehicle deadline lists it opens. Each row of
 * kLists holds one deadline's button, window and print texts. setupFor turns a row into a
 * SummarySetup that reads the vehicle archive and keeps the records VehicleLists::isDue accepts
 * for today. The menu adds one button per row; a click runs the matching list window through
 * Platform::runModal and then destroys it.
 */
#include "fleet/MenuScadenze.h"

#include "fleet/VehicleRecord.h"
#include "core/Clock.h"
#include "kit/Platform.h"

#include <QLabel>

#include <memory>

namespace {

using VehicleLists::Deadline;

struct ListRow {
    Deadline deadline;
    const char *button;
    const char *buttonCaption;
    const char *form;
    const char *caption;
    const char *sentence;
    const char *printTitle;
};

// setupFor indexes this table with int(deadline), so the rows must stay in the order of the
// Deadline values. The menu buttons also appear in this order.
const ListRow kLists[] = {
    {Deadline::Revisione, "btnRevisione", "Revisioni", "TfrmScadRevisione", " Veicoli con revisione in scadenza o scaduta",
     "Il presente riepilogo visualizza le revisioni scadute o in scadenza nei prossimi 7 giorni",
     "Veicoli con revisione in scadenza o scadute"},
    {Deadline::Tagliando, "btnTagliando", "Tagliandi", "TfrmScadTagliando", " Veicoli con tagliando in scadenza o scaduto",
     "Il presente riepilogo visualizza i tagliandi scaduti o in scadenza nei prossimi 7 giorni",
     "Veicoli con tagliando in scadenza o scaduto"},
    {Deadline::Assicurazione, "btnAssicurazione", "Assicurazioni", "TfrmScadAssicurazione",
     " Veicoli con assicurazione in scadenza o scaduta",
     "Il presente riepilogo visualizza le assicurazioni scadute o in scadenza nei prossimi 7 giorni",
     "Veicoli con assicurazione in scadenza o scadute"},
    {Deadline::Bollo, "btnBollo", "Bolli", "TfrmScadBollo", " Veicoli con bollo in scadenza o scaduto",
     "Il presente riepilogo visualizza i bolli scaduti o in scadenza nei prossimi 7 giorni",
     "Veicoli con bollo in scadenza o scaduto"},
};

SummarySetup setupFor(Deadline d)
{
    const ListRow &row = kLists[int(d)];
    const RecordLayout &layout = VehicleRecord::layout();
    const FieldRef field = layout.field(VehicleLists::deadlineField(d));
    // Today is read once, when the setup is built, and captured by the filter, so every record in
    // one list is judged against the same date.
    const QDate today = Clock::today();
    SummarySetup setup;
    setup.objectName = QLatin1String(row.form);
    setup.caption = QString::fromUtf8(row.caption);
    setup.size = QSize(930, 632);
    setup.sentence = QString::fromUtf8(row.sentence);
    setup.printTitle = QString::fromUtf8(row.printTitle);
    // Records are read from the vehicle archive at its record size and listed in the deadline's
    // own line format.
    setup.source = {&VehicleRecord::path, layout.size(), &VehicleLists::deadlineLine(d)};
    setup.filter = [field, today](const char *record) { return VehicleLists::isDue(record, field, today); };
    return setup;
}

} // namespace

// Each subclass passes one fixed deadline here, and every window text and the filter come from
// setupFor.
DeadlineList::DeadlineList(Deadline deadline, QWidget *parent)
    : SummaryList(setupFor(deadline), parent)
{
}

TfrmMenuScadenze::TfrmMenuScadenze(QWidget *parent)
    : ModuleWindow(QStringLiteral("TfrmMenuScadenze"), QColor(0xE0, 0x70, 0x1B), QSize(620, 600), parent)
{
    setWindowTitle(QStringLiteral(" Quindora 5.0 - Scadenze Imminenti"));
    QFrame *pan = panel();
    addMenuTitle(pan, QStringLiteral("tile_imminenti"), QStringLiteral("Scadenze Imminenti"), QColor(0xB0, 0x52, 0x0F), QPoint(40, 30), 96)
        ->setFont(FormKit::verdana(26, true));
    auto *hint = new QLabel(QStringLiteral("Premi il pulsante relativo al tipo di scadenze imminenti da riepilogare."), pan);
    hint->setGeometry(156, 84, 420, 40);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #1B3A5C; background: transparent;"));

    // Buttons start at y 160 and step by 80: 160, 240, 320 and 400, each 64 high, which leaves
    // room above the help and exit row at 530.
    int y = 160;
    for (const ListRow &row : kLists) {
        auto *b = new PictureButton(QLatin1String(row.button), QString::fromUtf8(row.buttonCaption), QStringLiteral("tile_imminenti"), pan,
                                    QSize(36, 36));
        b->setCaptionBeside();
        b->setFont(FormKit::verdana(15, true));
        b->setGeometry(100, y, 420, 64);
        b->setStyleSheet(QStringLiteral(
            "QToolButton { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #FFB155, stop:1 #E0701B);"
            " color: white; border: 1px solid #C05A10; border-radius: 10px; padding: 6px 14px; text-align: left; }"
            "QToolButton:hover { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #FFC275, stop:1 #EA8030); }"
            "QToolButton:pressed { background: #C05A10; }"));
        const Deadline d = row.deadline;
        connect(b, &QToolButton::clicked, this, [this, d] {
            // The unique_ptr deletes the window when the lambda ends, after runModal returns, so
            // each click builds a fresh list.
            std::unique_ptr<DeadlineList> list;
            // The switch creates the named subclass for the deadline rather than a plain
            // DeadlineList.
            switch (d) {
            case Deadline::Revisione: list = std::make_unique<TfrmScadRevisione>(this); break;
            case Deadline::Tagliando: list = std::make_unique<TfrmScadTagliando>(this); break;
            case Deadline::Assicurazione: list = std::make_unique<TfrmScadAssicurazione>(this); break;
            case Deadline::Bollo: list = std::make_unique<TfrmScadBollo>(this); break;
            }
            Platform::runModal(list.get());
        });
        y += 80;
    }
    const auto [guida, esci] = addHelpAndExit(pan, 530);
    connect(guida, &ClickPicture::clicked, this,
            [this] { TfrmGuida::showTopic(this, QStringLiteral("App Scadenze Imminenti"), QStringLiteral("scadenze")); });
    connect(esci, &ClickPicture::clicked, this, &QWidget::close);
    exitOnEscape(this, esci);
}
