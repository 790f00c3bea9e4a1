/*
 * Lays a report out into pages. ReportLayout::run builds an Engine. The Engine sets up pipelines
 * (the caller's first, otherwise SQL pipelines declared by the template) and gives every Sum or
 * Count item its own accumulator. It then walks each section row by row: it closes and opens
 * groups when break fields change, runs sub-details filtered on the master row, and turns each
 * band into a BandInstance with its values expanded and stretched text measured. The Paginator
 * places these instances and passes finished pages to the sink. When the template shows a page
 * count, a first pass counts the pages and throws them away.
 */
#include "reports/report_layout.h"

#include "app/errors.h"
#include "app/formats.h"
#include "reports/paginator.h"
#include "reports/sql_pipeline.h"
#include "reports/value_format.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <map>

namespace lumbra::reports {

namespace {

/// A running sum or count over the rows of one pipeline.
struct Accumulator {
    // Compared with the lower-cased pipeline name that accumulate receives.
    QString pipeline;  // lower case
    QString field;
    double sum = 0.0;
    qint64 count = 0;
};

/// One pass over the data: builds band instances and feeds the paginator.
class Engine {
public:
    // The page band hook reads mainPipe_ each time it is called, so page headers and footers take
    // their fields from the main pipeline's current row; mainPipe_ is set at the start of run.
    Engine(const ReportTemplate &tmpl, Report &report, const LayoutOptions &options,
           int totalPages, std::function<bool(LayoutPage &&)> sink)
        : tmpl_(tmpl), report_(report), options_(options),
          measurer_(options.measurer ? options.measurer : &fallbackMeasurer_),
          paginator_(tmpl,
                     Paginator::Hooks{[this](const Band &b) { return instance(b, mainPipe_); },
                                      std::move(sink)},
                     totalPages)
    {
    }

    void run()
    {
        preparePipelines();
        registerAccumulators();
        // The body is the first section that is not a sub-report. When every section is a
        // sub-report, the first section's pipeline is the main one.
        const SectionDef *body = nullptr;
        for (const SectionDef &s : tmpl_.sections) {
            if (!s.isSubReport && !body)
                body = &s;
        }
        mainPipe_ = (body ? body : &tmpl_.sections.front())->pipeline.toLower();
        if (!tmpl_.printIfEmpty && body && !pipe(body->pipeline)->first())
            return;  // nothing to print: no page at all
        if (tmpl_.titleBand.present)
            paginator_.band(instance(tmpl_.titleBand, mainPipe_));
        for (int i = 0; i < tmpl_.sections.size() && !paginator_.stopped(); ++i)
            runSection(i);
        if (paginator_.stopped())
            return;
        // Puts back the body's last row in case a later section on the same pipeline replaced it,
        // before the summary is built.
        rows_[mainPipe_] = lastMainRow_;
        if (tmpl_.summary.present)
            paginator_.band(instance(tmpl_.summary, mainPipe_));
        paginator_.finish();
    }

    bool stopped() const { return paginator_.stopped(); }
    int pages() const { return paginator_.pages(); }

private:
    // ---- pipelines -------------------------------------------------------------

    void preparePipelines()
    {
        for (const PipelineDecl &d : tmpl_.pipelines) {
            if (report_.pipeline(d.name))
                continue;  // the caller's data wins over the template's own source
            if (d.table.isEmpty() && d.sql.isEmpty())
                continue;  // declared only to document what the caller feeds
            PipelinePtr p;
            if (!d.table.isEmpty()) {
                // The order list is split on commas with empty entries dropped, so "A,,B" gives A
                // and B.
                p = SqlPipeline::forTable(d.name, report_.database(), d.table,
                                          d.orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts));
            } else {
                p = std::make_shared<SqlPipeline>(d.name, report_.database(), d.sql,
                                                  parameterValues());
            }
            // Stored under the lower-cased name, which is the key pipe() looks up.
            owned_.insert(d.name.toLower(), p);
        }
        // Checked once every pipeline exists, so a section or sub-detail whose pipeline is neither
        // given by the caller nor backed by a table or statement fails before any page is laid
        // out.
        auto check = [&](const QString &name) {
            if (!pipe(name))
                throw UserError(QStringLiteral("Modèle de rapport « %1 » : la source de données "
                                               "« %2 » n'est pas fournie au rapport")
                                    .arg(tmpl_.sourceFile, name));
        };
        for (const SectionDef &s : tmpl_.sections) {
            check(s.pipeline);
            for (const SubDetailDef &d : s.subDetails)
                check(d.pipeline);
        }
    }

