#pragma once

#include "kit/CardForm.h"

class QCalendarWidget;
class QComboBox;
class QLineEdit;

// "Scadenzario Manutenzioni": the start face (year, calendar, imminent
// deadlines) and the appointment card of the year opened.
class TfrmScadenzario : public CardForm
{
    Q_OBJECT
public:
    explicit TfrmScadenzario(QWidget *parent = nullptr);

    QFrame *panAvvio;
    QLineEdit *txtAnno;
    QCalendarWidget *calAppuntamenti;
    QLabel *imgPresenti;
    QLabel *imgAssenti;
    // Under the banners: what the signal had to leave out.
    QLabel *lblEsclusi;
    QPushButton *btnOK;
    QLabel *lblFile;
    QLabel *lblAnno;

    static const QVector<FieldRow> &fieldTable();
    static QString helpTitle() { return QStringLiteral("App Scadenzario Manutenzioni"); }

    void btnApriClick();
    // The imminent-deadline signal of the start face.
    void checkImminent();
    void cmdStampaClick();

protected:
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *) override;
    void clearExtra() override;
    void duplicateExtra() override;
    bool checkBeforeSave() override;
    bool checkAfterRequired() override;

private:
    QComboBox *combo(const char *name) const;
    void resetDateAndTime();
    void buildStartFace();

    QString m_year;   // of the file opened
};
