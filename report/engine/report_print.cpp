/*
 * Prints a range of prepared pages through one painter scaled to millimetres, asking the progress
 * callback before each page, so that a cancel aborts the job between pages.
 */
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <stdexcept>

#include "report/engine/prepared_report.h"
#include "report/engine/report_output.h"

// Apart from the file exports: printing needs Qt PrintSupport, which brings the
// widget library with it.
namespace report {

bool print_report(const PreparedReport& report, QPrinter& printer, const Progress& progress,
                  int from, int to) {
  // An empty report counts as printed and never opens the printer.
  if (report.pages.empty()) return true;
  from = from > 0 ? from : 1;
  to = to > 0 ? std::min(to, report.page_count()) : report.page_count();
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) throw std::runtime_error("無法開啟印表機");
  // An inch is 25.4 mm, so at 600 dpi one millimetre becomes about 23.6 device units.
  const double scale = printer.resolution() / 25.4;
  for (int p = from; p <= to; ++p) {
    if (progress && !progress(p - from, to - from + 1)) {
      printer.abort();
      return false;
    }
    if (p > from) printer.newPage();
    painter.save();
    painter.scale(scale, scale);
    paint_page(painter, report, p - 1);
    painter.restore();
  }
  painter.end();
  return true;
}

}  // namespace report
