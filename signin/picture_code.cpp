/*
 * Draws a random code, shows it as a distorted picture and compares typed text with it. Drawing a
 * code only marks the picture as stale; the picture is rendered during the next paint, when the
 * size and pixel ratio to use are known. Later paints reuse the stored image until another code is
 * drawn.
 */
#include "signin/picture_code.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <cmath>
#include <numbers>

namespace {
// The category test adds control characters that isSpace() does not count, such as NUL.
bool is_blank(QChar c) {
  return c.isSpace() || c.category() == QChar::Other_Control;
}

// generateDouble() stays below 1, so low can occur while high is the open end.
double uniform(QRandomGenerator& random, double low, double high) {
  return low + random.generateDouble() * (high - low);
}

// The upper bound is exclusive: 10 and 120 give channels from 10 to 119.
QColor random_color(QRandomGenerator& random, int low, int high) {
  return QColor(random.bounded(low, high), random.bounded(low, high), random.bounded(low, high));
}
}  // namespace

PictureCode::PictureCode(QWidget* parent) : QWidget(parent) {
  setMinimumSize(120, 40);
  new_code();
}

void PictureCode::new_code() {
  // Kept apart from update() so that paintEvent can draw a code without asking for another paint.
  draw_code();
  update();
}

void PictureCode::draw_code() {
  // The code guards the sign-in: take it from the system's secure source.
  QRandomGenerator* random = QRandomGenerator::system();
  code_.clear();
  // An empty alphabet would leave the code empty, and check() then refuses every input.
  if (!letters_.isEmpty())
    for (int i = 0; i < char_count_; ++i)
      code_ += letters_[random->bounded(static_cast<int>(letters_.size()))];
  picture_stale_ = true;  // drawn on the next paint, at the size then
  // On the first paint this is emitted from within paintEvent, so receivers run in the middle of
  // painting.
  emit code_changed();
}

bool PictureCode::check(const QString& typed) const {
  qsizetype start = 0;
  qsizetype end = typed.size();
  while (start < end && is_blank(typed[start])) ++start;
  while (end > start && is_blank(typed[end - 1])) --end;
  // With the code "3dxw", " 3DXW " matches but "3d xw" does not, as only the ends are trimmed. An
  // empty code matches nothing, not even empty text.
  return !code_.isEmpty() && typed.mid(start, end - start).compare(code_, Qt::CaseInsensitive) == 0;
}

