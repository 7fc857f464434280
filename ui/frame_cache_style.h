#pragma once

#include <QProxyStyle>

// The application's own style with the frames of line edits drawn once per
// look and size and then copied: the style strokes each frame as a smoothed
// rounded outline, which made up most of repainting an editor of eight fields
// after every click on a grid line. Everything else is the base style's.
class FrameCacheStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
