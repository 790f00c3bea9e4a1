#pragma once

#include "reports/layout_page.h"

#include <QFont>
#include <QHash>
#include <QImage>

class QPainter;

namespace lumbra::reports {

/// The Qt font of a template font.
QFont toQFont(const FontSpec &spec);

/// Draws laid-out pages with a painter: the same code for the screen, the printer and PDF.
class PageRenderer {
public:
    /// Draws the page from the device's top-left corner; `dotsPerMm` converts the
    /// layout's millimetres to the painter's device pixels. Font sizes are in points and
    /// follow the device's resolution.
    void render(QPainter &painter, const LayoutPage &page, double dotsPerMm);

private:
    const QImage &image(const QString &source);

    QHash<QString, QImage> images_;  ///< logos repeat on every page: read once
};

}  // namespace lumbra::reports
