// Writes resources/shipped/Guida.pdf, the user guide shipped beside the
// program, from the help texts. Built and run by hand when they change:
//   g++ -std=c++20 -fPIC tools/make_guide.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_guide
//   QT_QPA_PLATFORM=offscreen /tmp/make_guide resources/help resources/shipped/Guida.pdf
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace {

// Turns a help text into HTML: each block separated by a blank line becomes one escaped paragraph,
// with inner line breaks and runs of spaces collapsed. A file that cannot be opened reads as empty
// and adds no paragraphs.
QString paragraphs(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QString html;
    for (const QString &p : QString::fromUtf8(f.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
        html += QStringLiteral("<p>") + p.simplified().toHtmlEscaped() + QStringLiteral("</p>");
    return html;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Needs exactly the help directory and the output PDF path; otherwise it exits with 2 and
    // writes nothing.
    if (argc != 3)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Chapters appear in this order, each one headed by its title and followed by the paragraphs
    // of its file.
    const struct {
        const char *title;
        const char *file;
    } chapters[] = {
        {"Uno sguardo a Quindora 5.0", "avvio.txt"},
        {"Parco Automezzi", "autoparco.txt"},
        {"Scadenze Imminenti", "scadenze.txt"},
        {"Esportazione archivio veicoli in Excel", "esporta_autoparco.txt"},
    };
    QString html = QStringLiteral("<h1 style='color:#1F5F8B'>Quindora 5.0</h1><p><i>Guida all'utilizzo del software</i></p>");
    for (const auto &c : chapters)
        html += QStringLiteral("<h2 style='color:#1F5F8B'>%1</h2>").arg(QString::fromUtf8(c.title))
                + paragraphs(dir + QLatin1Char('/') + QLatin1String(c.file));
    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle(QStringLiteral("Quindora 5.0 - Guida"));
    // A4 portrait with 20 mm margins on every side.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    doc.setHtml(html);
    // The document is split into pages to fit the writer's page layout.
    doc.print(&pdf);
    return 0;
}
