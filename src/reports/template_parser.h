#pragma once

#include "reports/report_template.h"

#include <QString>

namespace lumbra::reports {

/// Bounds on a template, far above any real report (a few kilobytes, a few hundred
/// elements): a damaged or hostile file is refused before it takes the memory and time
/// of its size.
inline constexpr qint64 kMaxTemplateBytes = 4 * 1024 * 1024;
inline constexpr int kMaxTemplateElements = 20000;

/// Reads the text of a ".rtm" template (format in TEMPLATES.md). `sourceName` is the
/// file or resource named in messages. Throws UserError
/// "Modèle de rapport invalide « FILE », ligne N : …" on any fault, and before parsing
/// when the text is over kMaxTemplateBytes; stops at kMaxTemplateElements elements.
ReportTemplate parseTemplate(const QString &text, const QString &sourceName);

/// The tokens a label may hold: page, pages, date, time, title, param:NAME, field:NAME.
/// Returns an empty string when the token is valid, else the French reason.
QString checkToken(const QString &token);

}  // namespace lumbra::reports
