#include "InfoWindows.h"

#include "FormKit.h"
#include "OpenURL.h"
#include "Platform.h"
#include "archive/ArchiveFile.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace Maker {
QString webSite() { return QStringLiteral("https://www.quindora.it"); }
QString email() { return QStringLiteral("assistenza@quindora.it"); }
}

SmallWindow::SmallWindow(const QString &objectName, const QString &caption, QSize clientSize, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    FormKit::applyFormats();
    setObjectName(objectName);
    setWindowTitle(caption);
    setFixedSize(clientSize);
    setFont(FormKit::verdana());
}

void SmallWindow::paintEvent(QPaintEvent *)
{
    paintGradient(this, QColor(0xD6, 0xE8, 0xF5));
}

QPushButton *SmallWindow::addCloseButton(const QPoint &at)
{
    QPushButton *chiudi = addButton(this, QStringLiteral("cmdChiudi"), QStringLiteral("Chiudi"), QRect(at, QSize(110, 32)));
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
    return chiudi;
}

namespace {

QLabel *addPicture(QWidget *parent, const QString &name, const QString &svg, const QRect &r)
{
    auto *pic = new QLabel(parent);
    pic->setObjectName(name);
    pic->setGeometry(r);
    pic->setPixmap(FormKit::picture(svg, r.size()));
    return pic;
}

QLabel *addText(QWidget *parent, const QString &text, const QRect &r, int px = 12, bool bold = false)
{
    QLabel *l = addLabel(parent, text, r, px, bold);
    l->setWordWrap(true);
    return l;
}

// A link made of a text and a picture that do the same thing.
void addLink(QWidget *parent, const QString &text, const QString &pictureName, const QString &svg,
             const QPoint &at, std::function<void()> action)
{
    auto *pic = new ClickPicture(pictureName, svg, QSize(32, 32), parent);
    pic->move(at);
    auto *link = new LinkLabel(QStringLiteral("lnkWeb"), text, parent);
    link->setGeometry(at.x() + 40, at.y() + 6, 400, 22);
    QObject::connect(pic, &ClickPicture::clicked, parent, action);
    QObject::connect(link, &LinkLabel::activated, parent, action);
}

} // namespace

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
        TMisc::Open(Maker::webSite());
    });
    addCloseButton(QPoint(275, 410));
}

TfrmGuida::TfrmGuida(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmGuida"), QStringLiteral(" Guida all'utilizzo del software"), QSize(670, 572), parent)
{
    addPicture(this, QStringLiteral("imgGuida"), QStringLiteral("guida"), QRect(20, 14, 40, 40));
    lblTitolo = addText(this, QStringLiteral("Argomento della guida."), QRect(72, 18, 570, 30), 18, true);
    lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    txtGuida = new QPlainTextEdit(this);
    txtGuida->setObjectName(QStringLiteral("txtGuida"));
    txtGuida->setReadOnly(true);
    txtGuida->setGeometry(20, 64, 630, 430);
    txtGuida->setFont(FormKit::verdana(13));
    txtGuida->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: 1px solid #87CEEB; }"));
    addLink(this, QStringLiteral("Visualizza guida in formato PDF"), QStringLiteral("imgPDF"), QStringLiteral("pdf"),
            QPoint(20, 514), [] { TMisc::Open(QLatin1Char('"') + archivePath(QStringLiteral("Guida.pdf")) + QLatin1Char('"')); });
    addCloseButton(QPoint(540, 520));
}

QString TfrmGuida::topicText(const QString &topic)
{
    FormKit::ensureResources();
    QFile f(QStringLiteral(":/help/%1.txt").arg(topic));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll()).trimmed();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList paragraphs;
    for (const QString &p : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
        paragraphs << p.simplified();
    return paragraphs.join(QStringLiteral("\r\n\r\n"));
}

void TfrmGuida::showTopic(QWidget *parent, const QString &title, const QString &topic)
{
    TfrmGuida guida(parent);
    guida.lblTitolo->setText(title);
    guida.txtGuida->setPlainText(topicText(topic).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Platform::runModal(&guida);
}

TfrmIstruzioni::TfrmIstruzioni(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmIstruzioni"), QStringLiteral(" Istruzioni per l'uso"), QSize(650, 632), parent)
{
    addPicture(this, QStringLiteral("imgIstruzioni"), QStringLiteral("istruzioni"), QRect(15, 15, 620, 550));
    addCloseButton(QPoint(270, 582));
}
