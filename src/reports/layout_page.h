#pragma once

#include "reports/report_template.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace lumbra::reports {

/// An item at its final place on a page, its text resolved: what a renderer draws.
struct PlacedItem {
    ItemKind kind = ItemKind::Label;  ///< Label for every text (fields and totals included)
    QRectF rect;                      ///< millimetres from the page's top-left corner
    QString text;
    Align align = Align::Left;
    FontSpec font;
    bool wrap = false;
    double penWidth = 0.2;
    QString fill;
    QString source;  ///< image file or resource, resolved
};

/// One laid-out page.
struct LayoutPage {
    int number = 0;  ///< 1-based
    QSizeF size;     ///< millimetres, after orientation
    QList<PlacedItem> items;

    /// Every text of the page joined by new lines, in placing order (tests, search).
    QString text() const;
};

}  // namespace lumbra::reports
