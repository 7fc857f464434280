#pragma once

#include <QString>

// Gives a new control the name the screens and tests know it by.
template <typename W>
W* named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}
