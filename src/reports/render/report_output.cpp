/*
 * Sends reports, or pages already laid out, to paged paint devices. PageStream opens the painter
 * lazily: on the first page it sets the device's paper from that page's size, and before each
 * later page it calls newPage. renderReport draws each page as ReportLayout::run delivers it, so
 * pages are not kept, while renderPages replays a stored list. The PDF functions put a QPdfWriter
 * on an OutputFile and commit the file only after the writer is destroyed.
 */
#include "reports/render/report_output.h"

#include "app/errors.h"
#include "app/output_file.h"
#include "reports/report_layout.h"
#include "reports/render/page_renderer.h"
#include "reports/render/qt_text_measurer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace lumbra::reports {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kPdfDpi = 300;

void setPaper(QPagedPaintDevice &device, const QSizeF &orientedSizeMm)
{
    // Orientation comes from the size: 297×210 mm becomes landscape with a 210×297 page size, and
    // a square page counts as portrait.
    const bool landscape = orientedSizeMm.width() > orientedSizeMm.height();
    const QSizeF portrait = landscape ? orientedSizeMm.transposed() : orientedSizeMm;
    // FuzzyMatch lets a size close to a standard paper be recognised as that paper.
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    device.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape
                                                     : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

/// Draws pages one after the other on a device, opening the painter on the first.
class PageStream {
public:
    explicit PageStream(QPagedPaintDevice &device) : device_(device) {}

    void add(const LayoutPage &page)
    {
        if (!painter_.isActive()) {
            // The paper is set from the first page only; every later page is drawn on that same
            // layout.
            setPaper(device_, page.size);
            if (!painter_.begin(&device_))
                throw UserError(QStringLiteral("Impossible de commencer l'impression "
                                               "(fichier ou imprimante inaccessible)."));
        } else {
            device_.newPage();
        }
        // Logical dpi divided by 25.4: a 300 dpi PDF writer gives about 11.81 dots per millimetre.
        renderer_.render(painter_, page, device_.logicalDpiX() / kMmPerInch);
    }

    bool started() const { return painter_.isActive(); }
    void end()
    {
        if (painter_.isActive())
            painter_.end();
    }

private:
    QPagedPaintDevice &device_;
    QPainter painter_;
    PageRenderer renderer_;
};

}  // namespace

OutputStatus renderReport(Report &report, QPagedPaintDevice &device, const ProgressFn &progress)
{
    const ReportTemplate tmpl = report.loadTemplate();
    QtTextMeasurer measurer;
    LayoutOptions options;
    options.measurer = &measurer;
    options.progress = progress;
    ReportLayout layout(tmpl, report, options);
    PageStream stream(device);
    const bool done = layout.run([&](LayoutPage &&page) {
        stream.add(page);
        return true;
    });
    // Read before end(), which makes the painter inactive. A run that delivered no page never
    // began the painter, which gives Empty.
    const bool started = stream.started();
    stream.end();
    // Cancelled takes precedence even when some pages were already drawn.
    if (!done)
        return OutputStatus::Cancelled;
    return started ? OutputStatus::Done : OutputStatus::Empty;
}

OutputStatus writeReportPdf(Report &report, const QString &file, const ProgressFn &progress)
{
    const ReportTemplate tmpl = report.loadTemplate();  // a bad template leaves no file
    OutputFile out(file);
    OutputStatus status = OutputStatus::Empty;
    {
        QPdfWriter writer(out.device());
        writer.setResolution(kPdfDpi);
        writer.setTitle(tmpl.title.isEmpty() ? report.templateName() : tmpl.title);
        writer.setCreator(QStringLiteral("Lumbra"));
        status = renderReport(report, writer, progress);
    }
    // Cancelled or empty: the temporary goes, whatever the target held stays.
    if (status == OutputStatus::Done)
        out.commit();
    return status;
}

OutputStatus renderPages(const QList<LayoutPage> &pages, QPagedPaintDevice &device,
                         const ProgressFn &progress)
{
    if (pages.isEmpty())
        return OutputStatus::Empty;
    PageStream stream(device);
    for (const LayoutPage &page : pages) {
        stream.add(page);
        // The page number serves as the count of pages done. Cancelling takes effect after the
        // current page has been drawn.
        if (progress && !progress(page.number, static_cast<int>(pages.size()))) {
            stream.end();
            return OutputStatus::Cancelled;
        }
    }
    stream.end();
    return OutputStatus::Done;
}

void writePagesPdf(const QList<LayoutPage> &pages, const QString &file, const QString &title)
{
    OutputFile out(file);
    {
        QPdfWriter writer(out.device());
        writer.setResolution(kPdfDpi);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Lumbra"));
        // The status is not checked here, so the file is committed whenever no exception is
        // thrown.
        renderPages(pages, writer);
    }
    out.commit();
}

}  // namespace lumbra::reports
