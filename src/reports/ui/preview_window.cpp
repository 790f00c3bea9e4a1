/*
 * Shows a list of pages that are already laid out, with page navigation, a zoom choice, printing
 * and PDF export. Every navigation action ends in showPage. showPage clamps the number and routes
 * it through the page spin box, so the box and the view show the same page. Printing uses the page
 * range chosen in the print dialog. "Print to file" goes through writePagesPdf instead of the
 * printer. Export proposes a name built from the title, in a PDF folder under the data path.
 */
#include "app/version.h"
#include "reports/ui/preview_window.h"

#include "app/errors.h"
#include "app/settings.h"
#include "reports/ui/page_view.h"
#include "reports/render/report_output.h"

#include <QComboBox>
#include <QDir>
#include <QLayout>
#include <QFileDialog>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QLabel>
#include "widgets/messages.h"

#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lumbra::reports {

PreviewWindow::PreviewWindow(QList<LayoutPage> pages, const QString &title, QWidget *parent)
    : QDialog(parent), pages_(std::move(pages)), title_(title)
{
    setWindowTitle(QStringLiteral("Aperçu avant impression - %1").arg(title));
    auto *bar = new QHBoxLayout;
    // Adds a button to the toolbar row, connects its click to slot (a lambda or a member function)
    // and returns the button.
    auto button = [&](const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("Première page"), [this] { showPage(1); });
    // On page 1 this asks for page 0, which showPage clamps back to 1.
    button(QStringLiteral("Page précédente"), [this] { showPage(currentPage() - 1); });
    pageBox_ = new QSpinBox(this);
    pageBox_->setRange(1, std::max(1, pageCount()));
    bar->addWidget(pageBox_);
    countLabel_ = new QLabel(QStringLiteral("de %1").arg(pageCount()), this);
    bar->addWidget(countLabel_);
    button(QStringLiteral("Page suivante"), [this] { showPage(currentPage() + 1); });
    button(QStringLiteral("Dernière page"), [this] { showPage(pageCount()); });
    zoomBox_ = new QComboBox(this);
    for (int z : {50, 75, 100, 125, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    // Set before the signal is connected and before the view exists. Index 2 is 100 %, which
    // matches the view's default zoom of 1.0.
    zoomBox_->setCurrentIndex(2);
    bar->addWidget(zoomBox_);
    bar->addStretch();
    button(QStringLiteral("Imprimer..."), &PreviewWindow::printPages);
    button(QStringLiteral("Exporter en PDF..."), &PreviewWindow::exportPdf);
    button(QStringLiteral("Fermer"), &QDialog::accept);

    view_ = new PageView(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);

    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int n) { showPage(n); });
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, &PreviewWindow::zoomChosen);
    // The preferred size, within the screen it opens on.
    QSize size(900, 1000);
    // Uses the parent's screen, else the primary screen. The window is limited to 90% of the
    // available area, so 900 by 1000 becomes 900 by 864 on a 1920 by 960 area.
    if (const QScreen *s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.9);
    // The buttons' row may be wider than a small screen: the window may be narrower
    // than its layout would like rather than overflow the screen.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(0, 0);
    resize(size);
    // The box already holds 1, so this draws the first page directly; with no pages it clears the
    // view.
    showPage(1);
}

int PreviewWindow::currentPage() const
{
    return pageBox_->value();
}

void PreviewWindow::showPage(int number)
{
    if (pages_.isEmpty()) {
        view_->clear();
        return;
    }
    // For example, 0 from "previous" on page 1 becomes 1, and one past the end from "next" becomes
    // the last page.
    number = std::clamp(number, 1, pageCount());
    // When the box differs, only setValue runs here. Its valueChanged calls back with the same
    // number, which then draws the page, so each page is drawn once.
    if (pageBox_->value() != number) {
        pageBox_->setValue(number);  // comes back here through valueChanged
        return;
    }
    view_->setPage(pages_[number - 1]);
}

void PreviewWindow::zoomChosen(int index)
{
    view_->setZoom(zoomBox_->itemData(index).toDouble());
}

void PreviewWindow::printPages()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimer"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // Bounds the page numbers the dialog accepts; with no pages it still allows 1.
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Every page, unless the dialog asked for a range or for the current page.
    QList<LayoutPage> chosen = pages_;
    if (printer.printRange() == QPrinter::PageRange) {
        // fromPage and toPage are 1-based and inclusive, so pages 3 to 5 give mid(2, 3).
        chosen = pages_.mid(printer.fromPage() - 1, printer.toPage() - printer.fromPage() + 1);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // The current page is the spin box's, so page 4 gives mid(3, 1).
        chosen = pages_.mid(currentPage() - 1, 1);
    }
    // Page coordinates then start at the paper's corner instead of inside the printer's margins.
    printer.setFullPage(true);
    try {
        // "Print to file" goes through the program's own PDF output, so the file is
        // checked and replaced only once complete, as every other output.
        if (!printer.outputFileName().isEmpty())
            writePagesPdf(chosen, printer.outputFileName(), title_);
        else
            renderPages(chosen, printer);
    } catch (const UserError &e) {
        ui::showError(this, e.message());
    }
}

QString PreviewWindow::suggestedPdfName(const QString &title)
{
    // The report's title as a file name: characters no file system takes become "_".
    QString name = title.trimmed();
    // Static, so the pattern is built once. It matches backslash, slash, colon, star, question
    // mark, double quote, angle brackets and bar, so "Paie 2/3" becomes "Paie 2_3".
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(forbidden, QStringLiteral("_"));
    // Covers a title that is empty or only spaces.
    if (name.isEmpty())
        name = QStringLiteral("rapport");
    // The company's PDF folder, where its statements go; else the documents folder.
    QString folder;
    if (!settings().lumbraDataPath.isEmpty()) {
        const QString pdf = QDir(settings().lumbraDataPath).filePath(QStringLiteral("PDF"));
        // Creating the folder may fail; only a folder that exists or was just made is used.
        if (QDir().mkpath(pdf))
            folder = pdf;
    }
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder is the last resort when no documents location is known.
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(name + QStringLiteral(".pdf"));
}

QString PreviewWindow::withPdfSuffix(const QString &file)
{
    // Case-insensitive, so "Releve.PDF" is kept as typed and "releve" becomes "releve.pdf".
    return file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? file
                                                                     : file + QStringLiteral(".pdf");
}

void PreviewWindow::exportPdf()
{
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("Exporter en PDF"), suggestedPdfName(title_),
        QStringLiteral("Documents PDF (*.pdf)"));
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty())
        return;
    const QString file = withPdfSuffix(chosen);
    try {
        // Export always writes every page, unlike printing.
        writePagesPdf(pages_, file, title_);
    } catch (const UserError &e) {
        ui::showError(this, e.message());
    }
}

}  // namespace lumbra::reports
