/*
 * Builds two fixed-layout information windows, the about box and the splash, from SmallWindow and
 * the FormKit helpers. Each has a logo, some texts, one link and a close button at fixed pixel
 * positions. Both read the maker's addresses from the same two functions, so a change there
 * reaches both the shown label and the target that is opened.
 */
#include "app/InfoWindows.h"

#include "kit/FormKit.h"
#include "kit/OpenURL.h"

#include <QLabel>

namespace Maker {
QString webSite() { return QStringLiteral("https://www.quindora.it"); }
QString email() { return QStringLiteral("assistenza@quindora.it"); }
}

TfrmInfo::TfrmInfo(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmInfo"), QStringLiteral(" Informazioni su Quindora 5.0"), QSize(473, 579), parent)
{
    addPicture(this, QStringLiteral("imgLogo"), QStringLiteral("logo"), QRect(136, 24, 200, 200));
    addText(this, QStringLiteral("Quindora 5.0"), QRect(24, 236, 425, 34), 24, true)->setAlignment(Qt::AlignCenter);
    addText(this,
            QStringLiteral("Gestione del parco automezzi aziendale: schede dei veicoli, conducenti, "
                           "registro viaggi, ingressi e uscite, scadenzari e riepiloghi dei consumi."),
            QRect(40, 280, 393, 80))
        ->setAlignment(Qt::AlignCenter);
    addPicture(this, QStringLiteral("imgFlotta"), QStringLiteral("tile_flotta"), QRect(196, 368, 80, 80));
    addText(this, QStringLiteral("Per informazioni e assistenza:"), QRect(40, 462, 393, 20));
    addLink(this, Maker::email(), QStringLiteral("imgEmail"), QStringLiteral("email"), QPoint(40, 486), [] {
        // The address gets a mailto: prefix so the desktop opens a new message to it; the label
        // next to the icon shows the bare address.
        TMisc::Open(QStringLiteral("\"mailto:%1\"").arg(Maker::email()));
    });
    addCloseButton(QPoint(181, 533));
}

TfrmSplash::TfrmSplash(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmSplash"), QStringLiteral(" Quindora 5.0 - Quindora Software"), QSize(661, 467), parent)
{
    addPicture(this, QStringLiteral("imgLogo"), QStringLiteral("logo"), QRect(40, 60, 220, 220));
    addText(this, QStringLiteral("Quindora 5.0"), QRect(290, 70, 340, 40), 30, true);
    addText(this, QStringLiteral("Gestione del parco automezzi"), QRect(290, 118, 340, 24), 16);
    addText(this,
            QStringLiteral("Progettazione e sviluppo: Quindora Software.\n\n"
                           "Grafica, icone e testi della guida realizzati per questo programma."),
            QRect(290, 160, 340, 110));
    addLink(this, Maker::webSite(), QStringLiteral("imgWeb"), QStringLiteral("web"), QPoint(290, 300), [] {
        // Unlike the e-mail link, the web address is passed to TMisc::Open as it is.
        TMisc::Open(Maker::webSite());
    });
    addCloseButton(QPoint(275, 410));
}
