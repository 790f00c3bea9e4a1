/*
 * Draws one laid-out page into an image at screen resolution times the zoom, and shows that image
 * in a centred label inside a scroll area. setPage and setZoom both redraw; clear only forgets the
 * page and empties the label.
 */
#include "reports/ui/page_view.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace lumbra::reports {

namespace {
constexpr double kScreenDpi = 96.0;
constexpr double kMmPerInch = 25.4;
}  // namespace

PageView::PageView(QWidget *parent) : QScrollArea(parent), label_(new QLabel(this))
{
    label_->setAlignment(Qt::AlignCenter);
    setWidget(label_);
    setWidgetResizable(true);
    setBackgroundRole(QPalette::Dark);
}

void PageView::setPage(const LayoutPage &page)
{
    page_ = page;
    hasPage_ = true;
    redraw();
}

void PageView::clear()
{
    hasPage_ = false;
    label_->clear();
}

void PageView::setZoom(double zoom)
{
    zoom_ = zoom;
    redraw();
}

void PageView::redraw()
{
    if (!hasPage_)
        return;
    // At zoom 0.75 this gives 72 dpi, about 2.83 dots per millimetre. An A4 page of 210 by 297 mm
    // then becomes a 595 by 842 pixel image.
    const double dpi = kScreenDpi * zoom_;
    const double dotsPerMm = dpi / kMmPerInch;
    QImage img(qRound(page_.size.width() * dotsPerMm), qRound(page_.size.height() * dotsPerMm),
               QImage::Format_RGB32);
    // The image's resolution makes point sizes come out as on paper.
    const int dpm = qRound(dpi / kMmPerInch * 1000.0);
    // At 72 dpi this is 2835 dots per metre.
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    {
        // The painter's scope ends before the image becomes a pixmap, so painting is finished by
        // then.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        renderer_.render(p, page_, dotsPerMm);
        p.setPen(Qt::gray);
        // The one-pixel shrink keeps the gray border's right and bottom edges inside the image.
        p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    }
    label_->setPixmap(QPixmap::fromImage(img));
}

}  // namespace lumbra::reports
