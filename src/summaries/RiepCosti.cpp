/*
 * Shows the consumption summary as a modal list with its three totals, and lets the user search
 * and print it. build takes the criteria from the open TfrmMenuRiepCosti, including the composed
 * dates in its hidden labels. It runs ConsumptionSummary::build and fills the list, the excluded
 * notice and the totals. It must run before the window is shown, and it lets exceptions through to
 * the caller. Trova starts from the last search text, which is kept across windows, and closing
 * empties the list.
 */
#include "summaries/RiepCosti.h"

#include "core/FormRules.h"
#include "core/TripRecord.h"
#include "kit/FormKit.h"
#include "kit/Forms.h"
#include "kit/ListWindows.h"
#include "kit/Platform.h"
#include "summaries/ConsumptionSummary.h"
#include "summaries/MenuRiepCosti.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

// The last text searched with Trova, kept for as long as the program runs.
QString &rememberedSearch()
{
    // A function-local static, shared by every summary window opened while the program runs.
    static QString text;
    return text;
}

// A caption and the value beside it.
QLabel *captioned(QWidget *parent, const char *infName, const QString &caption, const char *valueName, const QString &value,
                  const QRect &r, int captionWidth)
{
    // The caption takes the first captionWidth pixels of r and the bold value the rest: r of width
    // 400 with captionWidth 120 leaves 280 for the value.
    addLabel(parent, caption, QRect(r.x(), r.y(), captionWidth, r.height()))->setObjectName(QLatin1String(infName));
    QLabel *l = addLabel(parent, value, QRect(r.x() + captionWidth, r.y(), r.width() - captionWidth, r.height()), 12, true);
    l->setObjectName(QLatin1String(valueName));
    return l;
}

} // namespace

