/*
 * Measures, breaks, places and draws the text of page items. Plain text is cut into lines by
 * measure_plain, gets its x and baseline from place_text once the item's rectangle is final, and
 * is then drawn line by line. Rich text is first reduced to a few tags and then laid out anew by a
 * text document each time it is measured or drawn. Lines keep no layout, so drawing and marking
 * rebuild one from the same font, and both depend on place_text having run.
 */
#include "report/engine/text_measure.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

#include "report/engine/pdf_file.h"

namespace report {
namespace {

// Where an ideograph's em box sits above the baseline; centring the em box in
// the line keeps Chinese text in the middle of a framed cell.
constexpr double em_ascent = 0.88;
constexpr double line_factor = 1.15;

// A point is 1/72 inch, so 10 pt gives 10 * 25.4 / 72 * 100 = 352.8 units. The callers round this
// to 353, and all must round alike for lines and glyphs to agree.
double font_px(const TextFont& face) {
  return face.size_pt * 25.4 / 72.0 * units_per_mm;
}

// Measuring and drawing both set up their document here, so they wrap alike. The document's own
// margin is zero because the gaps are accounted for outside it. The width stays at least one unit,
// since a negative one would turn wrapping off.
QTextDocument* html_document(QTextDocument& doc, const QString& html, const TextFont& font,
                             double width) {
  doc.setDocumentMargin(0);
  doc.setDefaultFont(layout_font(font));
  doc.setHtml(html);
  doc.setTextWidth(std::max(1.0, (width - 2 * gap_x) * units_per_mm));
  return &doc;
}

}  // namespace

QString PageItem::text() const {
  if (!html.isEmpty()) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText().replace(QChar::LineSeparator, '\n');
  }
  // One "\n" between lines is what text_marks counts on when it turns an offset into a line.
  QStringList parts;
  for (const TextLine& l : lines) parts << l.text;
  return parts.join('\n');
}

QString PreparedReport::page_text(int page) const {
  QStringList parts;
  for (const PageItem& item : pages.at(page).items) parts << item.text();
  return parts.join('\n');
}

