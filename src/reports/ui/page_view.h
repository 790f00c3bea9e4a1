#pragma once

#include "reports/layout_page.h"
#include "reports/render/page_renderer.h"

#include <QScrollArea>

class QLabel;

namespace lumbra::reports {

/// Shows one laid-out page on screen at a zoom factor (1.0: 96 dpi).
class PageView : public QScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    void setPage(const LayoutPage &page);
    void clear();
    void setZoom(double zoom);
    double zoom() const { return zoom_; }

private:
    void redraw();

    QLabel *label_;
    LayoutPage page_;
    bool hasPage_ = false;
    double zoom_ = 1.0;
    PageRenderer renderer_;
};

}  // namespace lumbra::reports