    QVariantMap parameterValues() const
    {
        QVariantMap values;
        // Declared defaults go in first; the caller's values are then inserted over entries with
        // the same key.
        for (const ParameterDecl &p : tmpl_.parameters)
            values.insert(p.name, p.defaultValue);
        for (auto it = report_.parameters().begin(); it != report_.parameters().end(); ++it)
            values.insert(it.key(), it.value());
        return values;
    }

    // The caller's pipeline of that name (case ignored) comes first, then an owned one; nullptr
    // when there is neither.
    DataPipeline *pipe(const QString &name) const
    {
        if (PipelinePtr p = report_.pipeline(name))
            return p.get();
        const PipelinePtr p = owned_.value(name.toLower());
        return p.get();
    }

    QVariant parameter(const QString &name) const
    {
        // The caller's value, else the declared default matched ignoring case, else an invalid
        // QVariant.
        QVariant v = report_.parameter(name);
        if (v.isValid())
            return v;
        for (const ParameterDecl &p : tmpl_.parameters) {
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return p.defaultValue;
        }
        return {};
    }

    /// "$KEY" names a field through a parameter; anything else is the field itself.
    QString fieldName(const QString &field) const
    {
        if (!field.startsWith(QLatin1Char('$')))
            return field;
        // With parameter GROUPFIELD set to "DEPT", the field "$GROUPFIELD" becomes "DEPT"; a blank
        // value throws.
        const QString name = parameter(field.mid(1)).toString().trimmed();
        if (name.isEmpty())
            throw UserError(QStringLiteral("Modèle de rapport « %1 » : le paramètre « %2 » "
                                           "qui nomme un champ n'a pas de valeur")
                                .arg(tmpl_.sourceFile, field.mid(1)));
        return name;
    }

    /// A field of the current rows: "PIPE.FIELD", or FIELD looked up in the band's own
    /// pipeline first, then in the main pipeline, then in any current row.
    QVariant fieldValue(const QString &rawField, const QString &ownPipe) const
    {
        const QString field = fieldName(rawField);
        const qsizetype dot = field.indexOf(QLatin1Char('.'));
        // When the part before the dot names a pipeline that has a current row, the rest is read
        // from that row alone: "emp.NAME" reads NAME from emp's row.
        if (dot > 0) {
            const QString p = field.left(dot).toLower();
            if (rows_.contains(p))
                return rows_.value(p).value(field.mid(dot + 1));
            // "T.EPNUM" as written in a query is a column name, not a pipeline.
        }
        // Otherwise the whole text, dot included, is tried as a column: in the band's pipeline,
        // then the main pipeline, then any current row in hash order.
        const QString column = field;
        for (const QString &p : {ownPipe, mainPipe_}) {
            const Record &r = rows_.value(p);
            if (r.has(column))
                return r.value(column);
        }
        for (auto it = rows_.begin(); it != rows_.end(); ++it) {
            if (it.value().has(column))
                return it.value().value(column);
        }
        // As a last resort, the part after the dot is tried as a bare column in any current row,
        // so "T.EPNUM" finds EPNUM.
        if (dot > 0) {
            const QString bare = field.mid(dot + 1);
            for (auto it = rows_.begin(); it != rows_.end(); ++it) {
                if (it.value().has(bare))
                    return it.value().value(bare);
            }
        }
        return {};
    }

    // ---- totals ----------------------------------------------------------------

    void collect(const Band &band, const QString &pipeline, QList<const ReportItem *> *scope)
    {
        for (const ReportItem &it : band.items) {
            if (it.kind != ItemKind::Sum && it.kind != ItemKind::Count)
                continue;
            Accumulator a;
            // An item's own pipeline overrides the band's.
            a.pipeline = (it.pipeline.isEmpty() ? pipeline : it.pipeline).toLower();
            a.field = it.field;
            // Keyed by the item's address in the template. Collecting the same item again replaces
            // its accumulator, so the last call decides its pipeline.
            accumulators_[&it] = a;
            if (scope)
                scope->append(&it);
        }
    }