QFont layout_font(const TextFont& face) {
  QFont f(face.family);
  // Qt accepts no pixel size below 1, so a tiny or zero point size is raised to it.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(font_px(face)))));
  f.setBold(face.bold);
  f.setItalic(face.italic);
  // Hinting would fit glyph widths to a pixel grid and make the measured widths depend on the
  // device.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

// Built on the same rounded size as layout_font: 10 pt gives 353 * 1.15 / 100 = 4.06 mm.
double line_height_mm(const TextFont& face) {
  return std::lround(font_px(face)) * line_factor / units_per_mm;
}

MeasuredText measure_plain(const QString& text, const TextFont& font, double wrap_width) {
  MeasuredText out;
  const QFont f = layout_font(font);
  // The gaps on both sides come off first: a wrap width of 50 mm leaves (50 - 1) * 100 = 4900
  // units. Zero stands for no wrapping.
  const double width_units = wrap_width > 0 ? (wrap_width - 2 * gap_x) * units_per_mm : 0;
  QString clean = text;
  clean.remove('\r');
  for (const QString& paragraph : clean.split('\n')) {
    // An empty paragraph still takes a line, so blank lines and a trailing "\n" keep their height,
    // and an empty text yields one empty line.
    if (paragraph.isEmpty()) {
      out.lines.push_back({});
      continue;
    }
    QTextLayout layout(paragraph, f);
    QTextOption option;
    option.setWrapMode(width_units > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                       : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // Each line needs its width before the next createLine, which goes on where this one ended.
      // Without wrapping the width is set far beyond what a page holds, so the paragraph stays on
      // one line.
      line.setLineWidth(width_units > 0 ? std::max(1.0, width_units) : 1e9);
      TextLine tl;
      tl.text = paragraph.mid(line.textStart(), line.textLength());
      if (width_units > 0) {
        // A wrapped line drops the spaces it broke at.
        while (tl.text.endsWith(' ') && line.textStart() + line.textLength() < paragraph.size())
          tl.text.chop(1);
      }
      tl.width = line.naturalTextWidth() / units_per_mm;
      out.natural_width = std::max(out.natural_width, tl.width);
      out.lines.push_back(tl);
    }
    layout.endLayout();
  }
  return out;
}

// Goes through the text once with a stack of open tags. A closing tag is written only when it
// matches the innermost open one and is dropped otherwise, and tags still open at the end are
// closed in reverse order: "<b><i>x</b>" becomes "<b><i>x</i></b>".
QString sanitize_html(const QString& text) {
  // The leading \G ties a match to position i; without it the search would find a later tag and
  // skip the text before it.
  static const QRegularExpression tag(
      QStringLiteral("\\G<(/?)(b|i|u|sub|sup|br|font)\\b\\s*(?:color\\s*=\\s*[\"']?(#[0-9a-fA-F]"
                     "{3,6}|[a-zA-Z]+)[\"']?)?\\s*/?>"),
      QRegularExpression::CaseInsensitiveOption);
  QString out;
  QStringList open;
  QString clean = text;
  clean.remove('\r');
  for (qsizetype i = 0; i < clean.size();) {
    const QChar c = clean.at(i);
    if (c == '<') {
      const QRegularExpressionMatch m = tag.match(clean, i);
      if (m.hasMatch()) {
        const QString name = m.captured(2).toLower();
        if (name == "br") {
          out += "<br/>";
        } else if (m.captured(1).isEmpty()) {
          // Tags are written anew, not copied, so a colour survives only on font and comes out
          // quoted: <FONT color=red> gives <font color="red">.
          out += name == "font" && !m.captured(3).isEmpty()
                     ? "<font color=\"" + m.captured(3) + "\">"
                     : "<" + name + ">";
          open << name;
        } else if (!open.isEmpty() && open.last() == name) {
          out += "</" + name + ">";
          open.removeLast();
        }
        i += m.capturedLength();
        continue;
      }
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      out += "<br/>";
    } else {
      out += c;
    }
    ++i;
  }
  while (!open.isEmpty()) out += "</" + open.takeLast() + ">";
  return out;
}

// Tags in force at a break are closed in that part and opened again in the next: "<b>a<br/>b</b>"
// gives "<b>a</b>" and "<b>b</b>". The input must come from sanitize_html, because a closing tag
// here removes the last opening one without comparing names.
QStringList html_lines(const QString& html) {
  static const QRegularExpression token(QStringLiteral("<br/>|<(/?)(b|i|u|sub|sup|font)[^>]*>"));
  QStringList parts;
  QStringList open;  // the opening tags in force
  QString current;
  qsizetype last = 0;
  for (auto it = token.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    current += html.mid(last, m.capturedStart() - last);
    last = m.capturedEnd();
    if (m.captured(0) == QLatin1String("<br/>")) {
      // Closes from the innermost tag outwards. The name is cut at the first blank or ">", so
      // <font color="red"> closes as </font>.
      for (qsizetype k = open.size(); k-- > 0;)
        current += "</" + open[k].mid(1).section(QRegularExpression("[ >]"), 0, 0) + ">";
      parts << current;
      current = open.join(QString());
    } else {
      current += m.captured(0);
      if (m.captured(1).isEmpty())
        open << m.captured(0);
      else if (!open.isEmpty())
        open.removeLast();
    }
  }
  parts << current + html.mid(last);
  return parts;
}

double measure_html(const QString& html, const TextFont& font, double width) {
  QTextDocument doc;
  html_document(doc, html, font, width);
  return doc.size().height() / units_per_mm;
}

double content_height(const PageItem& item) {
  if (!item.html.isEmpty())
    return measure_html(item.html, item.font, item.rect.width()) + 2 * gap_y;
  return item.lines.size() * item.line_height + 2 * gap_y;
}

void place_text(PageItem& item) {
  const double needed = content_height(item) - 2 * gap_y;
  // Negative when the content is taller than the rectangle: centred text then spills over both
  // edges equally, bottom-aligned text over the top.
  const double free = item.rect.height() - 2 * gap_y - needed;
  double top = gap_y;
  if (item.valign == VAlign::center) top += free / 2;
  if (item.valign == VAlign::bottom) top += free;
  if (!item.html.isEmpty()) {
    item.html_top = top;
    return;
  }
  const double em = std::lround(font_px(item.font)) / units_per_mm;
  for (TextLine& line : item.lines) {
    const double room = item.rect.width() - 2 * gap_x - line.width;
    line.x = gap_x + (item.halign == HAlign::center  ? room / 2
                      : item.halign == HAlign::right ? room
                                                     : 0);
    // Centres the em box in the line: with a 10 pt font and lines of 4.06 mm, the baseline lies
    // (4.06 - 3.53) / 2 + 3.53 * 0.88 = 3.37 mm below the line's top.
    line.baseline = top + (item.line_height - em) / 2 + em * em_ascent;
    top += item.line_height;
  }
}

// Solves the baseline formula of place_text for the top, so the two must change together.
double first_line_top(const PageItem& item) {
  if (!item.html.isEmpty()) return item.html_top;
  if (item.lines.empty()) return gap_y;
  const double em = std::lround(font_px(item.font)) / units_per_mm;
  return item.lines.front().baseline - (item.line_height - em) / 2 - em * em_ascent;
}

std::vector<QRectF> text_marks(const PageItem& item, qsizetype at, qsizetype length) {
  std::vector<QRectF> marks;
  const QRectF r = item.rect;
  if (!item.html.isEmpty()) {
    marks.push_back(r.adjusted(gap_x, item.html_top, -gap_x, -gap_y));
    return marks;
  }
  const QFont font = layout_font(item.font);
  const double em = std::lround(font_px(item.font)) / units_per_mm;
  qsizetype start = 0;  // of the line within text(): lines are joined by one "\n"
  for (const TextLine& line : item.lines) {
    // For the lines "abc" and "de", at 2 with length 3 gives 2 to 3 in the first and, as the
    // second starts at 4, 0 to 1 there: "c" and "d" are marked. A line outside the range ends with
    // from >= to and gets no mark.
    const qsizetype from = std::max(at, start) - start;
    const qsizetype to = std::min(at + length, start + line.text.size()) - start;
    if (from < to) {
      QTextLayout layout(line.text, font);
      layout.beginLayout();
      QTextLine l = layout.createLine();
      l.setLineWidth(1e9);
      layout.endLayout();
      const double left = l.cursorToX(static_cast<int>(from)) / units_per_mm;
      const double right = l.cursorToX(static_cast<int>(to)) / units_per_mm;
      const double top = line.baseline - em * em_ascent - (item.line_height - em) / 2;
      marks.emplace_back(r.left() + line.x + left, r.top() + top, right - left, item.line_height);
    }
    start += line.text.size() + 1;
  }
  return marks;
}

void draw_item(QPainter& p, const PageItem& item, double frame_width, GlyphTexts* record) {
  const QRectF r = item.rect;
  if (item.frame != no_side) {
    // Square caps lengthen each line by half its width at both ends, so sides that meet fill their
    // corner.
    p.setPen(QPen(Qt::black, frame_width, Qt::SolidLine, Qt::SquareCap));
    if (item.frame & left_side) p.drawLine(r.topLeft(), r.bottomLeft());
    if (item.frame & right_side) p.drawLine(r.topRight(), r.bottomRight());
    if (item.frame & top_side) p.drawLine(r.topLeft(), r.topRight());
    if (item.frame & bottom_side) p.drawLine(r.bottomLeft(), r.bottomRight());
  }
  p.save();
  p.translate(r.topLeft());
  // From here coordinates are in the units the fonts are sized in; the frame above was drawn in
  // millimetres.
  p.scale(1 / units_per_mm, 1 / units_per_mm);
  if (!item.html.isEmpty()) {
    QTextDocument doc;
    html_document(doc, item.html, item.font, r.width());
    p.translate(gap_x * units_per_mm, item.html_top * units_per_mm);
    QAbstractTextDocumentLayout::PaintContext ctx;
    // Text without a colour of its own takes the palette's, which may be light under a dark
    // desktop theme.
    ctx.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&p, ctx);
    if (record)
      for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.layout()) record->record(*b.layout(), b.text());
  } else {
    // Drawn from the layout's own glyphs, so that the record names exactly the
    // glyphs on the page.
    const QFont font = layout_font(item.font);
    p.setPen(Qt::black);
    for (const TextLine& line : item.lines) {
      if (line.text.isEmpty()) continue;
      QTextLayout layout(line.text, font);
      QTextOption option;
      option.setWrapMode(QTextOption::NoWrap);
      layout.setTextOption(option);
      layout.beginLayout();
      QTextLine l = layout.createLine();
      l.setLineWidth(1e9);
      layout.endLayout();
      // Glyph positions count from the top of the layout, where the baseline lies one ascent down.
      // Taking the ascent off puts the glyphs on the baseline that place_text chose, whatever the
      // ascent of the font.
      const QPointF origin(line.x * units_per_mm, line.baseline * units_per_mm - l.ascent());
      for (const QGlyphRun& run : layout.glyphRuns()) p.drawGlyphRun(origin, run);
      if (record) record->record(layout, line.text);
    }
  }
  p.restore();
}

}  // namespace report
