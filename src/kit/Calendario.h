#pragma once

#include <QDialog>

class QCalendarWidget;
class QLabel;
class QLineEdit;

// Date picker: writes the chosen date into the field its token names.
class TfrmCalendario : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCalendario(QWidget *parent = nullptr);
    // Creates a fresh picker for the token, shows it modally, destroys it.
    // `typed`: the text of the key that opened it, the first of the date.
    static void pick(QWidget *caller, const QString &token, const QString &typed = {});

    QLabel *lblMemory;
    QCalendarWidget *calAppuntamenti;
    // The date as typed, "gg/mm/aaaa", and why it cannot be imported.
    QLineEdit *txtData;
    QLabel *lblAvviso;

    // One typed character: a digit or a separator goes into txtData.
    void typeChar(QChar c);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnImportaDataClick();
    void setTyped(const QString &text);
    void showTyped(const QString &text);
    bool m_typing = false;
};