    void registerAccumulators()
    {
        const QString mainPipe = tmpl_.sections.front().pipeline;
        for (const SectionDef &s : tmpl_.sections) {
            if (!s.isSubReport) {
                collect(tmpl_.titleBand, s.pipeline, nullptr);
                collect(tmpl_.summary, s.pipeline, nullptr);
                collect(tmpl_.pageHeader, s.pipeline, nullptr);
                collect(tmpl_.pageFooter, s.pipeline, nullptr);
            }
        }
        // A template made only of sub-reports totals its first one.
        collect(tmpl_.titleBand, mainPipe, nullptr);
        collect(tmpl_.summary, mainPipe, nullptr);
        collect(tmpl_.pageHeader, mainPipe, nullptr);
        collect(tmpl_.pageFooter, mainPipe, nullptr);
        // The scopes list which accumulators to zero: section items when a section starts, group
        // items when their group opens, sub-detail items when the sub-detail starts. Items in the
        // title, summary and page bands are never reset and run over the whole report.
        sectionScopes_.resize(tmpl_.sections.size());
        for (int i = 0; i < tmpl_.sections.size(); ++i) {
            const SectionDef &s = tmpl_.sections[i];
            SectionScopes &sc = sectionScopes_[i];
            collect(s.header, s.pipeline, &sc.section);
            collect(s.footer, s.pipeline, &sc.section);
            collect(s.detail, s.pipeline, &sc.section);
            sc.groups.resize(s.groups.size());
            for (int g = 0; g < s.groups.size(); ++g) {
                collect(s.groups[g].header, s.pipeline, &sc.groups[g]);
                collect(s.groups[g].footer, s.pipeline, &sc.groups[g]);
            }
            sc.subDetails.resize(s.subDetails.size());
            for (int d = 0; d < s.subDetails.size(); ++d) {
                const SubDetailDef &sd = s.subDetails[d];
                collect(sd.header, sd.pipeline, &sc.subDetails[d]);
                collect(sd.band, sd.pipeline, &sc.subDetails[d]);
                collect(sd.footer, sd.pipeline, &sc.subDetails[d]);
            }
        }
    }

    void reset(const QList<const ReportItem *> &items)
    {
        for (const ReportItem *it : items) {
            Accumulator &a = accumulators_[it];
            a.sum = 0.0;
            a.count = 0;
        }
    }

    void accumulate(const QString &pipeline, const Record &row)
    {
        const QString p = pipeline.toLower();
        // Each accumulator on this pipeline counts every row; only those with a field also add to
        // a sum. The field goes through fieldName on every row, so a "$KEY" field follows the
        // parameter's current value.
        for (auto &[item, a] : accumulators_) {
            if (a.pipeline != p)
                continue;
            ++a.count;
            if (!a.field.isEmpty()) {
                const QString f = fieldName(a.field);
                const qsizetype dot = f.indexOf(QLatin1Char('.'));
                QVariant v = row.value(f);
                // A "PIPE.FIELD" field falls back to the bare FIELD within the row.
                if (!v.isValid() && dot > 0)
                    v = row.value(f.mid(dot + 1));
                if (v.isValid() && !v.isNull()) {
                    bool ok = false;
                    const double d = v.toDouble(&ok);
                    // A numeric variant is added as it is; text goes through fmt::parseNumber, and
                    // text that does not parse adds 0. Null values add nothing, but the row has
                    // still been counted.
                    a.sum += ok ? d : fmt::parseNumber(v.toString()).value_or(0.0);
                }
            }
        }
    }

    // ---- band instances ---------------------------------------------------------

