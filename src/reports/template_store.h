#pragma once

#include "reports/report_template.h"

#include <QString>

namespace lumbra::reports {

// Where a report's template comes from. Every report has a built-in default embedded
// in the program, found under the name given to registerBuiltInTemplate() or, by
// convention, at the resource ":/reports/NAME.rtm". A file "NAME.rtm" in the RTM
// folder of the Lumbra data path (settings().reportTemplateFolder()) overrides it;
// that is where the designer saves the user's changes.

/// Declares the resource holding the built-in template of a report.
void registerBuiltInTemplate(const QString &name, const QString &qrcPath);

/// The resource of the built-in template of a report, empty when it has none.
QString builtInTemplatePath(const QString &name);

/// The user's template file in the RTM folder (matched without regard to case, as the
/// program names them "Rap_mult_c" or "rap_depot"), empty when there is none.
QString userTemplatePath(const QString &name);

/// Path the designer saves a report's template to: RTM folder + NAME.rtm.
QString userTemplateSavePath(const QString &name);

/// A template's text and the file or resource it was read from.
struct TemplateSource {
    QString text;
    QString path;
    bool isUserFile = false;
};

/// Reads the user's file, else the built-in one. Throws UserError when neither exists
/// or the file cannot be read.
TemplateSource readTemplateSource(const QString &name);

/// readTemplateSource() then parseTemplate(). Throws UserError naming file and line.
ReportTemplate loadTemplate(const QString &name);

}  // namespace lumbra::reports
