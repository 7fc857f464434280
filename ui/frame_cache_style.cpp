#include "ui/frame_cache_style.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOptionFrame>

void FrameCacheStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
  const auto* frame_option = qstyleoption_cast<const QStyleOptionFrame*>(option);
  // Fusion draws the frame from the option alone; another style may animate it.
  if (element != PE_FrameLineEdit || !frame_option || option->rect.isEmpty() ||
      !painter->device() || baseStyle()->name().compare("fusion", Qt::CaseInsensitive) != 0) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // Its size, state (focus, enabled, active window), palette (a changed
  // palette has a new key) and line width make the frame.
  const QSize size = option->rect.size();
  const qreal ratio = painter->device()->devicePixelRatio();
  const QString key = QStringLiteral("cuili-frame-%1x%2-%3-%4-%5-%6-%7")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(uint(option->state))
                          .arg(option->palette.cacheKey())
                          .arg(frame_option->lineWidth)
                          .arg(uint(frame_option->features))
                          .arg(ratio);
  QPixmap frame;
  if (!QPixmapCache::find(key, &frame)) {
    frame = QPixmap(size * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QStyleOptionFrame at_origin = *frame_option;
    at_origin.rect = QRect(QPoint(0, 0), size);
    QPainter on_frame(&frame);
    QProxyStyle::drawPrimitive(element, &at_origin, &on_frame, widget);
    on_frame.end();
    QPixmapCache::insert(key, frame);
  }
  painter->drawPixmap(option->rect.topLeft(), frame);
}
