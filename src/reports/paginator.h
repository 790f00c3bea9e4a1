#pragma once

#include "reports/layout_page.h"
#include "reports/report_template.h"

#include <QList>
#include <QVector>

#include <functional>

namespace lumbra::reports {

/// A band with its values resolved, ready to be placed: items relative to the band.
struct BandInstance {
    QList<PlacedItem> items;
    double height = 0.0;
    /// Items whose text still holds {page} or {pages}, resolved when the page is known.
    QVector<int> pageTokenItems;
    /// Starts a table (a sub-detail's header): where a keepWithPrevious band looks back to.
    bool startsTable = false;
    /// Moves to the next page with the bands of its table rather than stand alone there.
    bool keepWithPrevious = false;
};

/// Flows band instances down pages: page header and footer, reprinted group headers,
/// keep-together blocks (held back until complete, then moved whole to a new page when
/// they do not fit the rest of the current one), forced page breaks. Internal to the
/// layout; a plain class so its rules are testable through ReportLayout.
class Paginator {
public:
    struct Hooks {
        /// Instance of the page header or footer for the page about to be placed.
        std::function<BandInstance(const Band &band)> pageBand;
        /// Receives each finished page; false stops the run.
        std::function<bool(LayoutPage &&page)> sink;
    };

    Paginator(const ReportTemplate &tmpl, Hooks hooks, int totalPages);

    void band(BandInstance inst);
    /// Places the group header (when it has one) and remembers it for reprinting.
    void openGroup(int level, BandInstance header, bool hasHeader, bool reprint);
    void closeGroup(int level);
    void beginBlock();
    void endBlock();
    /// Starts a new page unless the current one holds no body yet.
    void pageBreak();
    /// Ends the last page (a report always has at least one).
    void finish();

    bool stopped() const { return stopped_; }
    int pages() const { return pageNo_; }

private:
    enum class EventKind { Band, Open, Close, Break };
    struct Event {
        EventKind kind;
        BandInstance inst;
        int level = 0;
        bool hasHeader = false;
        bool reprint = false;
    };
    struct OpenGroup {
        int level;
        BandInstance header;
        bool reprint;
    };

    void apply(Event &&e);
    void place(const BandInstance &b);
    /// Moves the current page's last table to a new page, for b that does not fit; false
    /// when that would leave the page empty or the table and b do not fit a fresh page.
    bool carryTableWith(const BandInstance &b);
    double freshRoom() const;
    void emitAt(const BandInstance &b, double y);
    void ensurePage();
    void startPage();
    void endPage();
    double reprintHeight() const;

    const ReportTemplate &tmpl_;
    Hooks hooks_;
    int totalPages_;
    QSizeF pageSize_;
    double bodyTop_ = 0.0;
    double bodyBottom_ = 0.0;

    LayoutPage page_;
    bool pageOpen_ = false;
    bool hasBody_ = false;
    double y_ = 0.0;
    int pageNo_ = 0;
    bool stopped_ = false;

    /// The body bands of the current page, where each begins: what carryTableWith moves.
    struct Placed {
        BandInstance inst;
        qsizetype firstItem;
        double y;
    };
    QList<Placed> placed_;

    QList<OpenGroup> openGroups_;
    int blockDepth_ = 0;
    QList<Event> buffer_;
};

}  // namespace lumbra::reports
