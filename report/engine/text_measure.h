#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

#include "report/engine/prepared_report.h"

class QPainter;

// Text metrics shared by the layout and every output. Fonts are sized in
// hundredths of a millimetre, so measuring needs no device and every device
// draws the same line breaks.
namespace report {

inline constexpr double units_per_mm = 100;
inline constexpr double gap_x = 0.5;   // mm between frame and text, left and right
inline constexpr double gap_y = 0.25;  // mm, top and bottom

QFont layout_font(const TextFont& face);
double line_height_mm(const TextFont& face);

struct MeasuredText {
  std::vector<TextLine> lines;  // text and width; positions come later
  double natural_width = 0;     // mm, the widest line
};
// Breaks at "\n" and, with wrap_width > 0 (mm), wherever a line is too wide.
MeasuredText measure_plain(const QString& text, const TextFont& font, double wrap_width);

// Keeps the simple tags (b, i, u, sub, sup, br, font color), escapes every
// other markup, turns line breaks into <br/>; the result is well formed.
QString sanitize_html(const QString& text);
// A sanitised text cut at its line breaks, each part with its own tags balanced.
QStringList html_lines(const QString& html);
double measure_html(const QString& html, const TextFont& font, double width);  // mm high

// Content height the item needs (mm), including the gaps.
double content_height(const PageItem& item);
// Distance from the item's top to the top of its first line (mm).
double first_line_top(const PageItem& item);
// Places the lines (or the rich text) within the final rectangle.
void place_text(PageItem& item);

// Where characters [at, at + length) of the item's text() are drawn, one
// rectangle per line they cover, mm from the paper's corner (rich text: the
// item's text area).
std::vector<QRectF> text_marks(const PageItem& item, qsizetype at, qsizetype length);

class GlyphTexts;
// Draws one item; the painter works in millimetres. With `record`, the glyphs
// drawn and the text they stand for are noted there.
void draw_item(QPainter& painter, const PageItem& item, double frame_width,
               GlyphTexts* record = nullptr);

}  // namespace report
