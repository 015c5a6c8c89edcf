#pragma once

#include "agenda/Agenda.h"
#include "kit/SmallWindow.h"

class QLabel;
class QLineEdit;
class QTableView;
class AgendaModel;

// "Agenda scadenze": every deadline of the fleet that is overdue or falls
// within the days asked for, by date; a double click opens its card.
class TfrmAgenda : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmAgenda(QWidget *parent = nullptr);

    QLineEdit *txtGiorni;
    QLineEdit *txtMargine;
    QTableView *grdAgenda;
    QLabel *lblEsclusi;
    const Agenda::Entries &entries() const { return m_entries; }

    // Opened from the hub's line: shows the deadlines within `days`, the
    // rows the line counted, leaving the remembered choice as it is.
    void showWithin(int days) { m_within = days; }

    // Reads the archives again with the days and margin typed.
    void btnAggiornaClick();
    void btnStampaClick();
    void btnEsportaClick();
    void btnCalendarioClick();
    // Opens the card of a row on its record and closes the agenda.
    void openRow(int row);

    // The hub's line: how many deadlines are overdue or due within seven
    // days; empty when there are none.
    static QString dueSoonText(const QDate &today);

protected:
    void showEvent(QShowEvent *) override;

private:
    Agenda::Options typedOptions() const;
    void load(const Agenda::Options &options);
    Agenda::Entries m_entries;
    int m_within = -1;
    AgendaModel *m_model;
};

namespace AgendaText {
inline const char *const kExported = "Le scadenze sono state esportate con successo.\r\n\r\nSi vuole aprire il file di Excel?";
inline const char *const kCalendarSaved = "Il calendario delle scadenze \u00e8 stato salvato.\r\n\r\n"
                                          "Aprirlo con il programma di posta o importarlo nel calendario del telefono.";
inline const char *const kCalendarFailed = "Attenzione: non \u00e8 stato possibile salvare il calendario delle scadenze.";
inline const char *const kEmpty = "Nessuna scadenza da mostrare.";
}
