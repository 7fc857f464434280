#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A picture code against automated sign-in tries: a few characters drawn at
// random from an alphabet, distorted over random noise. The code changes on the
// first paint, on every resize and on new_code(), never on a check.
class PictureCode : public QWidget {
  Q_OBJECT
 public:
  explicit PictureCode(QWidget* parent = nullptr);

  QString letters() const { return letters_; }
  int char_count() const { return char_count_; }
  QString font_family() const { return font_family_; }

  // Draws a new code and its picture.
  void new_code();
  QString code() const { return code_; }
  // The typed text without surrounding white space and control characters,
  // compared with the current code regardless of letter case.
  bool check(const QString& typed) const;

  QSize sizeHint() const override { return {160, 50}; }

 signals:
  // A new code has been drawn.
  void code_changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void draw_code();
  void render_picture();

  const QString letters_ = QStringLiteral("345689drswxy");
  const int char_count_ = 4;
  const QString font_family_ = QStringLiteral("Arial Black");
  QString code_;
  QImage picture_;
  bool painted_ = false;
  bool picture_stale_ = true;
};
