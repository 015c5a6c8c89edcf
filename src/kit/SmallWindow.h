#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// A fixed-size dialog, painted with a light gradient, whose title bar has
// no system buttons (or, when asked, a close button only).
class SmallWindow : public QDialog
{
    Q_OBJECT
public:
    enum class CloseButton { No, Yes };
    SmallWindow(const QString &objectName, const QString &caption, QSize clientSize, QWidget *parent,
                CloseButton close = CloseButton::No);

protected:
    void paintEvent(QPaintEvent *) override;
    QPushButton *addCloseButton(const QPoint &at);
};

// Pieces of the small windows: a picture, a wrapped text, a link made of a
// text and a picture that do the same thing.
QLabel *addPicture(QWidget *parent, const QString &name, const QString &svg, const QRect &r);
QLabel *addText(QWidget *parent, const QString &text, const QRect &r, int px = 12, bool bold = false);
void addLink(QWidget *parent, const QString &text, const QString &pictureName, const QString &svg,
             const QPoint &at, std::function<void()> action);

class TfrmGuida : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmGuida(QWidget *parent = nullptr);
    // Creates a fresh help window for a topic, shows it modally, destroys it.
    static void showTopic(QWidget *parent, const QString &title, const QString &topic);
    // The text of a help topic from the resources, paragraphs separated by
    // an empty line (CR LF CR LF).
    static QString topicText(const QString &topic);

    QLabel *lblTitolo;
    QPlainTextEdit *txtGuida;
};

class TfrmIstruzioni : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmIstruzioni(QWidget *parent = nullptr);
};
