/*
 * Turns the JSON form of a layout into bands of text objects, and holds the helpers that clean
 * data texts and look up fields, bands and objects. Parsing runs from the page setup to the bands
 * and from each band to its objects, handing the font down from root to band to object. Missing
 * keys mostly fall back to defaults, while unknown words and wrongly typed numbers go through one
 * helper that throws std::runtime_error.
 */
#include "report/engine/report_template.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <stdexcept>

namespace report {
namespace {

// Marked noreturn so that a function such as enum_of may end in this call without returning a
// value.
[[noreturn]] void fail(const QString& what) {
  throw std::runtime_error(what.toStdString());
}

// A missing key gives the fallback, but a key that is present must match one of the names exactly,
// letter case included. A value that is not a string reads as empty and so fails as well.
template <typename E>
E enum_of(const QJsonObject& o, const char* key,
          std::initializer_list<std::pair<const char*, E>> names, E fallback) {
  if (!o.contains(key)) return fallback;
  const QString v = o.value(key).toString();
  for (const auto& [n, e] : names)
    if (v == QLatin1String(n)) return e;
  fail(QStringLiteral("unknown %1 \"%2\"").arg(key, v));
}

// The sides of an array are combined as bits: ["left", "top"] gives 1 | 4 = 5. A missing key has
// no array elements and so gives no frame.
unsigned frame_of(const QJsonValue& v) {
  if (v.isString() && v.toString() == "all") return all_sides;
  unsigned sides = no_side;
  for (const QJsonValue& s : v.toArray()) {
    const QString n = s.toString();
    if (n == "left")
      sides |= left_side;
    else if (n == "right")
      sides |= right_side;
    else if (n == "top")
      sides |= top_side;
    else if (n == "bottom")
      sides |= bottom_side;
    else
      fail("unknown frame side \"" + n + "\"");
  }
  return sides;
}

// Starts from the fallback and replaces just the attributes it finds, so a band with {"size": 12}
// keeps the family and style of the root font. A value of the wrong JSON type leaves the fallback
// in place too.
TextFont font_of(const QJsonObject& o, const TextFont& fallback) {
  TextFont f = fallback;
  if (!o.contains("font")) return f;
  const QJsonObject j = o.value("font").toObject();
  f.family = j.value("family").toString(f.family);
  f.size_pt = j.value("size").toDouble(f.size_pt);
  f.bold = j.value("bold").toBool(f.bold);
  f.italic = j.value("italic").toBool(f.italic);
  return f;
}

double number(const QJsonObject& o, const char* key, double fallback = 0) {
  const QJsonValue v = o.value(key);
  // Undefined also covers a missing parent, since toObject() then gives an empty object: a
  // template without "margins" keeps the default margins. A null or a quoted number is not
  // undefined and fails below.
  if (v.isUndefined()) return fallback;
  if (!v.isDouble()) fail(QStringLiteral("\"%1\" is not a number").arg(key));
  return v.toDouble();
}

TextObject object_of(const QJsonObject& o, const TextFont& default_font, const Band& band) {
  TextObject t;
  t.name = o.value("name").toString();
  t.left = number(o, "left");
  t.top = number(o, "top");
  t.width = number(o, "width");
  // Without a height the object reaches down to the designed bottom of its band: top 2 in a band
  // of 8 mm gives 6. The band's height must therefore be read before its objects.
  t.height = number(o, "height", band.height - t.top);
  t.text = o.value("text").toString();
  t.font = font_of(o, default_font);
  t.halign = enum_of<HAlign>(
      o, "halign", {{"left", HAlign::left}, {"center", HAlign::center}, {"right", HAlign::right}},
      HAlign::left);
  t.valign = enum_of<VAlign>(
      o, "valign", {{"top", VAlign::top}, {"center", VAlign::center}, {"bottom", VAlign::bottom}},
      VAlign::top);
  t.frame = frame_of(o.value("frame"));
  t.auto_width = o.value("auto_width").toBool();
  t.stretch = enum_of<Stretch>(
      o, "stretch", {{"none", Stretch::none}, {"text", Stretch::text}, {"band", Stretch::band}},
      Stretch::none);
  t.html = o.value("html").toBool();
  t.visible = o.value("visible").toBool(true);
  return t;
}

}  // namespace

// The first quoted part wins, so [Data."field"] gives field. Without quotes, outer blanks and one
// pair of brackets are removed, so [Page#] gives Page#.
QString field_of(const QString& reference) {
  static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
  const QRegularExpressionMatch m = quoted.match(reference);
  if (m.hasMatch()) return m.captured(1);
  QString r = reference.trimmed();
  if (r.startsWith('[') && r.endsWith(']')) r = r.mid(1, r.size() - 2);
  return r;
}

QString printable_text(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const char16_t u = c.unicode();
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
      // The last two code points of each plane, such as U+1FFFE and U+1FFFF, are noncharacters,
      // and the mask catches both. Kept or dropped, the pair is consumed as a unit by the extra
      // step of i.
      if ((code & 0xFFFE) != 0xFFFE) out += c, out += text.at(i + 1);
      ++i;
    } else if (c.isSurrogate() || u == '\r' || (u >= 0xFDD0 && u <= 0xFDEF) || u >= 0xFFFE) {
      // Dropping "\r" here while "\n" is kept below makes "\r\n" end as a single line break.
      continue;
    } else if (u == '\n' || u == QChar::LineSeparator || u == QChar::ParagraphSeparator) {
      out += '\n';
    } else if (u == '\t') {
      out += ' ';
    } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
      continue;
    } else {
      out += c;
    }
  }
  return out;
}

