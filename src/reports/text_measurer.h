#pragma once

#include "reports/report_template.h"

#include <QString>

namespace lumbra::reports {

/// How tall a text is once wrapped in a width: the only thing the layout needs from
/// fonts. The screen and PDF outputs plug in real font metrics; the core's default is
/// an estimate good enough for tests and page counts of fixed-height bands.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    /// Height in millimetres of the text wrapped at word boundaries in widthMm.
    virtual double wrappedHeight(const QString &text, const FontSpec &font,
                                 double widthMm) const = 0;
};

/// Estimate: each character half the font size wide, lines 1.2 × the font size tall.
class EstimatingTextMeasurer : public TextMeasurer {
public:
    double wrappedHeight(const QString &text, const FontSpec &font,
                         double widthMm) const override;
};

}  // namespace lumbra::reports
