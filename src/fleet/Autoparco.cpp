/*
 * Builds the vehicle card on top of CardForm, given the vehicle record layout, the archive path
 * and the fields needed to save. The field table fixes each control's position, label, flags and
 * following control; the constructor lays out 32 text fields, a photo with four buttons and the
 * costs and cost analysis buttons, sets the tab order and wires the clicks. The photo is kept in a
 * file named by the card's position: afterShow loads it, the photo buttons replace, export, blank
 * or enlarge it, and afterSave writes it back. m_photoChanged and m_photoFrom carry the photo
 * state between those calls.
 */
#include "fleet/Autoparco.h"

#include "fleet/VehicleDialogs.h"
#include "fleet/VehicleLists.h"
#include "fleet/VehicleRecord.h"
#include "core/SafeFile.h"
#include "fleet/AllegaExcel.h"
#include "fleet/Slideshow.h"
#include "kit/AllegaCartella.h"
#include "kit/Calendario.h"
#include "kit/Zoom.h"
#include "kit/SmallWindow.h"
#include "core/ArchiveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

#include <memory>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSvgRenderer>

namespace {

using R = FieldRow;

// The right-hand block starts at x 348, and its rows are 52 px apart from y 84.
constexpr int kRight = 348, kRow = 52, kTop = 84;
// Widths for two or three fields a row, each step adding a 12 px gap: the third of three starts at
// 348 + 2 × 215 = 778 and ends at 981, the second of two starts at 348 + 323 = 671 and ends at
// 982.
constexpr int kW2 = 311, kW3 = 203, kStep2 = kW2 + 12, kStep3 = kW3 + 12;

// Rows whose x is at or beyond kRight form the right block and the rest the left column; the
// constructor's tab order relies on that split. The last row leads back to txtTipo.
const QVector<FieldRow> kFields = {
    {"txtTipo", "txtDestinazione", 0, "Tipo veicolo:", {kRight, kTop, kW2}},
    {"txtDestinazione", "txtMarca", 0, "Destinazione ed uso:", {kRight + kStep2, kTop, kW2}},
    {"txtMarca", "txtModello", 0, "Marca:", {kRight, kTop + kRow, kW3}},
    {"txtModello", "txtTarga", 0, "Modello:", {kRight + kStep3, kTop + kRow, kW3}},
    {"txtTarga", "txtAnno", R::PlateKeys | R::UpperCase | R::PasteWhole, "Targa:", {kRight + 2 * kStep3, kTop + kRow, kW3}},
    {"txtAnno", "txtColore", 0, "Immatricolazione:", {kRight, kTop + 2 * kRow, kW3}},
    {"txtColore", "txtTelaio", 0, "Colore:", {kRight + kStep3, kTop + 2 * kRow, kW3}},
    {"txtTelaio", "txtPneumatici", 0, "Telaio:", {kRight + 2 * kStep3, kTop + 2 * kRow, kW3}},
    {"txtPneumatici", "txtStato", 0, "Pneumatici:", {kRight, kTop + 3 * kRow, kW2}},
    {"txtStato", "txtChilometri", 0, "Stato veicolo:", {kRight + kStep2, kTop + 3 * kRow, kW2}},
    {"txtChilometri", "txtLettura", 0, "Chilometri percorsi:", {kRight, kTop + 4 * kRow, kW3}},
    {"txtLettura", "txtAlimentazione", R::PickedDate, "Data lettura:", {kRight + kStep3, kTop + 4 * kRow, kW3}, "autoparco_lettura"},
    {"txtAlimentazione", "txtCilindrata", 0, "Alimentazione:", {kRight + 2 * kStep3, kTop + 4 * kRow, kW3}},
    {"txtCilindrata", "txtKW", 0, "Cilindrata:", {kRight, kTop + 5 * kRow, kW3}},
    {"txtKW", "txtAmbiente", 0, "kW:", {kRight + kStep3, kTop + 5 * kRow, kW3}},
    {"txtAmbiente", "txtPosti", 0, "Compatibilit\u00e0 ambientale:", {kRight + 2 * kStep3, kTop + 5 * kRow, kW3}},
    {"txtPosti", "txtPortata", 0, "Numero posti:", {kRight, kTop + 6 * kRow, kW2}},
    {"txtPortata", "txtCompagnia", 0, "Portata massima:", {kRight + kStep2, kTop + 6 * kRow, kW2}},
    {"txtCompagnia", "txtTelAssicuratore", 0, "Compagnia assicurativa:", {kRight, kTop + 7 * kRow, kW3}},
    {"txtTelAssicuratore", "txtPolizza", 0, "Tel. assicuratore:", {kRight + kStep3, kTop + 7 * kRow, kW3}},
    {"txtPolizza", "txtIncidenti", 0, "Importo polizza:", {kRight + 2 * kStep3, kTop + 7 * kRow, kW3}},
    {"txtIncidenti", "txtProprietario", 0, "Incidenti subiti:", {kRight, kTop + 8 * kRow, kW3 + kStep3}},
    {"txtProprietario", "txtAutista", 0, "Proprietario:", {kRight + 2 * kStep3, kTop + 8 * kRow, kW3}},
    {"txtAutista", "txtTelAutista", R::WhiteAtRest, "Autista:", {18, 306, 180}},
    {"txtTelAutista", "txtMeccanico", R::WhiteAtRest, "Telefono:", {206, 306, 120}},
    {"txtMeccanico", "txtTelMeccanico", R::WhiteAtRest, "Meccanico:", {18, 358, 180}},
    {"txtTelMeccanico", "txtScadRevisione", R::WhiteAtRest, "Telefono:", {206, 358, 120}},
    {"txtScadRevisione", "txtScadTagliando", R::WhiteAtRest | R::PickedDate, "Scad. revisione:", {18, 410, 150}, "autoparco_scadrevisione"},
    {"txtScadTagliando", "txtScadAssicurazione", R::WhiteAtRest | R::PickedDate, "Scad. tagliando:", {176, 410, 150}, "autoparco_scadtagliando"},
    {"txtScadAssicurazione", "txtScadBollo", R::WhiteAtRest | R::PickedDate, "Scad. assicurazione:", {18, 462, 150}, "autoparco_scadassicurazione"},
    {"txtScadBollo", "txtNote", R::WhiteAtRest | R::PickedDate, "Scad. bollo:", {176, 462, 150}, "autoparco_scadbollo"},
    {"txtNote", "txtTipo", R::WhiteAtRest, "Note:", {18, 560, 960}},
};

// name is the object name, also used by the tab order and the click table; caption is empty for
// every photo button and svg names the icon.
struct Button {
    const char *name;
    const char *caption;
    const char *svg;
};


// Placed left to right from x 18, 40 px apart, at 18, 58, 98 and 138; the costs button follows at
// 206.
const Button kPhotoButtons[] = {
    {"btnCaricaFoto", "", "foto_carica"}, {"btnSalvaFoto", "", "foto_salva"},
    {"btnCancFoto", "", "foto_cancella"}, {"btnZoomFoto", "", "foto_zoom"},
};

// Status-line texts by control name, added after the paging hints.
const QVector<Hint> kHints = {
    {"cmdNuovo", QStringLiteral("Prepara la schermata per l'inserimento di una nuova scheda.")},
    {"cmdSalva", QStringLiteral("Salva la scheda in archivio.")},
    {"cmdDuplica", QStringLiteral("Prepara la schermata per l'inserimento di una nuova scheda duplicando i dati correnti.")},
    {"cmdTrova", QStringLiteral("Trova una scheda in archivio.")},
    {"cmdEsporta", QStringLiteral("Esporta archivio in Excel.")},
    {"cmdImportaFoglio", QStringLiteral("Importa schede da un foglio di calcolo (Excel, LibreOffice o CSV).")},
    {"cmdStampa", QStringLiteral("Stampa la scheda.")},
    {"cmdAnteprima", QStringLiteral("Visualizza l'anteprima di stampa della scheda.")},
    {"cmdSlideshow", QStringLiteral("Esegui lo slide show del parco automezzi.")},
    {"cmdFile", QStringLiteral("Allega file alla scheda.")},
    {"cmdGuida", QStringLiteral("Visualizza la guida in linea.")},
    {"cmdEsci", QStringLiteral("Esci da questa schermata.")},
    {"btnCosti", QStringLiteral("Gestisci i costi sostenuti per il veicolo.")},
    {"btnAnalisiCosti", QStringLiteral("Analizza i costi del veicolo: costo al chilometro, consumi e spese di ogni mese.")},
    {"btnCaricaFoto", QStringLiteral("Carica una foto.")},
    {"btnSalvaFoto", QStringLiteral("Salva la foto su disco.")},
    {"btnCancFoto", QStringLiteral("Cancella la foto.")},
    {"btnZoomFoto", QStringLiteral("Visualizza la foto nelle sue dimensioni reali.")},
};

const char *const kPhotoNotSaved =
    "Attenzione: non \u00e8 stato possibile salvare la foto del veicolo; la foto in archivio \u00e8 rimasta quella di prima.\n\r\n\r"
    "Accertarsi di possedere i privilegi di scrittura nella cartella delle foto.";

const char *const kPhotoNotExported =
    "Attenzione: non \u00e8 stato possibile salvare la foto nel file \"%1\".\n\r\n\r"
    "Accertarsi di possedere i privilegi di scrittura nella cartella scelta e di aver indicato un formato di immagine valido (ad esempio .jpg).";

// Make, model and plate are also demanded by the costs dialog before it opens.
const QVector<RequiredField> kRequired = {
    {"txtTipo", "Attenzione: per salvare la scheda \u00e8 necessario indicare il tipo di veicolo."},
    {"txtMarca", "Attenzione: per salvare la scheda \u00e8 necessario indicare la marca del veicolo."},
    {"txtModello", "Attenzione: per salvare la scheda \u00e8 necessario indicare il modello del veicolo."},
    {"txtTarga", "Attenzione: per salvare la scheda \u00e8 necessario indicare la targa del veicolo."},
};

} // namespace

