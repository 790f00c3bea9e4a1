#pragma once

#include "reports/layout_page.h"
#include "reports/report.h"
#include "reports/report_template.h"
#include "reports/text_measurer.h"

#include <QList>

#include <functional>

namespace lumbra::reports {

/// Options of a layout run.
struct LayoutOptions {
    /// Text heights for stretching items; nullptr: the core's estimate.
    const TextMeasurer *measurer = nullptr;
    /// Called after each page: (pages done, page count or 0 while counting). Returning
    /// false cancels the run.
    std::function<bool(int done, int total)> progress;
    /// Stops after that many pages (0: all). The page count pass is then skipped and
    /// "{pages}" shows "?": the designer's live preview.
    int maxPages = 0;
};

/// Turns a template and its pipelines into pages of placed items, with no painter:
/// bands, groups, sub-details and sub-reports flowed down the pages, page headers and
/// footers, reprinted group headers, keep-together blocks, totals and page numbers.
///
/// Pages are handed out one at a time, so memory does not grow with their number; when
/// some text shows the page count, a first pass counts the pages.
class ReportLayout {
public:
    ReportLayout(const ReportTemplate &tmpl, Report &report, LayoutOptions options = {});
    ~ReportLayout();
    ReportLayout(const ReportLayout &) = delete;
    ReportLayout &operator=(const ReportLayout &) = delete;

    /// Lays out every page and gives each to `sink` in order; returns false when the
    /// run was cancelled (by the sink returning false or by the progress callback).
    /// Throws UserError when a pipeline is missing or a query fails.
    bool run(const std::function<bool(LayoutPage &&page)> &sink);

    /// Every page, kept in memory (preview, tests). Empty when cancelled.
    QList<LayoutPage> layoutAll();

    /// Pages produced by the last run.
    int pageCount() const { return pageCount_; }

private:
    const ReportTemplate &tmpl_;
    Report &report_;
    LayoutOptions options_;
    int pageCount_ = 0;
};

}  // namespace lumbra::reports
