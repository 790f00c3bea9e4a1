#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace lumbra::ui {

/// The caption strip at the top of every screen, so they all look alike.
QLabel *titleStrip(const QString &caption, QWidget *parent);

}  // namespace lumbra::ui
