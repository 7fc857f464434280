#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QSet>
#include <QString>
#include <utility>
#include <vector>

class QTextLayout;

// What a PDF writer leaves out, added to its file afterwards as an incremental
// update (new objects appended, nothing before them moved): the text behind
// every glyph and an outline.
namespace report {

// The glyphs drawn with each font face, in the order they were first drawn,
// and the text each glyph stands for.
class GlyphTexts {
 public:
  // Records the laid-out lines of a layout of `text` in drawing order.
  void record(const QTextLayout& layout, const QString& text);

  struct Face {
    QRawFont font;
    std::vector<quint32> order;     // glyph ids, first use first
    QSet<quint32> seen;             // the glyphs of `order`
    QHash<quint32, QString> texts;  // glyph id → the characters it draws
  };
  const std::vector<Face>& faces() const { return faces_; }

 private:
  size_t face_of(const QRawFont& font);
  std::vector<Face> faces_;
};

// Rewrites each font's map from glyphs to text where the recorded faces show
// what its glyphs stand for: the writer's own map names only glyphs reached
// from a character through the font's table, so contextual forms (digits after
// letters) and characters beyond the 16-bit range read back as nothing. A map
// whose glyphs do not match a recorded face is left as it is.
void complete_text_layer(QByteArray& pdf, const GlyphTexts& texts);

// Adds an outline of top-level entries (title, page counted from 0) that the
// viewer shows when the file opens.
void add_outline(QByteArray& pdf, const std::vector<std::pair<QString, int>>& entries);

}  // namespace report
