/*
 * Lays a stream of band, group-open, group-close and break events onto pages and hands each
 * finished page to hooks_.sink; a sink returning false stops all further work. The body runs from
 * the top margin down to the page footer's top, and each new page first gets the page header and
 * the headers of open groups marked for reprint. beginBlock and endBlock buffer events so a block
 * moves to a fresh page as a whole when it fits there. A band that overflows starts a new page,
 * and one kept with the previous band may carry its table along. finish flushes blocks and ends
 * the last page.
 */
#include "reports/paginator.h"

namespace lumbra::reports {

namespace {
// Tolerance in millimetres for height comparisons.
constexpr double kEpsilon = 1e-6;
}

Paginator::Paginator(const ReportTemplate &tmpl, Hooks hooks, int totalPages)
    : tmpl_(tmpl), hooks_(std::move(hooks)), totalPages_(totalPages)
{
    pageSize_ = tmpl.orientedPageSize();
    bodyTop_ = tmpl.margins.top();
    // The page footer is drawn from this line down, in endPage.
    bodyBottom_ = pageSize_.height() - tmpl.margins.bottom()
                  - (tmpl.pageFooter.present ? tmpl.pageFooter.height : 0.0);
}

void Paginator::band(BandInstance inst)
{
    apply({EventKind::Band, std::move(inst)});
}

void Paginator::openGroup(int level, BandInstance header, bool hasHeader, bool reprint)
{
    Event e{EventKind::Open, std::move(header)};
    e.level = level;
    e.hasHeader = hasHeader;
    e.reprint = reprint;
    apply(std::move(e));
}

void Paginator::closeGroup(int level)
{
    Event e{EventKind::Close, {}};
    e.level = level;
    apply(std::move(e));
}

void Paginator::pageBreak()
{
    apply({EventKind::Break, {}});
}

void Paginator::beginBlock()
{
    ++blockDepth_;
}

void Paginator::endBlock()
{
    // Only the outermost endBlock flushes; an endBlock without a matching beginBlock is ignored.
    if (blockDepth_ == 0 || --blockDepth_ > 0)
        return;
    QList<Event> events;
    events.swap(buffer_);
    if (stopped_)
        return;
    // Counts placed bands and shown group headers. Example: a header of 8 and two bands of 5 give
    // 18.
    double height = 0.0;
    bool breaks = false;
    for (const Event &e : events) {
        if (e.kind == EventKind::Band || (e.kind == EventKind::Open && e.hasHeader))
            height += e.inst.height;
        breaks = breaks || e.kind == EventKind::Break;
    }
    ensurePage();
    // A block taller than an empty page cannot be kept together: it flows as it comes.
    if (!breaks && hasBody_ && y_ + height > bodyBottom_ + kEpsilon
        && height <= freshRoom() + kEpsilon) {
        // Moves on only when the page already has body, the block contains no break and it would
        // overflow here.
        endPage();
        if (!stopped_)
            startPage();
    }
    for (Event &e : events) {
        if (stopped_)
            return;
        apply(std::move(e));
    }
}

void Paginator::apply(Event &&e)
{
    if (stopped_)
        return;
    // Inside a block, events wait for endBlock.
    if (blockDepth_ > 0) {
        buffer_.append(std::move(e));
        return;
    }
    switch (e.kind) {
    case EventKind::Band:
        place(e.inst);
        break;
    case EventKind::Open:
        if (e.hasHeader)
            place(e.inst);
        // Reprinting needs a header to reprint.
        openGroups_.append({e.level, std::move(e.inst), e.reprint && e.hasHeader});
        break;
    case EventKind::Close:
        // Closes this level and every deeper one. Example: open levels 1, 2 and 3, close level 2,
        // and only level 1 remains.
        while (!openGroups_.isEmpty() && openGroups_.back().level >= e.level)
            openGroups_.removeLast();
        break;
    case EventKind::Break:
        // A break on a page without body is ignored, so no empty page is produced.
        if (pageOpen_ && hasBody_) {
            endPage();
            if (!stopped_)
                startPage();
        }
        break;
    }
}

double Paginator::freshRoom() const
{
    // Room on a new page below the page header and the reprinted group headers.
    return bodyBottom_ - bodyTop_ - (tmpl_.pageHeader.present ? tmpl_.pageHeader.height : 0.0)
           - reprintHeight();
}

double Paginator::reprintHeight() const
{
    double h = 0.0;
    for (const OpenGroup &g : openGroups_) {
        if (g.reprint)
            h += g.header.height;
    }
    return h;
}

void Paginator::place(const BandInstance &b)
{
    ensurePage();
    if (stopped_)
        return;
    // Overflow counts only after the page has body, so a band taller than a page still lands on an
    // empty page.
    if (hasBody_ && y_ + b.height > bodyBottom_ + kEpsilon
        && !(b.keepWithPrevious && carryTableWith(b))) {
        endPage();
        if (stopped_)
            return;
        startPage();
    }
    if (stopped_)
        return;
    // The item index and y are kept so carryTableWith can take the band back off the page.
    placed_.append({b, page_.items.size(), y_});
    emitAt(b, y_);
    y_ += b.height;
    hasBody_ = true;
}

bool Paginator::carryTableWith(const BandInstance &b)
{
    // Searches back for the last band that starts a table; index 0 counts as no table.
    qsizetype from = placed_.size() - 1;
    while (from > 0 && !placed_[from].inst.startsTable)
        --from;
    if (from <= 0)
        return false;  // the whole page would move: an empty page left behind
    double height = b.height;
    for (qsizetype i = from; i < placed_.size(); ++i)
        height += placed_[i].inst.height;
    if (height > freshRoom() + kEpsilon)
        return false;
    const QList<Placed> moved = placed_.mid(from);
    // The carried bands' items are removed before the page is ended, then placed again on the new
    // page.
    page_.items.resize(moved.front().firstItem);
    placed_.resize(from);
    endPage();
    if (stopped_)
        return true;
    startPage();
    for (const Placed &p : moved) {
        placed_.append({p.inst, page_.items.size(), y_});
        emitAt(p.inst, y_);
        y_ += p.inst.height;
    }
    hasBody_ = true;
    return true;
}

void Paginator::emitAt(const BandInstance &b, double y)
{
    const qsizetype first = page_.items.size();
    for (const PlacedItem &item : b.items) {
        PlacedItem p = item;
        p.rect.translate(tmpl_.margins.left(), y);
        page_.items.append(std::move(p));
    }
    const QString number = QString::number(pageNo_);
    // Without a known total, "{pages}" prints "?"; the indices in pageTokenItems count from the
    // band's first item.
    const QString total = totalPages_ > 0 ? QString::number(totalPages_) : QStringLiteral("?");
    for (int i : b.pageTokenItems) {
        QString &t = page_.items[first + i].text;
        t.replace(QLatin1String("{pages}"), total);
        t.replace(QLatin1String("{page}"), number);
    }
}

void Paginator::ensurePage()
{
    if (!pageOpen_ && !stopped_)
        startPage();
}

void Paginator::startPage()
{
    ++pageNo_;
    page_ = LayoutPage();
    page_.number = pageNo_;
    page_.size = pageSize_;
    pageOpen_ = true;
    hasBody_ = false;
    placed_.clear();
    // Body starts at the top margin, then moves below the page header and the reprinted headers.
    y_ = bodyTop_;
    if (tmpl_.pageHeader.present) {
        const BandInstance h = hooks_.pageBand(tmpl_.pageHeader);
        emitAt(h, y_);
        y_ += h.height;
    }
    for (const OpenGroup &g : openGroups_) {
        if (g.reprint) {
            emitAt(g.header, y_);
            y_ += g.header.height;
        }
    }
}

void Paginator::endPage()
{
    if (!pageOpen_)
        return;
    if (tmpl_.pageFooter.present)
        emitAt(hooks_.pageBand(tmpl_.pageFooter), bodyBottom_);
    pageOpen_ = false;
    // A false return from the sink stops the paginator.
    if (!hooks_.sink(std::move(page_)))
        stopped_ = true;
    page_ = LayoutPage();
}

void Paginator::finish()
{
    // Unclosed blocks are flushed, and ensurePage makes even an empty report yield one page.
    while (blockDepth_ > 0)
        endBlock();
    ensurePage();
    endPage();
}

}  // namespace lumbra::reports
