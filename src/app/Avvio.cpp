/*
 * Builds the hub window that the login leads to: eight tiles, each showing one registered module
 * form in place of the hub, corner pictures for information, help, credits, agenda, cost analysis,
 * copies and exit, and two status lines under the title and the tiles. Module forms are looked up
 * by name through Forms, so a tile does nothing unless createForms registered that name. The hub
 * owns the CopyRunner whose daily copy is started from outside through startDailyCopy, and the
 * copies window is given that same runner, so it sees a job already in progress. Each program-made
 * show recounts the near deadlines, and closing the hub quits the program.
 */
#include "app/Avvio.h"

#include "agenda/TfrmAgenda.h"
#include "costs/TfrmAnalisiCosti.h"
#include "core/Clock.h"

#include "kit/Forms.h"
#include "app/Copie.h"
#include "app/InfoWindows.h"
#include "kit/OpenURL.h"
#include "kit/Platform.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QLabel>

namespace {

// One tile's names: the object names of its picture and caption button, the caption text, the
// picture resource, and the registered form the tile opens; the button name is also how the tab
// order finds the button again.
struct Tile {
    const char *picture;
    const char *button;
    const char *caption;
    const char *svg;
    const char *form;
};

// Two rows of four, in reading order.
constexpr Tile kTiles[] = {
    {"imgConduttori", "btnConduttori", "Anagrafica Conduttori", "tile_conduttori", "TfrmAnagrafica"},
    {"imgFlotta", "btnFlotta", "Parco Automezzi", "tile_flotta", "TfrmAutoparco"},
    {"imgImminenti", "btnImminenti", "Scadenze Imminenti", "tile_imminenti", "TfrmMenuScadenze"},
    {"imgIngressi", "btnIngressi", "Ingressi e Uscite Veicoli", "tile_ingressi", "TfrmMenuRegistro"},
    {"imgScadenzario", "btnScadenzario", "Scadenzario Manutenzioni", "tile_scadenzario", "TfrmScadenzario"},
    {"imgChilometrico", "btnChilometrico", "Scadenzario Chilometrico", "tile_chilometrico", "TfrmChilometrico"},
    {"imgViaggi", "btnViaggi", "Registro Viaggi", "tile_viaggi", "TfrmServizi"},
    {"imgConsumi", "btnConsumi", "Riepilogo Consumi", "tile_consumi", "TfrmMenuRiepCosti"},
};

// Size of the hub's panel; the tile grid's left margin and the positions of the corner pictures
// are derived from it.
constexpr QSize kPanel(960, 640);

} // namespace

