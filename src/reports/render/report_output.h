#pragma once

#include "reports/layout_page.h"
#include "reports/report.h"

#include <QList>
#include <QString>

#include <functional>

class QPagedPaintDevice;

namespace lumbra::reports {

/// Progress of an output: (pages done, page count or 0 while counting); false cancels.
using ProgressFn = std::function<bool(int done, int total)>;

/// How an output ended.
enum class OutputStatus { Done, Cancelled, Empty };

/// Lays out the report and draws each page on the device as soon as it is laid out, so
/// memory does not grow with the number of pages. The device's page layout is set from
/// the template (paper, orientation, no device margin). Throws UserError.
OutputStatus renderReport(Report &report, QPagedPaintDevice &device,
                          const ProgressFn &progress = {});

/// The same, into a PDF file, with no dialog (per-employee statements, command line),
/// through an OutputFile: the file is replaced only once complete, a file of the
/// installation is refused, and a cancelled or empty run leaves the target as it was.
/// Throws UserError (French) when the file is refused or cannot be written.
OutputStatus writeReportPdf(Report &report, const QString &file,
                            const ProgressFn &progress = {});

/// Draws pages already laid out (the preview's) on the device.
OutputStatus renderPages(const QList<LayoutPage> &pages, QPagedPaintDevice &device,
                         const ProgressFn &progress = {});

/// Writes pages already laid out into a PDF file, as writeReportPdf. Throws UserError.
void writePagesPdf(const QList<LayoutPage> &pages, const QString &file, const QString &title);

}  // namespace lumbra::reports