Template Template::from_json(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (doc.isNull()) fail("template: " + error.errorString());
  const QJsonObject root = doc.object();
  Template t;
  t.name = root.value("name").toString();
  t.two_pass = root.value("two_pass").toBool(true);
  t.data_source = root.value("data_source").toString();
  const QJsonObject page = root.value("page").toObject();
  t.page.width = number(page, "width", t.page.width);
  t.page.height = number(page, "height", t.page.height);
  t.page.paper_size = page.value("paper_size").toInt(t.page.paper_size);
  const QJsonObject margins = page.value("margins").toObject();
  t.page.margin_left = number(margins, "left", t.page.margin_left);
  t.page.margin_right = number(margins, "right", t.page.margin_right);
  t.page.margin_top = number(margins, "top", t.page.margin_top);
  t.page.margin_bottom = number(margins, "bottom", t.page.margin_bottom);
  t.page.frame_width = number(page, "frame_width", t.page.frame_width);
  const QJsonObject preview = root.value("preview").toObject();
  t.preview_zoom = preview.value("zoom").toInt(100);
  for (const QJsonValue& b : preview.value("buttons").toArray()) t.preview_buttons << b.toString();

  const TextFont default_font = font_of(root, TextFont{QStringLiteral("Serif"), 10});
  for (const QJsonValue& bv : root.value("bands").toArray()) {
    const QJsonObject bo = bv.toObject();
    Band band;
    band.name = bo.value("name").toString();
    band.kind = enum_of<BandKind>(bo, "kind",
                                  {{"report_title", BandKind::report_title},
                                   {"group_header", BandKind::group_header},
                                   {"master_data", BandKind::master_data},
                                   {"footer", BandKind::footer},
                                   {"page_footer", BandKind::page_footer}},
                                  BandKind::master_data);
    // The master_data fallback above is never kept: a missing kind is rejected here, where the
    // message can name the band.
    if (!bo.contains("kind")) fail("band " + band.name + " has no kind");
    band.height = number(bo, "height");
    band.condition = bo.value("condition").toString();
    if (band.kind == BandKind::group_header && band.condition.isEmpty())
      fail("group header " + band.name + " has no condition");
    band.keep_together = bo.value("keep_together").toBool();
    band.keep_header = bo.value("keep_header").toBool();
    band.stretch = bo.value("stretch").toBool();
    const TextFont band_font = font_of(bo, default_font);
    for (const QJsonValue& ov : bo.value("objects").toArray())
      band.objects.push_back(object_of(ov.toObject(), band_font, band));
    t.bands.push_back(std::move(band));
  }
  return t;
}

Template Template::from_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail("template " + path + ": " + file.errorString());
  return from_json(file.readAll());
}

// The pointer leads into the vectors of bands and objects, so it must not be held while either of
// them grows or shrinks. With duplicate names the first one in band order is found.
TextObject* Template::find_object(const QString& name) {
  for (Band& b : bands)
    for (TextObject& o : b.objects)
      if (o.name.compare(name, Qt::CaseInsensitive) == 0) return &o;
  return nullptr;
}

const TextObject* Template::find_object(const QString& name) const {
  // The other overload only searches, so casting const away here changes nothing in the template.
  return const_cast<Template*>(this)->find_object(name);
}

const Band* Template::find_band(const QString& name) const {
  for (const Band& b : bands)
    if (b.name.compare(name, Qt::CaseInsensitive) == 0) return &b;
  return nullptr;
}

}  // namespace report
