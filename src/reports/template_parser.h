#pragma once

#include "reports/report_template.h"

#include <QString>

namespace lumbra::reports {

/// Reads the text of a ".rtm" template (format in TEMPLATES.md). `sourceName` is the
/// file or resource named in messages. Throws UserError
/// "Modèle de rapport invalide « FILE », ligne N : …" on any fault.
ReportTemplate parseTemplate(const QString &text, const QString &sourceName);

/// The tokens a label may hold: page, pages, date, time, title, param:NAME, field:NAME.
/// Returns an empty string when the token is valid, else the French reason.
QString checkToken(const QString &token);

}  // namespace lumbra::reports
