/*
 * Estimates the height of word-wrapped text without a font engine, taking each character as half
 * the point size wide and each line as 1.2 times the point size.
 */
#include "reports/text_measurer.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lumbra::reports {

double EstimatingTextMeasurer::wrappedHeight(const QString &text, const FontSpec &font,
                                             double widthMm) const
{
    constexpr double kMmPerPoint = 25.4 / 72.0;
    const double charWidth = 0.5 * font.pointSize * kMmPerPoint;
    // At 10 pt, a point size of about 3.53 mm gives characters of 1.76 mm, so 30 mm holds 17 per
    // line, and each line is about 4.23 mm tall.
    const int perLine = std::max(1, static_cast<int>(widthMm / charWidth));
    int lines = 0;
    for (const QString &para : text.split(QLatin1Char('\n'))) {
        int col = 0;
        int paraLines = 1;
        for (const QString &word : para.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int len = static_cast<int>(word.size());
            if (col > 0 && col + 1 + len > perLine) {
                ++paraLines;
                col = 0;
            }
            col += (col > 0 ? 1 : 0) + len;
            while (col > perLine) {  // a word longer than the line is cut
                ++paraLines;
                col -= perLine;
            }
        }
        lines += paraLines;
    }
    return lines * 1.2 * font.pointSize * kMmPerPoint;
}

}  // namespace lumbra::reports