    QString expand(const QString &text, const QString &ownPipe, bool *pageTokens) const
    {
        // Matches {name} with no braces inside, so "{a{b}" matches only "{b}". Unknown tokens
        // expand to nothing, and the text between tokens is kept.
        static const QRegularExpression token(QStringLiteral("\\{([^{}]*)\\}"));
        QString out;
        qsizetype last = 0;
        for (auto it = token.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            out += text.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
            const QString t = m.captured(1);
            if (t == QLatin1String("page") || t == QLatin1String("pages")) {
                // Kept as written, for the paginator to replace once the page number and count are
                // known.
                out += m.captured(0);
                *pageTokens = true;
            } else if (t == QLatin1String("date")) {
                out += fmt::date(QDate::currentDate());
            } else if (t == QLatin1String("time")) {
                out += fmt::shortTime(QTime::currentTime());
            } else if (t == QLatin1String("title")) {
                const QVariant v = parameter(QStringLiteral("title"));
                // A caller's "title" parameter takes precedence over the template's title.
                out += v.isValid() ? v.toString() : tmpl_.title;
            } else if (t.startsWith(QLatin1String("param:"))) {
                out += formatValue(parameter(t.mid(6)), QString());
            } else if (t.startsWith(QLatin1String("field:"))) {
                out += formatValue(fieldValue(t.mid(6), ownPipe), QString());
            }
        }
        out += text.mid(last);
        return out;
    }

    QString imagePath(const QString &src) const
    {
        // A leading ':' is a Qt resource path, which is left as it is, like an absolute path.
        if (src.startsWith(QLatin1Char(':')) || QFileInfo(src).isAbsolute())
            return src;
        // Relative to the folder of the template (the RTM folder for a user template).
        const QFileInfo tf(tmpl_.sourceFile);
        return QDir(tf.absolutePath()).filePath(src);
    }

    BandInstance instance(const Band &band, const QString &ownPipe)
    {
        BandInstance b;
        b.height = band.height;
        b.keepWithPrevious = band.keepWithPrevious;
        for (const ReportItem &it : band.items) {
            PlacedItem p;
            // Fields, sums and counts become Labels carrying their formatted text.
            p.kind = it.kind == ItemKind::Field || it.kind == ItemKind::Sum
                             || it.kind == ItemKind::Count
                         ? ItemKind::Label
                         : it.kind;
            p.rect = it.rect;
            p.align = it.align;
            p.font = it.font;
            p.penWidth = it.penWidth;
            p.fill = it.fill;
            bool pageTokens = false;
            switch (it.kind) {
            case ItemKind::Label:
                p.text = expand(it.text, ownPipe, &pageTokens);
                break;
            case ItemKind::Field:
                // A Field that names a parameter shows that parameter instead of a row value.
                p.text = formatValue(it.param.isEmpty() ? fieldValue(it.field, ownPipe)
                                                        : parameter(it.param),
                                     it.format, it.blankZero);
                break;
            case ItemKind::Sum:
            case ItemKind::Count: {
                const Accumulator &a = accumulators_[&it];
                p.text = it.kind == ItemKind::Sum
                             ? formatValue(a.sum, it.format, it.blankZero)
                             : formatValue(a.count, it.format.isEmpty() ? QStringLiteral("integer")
                                                                        : it.format,
                                           it.blankZero);
                break;
            }
            case ItemKind::Image:
                p.source = imagePath(it.source);
                break;
            case ItemKind::Line:
            case ItemKind::Box:
                break;
            }
            // Stretching applies only to text. The rectangle can only grow, and the band grows to
            // the bottom of the tallest stretched item: an item at y 5 with height 4 that wraps to
            // 9 mm ends at 14, so a 10 mm band becomes 14 mm.
            if (it.stretch && p.kind == ItemKind::Label) {
                p.wrap = true;
                const double h = measurer_->wrappedHeight(p.text, p.font, p.rect.width());
                if (h > p.rect.height())
                    p.rect.setHeight(h);
                b.height = std::max(b.height, p.rect.bottom());
            }
            if (pageTokens)
                b.pageTokenItems.append(static_cast<int>(b.items.size()));
            b.items.append(std::move(p));
        }
        return b;
    }

    // ---- sections ---------------------------------------------------------------

    QVariant groupValue(const GroupDef &g, const Record &row) const
    {
        const QString f = fieldName(g.field);
        QVariant v = row.value(f);
        const qsizetype dot = f.indexOf(QLatin1Char('.'));
        if (!v.isValid() && dot > 0)
            v = row.value(f.mid(dot + 1));
        return v;
    }

