#pragma once

#include "kit/SmallWindow.h"

class LinesList;
class QFrame;
class QLabel;
class QLineEdit;
class TfrmAutoparco;

// The costs of the vehicle shown on the card: their list with the total,
// and a panel to add or modify one cost.
class TfrmAllegaExcel : public SmallWindow
{
    Q_OBJECT
public:
    explicit TfrmAllegaExcel(TfrmAutoparco *card, QWidget *parent = nullptr);

    // The card's costs button: the four checks, then the dialog.
    static void open(TfrmAutoparco *card);

    QFrame *panContainer;
    QFrame *panCosti;
    QLabel *lblTitolo;
    QLabel *lblTotale;
    QLabel *lblEsclusi;
    LinesList *lstRecords;
    QLineEdit *txtTrova;
    QLabel *lblPosizione;
    QLabel *lblFile;

    void btnAggiungiClick();
    void btnModificaClick();
    void btnSalvaClick();
    void btnStampaClick();
    void btnImportaClick();

protected:
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *) override;

private:
    QLineEdit *field(const char *name) const;
    void showEditPanel();
    void fillList();

    TfrmAutoparco *m_card;
    QByteArray m_loaded;             // the cost as read, to see others' saves
    qint64 m_loadedPosition = 0;
    class ListSearch *m_search;
};

namespace CostText {
inline const char *const kNotSaved =
    "Attenzione: la gestione dei costi pu\u00f2 avvenire soltanto dopo che la scheda del veicolo \u00e8 stata salvata in archivio.";
inline const char *const kNoMake = "Attenzione: per accedere alla gestione dei costi \u00e8 necessario indicare la marca del veicolo.";
inline const char *const kNoModel = "Attenzione: per accedere alla gestione dei costi \u00e8 necessario indicare il modello del veicolo.";
inline const char *const kNoPlate = "Attenzione: per accedere alla gestione dei costi \u00e8 necessario indicare la targa del veicolo.";
inline const char *const kModifyEmpty = "Modifica non applicabile: la lista non contiene nessuna voce.";
inline const char *const kModifyNoSelection = "Attenzione: selezionare una voce dall'elenco prima di premere il pulsante di modifica.";
}
