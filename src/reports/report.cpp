/*
 * Stores one report's template name, pipelines, parameters, optional database and optional
 * template text. Pipeline and parameter names are matched ignoring case, by linear search. When
 * template text has been set, it takes precedence over the template files for both the source text
 * and the parsed template.
 */
#include "reports/report.h"

#include "reports/template_parser.h"

namespace lumbra::reports {

Report::Report(QString templateName) : name_(std::move(templateName)) {}

void Report::addPipeline(PipelinePtr pipeline)
{
    for (auto &p : pipelines_) {
        // Replaced in place, so the pipeline keeps its position in the list.
        if (p->name().compare(pipeline->name(), Qt::CaseInsensitive) == 0) {
            p = std::move(pipeline);
            return;
        }
    }
    pipelines_.append(std::move(pipeline));
}

PipelinePtr Report::pipeline(const QString &name) const
{
    for (const auto &p : pipelines_) {
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

void Report::setParameter(const QString &name, const QVariant &value)
{
    for (auto it = parameters_.begin(); it != parameters_.end(); ++it) {
        // The key keeps the spelling of its first setting. setParameter("Title", a) followed by
        // setParameter("TITLE", b) leaves the key "Title" holding b.
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    }
    parameters_.insert(name, value);
}

QVariant Report::parameter(const QString &name) const
{
    for (auto it = parameters_.begin(); it != parameters_.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

QSqlDatabase Report::database() const
{
    // Without setDatabase, the default connection is looked up on every call.
    return database_ ? *database_ : QSqlDatabase::database();
}

void Report::setTemplateText(const QString &text, const QString &sourceName)
{
    override_ = TemplateSource{text, sourceName, false};
}

TemplateSource Report::templateSource() const
{
    return override_ ? *override_ : readTemplateSource(name_);
}

ReportTemplate Report::loadTemplate() const
{
    // The override text is parsed again on each call, with the source name given to
    // setTemplateText as its path.
    if (override_)
        return parseTemplate(override_->text, override_->path);
    return lumbra::reports::loadTemplate(name_);
}

}  // namespace lumbra::reports
