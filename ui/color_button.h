#pragma once

#include <QColor>
#include <QPushButton>

// A push button with a background colour of its own.
class ColorButton : public QPushButton {
  Q_OBJECT
 public:
  ColorButton(const QString& object_name, const QString& caption, QWidget* parent,
              QColor color = QColor(236, 240, 232));
  void set_color(const QColor& color);
  QColor color() const { return color_; }

 private:
  QColor color_;
};
