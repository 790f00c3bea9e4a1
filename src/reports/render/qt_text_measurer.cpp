/*
 * Measures word-wrapped text heights in millimetres using Qt font metrics taken on a 1×1 image set
 * to 300 dpi, so the results follow the print resolution and not the screen's.
 */
#include "reports/render/qt_text_measurer.h"

#include "reports/render/page_renderer.h"

#include <QFontMetricsF>

namespace lumbra::reports {

namespace {
constexpr double kDpi = 300.0;
constexpr double kMmPerInch = 25.4;
}  // namespace

QtTextMeasurer::QtTextMeasurer() : reference_(1, 1, QImage::Format_RGB32)
{
    // Dots per metre at 300 dpi: 300 / 25.4 × 1000, rounded to 11811.
    const int dpm = qRound(kDpi / kMmPerInch * 1000.0);
    reference_.setDotsPerMeterX(dpm);
    reference_.setDotsPerMeterY(dpm);
}

double QtTextMeasurer::wrappedHeight(const QString &text, const FontSpec &font,
                                     double widthMm) const
{
    const QFontMetricsF fm(toQFont(font), &reference_);
    // Millimetres to pixels at 300 dpi; the height comes back in pixels and is converted back to
    // millimetres.
    const double widthPx = widthMm * kDpi / kMmPerInch;
    const QRectF r = fm.boundingRect(QRectF(0, 0, widthPx, 1e7),
                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return r.height() * kMmPerInch / kDpi;
}

}  // namespace lumbra::reports
