#include "report/engine/flow_layout.h"

#include <algorithm>
#include <cmath>

namespace report {
namespace {

constexpr double snap = 1.0;     // mm: edges this close are one grid line
constexpr double min_gap = 0.3;  // mm: smaller gaps between rows are dropped

bool is_blank(const PageItem& item) {
  if (!item.html.isEmpty()) return item.text().trimmed().isEmpty();
  for (const TextLine& l : item.lines)
    if (!l.text.trimmed().isEmpty()) return false;
  return true;
}

bool holds(const QRectF& outer, const QRectF& inner) {
  const double t = 0.5;
  return inner.left() >= outer.left() - t && inner.right() <= outer.right() + t &&
         inner.top() >= outer.top() - t && inner.bottom() <= outer.bottom() + t;
}

}  // namespace

double FlowPage::width() const {
  double w = 0;
  for (double c : widths) w += c;
  return w;
}

FlowPage flow_page(const PreparedPage& page, double reserve) {
  const std::vector<PageItem>& items = page.items;
  const int n = static_cast<int>(items.size());
  std::vector<int> box_of(n, -1);
  std::vector<std::vector<int>> inside(n);
  for (int b = 0; b < n; ++b) {
    if (items[b].frame == no_side || !is_blank(items[b])) continue;
    for (int k = 0; k < n; ++k)
      if (k != b && box_of[k] < 0 && !is_blank(items[k]) && holds(items[b].rect, items[k].rect)) {
        box_of[k] = b;
        inside[b].push_back(k);
      }
    std::sort(inside[b].begin(), inside[b].end(),
              [&](int x, int y) { return items[x].rect.top() < items[y].rect.top(); });
  }
  std::vector<int> shown;
  for (int i = 0; i < n; ++i)
    if (box_of[i] < 0 && !(is_blank(items[i]) && items[i].frame == no_side)) shown.push_back(i);

  FlowPage out;
  if (shown.empty()) return out;

  // The grid: every left and right edge, near ones taken as one.
  std::vector<double> edges;
  for (int i : shown) edges.push_back(items[i].rect.left()), edges.push_back(items[i].rect.right());
  std::sort(edges.begin(), edges.end());
  std::vector<double> lines;
  for (double e : edges)
    if (lines.empty() || e - lines.back() > snap) lines.push_back(e);
  auto line_of = [&](double x) {
    int best = 0;
    for (int k = 1; k < int(lines.size()); ++k)
      if (std::abs(lines[k] - x) < std::abs(lines[best] - x)) best = k;
    return best;
  };
  out.left = lines.front();
  for (size_t k = 1; k < lines.size(); ++k) out.widths.push_back(lines[k] - lines[k - 1]);
  const int columns = static_cast<int>(out.widths.size());

  // Rows: items whose heights overlap stand side by side.
  std::sort(shown.begin(), shown.end(), [&](int a, int b) {
    const QRectF ra = items[a].rect, rb = items[b].rect;
    return std::abs(ra.top() - rb.top()) > 0.01 ? ra.top() < rb.top() : ra.left() < rb.left();
  });
  struct Band {
    double top, bottom;
    std::vector<int> items;
  };
  std::vector<Band> bands;
  for (int i : shown) {
    const QRectF r = items[i].rect;
    if (bands.empty() || r.top() >= bands.back().bottom - 0.05)
      bands.push_back({r.top(), r.bottom(), {}});
    bands.back().items.push_back(i);
    bands.back().bottom = std::max(bands.back().bottom, r.bottom());
  }
  out.top = bands.front().top;
  double y = out.top;
  for (const Band& band : bands) {
    if (band.top - y > min_gap) out.rows.push_back({band.top - y, true, {{0, columns, -1, {}}}});
    std::vector<int> rest = band.items;
    std::sort(rest.begin(), rest.end(),
              [&](int a, int b) { return items[a].rect.left() < items[b].rect.left(); });
    // Items that overlap one another across columns go to rows of their own.
    bool first = true;
    while (!rest.empty()) {
      FlowRow row;
      std::vector<int> later;
      int at = 0;
      double bottom = band.top;
      // A text alone in its row without a frame (a title line) takes the whole
      // row, so that a reader's wider font does not break it.
      // Its alignment keeps it where it stood: a centred one spans the row, a
      // left-aligned one runs to the row's end, a right-aligned one from its start.
      const bool alone = rest.size() == 1 && items[rest.front()].frame == no_side;
      for (int i : rest) {
        const HAlign align = items[i].halign;
        int c0 = line_of(items[i].rect.left());
        int c1 = std::max(c0 + 1, line_of(items[i].rect.right()));
        if (alone && align != HAlign::left) c0 = 0;
        if (alone && align != HAlign::right) c1 = columns;
        if (c0 < at || c1 > columns) {
          later.push_back(i);
          continue;
        }
        if (c0 > at) row.cells.push_back({at, c0 - at, -1, {}});
        row.cells.push_back({c0, c1 - c0, i, inside[i]});
        at = c1;
        bottom = std::max(bottom, items[i].rect.bottom());
      }
      if (at < columns) row.cells.push_back({at, columns - at, -1, {}});
      row.height = first ? band.bottom - band.top : bottom - band.top;
      out.rows.push_back(std::move(row));
      if (later.size() == rest.size()) break;  // cannot happen with a sound grid
      rest = std::move(later);
      first = false;
    }
    y = band.bottom;
  }

  std::vector<FlowRow*> spacers;
  for (FlowRow& r : out.rows)
    if (r.spacer) spacers.push_back(&r);
  std::sort(spacers.begin(), spacers.end(),
            [](const FlowRow* a, const FlowRow* b) { return a->height > b->height; });
  for (FlowRow* r : spacers) {
    const double take = std::min(reserve, r->height - min_gap);
    if (take <= 0) break;
    r->height -= take;
    reserve -= take;
  }
  return out;
}

}  // namespace report