void PictureCode::render_picture() {
  const qreal ratio = devicePixelRatioF();
  // The size is in device pixels: 160 by 50 at ratio 1.5 gives 240 by 75. At least one pixel each
  // way keeps the image valid.
  const QSize size = (QSizeF(width(), height()) * ratio).toSize().expandedTo(QSize(1, 1));
  QRandomGenerator& random = *QRandomGenerator::global();

  // The characters, each turned, sized and placed a little differently.
  QImage text(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it has to be cleared before drawing.
  text.fill(Qt::transparent);
  {
    QPainter p(&text);
    p.setRenderHint(QPainter::Antialiasing);
    const int count = static_cast<int>(code_.size());
    // Four characters on 240 pixels get cells of 60; qMax avoids a division by zero for an empty
    // code.
    const double cell = size.width() / double(qMax(count, 1));
    for (int i = 0; i < count; ++i) {
      QFont font(font_family_);
      font.setWeight(QFont::Black);
      font.setPixelSize(qMax(8, int(size.height() * uniform(random, 0.55, 0.72))));
      p.setFont(font);
      p.setPen(random_color(random, 10, 120));
      p.save();
      // Moves the origin to the middle of the cell, at 30, 90, 150 and 210 for cells of 60, plus
      // the jitter, so that the turn and shear act around the character's own centre.
      p.translate(cell * (i + 0.5) + uniform(random, -cell * 0.12, cell * 0.12),
                  size.height() * 0.5 + uniform(random, -size.height() * 0.1, size.height() * 0.1));
      p.rotate(uniform(random, -28, 28));
      p.shear(uniform(random, -0.25, 0.25), 0);
      // Two cells wide around the origin, to leave room for a glyph broader than its cell.
      const QRectF box(-cell, -size.height() * 0.5, 2 * cell, size.height());
      p.drawText(box, Qt::AlignCenter, QString(code_[i]));
      p.restore();
    }
  }

  // A wave through the characters, so that they do not sit on straight lines.
  QImage waved(size, QImage::Format_ARGB32_Premultiplied);
  waved.fill(Qt::transparent);
  // Amplitudes grow with the pixel ratio and frequencies shrink with it, so the wave looks alike
  // on dense screens.
  const double amp_x = uniform(random, 1.5, 3.5) * ratio;
  const double amp_y = uniform(random, 2.0, 4.5) * ratio;
  const double freq_x = uniform(random, 0.08, 0.16) / ratio;
  const double freq_y = uniform(random, 0.04, 0.09) / ratio;
  const double phase_x = uniform(random, 0, 2 * std::numbers::pi);
  const double phase_y = uniform(random, 0, 2 * std::numbers::pi);
  for (int y = 0; y < size.height(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(waved.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      // Works backwards, from each target pixel to its source, so the shift leaves no holes; a
      // source outside the image leaves the pixel transparent.
      const int sx = x + int(std::lround(amp_x * std::sin(y * freq_x + phase_x)));
      const int sy = y + int(std::lround(amp_y * std::sin(x * freq_y + phase_y)));
      if (sx >= 0 && sy >= 0 && sx < size.width() && sy < size.height())
        out[x] = reinterpret_cast<const QRgb*>(text.constScanLine(sy))[sx];
    }
  }

  // Noise behind, the characters, and a few strokes across them.
  picture_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  picture_.fill(random_color(random, 215, 255));
  QPainter p(&picture_);
  p.setRenderHint(QPainter::Antialiasing);
  // One dot for every twelve pixels: 240 by 75 gives 1500.
  const int dots = size.width() * size.height() / 12;
  for (int i = 0; i < dots; ++i) {
    p.setPen(random_color(random, 120, 230));
    p.drawPoint(random.bounded(size.width()), random.bounded(size.height()));
  }
  for (int i = 0; i < 6; ++i) {
    p.setPen(QPen(random_color(random, 140, 220), uniform(random, 0.8, 1.6) * ratio));
    p.drawLine(random.bounded(size.width()), random.bounded(size.height()),
               random.bounded(size.width()), random.bounded(size.height()));
  }
  p.drawImage(0, 0, waved);
  for (int i = 0; i < 2; ++i) {
    QPainterPath stroke;
    stroke.moveTo(0, uniform(random, 0.2, 0.8) * size.height());
    stroke.cubicTo(uniform(random, 0.2, 0.4) * size.width(), uniform(random, 0, 1) * size.height(),
                   uniform(random, 0.6, 0.8) * size.width(), uniform(random, 0, 1) * size.height(),
                   size.width(), uniform(random, 0.2, 0.8) * size.height());
    p.setPen(QPen(random_color(random, 20, 130), uniform(random, 1.0, 1.8) * ratio));
    p.drawPath(stroke);
  }
  p.end();
  // Set only after painting, since all coordinates above are device pixels; from here on the image
  // counts as its logical size.
  picture_.setDevicePixelRatio(ratio);
}

void PictureCode::paintEvent(QPaintEvent*) {
  if (!painted_) {
    painted_ = true;
    draw_code();
  }
  // Without a new code the image is reused, so its noise stays still between repaints.
  if (picture_stale_) {
    render_picture();
    picture_stale_ = false;
  }
  QPainter p(this);
  p.drawImage(QPoint(0, 0), picture_);
}

void PictureCode::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->size() != event->oldSize()) new_code();
}
