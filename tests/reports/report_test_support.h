#pragma once

#include "reports/memory_pipeline.h"
#include "reports/report.h"
#include "reports/report_layout.h"

#include <QStringList>

namespace lumbra::reports::test {

/// Lays out a template text over the report's pipelines, every page kept.
inline QList<LayoutPage> layoutText(Report &report, const QString &templateText)
{
    report.setTemplateText(templateText, QStringLiteral("essai.rtm"));
    const ReportTemplate tmpl = report.loadTemplate();
    ReportLayout layout(tmpl, report);
    return layout.layoutAll();
}

/// Texts of the page, in placing order.
inline QStringList texts(const LayoutPage &page)
{
    return page.text().split(QLatin1Char('\n'));
}

/// Texts of every page, each page prefixed by "#n".
inline QStringList allTexts(const QList<LayoutPage> &pages)
{
    QStringList out;
    for (const LayoutPage &p : pages) {
        out.append(QStringLiteral("#%1").arg(p.number));
        out += texts(p);
    }
    return out;
}

}  // namespace lumbra::reports::test