TfrmAvvio::TfrmAvvio(QWidget *parent)
    : FormWindow(QStringLiteral("TfrmAvvio"), QColor(0x40, 0x8A, 0xB3), kPanel, parent)
{
    setWindowTitle(QStringLiteral("Quindora 5.0 - Gestione Parco Automezzi"));
    QFrame *pan = panel();

    auto *title = new QLabel(QStringLiteral("Quindora 5.0"), pan);
    title->setGeometry(180, 22, 600, 44);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(FormKit::verdana(32, true));
    title->setStyleSheet(QStringLiteral("color: #1F5F8B; background: transparent;"));
    auto *subtitle = new QLabel(QStringLiteral("Gestione del parco automezzi aziendale"), pan);
    subtitle->setGeometry(180, 68, 600, 24);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setFont(FormKit::verdana(15));
    subtitle->setStyleSheet(QStringLiteral("color: #4A6F8F; background: transparent;"));

    // Centres the four columns: (960 - 4 * 212 - 3 * 16) / 2 = 32, so the columns start at x = 32,
    // 260, 488 and 716, leaving 32 on the right too.
    const int tileW = 212, gap = 16, left = (kPanel.width() - 4 * tileW - 3 * gap) / 2;
    for (int i = 0; i < 8; ++i) {
        const Tile &t = kTiles[i];
        // Tile i goes in column i % 4 and row i / 4; for i = 5 that is x = 260 and y = 120 + 220 =
        // 340, leaving 20 pixels between the 200-high cards.
        const int x = left + (i % 4) * (tileW + gap);
        const int y = 120 + (i / 4) * 220;
        auto *card = new QFrame(pan);
        card->setObjectName(QStringLiteral("shpTile%1").arg(i + 1));
        card->setGeometry(x, y, tileW, 200);
        card->setStyleSheet(QStringLiteral("QFrame { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #FFFFFF, stop:1 #E6F1FA);"
                                           " border: 1px solid #B5CFE6; border-radius: 12px; }"));
        // The picture is a sibling of the card on the panel, not its child, so it is placed in
        // panel coordinates; being created after the card, it is stacked above it.
        auto *pic = new ClickPicture(QLatin1String(t.picture), QLatin1String(t.svg), QSize(112, 112), pan);
        pic->move(x + (tileW - 112) / 2, y + 18);
        // The tile's caption below is its keyboard stop; the picture is the same button.
        pic->setFocusPolicy(Qt::NoFocus);
        pic->setText(QString::fromUtf8(t.caption));
        auto *btn = new PictureButton(QLatin1String(t.button), QString::fromUtf8(t.caption), QString(), pan);
        btn->setToolButtonStyle(Qt::ToolButtonTextOnly);
        btn->setFont(FormKit::verdana(12, true));
        btn->setGeometry(x + 4, y + 142, tileW - 8, 44);
        const QString target = QLatin1String(t.form);
        // The form is looked up at click time, so a name Forms does not know leaves the click
        // without effect instead of failing while the hub is built.
        auto open = [this, target] {
            if (QWidget *module = Forms::find(target))
                Forms::showInstead(module, this);
        };
        connect(pic, &ClickPicture::clicked, this, open);
        connect(btn, &QToolButton::clicked, this, open);
    }

    // Makes a 48-pixel corner picture on the panel; the right and bottom ones sit 64 pixels in
    // from kPanel's edges, so they follow its size.
    auto corner = [pan](const char *name, const char *svg, QPoint at) {
        auto *c = new ClickPicture(QLatin1String(name), QLatin1String(svg), QSize(48, 48), pan);
        c->move(at);
        return c;
    };
    auto *info = corner("imgInfo", "info", QPoint(16, 16));
    info->setToolTip(QStringLiteral("Informazioni"));
    auto *guida = corner("imgGuida", "guida", QPoint(kPanel.width() - 64, 16));
    guida->setToolTip(QStringLiteral("Guida"));
    auto *crediti = corner("imgCrediti", "crediti", QPoint(16, kPanel.height() - 64));
    crediti->setToolTip(QStringLiteral("Riconoscimenti"));
    auto *esci = corner("imgEsci", "esci", QPoint(kPanel.width() - 64, kPanel.height() - 64));
    esci->setToolTip(QStringLiteral("Esci dal programma"));
    auto *sito = new ClickPicture(QStringLiteral("icoSito"), QStringLiteral("footer"), QSize(420, 44), pan);
    sito->move((kPanel.width() - 420) / 2, kPanel.height() - 58);
    sito->setToolTip(Maker::webSite());

    // The agenda of every deadline, beside the credits; the line under the
    // tiles says when something is near.
    auto *agenda = corner("imgAgenda", "calendario", QPoint(72, kPanel.height() - 64));
    agenda->setToolTip(QStringLiteral("Agenda scadenze"));
    // Hidden until refreshDeadlines has something to say.
    lblScadenze = new LinkLabel(QStringLiteral("lblScadenze"), QString(), pan);
    lblScadenze->setGeometry(180, 546, 600, 26);
    lblScadenze->setAlignment(Qt::AlignCenter);
    lblScadenze->setFont(FormKit::verdana(15, true));
    lblScadenze->hide();
    connect(agenda, &ClickPicture::clicked, this, [this] { Platform::runFresh<TfrmAgenda>(this); });
    auto *costi = corner("imgAnalisiCosti", "costi", QPoint(128, kPanel.height() - 64));
    costi->setToolTip(QStringLiteral("Analisi dei costi dei veicoli"));
    connect(costi, &ClickPicture::clicked, this, [this] { Platform::runFresh<TfrmAnalisiCosti>(this); });
    // The line opens the agenda on the deadlines it counted.
    connect(lblScadenze, &LinkLabel::activated, this, [this] {
        // A local dialog, destroyed when runModal returns; unlike the agenda corner it is narrowed
        // with showWithin(7) before it is shown.
        TfrmAgenda dlg(this);
        dlg.showWithin(7);
        Platform::runModal(&dlg);
    });
    // Copies of safety: their line under the subtitle, their window beside the exit.
    m_copies = new CopyRunner(this);
    auto *lblCopie = new QLabel(pan);
    lblCopie->setObjectName(QStringLiteral("lblCopie"));
    lblCopie->setGeometry(180, 94, 600, 22);
    lblCopie->setAlignment(Qt::AlignCenter);
    lblCopie->setFont(FormKit::verdana(11));
    // showOn keeps this label in step with every later change of the runner's line, not just the
    // current one.
    m_copies->showOn(lblCopie);
    auto *copie = corner("imgCopie", "copie", QPoint(kPanel.width() - 120, kPanel.height() - 64));
    copie->setToolTip(QStringLiteral("Copie di sicurezza"));
    connect(copie, &ClickPicture::clicked, this, [this] {
        TfrmCopie dlg(m_copies, this);
        Platform::runModal(&dlg);
    });

    connect(info, &ClickPicture::clicked, this, [this] {
        TfrmInfo dlg(this);
        Platform::runModal(&dlg);
    });
    connect(crediti, &ClickPicture::clicked, this, [this] {
        TfrmSplash dlg(this);
        Platform::runModal(&dlg);
    });
    connect(guida, &ClickPicture::clicked, this,
            [this] { TfrmGuida::showTopic(this, QStringLiteral("Uno sguardo a Quindora 5.0"), QStringLiteral("avvio")); });
    connect(esci, &ClickPicture::clicked, this, [] { Platform::quitProgram(); });
    connect(sito, &ClickPicture::clicked, this, [] { TMisc::Open(Maker::webSite()); });
    sito->setText(QStringLiteral("Sito web: %1").arg(Maker::webSite()));

    // Tab in reading order: the top corners, the tiles, the line of the
    // deadlines, then the bottom row from left to right.
    QList<QWidget *> order{info, guida};
    // Each caption button is found by its object name from kTiles, so those names must stay unique
    // on the panel for findChild to return the right widget.
    for (const Tile &t : kTiles)
        order << pan->findChild<QWidget *>(QLatin1String(t.button));
    order << lblScadenze << crediti << agenda << costi << sito << copie << esci;
    // Chains consecutive pairs: each call puts order[i] right after order[i - 1] in the tab
    // sequence.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfrmAvvio::refreshDeadlines()
{
    // An empty text means nothing is near; hiding the line then also takes it out of the tab
    // chain.
    const QString text = TfrmAgenda::dueSoonText(Clock::today());
    lblScadenze->setText(text);
    lblScadenze->setVisible(!text.isEmpty());
}

void TfrmAvvio::showEvent(QShowEvent *e)
{
    FormWindow::showEvent(e);
    // Only shows made by the program recount the deadlines; a spontaneous show, which comes from
    // the window system, keeps the last text.
    if (!e->spontaneous())
        refreshDeadlines();
}

void TfrmAvvio::startDailyCopy()
{
    m_copies->startDaily();
}

// Closing the hub closes the program: setUp turns off quitting when the last window closes, so the
// quit has to be asked for here.
void TfrmAvvio::closeEvent(QCloseEvent *e)
{
    e->accept();
    Platform::quitProgram();
}
