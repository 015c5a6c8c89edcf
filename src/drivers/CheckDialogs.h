#pragma once

#include "kit/Platform.h"
#include "kit/SmallWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

// A check dialog: a title, one field, Controlla and Chiudi. A message that
// asks for a correction leaves it open; a verdict closes it.
class CheckDialog : public SmallWindow
{
    Q_OBJECT
public:
    struct Setup {
        const char *name;
        const char *caption;
        const char *title;
        const char *field;
        int capacity;
        unsigned rules;   // FieldRow rules
    };
    struct Verdict {
        Platform::MessageKind kind;
        QString text;
        bool closes;
    };

    QLineEdit *field() const { return m_field; }
    QLabel *lblTitolo;
    QPushButton *btnControlla;
    QPushButton *btnChiudi;

protected:
    CheckDialog(const Setup &setup, QWidget *parent);
    virtual Verdict check(const QString &text) const = 0;
    // Shows the dialog modally with the caller's text, trimmed, in its field.
    static void run(CheckDialog *dialog, const QString &text);
    void showEvent(QShowEvent *e) override;

private:
    void btnControllaClick();
    QLineEdit *m_field;
};

class TfrmCodFisc : public CheckDialog
{
    Q_OBJECT
public:
    explicit TfrmCodFisc(QWidget *parent = nullptr);
    static void open(QWidget *caller, const QString &text);

protected:
    Verdict check(const QString &text) const override;
};

class TfrmPartitaIva : public CheckDialog
{
    Q_OBJECT
public:
    explicit TfrmPartitaIva(QWidget *parent = nullptr);
    static void open(QWidget *caller, const QString &text);

protected:
    Verdict check(const QString &text) const override;
};

class TfrmCarta : public CheckDialog
{
    Q_OBJECT
public:
    explicit TfrmCarta(QWidget *parent = nullptr);
    static void open(QWidget *caller, const QString &text);

protected:
    Verdict check(const QString &text) const override;
};

class TfrmIban : public CheckDialog
{
    Q_OBJECT
public:
    explicit TfrmIban(QWidget *parent = nullptr);
    static void open(QWidget *caller, const QString &text);

protected:
    Verdict check(const QString &text) const override;
};

// The tax code buttons of the cards: a text made only of digits is a VAT
// number, anything else a tax code.
void openTaxCodeCheck(QWidget *caller, const QString &text);
