#pragma once

#include "reports/data_pipeline.h"
#include "reports/report_template.h"
#include "reports/template_store.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace lumbra::reports {

/// One report to print: the name of its template, the pipelines the caller feeds it and
/// the parameters set at run time (period labels, group break fields, header fields).
/// Pipelines the template declares and the caller does not give are read from the
/// report's database (the default connection unless setDatabase() names another).
class Report {
public:
    explicit Report(QString templateName);

    /// Base name of the template ("releve_p" for "releve_p.rtm").
    const QString &templateName() const { return name_; }

    /// Adds a pipeline; one of the same name (case ignored) is replaced.
    void addPipeline(PipelinePtr pipeline);
    /// The pipeline of that name, or nullptr.
    PipelinePtr pipeline(const QString &name) const;
    const QList<PipelinePtr> &pipelines() const { return pipelines_; }

    void setParameter(const QString &name, const QVariant &value);
    /// The value set by the caller, else an invalid QVariant.
    QVariant parameter(const QString &name) const;
    const QVariantMap &parameters() const { return parameters_; }

    void setDatabase(const QSqlDatabase &db) { database_ = db; }
    QSqlDatabase database() const;

    /// Uses this text instead of the template files (the designer's live preview).
    void setTemplateText(const QString &text, const QString &sourceName);
    void clearTemplateText() { override_.reset(); }

    /// Text and origin of the template in force (override, user file or built-in).
    TemplateSource templateSource() const;
    /// The parsed template in force. Throws UserError naming the file and the line.
    ReportTemplate loadTemplate() const;

private:
    QString name_;
    QList<PipelinePtr> pipelines_;
    QVariantMap parameters_;
    std::optional<QSqlDatabase> database_;
    std::optional<TemplateSource> override_;
};

}  // namespace lumbra::reports
