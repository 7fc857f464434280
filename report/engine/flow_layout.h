#pragma once

#include <vector>

#include "report/engine/prepared_report.h"

// A prepared page as the rows of one table over a grid of columns, for the
// outputs that other programs open (HTML, RTF): word processors keep the text
// of flowing tables, where absolutely placed boxes lose or clip it. Items side
// by side share a row, an empty framed box holds the items within it, and the
// space between rows becomes empty rows.
namespace report {

struct FlowCell {
  int column = 0;           // the first grid column
  int span = 1;             // grid columns covered
  int item = -1;            // the page item shown, -1 for an empty cell
  std::vector<int> inside;  // items drawn within a box item, top to bottom
};

struct FlowRow {
  double height = 0;  // mm
  bool spacer = false;
  std::vector<FlowCell> cells;  // left to right, covering every column
};

struct FlowPage {
  double left = 0;             // mm from the paper's left edge to the first column
  double top = 0;              // mm from the paper's top edge to the first row
  std::vector<double> widths;  // the grid columns, mm
  std::vector<FlowRow> rows;
  double width() const;
};

// `reserve` (mm) is taken from the tallest empty rows, so that a reader whose
// lines come out a little taller still keeps the page's last row on the page.
FlowPage flow_page(const PreparedPage& page, double reserve = 12);

}  // namespace report
