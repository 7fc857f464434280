#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "ui/frame_cache_style.h"

namespace {
// A line edit's frame drawn by `style` at `at` on a light grey image.
QImage drawn(const QStyle& style, const QStyleOptionFrame& option, QPoint at) {
  QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(236, 236, 236));
  QPainter painter(&image);
  QStyleOptionFrame placed = option;
  placed.rect.moveTopLeft(at);
  style.drawPrimitive(QStyle::PE_FrameLineEdit, &placed, &painter, nullptr);
  return image;
}

// The largest difference of a colour channel between two images of one size.
int largest_difference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      largest = std::max({largest, qAbs(p.red() - q.red()), qAbs(p.green() - q.green()),
                          qAbs(p.blue() - q.blue())});
    }
  return largest;
}

QPalette palette(const QColor& window, const QColor& highlight) {
  QPalette p = QApplication::palette();
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::Highlight, highlight);
  return p;
}
}  // namespace

// The style that copies line-edit frames draws them as its base style does.
class TestFrameCacheStyle : public QObject {
  Q_OBJECT

 private slots:
  // Each frame drawn anew, then twice from its copy, for every state and two
  // palettes in turn: a copy never stands in for another state or palette.
  // Smoothed edges copied onto the background may differ by a shade or two.
  void frames_look_as_the_base_style_draws_them() {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    FrameCacheStyle cached(QStyleFactory::create("Fusion"));
    const QPalette palettes[] = {palette(QColor(239, 239, 239), QColor(48, 140, 198)),
                                 palette(QColor(40, 90, 160), QColor(200, 60, 60))};
    const QStyle::State states[] = {QStyle::State_Enabled,
                                    QStyle::State_Enabled | QStyle::State_HasFocus,
                                    QStyle::State_None};
    QList<QImage> looks;
    for (const QPalette& p : palettes)
      for (QStyle::State state : states) {
        QStyleOptionFrame option;
        option.rect = QRect(0, 0, 200, 24);
        option.state = state;
        option.lineWidth = 1;
        option.palette = p;
        for (const QPoint at : {QPoint(0, 0), QPoint(13, 7), QPoint(13, 7)}) {
          const QImage expected = drawn(*fusion, option, at);
          QVERIFY2(largest_difference(drawn(cached, option, at), expected) <= 2,
                   qPrintable(QString("state %1 at %2,%3").arg(uint(state)).arg(at.x()).arg(at.y())));
        }
        looks << drawn(*fusion, option, {});
      }
    // A wrong copy would show: focus changes the frame, and so does the palette.
    for (int p : {0, 3}) QVERIFY(largest_difference(looks[p], looks[p + 1]) > 2);
    for (int state : {0, 1, 2}) QVERIFY(largest_difference(looks[state], looks[state + 3]) > 2);
  }
};

QTEST_MAIN(TestFrameCacheStyle)
#include "test_frame_cache_style.moc"
