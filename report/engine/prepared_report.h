#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <vector>

#include "report/engine/report_template.h"

namespace report {

// One line of text, placed within its item (mm from the item's top left corner).
struct TextLine {
  QString text;
  double x = 0;         // start of the text
  double baseline = 0;  // the line's baseline
  double width = 0;     // natural width of the text
};

// A text object as it lands on a page: its final rectangle and text, laid out
// once, so that every output draws the same lines at the same places.
struct PageItem {
  QString name;
  QRectF rect;  // mm from the paper's top left corner
  TextFont font;
  HAlign halign = HAlign::left;
  VAlign valign = VAlign::top;
  unsigned frame = no_side;
  double line_height = 0;       // mm
  std::vector<TextLine> lines;  // plain text
  QString html;                 // rich text (sanitised); lines stay empty
  double html_top = 0;          // mm from the item's top to the rich text's first line

  QString text() const;  // the printed text, lines joined by "\n"
};

struct PreparedPage {
  std::vector<PageItem> items;
};

struct PreparedReport {
  PageSetup page;
  std::vector<PreparedPage> pages;
  int page_count() const { return static_cast<int>(pages.size()); }
  // Every text of a page in reading order, for searches and checks.
  QString page_text(int page) const;

  // A prepared report kept as a file and opened again in the preview.
  QByteArray to_json() const;
  // Throws std::runtime_error for a file that is no prepared report.
  static PreparedReport from_json(const QByteArray& json);
};

}  // namespace report
