/*
 * Draws one laid-out page onto a QPainter by scaling each item's millimetre rectangle to device
 * pixels with a single dotsPerMm factor. Labels, fields, sums and counts share one text path;
 * lines and boxes get a black pen at least one device pixel wide; images are read once per source
 * path and kept in images_ for later pages. The painter's state is saved before the page and
 * restored after it, so the caller's pen, brush and font come back unchanged.
 */
#include "reports/render/page_renderer.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace lumbra::reports {

QFont toQFont(const FontSpec &spec)
{
    // An empty family falls back to DejaVu Sans, and a size of zero or less falls back to 9
    // points, so a template that leaves the font unset still prints.
    QFont f(spec.family.isEmpty() ? QStringLiteral("DejaVu Sans") : spec.family);
    f.setPointSizeF(spec.pointSize > 0 ? spec.pointSize : 9.0);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    return f;
}

const QImage &PageRenderer::image(const QString &source)
{
    auto it = images_.find(source);
    // The null QImage of an unreadable file is cached too, so the file is tried once per renderer
    // and not on every page.
    if (it == images_.end())
        it = images_.insert(source, QImage(source));  // a missing image draws nothing
    return it.value();
}

void PageRenderer::render(QPainter &painter, const LayoutPage &page, double dotsPerMm)
{
    auto px = [dotsPerMm](const QRectF &r) {
        return QRectF(r.x() * dotsPerMm, r.y() * dotsPerMm, r.width() * dotsPerMm,
                      r.height() * dotsPerMm);
    };
    painter.save();
    for (const PlacedItem &it : page.items) {
        switch (it.kind) {
        case ItemKind::Label:
        case ItemKind::Field:
        case ItemKind::Sum:
        case ItemKind::Count: {
            if (it.text.isEmpty())
                break;
            painter.setFont(toQFont(it.font));
            painter.setPen(Qt::black);
            int flags = Qt::AlignTop;
            flags |= it.align == Align::Right    ? Qt::AlignRight
                     : it.align == Align::Center ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
            // Wrapping text breaks inside its rectangle; other text is drawn unclipped, so a value
            // wider than its rectangle runs past it instead of being cut off.
            flags |= it.wrap ? Qt::TextWordWrap : Qt::TextDontClip;
            painter.drawText(px(it.rect), flags, it.text);
            break;
        }
        case ItemKind::Line:
            // The width in millimetres is scaled and never drops below one pixel: a 0.1 mm rule at
            // 96 dpi (about 3.78 dots per mm) gives 0.38 and is drawn 1 pixel wide.
            painter.setPen(QPen(Qt::black, std::max(1.0, it.penWidth * dotsPerMm)));
            // The line joins the rectangle's top-left and bottom-right corners, so a rectangle of
            // zero height draws a horizontal rule.
            painter.drawLine(QPointF(it.rect.left(), it.rect.top()) * dotsPerMm,
                             QPointF(it.rect.right(), it.rect.bottom()) * dotsPerMm);
            break;
        case ItemKind::Box:
            painter.setPen(it.penWidth > 0
                               ? QPen(Qt::black, std::max(1.0, it.penWidth * dotsPerMm))
                               : QPen(Qt::NoPen));
            painter.setBrush(it.fill.isEmpty() ? QBrush(Qt::NoBrush)
                                               : QBrush(QColor(it.fill)));
            painter.drawRect(px(it.rect));
            // The brush is cleared so that a box's fill does not spill onto the items drawn after
            // it.
            painter.setBrush(Qt::NoBrush);
            break;
        case ItemKind::Image: {
            const QImage &img = image(it.source);
            if (!img.isNull())
                painter.drawImage(px(it.rect), img);
            break;
        }
        }
    }
    painter.restore();
}

}  // namespace lumbra::reports
