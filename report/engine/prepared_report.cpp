/*
 * Turns a prepared report into compact JSON and back, so that its finished layout can be kept in a
 * file. The two directions mirror each other: a key or array position written by to_json must be
 * read the same way in from_json. Reading is strict about the format name, the rectangles and the
 * rich text, which raise std::runtime_error, and lenient elsewhere, where missing values fall back
 * to defaults. The report is built in a local object, so a failed read yields no half-filled
 * result.
 */
#include "report/engine/prepared_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace report {
namespace {

const char* const format_name = "cuili-prepared-report";

QJsonArray rect_json(const QRectF& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

// A value that is no array reads as an empty one and so fails the size check too; an element that
// is no number reads as 0.
QRectF rect_of(const QJsonValue& v) {
  const QJsonArray a = v.toArray();
  if (a.size() != 4) throw std::runtime_error("not a prepared report: a rectangle is damaged");
  return QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
}

// Rich text of a prepared report holds only the simple tags the layout writes;
// anything else (pictures, links) is refused rather than drawn.
bool foreign_markup(const QString& html) {
  // Matches a "<" that does not begin one of the listed tags, in exactly this spelling: "<b>",
  // "</font>" and "<br/>" pass, while "<br>", "<B>", "<img" and a bare "<" count as foreign.
  static const QRegularExpression foreign(
      QStringLiteral("<(?!/?(?:b|i|u|sub|sup|font)>|br/>|font color=\"[#0-9a-zA-Z]+\">)"));
  return html.contains(foreign);
}

}  // namespace

QByteArray PreparedReport::to_json() const {
  QJsonArray page_list;
  for (const PreparedPage& p : pages) {
    QJsonArray items;
    for (const PageItem& i : p.items) {
      QJsonArray lines;
      // A line is stored by position (text, x, baseline, width), so the order here is part of the
      // file format.
      for (const TextLine& l : i.lines) lines.append(QJsonArray{l.text, l.x, l.baseline, l.width});
      items.append(QJsonObject{
          {"name", i.name},
          {"rect", rect_json(i.rect)},
          {"font", QJsonArray{i.font.family, i.font.size_pt, i.font.bold, i.font.italic}},
          {"halign", int(i.halign)},
          {"valign", int(i.valign)},
          {"frame", int(i.frame)},
          {"line_height", i.line_height},
          {"lines", lines},
          {"html", i.html},
          {"html_top", i.html_top}});
    }
    page_list.append(items);
  }
  const QJsonObject setup{{"width", page.width},
                          {"height", page.height},
                          {"paper_size", page.paper_size},
                          {"margins", QJsonArray{page.margin_left, page.margin_right,
                                                 page.margin_top, page.margin_bottom}},
                          {"frame_width", page.frame_width}};
  return QJsonDocument(QJsonObject{{"format", format_name}, {"page", setup}, {"pages", page_list}})
      .toJson(QJsonDocument::Compact);
}

PreparedReport PreparedReport::from_json(const QByteArray& json) {
  const QJsonObject root = QJsonDocument::fromJson(json).object();
  // Text that is not JSON parses to an empty object, whose format is empty, so it is refused here
  // as well.
  if (root.value("format").toString() != QLatin1String(format_name))
    throw std::runtime_error("not a prepared report");
  PreparedReport r;
  const QJsonObject setup = root.value("page").toObject();
  // A missing setting keeps the default that PageSetup starts with.
  r.page.width = setup.value("width").toDouble(r.page.width);
  r.page.height = setup.value("height").toDouble(r.page.height);
  r.page.paper_size = setup.value("paper_size").toInt(r.page.paper_size);
  const QJsonArray margins = setup.value("margins").toArray();
  // Margins are taken as a complete set of four or left at their defaults.
  if (margins.size() == 4) {
    r.page.margin_left = margins[0].toDouble();
    r.page.margin_right = margins[1].toDouble();
    r.page.margin_top = margins[2].toDouble();
    r.page.margin_bottom = margins[3].toDouble();
  }
  r.page.frame_width = setup.value("frame_width").toDouble(r.page.frame_width);
  for (const QJsonValue& pv : root.value("pages").toArray()) {
    PreparedPage page;
    for (const QJsonValue& iv : pv.toArray()) {
      const QJsonObject o = iv.toObject();
      PageItem i;
      i.name = o.value("name").toString();
      i.rect = rect_of(o.value("rect"));
      const QJsonArray font = o.value("font").toArray();
      i.font = {font.at(0).toString(), font.at(1).toDouble(10), font.at(2).toBool(),
                font.at(3).toBool()};
      // The clamp keeps a number from the file within the three alignments before the cast: 7
      // becomes 2, -1 becomes 0.
      i.halign = static_cast<HAlign>(std::clamp(o.value("halign").toInt(), 0, 2));
      i.valign = static_cast<VAlign>(std::clamp(o.value("valign").toInt(), 0, 2));
      // The mask drops bits that name no side.
      i.frame = static_cast<unsigned>(o.value("frame").toInt()) & all_sides;
      i.line_height = o.value("line_height").toDouble();
      for (const QJsonValue& lv : o.value("lines").toArray()) {
        const QJsonArray l = lv.toArray();
        i.lines.push_back(
            {l.at(0).toString(), l.at(1).toDouble(), l.at(2).toDouble(), l.at(3).toDouble()});
      }
      i.html = o.value("html").toString();
      if (foreign_markup(i.html)) throw std::runtime_error("not a prepared report: foreign markup");
      i.html_top = o.value("html_top").toDouble();
      page.items.push_back(std::move(i));
    }
    r.pages.push_back(std::move(page));
  }
  return r;
}

}  // namespace report
