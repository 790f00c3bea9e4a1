#pragma once

#include <QString>

class QWidget;

namespace lumbra::reports {

class Report;

/// The one door through which every report of the program goes out.
class ReportRunner {
public:
    /// Report output rule: in report-design mode (settings().reportDesignFlag == 1) opens
    /// the designer on the report, modally; otherwise lays it out (with a cancellable
    /// progress dialog) and shows the preview, from which the user prints or exports.
    /// Errors (template, data) are shown in the standard error box.
    static void run(Report &report, QWidget *parent);

    /// Same rule, but prints through the print dialog (printing to a file allowed)
    /// instead of previewing.
    static void print(Report &report, QWidget *parent);

    /// Writes a PDF file with no dialog (one statement per employee). Ignores design mode:
    /// the caller opens the designer first when it wants to. Shows a cancellable progress
    /// dialog when `parent` is given. Returns false when cancelled or when there was
    /// nothing to print; throws UserError on failure.
    static bool printToPdf(Report &report, const QString &file, QWidget *parent = nullptr);

    /// Opens the designer on the report, modally.
    static void design(Report &report, QWidget *parent);
};

}  // namespace lumbra::reports
