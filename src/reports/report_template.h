#pragma once

#include <QList>
#include <QMarginsF>
#include <QPair>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace lumbra::reports {

// The in-memory form of a report template (the ".rtm" text format described in
// TEMPLATES.md). Every length is in millimetres, measured from the top-left corner
// of the band (items) or of the page (margins).

/// Font of a text item; an empty family means the report's default family.
struct FontSpec {
    QString family;
    double pointSize = 9.0;
    bool bold = false;
    bool italic = false;
};

enum class ItemKind { Label, Field, Sum, Count, Line, Box, Image };
enum class Align { Left, Center, Right };

/// One printable element of a band.
struct ReportItem {
    ItemKind kind = ItemKind::Label;
    /// Box of the item in the band; for a line, its two ends are topLeft and bottomRight.
    QRectF rect;
    /// Label text, with tokens such as {page}, {pages}, {param:NAME}, {field:NAME}.
    QString text;
    /// Field read by a field or aggregate: "NAME", "pipeline.NAME", or "$PARAM" when a
    /// parameter set at run time names the field.
    QString field;
    /// Parameter shown by a field item (instead of a data field).
    QString param;
    /// Pipeline whose rows an aggregate adds; empty: the band's own pipeline.
    QString pipeline;
    /// "money", "date", "datetime", "number", "integer", "picture:0.000" or empty.
    QString format;
    Align align = Align::Left;
    FontSpec font;
    bool stretch = false;    ///< wraps and lets the band grow to the text's height
    bool blankZero = false;  ///< prints nothing for a zero number
    double penWidth = 0.2;   ///< lines and box borders
    QString fill;            ///< box background colour ("#rrggbb"), empty: none
    QString source;          ///< image: resource ":/…", absolute path or path relative to RTM
    int line = 0;            ///< line of the template, for messages
};

/// A horizontal strip of the report printed as a whole.
struct Band {
    bool present = false;
    double height = 0.0;
    bool keepTogether = false;
    bool startNewPage = false;
    bool printIfEmpty = false;
    /// A footer that never stands alone: when it does not fit, the table it closes (the
    /// bands since the last sub-detail header) goes to the next page with it.
    bool keepWithPrevious = false;
    QList<ReportItem> items;
};

/// A group break on one field: header printed when the value changes, footer before.
struct GroupDef {
    QString field;
    Band header;
    Band footer;
    bool keepTogether = false;   ///< the whole group on one page when it fits
    bool startNewPage = false;   ///< each group begins a page
    bool reprintHeader = false;  ///< header printed again at the top of a continued page
};

/// Rows of a second pipeline printed under each master row, filtered on key fields.
struct SubDetailDef {
    QString pipeline;
    /// (master field, detail field) pairs that must be equal.
    QList<QPair<QString, QString>> links;
    Band header;
    Band band;
    Band footer;
    bool printIfEmpty = false;  ///< header and footer even when no row matches
};

/// The body of the report or one sub-report: a pipeline iterated with its groups.
struct SectionDef {
    QString pipeline;
    bool isSubReport = false;
    bool startNewPage = false;
    bool printIfEmpty = true;  ///< header and footer even when the pipeline is empty
    Band header;
    Band footer;
    QList<GroupDef> groups;  ///< outermost first
    Band detail;
    QList<SubDetailDef> subDetails;
    int line = 0;
};

/// A data source the template names; the caller may supply it, or the template feeds it
/// from a table or an SQL statement on the report's database.
struct PipelineDecl {
    QString name;
    QString table;
    QString orderBy;  ///< comma-separated columns, for a table
    QString sql;      ///< ":NAME" placeholders bound from parameters
    int line = 0;
};

struct ParameterDecl {
    QString name;
    QString defaultValue;
};

/// A parsed report template.
struct ReportTemplate {
    QString name;
    QString title;
    QString sourceFile;  ///< file or resource it was read from
    QSizeF pageSize{215.9, 279.4};  ///< Letter, portrait
    bool landscape = false;
    QMarginsF margins{10.0, 10.0, 10.0, 10.0};
    FontSpec font{QStringLiteral("DejaVu Sans"), 9.0, false, false};
    bool printIfEmpty = true;  ///< false: an empty main pipeline gives no page at all
    bool usesPageCount = false;  ///< some text shows {pages}: a first pass counts them
    QList<PipelineDecl> pipelines;
    QList<ParameterDecl> parameters;
    Band pageHeader;
    Band pageFooter;
    Band titleBand;  ///< report header, once at the top of the first page
    Band summary;  ///< report footer, once after the last section
    QList<SectionDef> sections;

    /// Page size after orientation.
    QSizeF orientedPageSize() const
    {
        return landscape ? pageSize.transposed() : pageSize;
    }
};

}  // namespace lumbra::reports