    void openGroups(const SectionDef &s, int sectionIndex, int from)
    {
        const QString own = s.pipeline.toLower();
        // Groups open from level `from` inwards. The page break and the block start come before
        // the header, so the header starts the new page and belongs to the kept-together block.
        // Totals are reset before the header is built, so a sum in a group header shows zero.
        for (int g = from; g < s.groups.size(); ++g) {
            const GroupDef &gd = s.groups[g];
            if (gd.startNewPage)
                paginator_.pageBreak();
            if (gd.keepTogether)
                paginator_.beginBlock();
            reset(sectionScopes_[sectionIndex].groups[g]);
            BandInstance h;
            if (gd.header.present)
                h = instance(gd.header, own);
            // Called even when there is no header (an empty instance with hasHeader false).
            paginator_.openGroup(g, std::move(h), gd.header.present, gd.reprintHeader);
        }
    }

    void closeGroups(const SectionDef &s, int downTo)
    {
        const QString own = s.pipeline.toLower();
        // Groups close innermost first. Each footer comes after closeGroup and before endBlock, so
        // the footer stays inside the group's block.
        for (int g = static_cast<int>(s.groups.size()) - 1; g >= downTo; --g) {
            const GroupDef &gd = s.groups[g];
            paginator_.closeGroup(g);
            if (gd.footer.present)
                paginator_.band(instance(gd.footer, own));
            if (gd.keepTogether)
                paginator_.endBlock();
        }
    }

    void runSection(int index)
    {
        const SectionDef &s = tmpl_.sections[index];
        const QString own = s.pipeline.toLower();
        DataPipeline *p = pipe(s.pipeline);
        // first() positions the pipeline on its first row. An empty section with printIfEmpty
        // still prints its header and footer.
        bool has = p->first();
        if (!has && !s.printIfEmpty)
            return;
        if (s.startNewPage)
            paginator_.pageBreak();
        reset(sectionScopes_[index].section);
        // Clears this pipeline's current row, so header fields resolve from other pipelines.
        rows_[own] = Record();
        if (s.header.present)
            paginator_.band(instance(s.header, own));
        Record prev;
        while (has) {
            const Record row = p->record();
            int level = 0;
            if (!prev.isEmpty()) {
                // The level is the outermost group whose value changed; when none changed it
                // equals the number of groups, and nothing closes or opens. With groups DEPT and
                // TEAM, a change in TEAM alone gives level 1. The first row keeps level 0 and
                // opens every group.
                level = static_cast<int>(s.groups.size());
                for (int g = 0; g < s.groups.size(); ++g) {
                    if (!keysEqual(groupValue(s.groups[g], prev), groupValue(s.groups[g], row))) {
                        level = g;
                        break;
                    }
                }
                closeGroups(s, level);  // footers see the group's last row
            }
            rows_[own] = row;
            openGroups(s, index, level);
            // Accumulated after openGroups, so resetting a newly opened group does not wipe out
            // this row.
            accumulate(own, row);
            // A kept-together detail puts the detail band and all of its sub-details in one block.
            const bool block = s.detail.keepTogether;
            if (block)
                paginator_.beginBlock();
            paginator_.band(instance(s.detail, own));
            for (int d = 0; d < s.subDetails.size(); ++d)
                runSubDetail(s.subDetails[d], sectionScopes_[index].subDetails[d], row);
            if (block)
                paginator_.endBlock();
            prev = row;
            // Checked once per row, after all of that row's bands.
            if (paginator_.stopped())
                return;
            has = p->next();
        }
        if (!prev.isEmpty()) {
            rows_[own] = prev;
            // After the last row, every group closes with that row current.
            closeGroups(s, 0);
        }
        if (s.footer.present)
            paginator_.band(instance(s.footer, own));
        if (!s.isSubReport && own == mainPipe_)
            lastMainRow_ = prev;  // the summary shows the last row's fields
    }

