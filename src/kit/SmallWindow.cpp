/*
 * Gives small fixed-size dialogs a shared base: the constructor applies formats, a fixed frame,
 * name, title, size and font, and painting draws a gradient. Free helpers add a picture, a
 * wrapping text and a link made of a picture and a label that run one action. TfrmGuida shows a
 * help topic read from the resources with a link to the PDF guide, and TfrmIstruzioni shows a
 * single picture of instructions.
 */
#include "kit/SmallWindow.h"

#include "core/ArchiveFile.h"
#include "kit/FormKit.h"
#include "kit/OpenURL.h"
#include "kit/Platform.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

SmallWindow::SmallWindow(const QString &objectName, const QString &caption, QSize clientSize, QWidget *parent, CloseButton close)
    : QDialog(parent)
{
    FormKit::applyFormats();
    Platform::fixedFrame(this, close == CloseButton::Yes);
    setObjectName(objectName);
    setWindowTitle(caption);
    // The size is fixed, so these dialogs cannot be resized.
    setFixedSize(clientSize);
    setFont(FormKit::verdana());
}

void SmallWindow::paintEvent(QPaintEvent *)
{
    paintGradient(this, QColor(0xD6, 0xE8, 0xF5));
}

QPushButton *SmallWindow::addCloseButton(const QPoint &at)
{
    // Chiudi accepts the dialog rather than rejecting it.
    QPushButton *chiudi = addButton(this, QStringLiteral("cmdChiudi"), QStringLiteral("Chiudi"), QRect(at, QSize(110, 32)));
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
    return chiudi;
}

QLabel *addPicture(QWidget *parent, const QString &name, const QString &svg, const QRect &r)
{
    auto *pic = new QLabel(parent);
    pic->setObjectName(name);
    pic->setGeometry(r);
    pic->setPixmap(FormKit::picture(svg, r.size()));
    return pic;
}

QLabel *addText(QWidget *parent, const QString &text, const QRect &r, int px, bool bold)
{
    QLabel *l = addLabel(parent, text, r, px, bold);
    l->setWordWrap(true);
    return l;
}

// A link made of a text and a picture that do the same thing.
void addLink(QWidget *parent, const QString &text, const QString &pictureName, const QString &svg,
             const QPoint &at, std::function<void()> action)
{
    // The label sits 40 px right of and 6 px below the 32 px picture, and both run the same
    // action.
    auto *pic = new ClickPicture(pictureName, svg, QSize(32, 32), parent);
    pic->move(at);
    pic->setText(text);
    auto *link = new LinkLabel(QStringLiteral("lnkWeb"), text, parent);
    link->setGeometry(at.x() + 40, at.y() + 6, 400, 22);
    // The connections use `parent` as context, so they end when the parent is destroyed.
    QObject::connect(pic, &ClickPicture::clicked, parent, action);
    QObject::connect(link, &LinkLabel::activated, parent, action);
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
    // A missing topic gives an empty text. CRLF becomes LF; the text is split at blank lines, and
    // each paragraph's whitespace is collapsed so hard-wrapped lines join; paragraphs are then
    // joined with CRLF pairs. For example, "a\nb\n\nc" becomes "a b\r\n\r\nc".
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
    // The dialog lives on the stack and runs modally, so it is destroyed when this function
    // returns.
    TfrmGuida guida(parent);
    guida.lblTitolo->setText(title);
    // Line ends go back to LF for the plain text editor.
    guida.txtGuida->setPlainText(topicText(topic).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Platform::runModal(&guida);
}

TfrmIstruzioni::TfrmIstruzioni(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmIstruzioni"), QStringLiteral(" Istruzioni per l'uso"), QSize(650, 632), parent)
{
    addPicture(this, QStringLiteral("imgIstruzioni"), QStringLiteral("istruzioni"), QRect(15, 15, 620, 550));
    addCloseButton(QPoint(270, 582));
}
