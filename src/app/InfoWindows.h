#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// The maker's addresses, opened through the desktop.
namespace Maker {
QString webSite();
QString email();
}

// A fixed-size dialog without system buttons, painted with a light gradient.
class SmallWindow : public QDialog
{
    Q_OBJECT
public:
    SmallWindow(const QString &objectName, const QString &caption, QSize clientSize, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;
    QPushButton *addCloseButton(const QPoint &at);
};

class TfrmInfo : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget *parent = nullptr);
};

class TfrmSplash : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
};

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
