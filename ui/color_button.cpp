#include "ui/color_button.h"

ColorButton::ColorButton(const QString& object_name, const QString& caption, QWidget* parent,
                         QColor color)
    : QPushButton(caption, parent) {
  setObjectName(object_name);
  // Enter on a focused button presses it, as Space does (Qt does so by itself
  // only in dialogs).
  setAutoDefault(true);
  set_color(color);
}

void ColorButton::set_color(const QColor& color) {
  color_ = color;
  setStyleSheet(QString("QPushButton { background-color: %1; padding: 3px 10px; }"
                        "QPushButton:disabled { color: #8a8a8a; }")
                    .arg(color.name()));
}