// Drawn at the 308 × 173 size of the photo box: a white fill first, then the icon rendered on top
// with antialiasing.
QImage TfrmAutoparco::blankPicture()
{
    QImage img(308, 173, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(QStringLiteral(":/icons/blank.svg")).render(&p);
    return img;
}

const QVector<FieldRow> &TfrmAutoparco::fieldTable()
{
    return kFields;
}

TfrmAutoparco::TfrmAutoparco(QWidget *parent)
    : CardForm({.objectName = QStringLiteral("TfrmAutoparco"),
                .caption = QStringLiteral(" Quindora 5.0 - Parco Automezzi"),
                .gradientTop = QColor(0x3A, 0x7C, 0xB8),
                .panelSize = QSize(996, 692),
                .layout = &VehicleRecord::layout(),
                .archivePath = &VehicleRecord::path,
                .required = kRequired,
                .readyText = QStringLiteral("Pronto per registrare una nuova scheda..."),
                .attachmentToken = QStringLiteral("autoparco")},
               parent)
{
    QFrame *pan = panel();
    addToolbar({{"cmdPrimo", "Prima", "primo"},        {"cmdIndietro", "Indietro", "indietro"},
                {"cmdAvanti", "Avanti", "avanti"},     {"cmdUltimo", "Ultima", "ultimo"},
                {"cmdNuovo", "Nuovo", "nuovo"},        {"cmdSalva", "Salva", "salva"},
                {"cmdDuplica", "Duplica", "duplica"},  {"cmdTrova", "Trova", "trova"},
                {"cmdEsporta", "Esporta", "esporta"}, {"cmdImportaFoglio", "Importa", "importa"},
                {"cmdStampa", "Stampa", "stampa"},
                {"cmdAnteprima", "Anteprima", "anteprima"}, {"cmdSlideshow", "Slideshow", "slideshow"},
                {"cmdFile", "Allega file", "allega"}, {"cmdGuida", "Guida", "guida"},
                {"cmdEsci", "Esci", "esci"}},
               14, 58, 64);

    // Creates the 32 edits from the table, with painted backgrounds.
    addFields(kFields, {.style = FieldStyle::PaintedBackground});

    // The frame sits 2 px outside the photo on each side, 312 × 177 at 16, 82 around 308 × 173 at
    // 18, 84, so its border rings the picture.
    auto *photoFrame = new QFrame(pan);
    photoFrame->setObjectName(QStringLiteral("shpFoto"));
    photoFrame->setGeometry(16, 82, 312, 177);
    photoFrame->setStyleSheet(QStringLiteral("QFrame { background: white; border: 1px solid #87CEEB; }"));
    imgFoto = new PictureBox(QStringLiteral("imgFoto"), pan);
    imgFoto->setGeometry(18, 84, 308, 173);
    // A hidden box holding the blank picture; showPhoto copies its image whenever there is no
    // photo.
    imgBianco = new PictureBox(QStringLiteral("imgBianco"), pan);
    imgBianco->setGeometry(imgFoto->geometry());
    imgBianco->setImage(blankPicture());
    imgBianco->hide();
    // Laid over the top of the photo; only afterShow shows it, and every showPhoto hides it.
    lblFotoAvviso = new QLabel(QStringLiteral("Impossibile visualizzare la foto del veicolo."), pan);
    lblFotoAvviso->setObjectName(QStringLiteral("lblFotoAvviso"));
    lblFotoAvviso->setGeometry(18, 88, 308, 24);
    lblFotoAvviso->setAlignment(Qt::AlignCenter);
    lblFotoAvviso->setStyleSheet(QStringLiteral("QLabel { color: #B00000; background: #FFF4F4; font-weight: bold; }"));
    lblFotoAvviso->hide();
    int px = 18;
    for (const Button &b : kPhotoButtons) {
        auto *btn = new PictureButton(QLatin1String(b.name), QString(), QLatin1String(b.svg), pan, QSize(24, 24));
        btn->setGeometry(px, 262, 36, 36);
        px += 40;
    }
    auto *costi = new PictureButton(QStringLiteral("btnCosti"), QStringLiteral("Costi"), QStringLiteral("costi"), pan, QSize(24, 24));
    costi->setCaptionBeside();
    costi->setGeometry(206, 262, 80, 36);
    // The costs dialog runs its own checks on this card before it opens.
    connect(costi, &QToolButton::clicked, this, [this] { TfrmAllegaExcel::open(this); });
    auto *analisi = new PictureButton(QStringLiteral("btnAnalisiCosti"), QString(), QStringLiteral("tile_consumi"), pan, QSize(24, 24));
    analisi->setGeometry(290, 262, 36, 36);
    analisi->setAccessibleName(QStringLiteral("Analisi dei costi"));
    // The analysis dialog receives the card's position as text.
    connect(analisi, &QToolButton::clicked, this,
            [this] { Forms::runDialog(QStringLiteral("TfrmAnalisiCosti"), this, QString::number(position())); });

    panInfo = addStatusLine(pan, QStringLiteral("Pronto per registrare una nuova scheda..."), QRect(14, 628, 968, 44));

    installHints(this, panInfo, pagingHints() + kHints, {this, pan});
    finishSetup();
    // Tab reads the left column down, then the fields on the right row by
    // row, then the notes and the toolbar.
    QList<const char *> order{"cmdEsci"};
    for (const Button &b : kPhotoButtons)
        order << b.name;
    order << "btnCosti" << "btnAnalisiCosti";
    // The left column is every row left of kRight except txtNote, which is added last; so
    // txtAutista at x 18 comes before txtTipo at x 348.
    for (bool right : {false, true})
        for (const FieldRow &row : kFields)
            if ((row.at.x >= kRight) == right && qstrcmp(row.control, "txtNote") != 0)
                order << row.control;
    // After the notes the order goes back to the toolbar's first button.
    order << "txtNote" << "cmdPrimo";
    setReadingOrder(order);

    onClick("cmdTrova", [this] {
        TfrmTrovaAutomezzi dialog(this);
        dialog.lblMemory->setText(QStringLiteral("autoparco"));
        Platform::runModal(&dialog);
    });
    onClick("cmdEsporta", [this] { Platform::runFresh<TfrmExpAutoparco>(this); });
    addImport("cmdImportaFoglio", QStringLiteral("Parco Automezzi"), VehicleRecord::importTarget(),
              QStringLiteral("Modello_Parco_Automezzi.xlsx"));
    onClick("cmdStampa", [this] { Platform::runFresh<TfrmStampaAutomezzo>(this); });
    onClick("cmdAnteprima", [this] { Platform::runFresh<TfrmAnteprimaAutomezzo>(this); });
    onClick("cmdGuida", [this] { TfrmGuida::showTopic(this, helpTitle(), QStringLiteral("autoparco")); });
    onClick("cmdSlideshow", [this] { Platform::runFresh<TfrmSlideshow_Automezzi>(this); });
    // Member pointers let one loop wire the four photo buttons; Cancella calls showBlank, which
    // marks the photo changed so the next save writes the blank picture.
    const std::pair<const char *, void (TfrmAutoparco::*)()> photoActions[] = {
        {"btnCaricaFoto", &TfrmAutoparco::btnCaricaFotoClick},
        {"btnSalvaFoto", &TfrmAutoparco::btnSalvaFotoClick},
        {"btnCancFoto", &TfrmAutoparco::showBlank},
        {"btnZoomFoto", &TfrmAutoparco::btnZoomFotoClick},
    };
    for (const auto &[name, slot] : photoActions)
        onClick(name, [this, slot] { (this->*slot)(); });
    // The card starts on the blank picture, marked as changed.
    showBlank();
}

void TfrmAutoparco::showBlank()
{
    // A null image makes showPhoto show the blank picture, and the true flag makes the next save
    // write it.
    showPhoto(QImage(), true);
}

void TfrmAutoparco::showPhoto(const QImage &photo, bool changed)
{
    // imgFoto holds the image that export, zoom and afterSave read.
    imgFoto->setImage(photo.isNull() ? imgBianco->image() : photo);
    m_photoChanged = changed;
    // A changed photo no longer comes from any file, so m_photoFrom is emptied and afterSave
    // cannot skip the write.
    if (changed)
        m_photoFrom.clear();
    // A notice about an earlier photo no longer applies to the new picture.
    lblFotoAvviso->hide();
}

void TfrmAutoparco::btnCaricaFotoClick()
{
    const QString path = Platform::openFileName(this, QStringLiteral("Selezionare un file di immagine in formato Jpeg o Bitmap."),
                                                QStringLiteral("Immagine JPEG (*.jpg *.jpeg);;Immagine Bitmap (*.bmp)"));
    if (path.isEmpty())
        return;
    // Whatever readPicture returns is shown and marked changed; a null result shows as the blank
    // picture.
    showPhoto(FormKit::readPicture(path), true);
}

void TfrmAutoparco::btnSalvaFotoClick()
{
    QString path = Platform::saveFileName(this, QStringLiteral("Selezionare la cartella in cui si desidera salvare il file Jpeg."),
                                          QStringLiteral("Foto.jpg"), QStringLiteral("File Jpeg (*.jpg)"));
    if (path.isEmpty())
        return;
    // A name without an extension takes the filter's; the format follows
    // the extension. A failure leaves the preview and the card as they were.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".jpg");
    try {
        // Example: 'foto.PNG' gives the format png, which must be among the writer's formats
        // before any file is opened.
        const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
        if (!QImageWriter::supportedImageFormats().contains(format))
            throw FileError("no such picture format");
        // commit runs only after the image is saved without error.
        SafeFile::Writer out(path);
        if (!imgFoto->image().save(&out, format.constData(), 90))
            throw FileError("cannot write the picture");
        out.commit();
    } catch (const FileError &) {
        // The message names the chosen path with native separators.
        notice(Platform::MessageKind::Warning, QString::fromUtf8(kPhotoNotExported).arg(QDir::toNativeSeparators(path)));
    }
}

void TfrmAutoparco::btnZoomFotoClick()
{
    TfrmZoom zoom(this);
    // The zoom shows the current image, blank or not.
    zoom.imgFoto->setImage(imgFoto->image());
    Platform::runModal(&zoom);
}

void TfrmAutoparco::clearExtra()
{
    // A new card shows the blank picture, marked as changed.
    showBlank();
}

void TfrmAutoparco::duplicateExtra()
{
    // A duplicate does not copy the photo: the copy starts blank and marked as changed.
    showBlank();
}

void TfrmAutoparco::afterShow()
{
    // The photo folder is created first so later saves find it.
    QDir().mkpath(VehicleRecord::photoFolder());
    // The file is named by the record's position, so each saved card has its own photo.
    const QString path = VehicleRecord::photoPath(position());
    const QImage photo = FormKit::readPicture(path);
    showPhoto(photo, false);
    // Recorded so that afterSave can tell a photo loaded from this same file and skip rewriting
    // it.
    m_photoFrom = path;
    // A photo that is there but cannot be shown is said so, and kept.
    lblFotoAvviso->setVisible(photo.isNull() && QFileInfo::exists(path));
}

void TfrmAutoparco::afterSave()
{
    const QString path = VehicleRecord::photoPath(position());
    // Skips the write when the photo is unchanged, came from this very path and the file still
    // exists. Example: an unreadable photo shown blank with the notice keeps m_photoFrom equal to
    // path, so it is not overwritten; a card whose position differs fails the path test and gets
    // its photo written.
    if (!m_photoChanged && m_photoFrom == path && QFileInfo::exists(path))
        return;
    try {
        QDir().mkpath(VehicleRecord::photoFolder());
        SafeFile::Writer out(path);
        // Always written as JPG at quality 90, whatever format was loaded.
        if (!imgFoto->image().save(&out, "JPG", 90))
            throw FileError("cannot write the photo");
        out.commit();
    } catch (const FileError &) {
        // The flags stay as they were, so the next save tries again.
        notice(Platform::MessageKind::Warning, QString::fromUtf8(kPhotoNotSaved));
        return;
    }
    // The file now matches the shown picture, so later saves can skip it.
    m_photoFrom = path;
    m_photoChanged = false;
}
