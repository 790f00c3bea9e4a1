/*
 * Runs a report in one of three ways: it previews it, prints it through the print dialog, or
 * writes it to a PDF file. When the design setting is 1, run and print open the template designer
 * instead. Layout and output report their progress through a Progress object. Its callback updates
 * a cancellable dialog and returns false once the user cancels, and it has no dialog when the
 * program runs without widgets. run and print show user errors as messages instead of passing them
 * on.
 */
#include "reports/ui/report_runner.h"

#include "app/errors.h"
#include "app/settings.h"
#include "reports/report.h"
#include "reports/report_layout.h"
#include "reports/ui/designer_window.h"
#include "app/version.h"
#include "reports/ui/preview_window.h"
#include "reports/render/qt_text_measurer.h"
#include "reports/render/report_output.h"

#include <QApplication>
#include "widgets/messages.h"

#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <memory>

namespace lumbra::reports {

namespace {

/// A cancellable progress dialog fed by the core's progress callback.
class Progress {
public:
    Progress(QWidget *parent, const QString &title)
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;  // no widgets (command line): no dialog
        dialog_ = std::make_unique<QProgressDialog>(QStringLiteral("Préparation du rapport..."),
                                                    QStringLiteral("Annuler"), 0, 0, parent);
        dialog_->setWindowTitle(title);
        dialog_->setWindowModality(Qt::WindowModal);
        // The box appears only if the work lasts longer than half a second.
        dialog_->setMinimumDuration(500);
    }

    /// Closes the box (the work it followed is over), before a preview opens.
    void finish() { dialog_.reset(); }

    ProgressFn callback()
    {
        return [this](int done, int total) {
            // Without a dialog, the callback never asks the work to stop.
            if (!dialog_)
                return true;
            if (total > 0) {
                dialog_->setMaximum(total);
                // Kept below the maximum, since QProgressDialog closes or resets itself on
                // reaching it. For example, page 5 of 5 sets 4.
                dialog_->setValue(std::min(done, total - 1));
                dialog_->setLabelText(QStringLiteral("Page %1 de %2").arg(done).arg(total));
            } else {
                dialog_->setLabelText(QStringLiteral("Préparation de la page %1...").arg(done));
                dialog_->setValue(0);
            }
            // Processing events lets the dialog repaint and its cancel button respond while the
            // layout keeps the thread busy.
            QCoreApplication::processEvents();
            return !dialog_->wasCanceled();
        };
    }

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

QString titleOf(const ReportTemplate &tmpl, const Report &report)
{
    // An untitled template falls back to its template name.
    return tmpl.title.isEmpty() ? report.templateName() : tmpl.title;
}

}  // namespace

void ReportRunner::run(Report &report, QWidget *parent)
{
    // In design mode every run opens the designer and nothing is laid out or shown.
    if (settings().reportDesignFlag == 1) {
        design(report, parent);
        return;
    }
    try {
        const ReportTemplate tmpl = report.loadTemplate();
        QtTextMeasurer measurer;
        Progress progress(parent, titleOf(tmpl, report));
        LayoutOptions options;
        options.measurer = &measurer;
        options.progress = progress.callback();
        ReportLayout layout(tmpl, report, options);
        QList<LayoutPage> pages;
        // run returns false when the progress callback reported a cancel; nothing is shown then.
        if (!layout.run([&](LayoutPage &&page) {
                pages.append(std::move(page));
                return true;
            }))
            return;  // cancelled
        if (pages.isEmpty()) {
            ui::showMessage(parent, QStringLiteral("Aucune donnée à imprimer."));
            return;
        }
        // Closed before exec blocks; otherwise the box would stay up for the preview's whole life,
        // since progress lives until this block ends.
        progress.finish();
        PreviewWindow preview(std::move(pages), titleOf(tmpl, report), parent);
        preview.exec();
    } catch (const UserError &e) {
        ui::showError(parent, e.message());
    }
}

void ReportRunner::print(Report &report, QWidget *parent)
{
    if (settings().reportDesignFlag == 1) {
        design(report, parent);
        return;
    }
    try {
        const ReportTemplate tmpl = report.loadTemplate();
        // The printer and its dialog come first; nothing is laid out unless the user accepts.
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(titleOf(tmpl, report));
        printer.setFullPage(true);
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Imprimer"));
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Created after the dialog is accepted, so cancelling the print dialog never shows a
        // progress box.
        Progress progress(parent, titleOf(tmpl, report));
        // "Print to file": the program's own PDF output, checked and written whole.
        const OutputStatus status =
            printer.outputFileName().isEmpty()
                ? renderReport(report, printer, progress.callback())
                : writeReportPdf(report, printer.outputFileName(), progress.callback());
        // Only an empty result is reported; any other status passes without a message.
        if (status == OutputStatus::Empty)
            ui::showMessage(parent, QStringLiteral("Aucune donnée à imprimer."));
    } catch (const UserError &e) {
        ui::showError(parent, e.message());
    }
}

bool ReportRunner::printToPdf(Report &report, const QString &file, QWidget *parent)
{
    // The Progress object is always made, but its callback is passed only with a parent. With no
    // parent the PDF is written without progress reporting.
    Progress progress(parent, report.templateName());
    // True only for Done; an empty report or any other status gives false.
    return writeReportPdf(report, file, parent ? progress.callback() : ProgressFn())
           == OutputStatus::Done;
}

void ReportRunner::design(Report &report, QWidget *parent)
{
    // Modal. When exec returns, the designer's destructor clears any edited template text from the
    // report.
    DesignerWindow designer(report, parent);
    designer.exec();
}

}  // namespace lumbra::reports
