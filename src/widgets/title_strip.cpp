/*
 * Makes the screen's title label: bold, with its font at 1.4 times the inherited size, and white
 * text on a dark padded background set by a style sheet.
 */
#include "widgets/title_strip.h"

#include <QLabel>

namespace lumbra::ui {

QLabel *titleStrip(const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    label->setFont(font);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral(
        "QLabel { background: #34506b; color: white; padding: 6px 10px; }"));
    return label;
}

}  // namespace lumbra::ui
