#pragma once

#include "kit/Forms.h"
#include "kit/ListWindows.h"

class QFrame;
class QLabel;
class QLineEdit;

// A criterion of a search dialog: its field, label, Enter order and frame.
struct Criterion {
    const char *control;      // also the record field it is compared with,
    const char *label;
    const char *next;
    const char *frame;
    const char *field = nullptr;   // unless this names another
};

// Where a chosen record goes, by the token the caller set in lblMemory.
struct HandOff {
    const char *token;
    std::function<void(const QByteArray &record, qint64 position)> apply;
};

// Puts the fields of a picked record into the controls of the card that
// registered for them.
void copyRecord(const RecordLayout &layout, const QByteArray &bytes, const Forms::Receiver &receiver);
// The archive a card is bound to now, for the dialogs it opens.
std::function<QString()> cardArchive(const char *formName);
// A hand-off that shows the record on a card, as its own paging would.
std::function<void(const QByteArray &, qint64)> showOnCard(const char *formName);

// A summary list opened from a card: searchable, its lines double-clicked
// back into the card; the printed footer with the time or the date alone.
SummarySetup cardListSetup(const QString &objectName, const QString &caption, const QString &printTitle, const ListSource &source,
                           std::function<bool(const char *record)> filter, const char *cardName, bool footerWithTime);

struct SearchSetup {
    QString objectName;
    QString caption;
    QSize size;
    QString printTitle;
    ListSource source;
    QVector<Criterion> criteria;
    QVector<HandOff> handOffs;
    // The record's layout, for the cards of other modules that take its
    // fields when it is picked with their token (Forms::addReceiver).
    const RecordLayout *layout = nullptr;
    QString countPrefix = QStringLiteral("Il presente riepilogo contiene ");
};

// Search dialog: criteria panel, then the panel of results.
class SearchDialog : public SmallWindow
{
    Q_OBJECT
public:
    SearchDialog(const SearchSetup &setup, QWidget *parent = nullptr);

    QLabel *lblMemory;
    QLabel *lblConta;
    QLabel *lblTrovate;
    QLabel *lblAttendere;
    QLabel *lblEsclusi;
    QFrame *panAvvio;
    QFrame *panContainer;
    LinesList *lstRecords;
    QLineEdit *txtTrova;

    void btnCercaClick();

protected:
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *) override;

private:
    void handOff();

    SearchSetup m_setup;
    ListSearch *m_search;
};
