/*
 * Lays out a report template over its records and yields finished pages. The first pass prints
 * titles, group headers, records and footers into band instances with positions relative to their
 * own band; paginate then moves them onto pages, cutting them where needed. Only then is the page
 * count known, so page numbers in the body travel as mark characters until the second pass, which
 * fills them in and prints the page footers. Hooks can hide or change each band and object through
 * a PrintContext while it is printed.
 */
#include "report/engine/report_engine.h"

#include <QRegularExpression>
#include <algorithm>

#include "report/engine/text_measure.h"

namespace report {

// One band as printed for one record: its height and items, relative to the
// band's top edge, with what the pagination must respect.
struct Engine::Instance {
  double height = 0;
  std::vector<PageItem> items;
  bool keep_with_next = false;  // a group header that must not end a page
  int keep_until = -1;          // keep-together: last instance of its group
  int level = -1;               // group level of a header
};

// Gives an empty string without data or at row -1, the row passed when there are no records.
QString PrintContext::value(const QString& field) const {
  return data_ && row >= 0 ? data_->value(row, field) : QString();
}

// The pointer leads into the copy of the band's objects made for this printing, so changes through
// it do not reach the next record. It must not be kept after the hook returns.
TextObject* PrintContext::object(const QString& name) {
  if (!objects_) return nullptr;
  for (TextObject& o : *objects_)
    if (o.name.compare(name, Qt::CaseInsensitive) == 0) return &o;
  return nullptr;
}

const TextObject* PrintContext::template_object(const QString& name) const {
  return template_ ? template_->find_object(name) : nullptr;
}

// Replaces bracketed references: page number, page count, or a quoted field name looked up in the
// current record. Other bracketed text stays as it is, so "[x]" remains "[x]". Page or total of 0
// means not yet known and puts in a mark character for fill_page_marks.
QString expand_text(const QString& text, const DataSource* data, int row, int page, int total) {
  if (!text.contains('[')) return text;
  static const QRegularExpression ref(QStringLiteral("\\[\\s*([^\\[\\]]*?)\\s*\\]"));
  QString out;
  qsizetype last = 0;
  for (auto it = ref.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString inner = m.captured(1);
    QString value = m.captured(0);
    if (inner.compare("Page#", Qt::CaseInsensitive) == 0) {
      value = page > 0 ? QString::number(page) : QString(QChar(page_mark));
    } else if (inner.compare("TotalPages#", Qt::CaseInsensitive) == 0) {
      value = total > 0 ? QString::number(total) : QString(QChar(total_mark));
    } else if (inner.contains('"')) {
      value = data && row >= 0 ? printable_text(data->value(row, field_of(inner))) : QString();
    }
    out += text.mid(last, m.capturedStart() - last) + value;
    last = m.capturedEnd();
  }
  return out + text.mid(last);
}

QString fill_page_marks(QString text, int page, int total) {
  return text.replace(QChar(page_mark), QString::number(page))
      .replace(QChar(total_mark), QString::number(total));
}

void Engine::run_hook(const QString& name, PrintContext& ctx) {
  const auto it = hooks_.constFind(name.toLower());
  if (it != hooks_.constEnd() && *it) (*it)(ctx);
}

// Prints one band for one record; false means its hook hid it, and `out` is then left alone. The
// band's hook runs before its objects are looked at, so it can still change them, and each
// object's own hook runs just before that object is measured.
bool Engine::print_band(const Band& band, int row, int pass, int page, int total, Instance& out) {
  std::vector<TextObject> objects = band.objects;
  PrintContext ctx;
  ctx.pass = pass;
  ctx.page = page;
  ctx.total_pages = total;
  ctx.row = row;
  ctx.template_ = &template_;
  ctx.data_ = data_;
  ctx.objects_ = &objects;
  run_hook(band.name, ctx);
  if (!ctx.visible) return false;

  out = Instance{};
  double bottom = band.height;
  std::vector<const TextObject*> printed;
  for (TextObject& o : objects) {
    // The same context serves the whole band, so one object's hidden state has to be cleared
    // before the next hook.
    ctx.visible = true;
    run_hook(o.name, ctx);
    if (!ctx.visible || !o.visible) continue;
    PageItem item;
    item.name = o.name;
    item.font = o.font;
    item.halign = o.halign;
    item.valign = o.valign;
    item.frame = o.frame;
    item.line_height = line_height_mm(o.font);
    const QString text =
        o.literal ? printable_text(o.text) : expand_text(o.text, data_, row, page, total);
    double left = o.left, width = o.width;
    if (o.html) {
      item.html = sanitize_html(text);
    } else {
      MeasuredText m = measure_plain(text, o.font, o.auto_width ? 0 : o.width);
      item.lines = std::move(m.lines);
      if (o.auto_width) {
        // The box shrinks or grows around its text while its alignment point stays put. With a
        // template width of 40 and a needed width of 30, a centred box moves right by 5 and a
        // right-aligned one by 10.
        width = m.natural_width + 2 * gap_x;
        if (o.halign == HAlign::center) left += (o.width - width) / 2;
        if (o.halign == HAlign::right) left += o.width - width;
      }
    }
    double height = o.height;
    item.rect = QRectF(template_.page.margin_left + left, o.top, width, height);
    if (o.stretch != Stretch::none) height = std::max(height, content_height(item));
    item.rect.setHeight(height);
    // A band that does not stretch keeps its template height, even when an item in it grows
    // taller.
    if (band.stretch) bottom = std::max(bottom, o.top + height);
    out.items.push_back(std::move(item));
    // Hidden objects are skipped in both lists, so printed[i] remains the source of out.items[i].
    printed.push_back(&o);
  }
  out.height = bottom;
  // A second loop, since the band's bottom is known only after the last object. If a band grows to
  // 12, an item at top 1 that stretches with the band gets a height of 11. Text is placed last, in
  // the final rectangle.
  for (size_t i = 0; i < out.items.size(); ++i) {
    PageItem& item = out.items[i];
    if (printed[i]->stretch == Stretch::band)
      item.rect.setHeight(std::max(item.rect.height(), bottom - item.rect.top()));
    place_text(item);
  }
  return true;
}

namespace {

// The parts of an item cut `cut` mm below its band's top, between lines of
// text: the head keeps what fits above the cut, the tail (moved to the top of
// its band) the rest. The cut edge has no frame line.
std::pair<PageItem, PageItem> split_item(const PageItem& item, double cut) {
  PageItem head = item, tail = item;
  const double t = item.rect.top();
  head.rect.setHeight(cut - t);
  head.frame &= ~unsigned(bottom_side);
  tail.frame &= ~unsigned(top_side);
  tail.rect.moveTop(0);
  const double room = cut - t;
  if (item.html.isEmpty()) {
    const double first = first_line_top(item);
    // Counts the whole lines above the cut: with the first line at 1, a line height of 4 and room
    // for 10, two lines end at 9 and fit, while a third would end at 13.
    size_t fit = 0;
    while (fit < item.lines.size() && first + (fit + 1) * item.line_height <= room + 1e-6) ++fit;
    head.lines.assign(item.lines.begin(), item.lines.begin() + fit);
    tail.lines.assign(item.lines.begin() + fit, item.lines.end());
  } else {
    const QStringList parts = html_lines(item.html);
    double used = item.html_top;
    qsizetype fit = 0;
    while (fit < parts.size()) {
      const double h = measure_html(parts[fit], item.font, item.rect.width());
      if (used + h > room + 1e-6) break;
      used += h;
      ++fit;
    }
    head.html = parts.mid(0, fit).join("<br/>");
    tail.html = parts.mid(fit).join("<br/>");
    // A space rather than nothing, because an empty html string marks an item as plain text.
    if (head.html.isEmpty()) head.html = QStringLiteral(" ");
    if (tail.html.isEmpty()) tail.html = QStringLiteral(" ");
  }
  // The tail takes the height left below the cut, or more if its lines need it, since a line that
  // straddled the cut moves over whole.
  tail.rect.setHeight(std::max(item.rect.bottom() - cut, content_height(tail)));
  place_text(tail);
  return {head, tail};
}

}  // namespace

// Items entirely above the cut go to the head, those entirely below move up by `cut` into the
// tail, and those across it are divided. The two heights can add up to more than the original,
// because the tail grows with the lines pushed into it.
std::pair<Engine::Instance, Engine::Instance> Engine::split(const Instance& inst, double cut) {
  Instance head, tail;
  head.height = cut;
  tail.height = inst.height - cut;
  for (PageItem item : inst.items) {
    if (item.rect.bottom() <= cut + 1e-6) {
      head.items.push_back(std::move(item));
    } else if (item.rect.top() >= cut - 1e-6) {
      item.rect.translate(0, -cut);
      tail.items.push_back(std::move(item));
    } else {
      auto [h, t] = split_item(item, cut);
      head.items.push_back(std::move(h));
      tail.height = std::max(tail.height, t.rect.bottom());
      tail.items.push_back(std::move(t));
    }
  }
  return {std::move(head), std::move(tail)};
}

// Consumes the body, moving its instances onto pages and their items to positions on the paper.
// With a height of 297, margins of 10 and a footer of 8, bands may reach down to 279.
std::vector<std::vector<Engine::Instance>> Engine::paginate(std::vector<Instance>& body,
                                                            double page_footer) {
  const PageSetup& pg = template_.page;
  const double top = pg.margin_top;
  const double bottom = pg.height - pg.margin_bottom - page_footer;
  const double room = bottom - top;
  // There is a page from the start, so an empty body still gives one blank page.
  std::vector<std::vector<Instance>> pages(1);
  double y = top;
  auto height_of = [&](size_t from, size_t to) {
    double h = 0;
    for (size_t k = from; k <= to && k < body.size(); ++k) h += body[k].height;
    return h;
  };
  auto new_page = [&] {
    pages.emplace_back();
    y = top;
  };
  auto place = [&](Instance&& inst) {
    for (PageItem& item : inst.items) item.rect.translate(0, y);
    y += inst.height;
    pages.back().push_back(std::move(inst));
  };
  for (size_t i = 0; i < body.size(); ++i) {
    double need = body[i].height;
    if (body[i].keep_until > static_cast<int>(i)) {
      const double span = height_of(i, body[i].keep_until);
      // A group too tall for a page cannot be kept together and simply flows on.
      if (span <= room) need = std::max(need, span);
    }
    if (body[i].keep_with_next) {
      // Follows consecutive headers to the first band after them, so nested headers move to the
      // next page along with that band.
      size_t j = i;
      while (j + 1 < body.size() && body[j].keep_with_next) ++j;
      const double chain = height_of(i, j);
      if (chain <= room) need = std::max(need, chain);
    }
    // A band taller than a whole page starts where it is and continues on the
    // next pages; any other band that does not fit starts a new page.
    const bool oversize = body[i].height > room + 1e-6;
    // An empty page is never left for a new one, as that would produce a blank page without
    // gaining room.
    if (!oversize && y + need > bottom + 1e-6 && !pages.back().empty()) new_page();
    Instance inst = std::move(body[i]);
    while (inst.height > bottom - y + 1e-6) {
      auto [head, tail] = split(inst, bottom - y);
      // If the tail is no shorter than the whole, the cut gained nothing. The band is tried again
      // on a fresh page; already on one, it is printed whole, which also keeps this loop from
      // running forever.
      if (tail.height >= inst.height - 1e-6) {  // no line fits above the cut
        if (pages.back().empty()) break;        // not even on a page of its own: print it whole
        new_page();
        continue;
      }
      place(std::move(head));
      new_page();
      inst = std::move(tail);
    }
    place(std::move(inst));
  }
  return pages;
}

std::optional<PreparedReport> Engine::prepare(const Progress& progress) {
  std::vector<const Band*> titles, headers, footers;
  const Band* master = nullptr;
  const Band* page_footer = nullptr;
  for (const Band& b : template_.bands) {
    switch (b.kind) {
      case BandKind::report_title:
        titles.push_back(&b);
        break;
      case BandKind::group_header:
        headers.push_back(&b);
        break;
      case BandKind::master_data:
        // The first master band is used and later ones are ignored, whereas for page footers the
        // last one wins.
        if (!master) master = &b;
        break;
      case BandKind::footer:
        footers.push_back(&b);
        break;
      case BandKind::page_footer:
        page_footer = &b;
        break;
    }
  }
  const int rows = data_ && master ? data_->row_count() : 0;
  const int total_work = rows + 1;

  // Pass 1: the body, band by band, record by record.
  std::vector<Instance> body;
  // Reused for each band: print_band resets it on success, so having been moved from does no harm.
  Instance inst;
  for (const Band* b : titles)
    if (print_band(*b, rows > 0 ? 0 : -1, 1, 0, 0, inst)) body.push_back(std::move(inst));
  std::vector<QString> fields, previous(headers.size());
  for (const Band* h : headers) fields.push_back(field_of(h->condition));
  std::vector<int> open_header(headers.size(), -1);
  // Ends the group at the newest instance in the body, so it must run before the next header of
  // that level is added.
  auto close_group = [&](size_t level) {
    const int at = open_header[level];
    if (at >= 0 && headers[level]->keep_together) body[at].keep_until = int(body.size()) - 1;
    open_header[level] = -1;
  };
  for (int row = 0; row < rows; ++row) {
    if (progress && row % 100 == 0 && !progress(row, total_work)) return std::nullopt;
    // The outermost level whose value changed. The levels inside it start anew as well, even with
    // equal values: a new country prints its city header again although the city has the same
    // name.
    size_t changed = headers.size();
    for (size_t level = 0; level < headers.size(); ++level) {
      const QString v = data_->value(row, fields[level]);
      if (row == 0 || v != previous[level]) changed = std::min(changed, level);
      previous[level] = v;
    }
    for (size_t level = headers.size(); level-- > changed;) close_group(level);
    for (size_t level = changed; level < headers.size(); ++level) {
      // A hidden header leaves open_header at -1, so there is no instance to carry keep-together
      // for that group.
      if (!print_band(*headers[level], row, 1, 0, 0, inst)) continue;
      inst.level = int(level);
      inst.keep_with_next = master->keep_header;
      open_header[level] = int(body.size());
      body.push_back(std::move(inst));
    }
    if (print_band(*master, row, 1, 0, 0, inst)) body.push_back(std::move(inst));
  }
  // The last groups close before the footers are printed, which keeps the footers out of their
  // keep-together spans.
  for (size_t level = headers.size(); level-- > 0;) close_group(level);
  for (const Band* b : footers)
    if (print_band(*b, rows - 1, 1, 0, 0, inst)) body.push_back(std::move(inst));

  // The height reserved here is the page footer's template height, the same one that sets
  // footer_top below; the two must agree.
  auto laid = paginate(body, page_footer ? page_footer->height : 0);

  // Pass 2: the page count is known; page footers and page numbers.
  PreparedReport out;
  out.page = template_.page;
  const int total = static_cast<int>(laid.size());
  const double footer_top = template_.page.height - template_.page.margin_bottom -
                            (page_footer ? page_footer->height : 0);
  for (int p = 0; p < total; ++p) {
    PreparedPage page;
    for (Instance& placed : laid[p])
      for (PageItem& item : placed.items) {
        // Page numbers in body bands are known only now.
        for (TextLine& line : item.lines) line.text = fill_page_marks(line.text, p + 1, total);
        item.html = fill_page_marks(item.html, p + 1, total);
        page.items.push_back(std::move(item));
      }
    // Page footers see the last record on each page, and real page numbers instead of marks.
    if (page_footer && print_band(*page_footer, rows - 1, 2, p + 1, total, inst)) {
      for (PageItem& item : inst.items) {
        item.rect.translate(0, footer_top);
        page.items.push_back(std::move(item));
      }
    }
    out.pages.push_back(std::move(page));
  }
  // Cancelling at this last call still discards the finished report.
  if (progress && !progress(total_work, total_work)) return std::nullopt;
  return out;
}

}  // namespace report