TfrmRiepCosti::TfrmRiepCosti(QWidget *parent)
    : SmallWindow(QStringLiteral("TfrmRiepCosti"), QStringLiteral(" Quindora 5.0 - Riepilogo consumi carburante e chilometri percorsi"),
                  QSize(1000, 700), parent)
{
    addPicture(this, QStringLiteral("imgLogo"), QStringLiteral("tile_consumi"), QRect(16, 12, 48, 48));
    addLabel(this, QStringLiteral("Riepilogo consumi carburante e chilometri percorsi"), QRect(76, 10, 900, 26), 16, true);
    titTipologia = captioned(this, "lblTipologia", QStringLiteral("Targa veicolo:"), "titTipologia", QString(), QRect(76, 40, 400, 22), 120);
    lblIntervallo = captioned(this, "infIntervallo", QStringLiteral("Intervallo selezionato:"), "lblIntervallo",
                              QStringLiteral("Dal gg/mm/aaaa al gg/mm/aaaa"), QRect(500, 40, 480, 22), 180);

    lstRecords = new LinesList(QStringLiteral("lstRecords"), this);
    lstRecords->setGeometry(16, 70, 968, 420);
    lblEsclusi = ListOps::addExcludedNotice(this, QRect(20, 494, 960, 22));
    lblLitriTot = captioned(this, "infLitriTot", QStringLiteral("Totale litri carburante:"), "lblLitriTot", QStringLiteral("0"),
                            QRect(20, 520, 960, 22), 240);
    lblKmPercorsi = captioned(this, "infKmPercorsi", QStringLiteral("Km percorsi:"), "lblKmPercorsi", QStringLiteral("0"),
                              QRect(20, 544, 960, 22), 240);
    lblTotCosti = captioned(this, "infTotCosti", QStringLiteral("Totale costi carburante: \u20ac"), "lblTotCosti", QStringLiteral("0,00"),
                            QRect(20, 568, 960, 22), 240);
    // Hidden; holds the number of text criteria in use, 0 to 2.
    lblConta = new QLabel(this);
    lblConta->setObjectName(QStringLiteral("lblConta"));
    lblConta->hide();

    addText(this,
            QStringLiteral("Immettere una o pi\u00f9 parole consecutive presenti nella scheda in elenco da cercare e premere il pulsante Trova."),
            QRect(20, 598, 960, 18), 11);
    addText(this, QStringLiteral("Per spostarsi sulla voce successiva contenente la stessa chiave di ricerca, fare di nuovo clic su Trova."),
            QRect(20, 616, 960, 18), 11);
    txtTrova = new QLineEdit(this);
    txtTrova->setObjectName(QStringLiteral("txtTrova"));
    txtTrova->setGeometry(20, 648, 260, 30);
    addHighlightFrame(txtTrova, QStringLiteral("effTrova"));
    QPushButton *btnTrova = addButton(this, QStringLiteral("btnTrova"), QStringLiteral("Trova"), QRect(292, 646, 110, 34));
    auto *imgGuida = new ClickPicture(QStringLiteral("imgGuida"), QStringLiteral("guida"), QSize(40, 40), this);
    imgGuida->move(610, 642);
    imgGuida->setText(QStringLiteral("Guida"));
    QPushButton *btnStampa = addButton(this, QStringLiteral("btnStampa"), QStringLiteral("Stampa riepilogo"), QRect(670, 646, 170, 34));
    QPushButton *btnEsci = addButton(this, QStringLiteral("btnEsci"), QStringLiteral("Esci"), QRect(856, 646, 124, 34));

    connect(btnTrova, &QPushButton::clicked, this,
            [this] { ListOps::find(this, lstRecords, txtTrova->text(), rememberedSearch()); });
    connect(imgGuida, &ClickPicture::clicked, this, [this] {
        TfrmGuida::showTopic(this, QStringLiteral("App Riepilogo consumi carburante e chilometri percorsi"), QStringLiteral("riepcosti"));
    });
    connect(btnStampa, &QPushButton::clicked, this, &TfrmRiepCosti::btnStampaClick);
    connect(btnEsci, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmRiepCosti::build()
{
    auto *menu = Forms::get<TfrmMenuRiepCosti>(QStringLiteral("TfrmMenuRiepCosti"));
    Q_ASSERT(menu);
    // Plate and destination are passed untrimmed; the dates are parsed again from the labels that
    // btnVisualizzaClick checked.
    const ConsumptionSummary::Criteria criteria{menu->txtCliente->text(), menu->txtTarga->text(),
                                                FormRules::parseDate(menu->lblDataInizio->text()),
                                                FormRules::parseDate(menu->lblDataFine->text())};
    lblConta->setText(QString::number(ConsumptionSummary::criteriaInUse(criteria)));
    const QString plate = FormRules::trimmed(menu->txtCliente->text());
    // A blank plate shows as - - -, which also goes into the print title.
    titTipologia->setText(plate.isEmpty() ? QStringLiteral("- - -") : plate);
    ConsumptionSummary::Summary summary = ConsumptionSummary::build(TripRecord::path(), criteria);
    lstRecords->linesModel()->setLines(std::move(summary.lines));
    ListOps::showExcluded(lblEsclusi, summary.excluded);
    // When trips were left out, every total carries the mark so it reads as partial. With none
    // excluded, mark is empty and the totals show bare.
    const QString mark = summary.excluded ? QLatin1Char(' ') + excludedTotalMark(summary.excluded) : QString();
    lblLitriTot->setText(summary.litres + mark);
    lblKmPercorsi->setText(summary.km + mark);
    lblTotCosti->setText(summary.cost + mark);
    // The interval text is set last, after every step that can throw.
    lblIntervallo->setText(QStringLiteral("Dal   ") + menu->lblDataInizio->text() + QStringLiteral("   al   ") + menu->lblDataFine->text());
}

void TfrmRiepCosti::btnStampaClick()
{
    // An empty list is refused before the confirmation is asked.
    if (lstRecords->lineCount() == 0) {
        Platform::notice(this, Platform::MessageKind::Warning,
                         QStringLiteral("Operazione di stampa non applicabile: il riepilogo non contiene nessuna voce."));
        return;
    }
    if (!Platform::question(this, QStringLiteral("Si vuole stampare il presente riepilogo?")))
        return;
    // Values are trimmed so the printed totals follow their fixed-width captions directly.
    const auto value = [](const QLabel *l) { return FormRules::trimmed(l->text()); };
    QStringList body = lstRecords->lines();
    // The printed body is the list lines, a dashed separator and four summary lines. The cost line
    // carries its own euro sign, since the label holds only the number.
    body << QStringLiteral("- - - - - - - - - - - - - - - -")
         << QStringLiteral("INTERVALLO SELEZIONATO:            ") + value(lblIntervallo)
         << QStringLiteral("TOTALE LITRI CARBURANTE:           ") + value(lblLitriTot)
         << QStringLiteral("KM PERCORSI:                       ") + value(lblKmPercorsi)
         << QStringLiteral("TOTALE COSTI CARBURANTE:           \u20ac ") + value(lblTotCosti);
    ListOps::print(this, QStringLiteral("Riepilogo consumi carburante e km percorsi   -   Targa veicolo:  ") + value(titTipologia), body, ListOps::footerWithTime());
}

void TfrmRiepCosti::showEvent(QShowEvent *e)
{
    SmallWindow::showEvent(e);
    // Focus goes to the search field only when the program shows the window, not on a restore.
    if (!e->spontaneous())
        txtTrova->setFocus();
}

void TfrmRiepCosti::closeEvent(QCloseEvent *e)
{
    // The list model is emptied as the window closes, so its lines are not kept while the window
    // object still exists.
    lstRecords->linesModel()->setLines({});
    SmallWindow::closeEvent(e);
}
