#pragma once

#include "reports/text_measurer.h"

#include <QImage>

namespace lumbra::reports {

/// Text heights from the real font metrics, at print resolution.
class QtTextMeasurer : public TextMeasurer {
public:
    QtTextMeasurer();
    double wrappedHeight(const QString &text, const FontSpec &font,
                         double widthMm) const override;

private:
    QImage reference_;  ///< a tiny image at 300 dpi: the device the metrics are taken on
};

}  // namespace lumbra::reports