    void runSubDetail(const SubDetailDef &sd, const QList<const ReportItem *> &scope,
                      const Record &master)
    {
        const QString own = sd.pipeline.toLower();
        DataPipeline *p = pipe(sd.pipeline);
        QList<QPair<QString, QVariant>> keys;
        // Each link pairs a master field with a detail field, and the detail pipeline is filtered
        // on that field matching the master row's value.
        for (const auto &link : sd.links)
            keys.append({link.second, master.value(link.first)});
        p->setFilter(keys);
        bool has = p->first();
        if (!has && !sd.printIfEmpty) {
            // The filter is cleared on both exits, so later users of the pipeline see all of its
            // rows.
            p->setFilter({});
            return;
        }
        reset(scope);
        rows_[own] = Record();
        if (sd.header.present) {
            BandInstance header = instance(sd.header, own);
            // Marks where a table begins; this is where a keepWithPrevious band looks back to.
            header.startsTable = true;
            paginator_.band(std::move(header));
        }
        Record last;
        while (has) {
            last = p->record();
            rows_[own] = last;
            accumulate(own, last);
            const bool block = sd.band.keepTogether;
            if (block)
                paginator_.beginBlock();
            paginator_.band(instance(sd.band, own));
            if (block)
                paginator_.endBlock();
            has = p->next();
        }
        rows_[own] = last;
        if (sd.footer.present)
            paginator_.band(instance(sd.footer, own));
        // Once the footer has used it, the row is dropped so this pipeline's fields stop resolving
        // for the master's later bands.
        rows_.remove(own);
        p->setFilter({});
    }

    struct SectionScopes {
        QList<const ReportItem *> section;
        QVector<QList<const ReportItem *>> groups;
        QVector<QList<const ReportItem *>> subDetails;
    };

    const ReportTemplate &tmpl_;
    Report &report_;
    const LayoutOptions &options_;
    // Used when the options give no measurer; measurer_ then points here.
    EstimatingTextMeasurer fallbackMeasurer_;
    const TextMeasurer *measurer_;
    Paginator paginator_;
    QHash<QString, PipelinePtr> owned_;
    QHash<QString, Record> rows_;  // current row per pipeline (lower-case name)
    QString mainPipe_;
    Record lastMainRow_;
    std::map<const ReportItem *, Accumulator> accumulators_;
    QVector<SectionScopes> sectionScopes_;
};

}  // namespace

ReportLayout::ReportLayout(const ReportTemplate &tmpl, Report &report, LayoutOptions options)
    : tmpl_(tmpl), report_(report), options_(std::move(options))
{
}

ReportLayout::~ReportLayout() = default;

bool ReportLayout::run(const std::function<bool(LayoutPage &&page)> &sink)
{
    int total = 0;
    // The counting pass runs only when the template uses the page count and maxPages is 0; with a
    // page limit, the total stays 0.
    if (tmpl_.usesPageCount && options_.maxPages == 0) {
        Engine counter(tmpl_, report_, options_, 0, [this](LayoutPage &&page) {
            // The counting sink throws pages away, reports progress with a total of 0, and stops
            // when progress returns false.
            return !options_.progress || options_.progress(page.number, 0);
        });
        counter.run();
        if (counter.stopped()) {
            pageCount_ = 0;
            return false;
        }
        // The counted pages become the total that the real pass gives the Paginator.
        total = counter.pages();
    }
    bool cancelled = false;
    Engine engine(tmpl_, report_, options_, total, [&](LayoutPage &&page) {
        const int number = page.number;
        // A refusing sink or a cancelled progress counts as a cancellation. Reaching maxPages also
        // stops the run but still returns true: with maxPages 1, page 1 gives 1 < 1, which is
        // false, so the run stops with one page.
        if (!sink(std::move(page))) {
            cancelled = true;
            return false;
        }
        if (options_.progress && !options_.progress(number, total)) {
            cancelled = true;
            return false;
        }
        return options_.maxPages == 0 || number < options_.maxPages;
    });
    engine.run();
    pageCount_ = engine.pages();
    return !cancelled;
}

QList<LayoutPage> ReportLayout::layoutAll()
{
    QList<LayoutPage> pages;
    const bool done = run([&](LayoutPage &&page) {
        pages.append(std::move(page));
        return true;
    });
    // A cancelled run returns no pages at all, not the part that was laid out.
    return done ? pages : QList<LayoutPage>();
}

QString LayoutPage::text() const
{
    // Fields, sums and counts were turned into Labels by instance, so their text is included too,
    // in placement order.
    QStringList lines;
    for (const PlacedItem &it : items) {
        if (it.kind == ItemKind::Label)
            lines.append(it.text);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace lumbra::reports
