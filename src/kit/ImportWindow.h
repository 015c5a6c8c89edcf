#pragma once

#include "kit/SmallWindow.h"
#include "core/ImportRules.h"

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class PreviewModel;

struct ImportSetup {
    QString objectName;
    QString archiveName;      // "Parco Automezzi", in the title and the template's sheet
    const Import::Target *target;
    std::function<QString()> archivePath;
    QString templateName;     // proposed name of the template file
};

// The import of a spreadsheet into one archive: the file is read and every
// row checked and shown before anything is written; "Importa" appends the
// accepted rows in one write, after a copy of safety of the folder.
class ImportWindow : public SmallWindow
{
    Q_OBJECT
public:
    ImportWindow(const ImportSetup &setup, QWidget *parent = nullptr);
    ~ImportWindow() override;
    // Shows the window modally; the position of the first record added,
    // 0 when none was.
    static qint64 run(QWidget *parent, const ImportSetup &setup);
    qint64 firstAdded() const { return m_firstAdded; }

    QPushButton *btnApri, *btnModello, *btnImporta, *btnChiudi;
    QLabel *lblFile, *lblRiepilogo, *panInfo;
    QComboBox *cboFoglio, *cboSeparatore, *cboCampo;
    QListWidget *lstColonne;
    QTableView *grdAnteprima;
    QCheckBox *chkDoppioni;

    void btnApriClick();
    void btnModelloClick();
    void btnImportaClick();

private:
    void readFile(QChar separator);
    void showSheet();
    void showColumns();
    void columnChosen();
    void fieldChosen();
    void recheck();
    void showSummary();
    QString file() const { return m_path; }

    ImportSetup m_setup;
    QString m_path;
    SheetRead::Book m_book;
    QVector<int> m_columns;      // of the sheet shown: the field each column fills, -1 none
    QVector<int> m_wished;       // the field each column was matched or set to
    QVector<int> m_chosenAt;     // when the user set it (0: matched by its title)
    int m_choices = 0;
    Import::Checked m_checked;
    std::optional<QSet<QString>> m_existing;   // the archive's keys, read once a sheet
    PreviewModel *m_preview;
    qint64 m_firstAdded = 0;
    bool m_stopped = false;      // the last check was stopped part way
    bool m_filling = false;
};

namespace ImportText {
inline const char *const kNothing = "Nessuna riga del foglio pu\u00f2 essere importata.";
inline const char *const kAsk = "Si vogliono aggiungere %1 all'archivio?\r\n\r\n"
                                "Prima dell'importazione viene fatta una copia di sicurezza della cartella degli archivi.";
inline const char *const kDone = "Importazione completata: %1 all'archivio.";
inline const char *const kBackupFailed =
    "Attenzione: la copia di sicurezza prima dell'importazione non \u00e8 riuscita (%1).\r\n\r\nNessuna scheda \u00e8 stata importata.";
inline const char *const kWriteFailed =
    "Attenzione: il sistema non permette di scrivere nell'archivio. L'archivio \u00e8 stato riportato com'era prima "
    "dell'importazione: nessuna scheda \u00e8 stata aggiunta.";
inline const char *const kNotClosed =
    "Attenzione: le schede sono state aggiunte all'archivio, ma il sistema non ha permesso di chiuderlo. "
    "Controllare le schede importate prima di proseguire.";
inline const char *const kUnreadable = "Attenzione: il foglio \"%1\" non si pu\u00f2 importare: %2.";
}
