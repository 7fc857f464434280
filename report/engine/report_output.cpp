/*
 * Turns a prepared report into PDF, HTML or RTF bytes and writes such bytes to disk. PDF paints
 * the items at their places on the page, while HTML and RTF first pass each page through flow_page
 * and write the resulting grid as one table. The three formats ask the progress callback before
 * each page and give nullopt once it returns false, so a cancelled run hands back no partial
 * document. PDF bytes are patched after painting has ended, because the text layer and the outline
 * are added to a finished file. Saving is a separate step that reports failure by throwing
 * std::runtime_error.
 */
#include "report/engine/report_output.h"

#include <iconv.h>

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "report/engine/flow_layout.h"
#include "report/engine/pdf_file.h"
#include "report/engine/text_measure.h"

namespace report {
namespace {

// An empty callback counts as "go on", so callers need not test for one.
bool report_progress(const Progress& progress, int done, int total) {
  return !progress || progress(done, total);
}

// Qt names a glyph shared by a Kangxi radical and its ideograph by the lower
// code point, the radical, so copied or searched text would read wrongly.
// The ToUnicode maps are written as plain text with four hex digits per code,
// so each such code is replaced in place and no offset of the file moves.
void mend_to_unicode(QByteArray& pdf) {
  qsizetype at = 0;
  // Only text between begincmap and endcmap is touched; the same byte pattern elsewhere in the
  // file is left alone.
  while ((at = pdf.indexOf("begincmap", at)) >= 0) {
    const qsizetype end = pdf.indexOf("endcmap", at);
    if (end < 0) break;
    for (qsizetype i = pdf.indexOf('<', at); i >= 0 && i + 5 < end; i = pdf.indexOf('<', i + 1)) {
      // A closing bracket exactly five places on means four digits between the brackets; longer or
      // shorter codes are skipped.
      if (pdf.at(i + 5) != '>') continue;
      bool ok = false;
      const uint code = pdf.mid(i + 1, 4).toUInt(&ok, 16);
      // The two radical blocks, U+2E80 to U+2FDF. For example 2F00 normalizes to U+4E00 and is
      // rewritten as 4E00.
      if (!ok || code < 0x2E80 || code > 0x2FDF) continue;
      const QString unified =
          QString(QChar(char16_t(code))).normalized(QString::NormalizationForm_KC);
      // A radical without a compatibility mapping normalizes to itself, stays below U+3400 and is
      // kept as it was.
      if (unified.size() != 1 || unified.at(0).unicode() < 0x3400) continue;
      const QByteArray hex =
          QByteArray::number(unified.at(0).unicode(), 16).toUpper().rightJustified(4, '0');
      // Four digits replace four digits, so end remains valid for the rest of this map.
      pdf.replace(i + 1, 4, hex);
    }
    at = end;
  }
}

// Works character by character in one pass, so the ampersand of an entity just written is not
// escaped again.
QString html_escape(const QString& s) {
  QString out;
  for (const QChar c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else if ((c.unicode() < 0x20 && c != '\t' && c != '\n') || c.unicode() >= 0xFFFE)
      continue;  // no character of XML (only a foreign prepared report could hold one)
    else
      out += c;
  }
  return out;
}

// Two decimals with a point whatever the locale, as CSS needs: 8.4667 gives "8.47mm".
QString mm(double v) {
  return QString::number(std::round(v * 100) / 100, 'f', 2) + "mm";
}

// Spaces that HTML would fold (leading ones, runs) as no-break spaces.
QString keep_spaces(QString s) {
  // The first space between words stays ordinary so a line can still break there. Testing the
  // previous character for U+00A0 as well carries a run on, since the space before may just have
  // been replaced: in "a", three spaces, "b", the second and third change.
  for (qsizetype i = 0; i < s.size(); ++i)
    if (s[i] == ' ' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == QChar(0xA0))) s[i] = QChar(0xA0);
  return s;
}

// Pixels at 96 per inch, the unit of HTML's width and height attributes.
QString px(double v) {
  // Whole pixels, as the attributes take no unit: 210 mm gives 794.
  return QString::number(std::lround(v * 96 / 25.4));
}

// The installed face that stands for a font name.
QString drawn_face(const QString& family) {
  return QFontInfo(QFont(family)).family();
}

// The face drawn here first (readers that take only the first name find it),
// then the designed name for systems that have it.
QString css_font(const TextFont& f) {
  // Names stand in single quotes because the result goes inside a double-quoted style attribute.
  // The string ends with a semicolon, so callers append further declarations directly.
  QStringList families;
  const QString face = drawn_face(f.family);
  if (face != f.family) families << "'" + face + "'";
  families << "'" + f.family + "'"
           << "serif";
  return QStringLiteral("font-family:%1;font-size:%2pt;%3%4")
      .arg(families.join(','), QString::number(f.size_pt), f.bold ? "font-weight:bold;" : "",
           f.italic ? "font-style:italic;" : "");
}

// RTF keeps to 7 bits: code page 950 bytes for font names, \u escapes in text.
QByteArray cp950_escaped(const QString& s) {
  QByteArray out;
  const QByteArray utf8 = s.toUtf8();
  iconv_t cd = iconv_open("CP950", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return s.toLatin1();
  // CP950 needs at most two bytes for a character that takes at least one in UTF-8, so the output
  // cannot run out of room.
  QByteArray buf(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.constData());
  size_t in_left = utf8.size(), out_left = buf.size();
  char* dst = buf.data();
  const size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return s.toLatin1();
  for (const char* c = buf.constData(); c < dst; ++c) {
    const auto b = static_cast<unsigned char>(*c);
    // The second byte of a CP950 character can equal a backslash or a brace, so those are escaped
    // by byte value: A5 5C becomes \'a5\'5c. A raw semicolon would end the font's entry in the
    // table.
    if (b < 0x80 && b != '\\' && b != '{' && b != '}' && b != ';')
      out += char(b);
    else
      out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
  }
  return out;
}

// Each run of escapes is a group of its own: some readers skip the whole word
// after an escape rather than its one fallback character.
QByteArray rtf_text(const QString& s) {
  QByteArray out;
  bool in_run = false;
  for (const QChar c : s) {
    const char16_t u = c.unicode();
    // The line separator lies above 0x80 but is written as \line, so it must not open a group. It
    // is what QTextDocument uses for a break within a block.
    const bool escaped = u >= 0x80 && u != QChar::LineSeparator;
    // Braces are written only where escaped and plain text meet, which keeps them balanced.
    if (escaped != in_run) out += escaped ? "{" : "}";
    in_run = escaped;
    if (u == '\\' || u == '{' || u == '}')
      out += '\\', out += char(u);
    else if (u == '\n' || u == QChar::LineSeparator)
      out += "\\line ";
    else if (u == '\t')
      out += "\\tab ";
    else if (u >= 0x20 && u < 0x80)
      out += char(u);
    else if (u < 0x20)
      continue;
    else
      out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + "?";
  }
  // Text that ends in an escaped character still has its group open here.
  if (in_run) out += "}";
  return out;
}

// RTF measures in twips, 1440 to the inch: 210 mm gives 11906.
int twips(double v) {
  return static_cast<int>(std::lround(v * 1440.0 / 25.4));
}

// Writes the parts of an RTF document in the order header, then pages. The font table stands
// before any text, so the constructor collects the families first and both parts use the same
// numbers afterwards. It keeps a reference, so the report must outlive the writer.
class RtfWriter {
 public:
  // Families are numbered in order of first use, so \deff0 in the header refers to the font of the
  // first item.
  explicit RtfWriter(const PreparedReport& r) : report_(r) {
    for (const PreparedPage& p : r.pages)
      for (const PageItem& i : p.items) font_index(i.font.family);
  }

  QByteArray header() const {
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg950\\uc1\\deff0\\deflang1028\\deflangfe1028\n{\\fonttbl";
    // The map runs by family name, not by number, so each entry states its own index.
    for (const auto& [family, index] : fonts_) {
      // The face this system draws with, and the designed name as the
      // alternative for readers that have that one.
      const QString face = drawn_face(family);
      const QByteArray alt =
          face == family ? QByteArray() : "{\\*\\falt " + cp950_escaped(family) + "}";
      out += "{\\f" + QByteArray::number(index) + "\\fnil\\fcharset136 " + cp950_escaped(face) +
             alt + ";}";
    }
    out += "}\n{\\colortbl;\\red0\\green0\\blue0;}\n";
    const PageSetup& pg = report_.page;
    out += "\\paperw" + QByteArray::number(twips(pg.width)) + "\\paperh" +
           QByteArray::number(twips(pg.height)) + "\\margl" +
           QByteArray::number(twips(pg.margin_left)) + "\\margr" +
           QByteArray::number(twips(pg.margin_right)) + "\\margt" +
           QByteArray::number(twips(pg.margin_top)) + "\\margb" +
           QByteArray::number(twips(pg.margin_bottom)) + "\n";
    return out;
  }

  // Each page is one table over its grid: rows at least as tall as designed,
  // lines at the layout's exact spacing, empty rows exactly as tall as the gap.
  QByteArray page(int index) {
    const PreparedPage& pg = report_.pages.at(index);
    const FlowPage flow = flow_page(pg);
    // Grid positions count from the paper's edge but RTF table positions from the left margin, so
    // the margin is taken off each one.
    const double margin = report_.page.margin_left;
    QByteArray out;
    // One-point type with an exact one-point line keeps the paragraph that carries the page break
    // from taking visible height.
    if (index > 0) out += "\\pard\\plain\\fs2\\sl-20\\slmult0\\page\\par\n";
    // One more edge than there are columns: left 10 with widths 20 and 30 gives 10, 30, 60, so a
    // cell at column 0 spanning 2 ends at edges[2], which is 60.
    std::vector<double> edges{flow.left};
    for (double w : flow.widths) edges.push_back(edges.back() + w);
    const QByteArray pad = QByteArray::number(twips(gap_x));
    for (const FlowRow& row : flow.rows) {
      // A negative \trrh is an exact height and a positive one a minimum, so spacer rows keep
      // their size while text rows may grow.
      out += "\\trowd\\trgaph0\\trleft" + QByteArray::number(twips(flow.left - margin)) +
             (row.spacer ? "\\trrh-" : "\\trrh") + QByteArray::number(twips(row.height)) +
             "\\trpaddl" + pad + "\\trpaddr" + pad +
             "\\trpaddt0\\trpaddb0\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
      // RTF wants the definitions of all cells in a row before their contents, hence two passes
      // over the same cells in the same order.
      for (const FlowCell& cell : row.cells) {
        if (cell.item >= 0) {
          const PageItem& item = pg.items[cell.item];
          out += item.valign == VAlign::center   ? "\\clvertalc"
                 : item.valign == VAlign::bottom ? "\\clvertalb"
                                                 : "\\clvertalt";
          out += borders(item.frame, "\\cl");
        }
        out += "\\cellx" + QByteArray::number(twips(edges[cell.column + cell.span] - margin));
      }
      out += "\n";
      for (const FlowCell& cell : row.cells) {
        // A cell without an item still needs its \cell, or the contents after it would shift one
        // column left. The tiny type keeps it from stretching the row.
        if (cell.item < 0) {
          out += "\\pard\\plain\\intbl\\fs2\\sl-20\\slmult0 \\cell\n";
          continue;
        }
        const PageItem& item = pg.items[cell.item];
        if (cell.inside.empty()) {
          out += "\\pard\\plain\\intbl" + paragraph_format(item) + " " + runs(item) + "\\cell\n";
          continue;
        }
        // The outer item gives the cell its frame and alignment, and the items inside become its
        // paragraphs. y is the bottom of the previous one: with the cell's top at 50 and items at
        // 52 to 57 and 60 to 65, the spaces before are 2 and 3 mm. Overlaps are clamped to zero.
        double y = item.rect.top();
        for (size_t k = 0; k < cell.inside.size(); ++k) {
          const PageItem& in = pg.items[cell.inside[k]];
          out += "\\pard\\plain\\intbl" + paragraph_format(in) + "\\sb" +
                 QByteArray::number(twips(std::max(0.0, in.rect.top() - y))) + "\\li" +
                 QByteArray::number(twips(std::max(0.0, in.rect.left() - item.rect.left()))) + " " +
                 runs(in) + (k + 1 < cell.inside.size() ? "\\par\n" : "\\cell\n");
          y = in.rect.bottom();
        }
      }
      out += "\\row\n";
    }
    return out;
  }

 private:
  // Gives a known family its existing number, otherwise the next free one, so numbers run from 0
  // without gaps.
  int font_index(const QString& family) {
    const auto it = fonts_.find(family);
    if (it != fonts_.end()) return it->second;
    const int n = static_cast<int>(fonts_.size());
    fonts_[family] = n;
    return n;
  }
  // Const lookup for the writing phase; at() throws for a family the constructor did not register.
  int font_of(const QString& family) const { return fonts_.at(family); }

  QByteArray paragraph_format(const PageItem& item) const {
    QByteArray out = item.halign == HAlign::center  ? "\\qc"
                     : item.halign == HAlign::right ? "\\qr"
                                                    : "\\ql";
    // A negative \sl sets the line height exactly, so a reader's own font metrics do not change
    // the spacing.
    out += "\\sl-" + QByteArray::number(twips(item.line_height)) + "\\slmult0";
    return out;
  }

  // Returns one closed group, so the item's font and style end with it. \fs counts half points:
  // 10.5 pt becomes \fs21.
  QByteArray runs(const PageItem& item) const {
    const QByteArray font = "\\f" + QByteArray::number(font_of(item.font.family)) + "\\fs" +
                            QByteArray::number(std::lround(item.font.size_pt * 2));
    QByteArray out =
        "{" + font + (item.font.bold ? "\\b" : "") + (item.font.italic ? "\\i" : "") + " ";
    if (item.html.isEmpty()) {
      // The line breaks found by the layout are kept: rtf_text turns each newline into \line.
      QStringList lines;
      for (const TextLine& l : item.lines) lines << l.text;
      out += rtf_text(lines.join('\n'));
    } else {
      QTextDocument doc;
      doc.setHtml(item.html);
      // Blocks are parted by \line rather than \par, since the caller ends the paragraph. Of the
      // rich formatting only weight, slant, underline and raised or lowered position are carried
      // over; family and size come from the item.
      for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin()) out += "\\line ";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
          const QTextFragment f = it.fragment();
          const QTextCharFormat cf = f.charFormat();
          // A group for each fragment stops its formatting from reaching the next one.
          out += "{";
          if (cf.fontWeight() >= QFont::Bold) out += "\\b";
          if (cf.fontItalic()) out += "\\i";
          if (cf.fontUnderline()) out += "\\ul";
          if (cf.verticalAlignment() == QTextCharFormat::AlignSuperScript) out += "\\super";
          if (cf.verticalAlignment() == QTextCharFormat::AlignSubScript) out += "\\sub";
          out += " " + rtf_text(f.text()) + "}";
        }
      }
    }
    return out + "}";
  }

  // The prefix chooses what the border belongs to: "\\cl" with brdrt makes \clbrdrt, the top edge
  // of a cell. A width of 10 twips is half a point.
  static QByteArray borders(unsigned frame, const char* prefix) {
    QByteArray out;
    const QByteArray p(prefix);
    const QByteArray line = "\\brdrs\\brdrw10";
    if (frame & top_side) out += p + "brdrt" + line;
    if (frame & left_side) out += p + "brdrl" + line;
    if (frame & bottom_side) out += p + "brdrb" + line;
    if (frame & right_side) out += p + "brdrr" + line;
    return out;
  }

  const PreparedReport& report_;
  std::map<QString, int> fonts_;
};

}  // namespace

// Expects a painter already scaled so that one unit is a millimetre, as pdf_book sets it up. Items
// are drawn in stored order, so later ones lie over earlier ones.
void paint_page(QPainter& painter, const PreparedReport& report, int page, GlyphTexts* record) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (const PageItem& item : report.pages.at(page).items)
    draw_item(painter, item, report.page.frame_width, record);
}

// A book of one chapter whose empty bookmark leaves the outline without entries.
std::optional<QByteArray> pdf_document(const PreparedReport& report, const QString& title,
                                       const Progress& progress) {
  return pdf_book({{&report, QString()}}, title, progress);
}

std::optional<QByteArray> pdf_book(const std::vector<Chapter>& chapters, const QString& title,
                                   const Progress& progress) {
  QByteArray bytes;
  GlyphTexts glyphs;
  // Bookmark and the zero-based number of its first page in the whole book.
  std::vector<std::pair<QString, int>> outline;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Cuili"));
    writer.setResolution(1200);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    int pages = 0;
    for (const Chapter& c : chapters) pages += c.report->page_count();
    auto page_size = [](const PreparedReport& r) {
      return QPageSize(QSizeF(r.page.width, r.page.height), QPageSize::Millimeter);
    };
    // The first page comes into being when the painter starts, so its size has to be set before
    // that.
    if (!chapters.empty()) writer.setPageSize(page_size(*chapters.front().report));
    QPainter painter(&writer);
    // Device units per millimetre, about 47.24 at 1200 per inch.
    const double scale = writer.resolution() / 25.4;
    int done = 0;
    for (const Chapter& c : chapters) {
      // done equals the pages painted so far and so is the index of the chapter's first page. A
      // chapter without pages gets no entry, as that index would belong to the next chapter or to
      // no page.
      if (!c.bookmark.isEmpty() && c.report->page_count() > 0)
        outline.emplace_back(c.bookmark, done);
      for (int p = 0; p < c.report->page_count(); ++p) {
        if (!report_progress(progress, done, std::max(1, pages))) return std::nullopt;
        // Later pages take their size before newPage, which lets chapters of different paper sizes
        // share one file.
        if (done > 0) {
          writer.setPageSize(page_size(*c.report));
          writer.newPage();
        }
        // Restoring after each page keeps the scale from multiplying from page to page.
        painter.save();
        painter.scale(scale, scale);
        paint_page(painter, *c.report, p, &glyphs);
        painter.restore();
        ++done;
      }
    }
    // Ending the painter completes the PDF in bytes; the steps below need the whole file.
    painter.end();
  }
  mend_to_unicode(bytes);
  complete_text_layer(bytes, glyphs);
  add_outline(bytes, outline);
  return bytes;
}

std::optional<QByteArray> html_document(const PreparedReport& report, const QString& title,
                                        const Progress& progress) {
  // Margins reach the page in two ways: @page for print, and padding of the body on screen. Tables
  // are therefore placed relative to the margin. All placeholders are filled by one arg call, so a
  // "%2" in the title stays text.
  const PageSetup& pg = report.page;
  QString out = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                    "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"zh-Hant-TW\">\n<head>\n"
                    "<meta charset=\"UTF-8\"/>\n<title>%1</title>\n<style>\n"
                    "@page{size:%2 %3;margin:%4 %5 %6 %7}\n"
                    "body{margin:0;background:#fff;color:#000}\n"
                    "table.page{border-collapse:collapse;table-layout:fixed;border:none}\n"
                    "table.page td{padding:0 %8;overflow:visible}\n"
                    "table.page p{margin:0mm}\n"
                    "table.page td.gap{font-size:1pt;line-height:1pt}\n"
                    "@media screen{body{padding:%4 0 0 %7}table.page{margin-bottom:%6}}\n"
                    "</style>\n</head>\n<body>\n")
                    .arg(html_escape(title), mm(pg.width), mm(pg.height), mm(pg.margin_top),
                         mm(pg.margin_right), mm(pg.margin_bottom), mm(pg.margin_left), mm(gap_x));
  const QString line = mm(pg.frame_width) + " solid #000";
  auto text_style = [&](const PageItem& item) {
    QString style = css_font(item.font) + "line-height:" + mm(item.line_height) + ";";
    style += item.halign == HAlign::center  ? "text-align:center;"
             : item.halign == HAlign::right ? "text-align:right;"
                                            : "text-align:left;";
    return style;
  };
  // Rich text goes out as its stored markup; plain text is escaped line by line and keeps the
  // layout's breaks.
  auto content = [&](const PageItem& item) {
    if (!item.html.isEmpty()) return item.html;
    QStringList lines;
    for (const TextLine& l : item.lines) lines << keep_spaces(html_escape(l.text));
    return lines.join("<br/>");
  };
  for (int p = 0; p < report.page_count(); ++p) {
    if (!report_progress(progress, p, report.page_count())) return std::nullopt;
    const PreparedPage& page = report.pages[p];
    const FlowPage flow = flow_page(page);
    // Widths and heights also as the attributes that word processors read.
    out +=
        QStringLiteral(
            "<table class=\"page\" width=\"%1\" cellspacing=\"0\" "
            "cellpadding=\"0\" style=\"width:%2;margin-left:%3;%4\">\n")
            .arg(px(flow.width()), mm(flow.width()), mm(std::max(0.0, flow.left - pg.margin_left)),
                 p > 0 ? QStringLiteral("page-break-before:always;") : QString());
    out += "<colgroup>";
    for (double w : flow.widths)
      out += "<col width=\"" + px(w) + "\" style=\"width:" + mm(w) + "\"/>";
    out += "</colgroup>\n";
    for (const FlowRow& row : flow.rows) {
      out += "<tr style=\"height:" + mm(row.height) + "\">";
      for (const FlowCell& cell : row.cells) {
        const QString span =
            cell.span > 1 ? QStringLiteral(" colspan=\"%1\"").arg(cell.span) : QString();
        // The gap class sets one-point type so that an empty cell does not make its row taller
        // than planned.
        if (cell.item < 0) {
          out += "<td class=\"gap\"" + span + " height=\"" + px(row.height) + "\"></td>";
          continue;
        }
        const PageItem& item = page.items[cell.item];
        QString style = text_style(item);
        style += item.valign == VAlign::center   ? "vertical-align:middle;"
                 : item.valign == VAlign::bottom ? "vertical-align:bottom;"
                                                 : "vertical-align:top;";
        if (item.frame & left_side) style += "border-left:" + line + ";";
        if (item.frame & right_side) style += "border-right:" + line + ";";
        if (item.frame & top_side) style += "border-top:" + line + ";";
        if (item.frame & bottom_side) style += "border-bottom:" + line + ";";
        QString body;
        // Offsets follow the same scheme as in the RTF cells: y is the bottom of the previous
        // paragraph and the margin is the distance to the next. margin-top has to come after the
        // margin shorthand, which would otherwise reset it.
        double y = item.rect.top();
        for (int k : cell.inside) {
          const PageItem& in = page.items[k];
          body += "<p style=\"" + text_style(in) +
                  "margin:0mm;margin-top:" + mm(std::max(0.0, in.rect.top() - y)) +
                  ";padding-left:" + mm(std::max(0.0, in.rect.left() - item.rect.left())) + "\">" +
                  content(in) + "</p>";
          y = in.rect.bottom();
        }
        // With nothing inside, the cell shows its own item's text; otherwise only the inner items
        // are written.
        if (cell.inside.empty())
          body = "<p style=\"" + text_style(item) + "margin:0mm\">" + content(item) + "</p>";
        out += "<td" + span + " height=\"" + px(row.height) + "\" style=\"" + style + "\">" + body +
               "</td>";
      }
      out += "</tr>\n";
    }
    out += "</table>\n";
  }
  out += "</body>\n</html>\n";
  return out.toUtf8();
}

// The writer is built from the whole report before any output, because the header lists the fonts
// of all pages.
std::optional<QByteArray> rtf_document(const PreparedReport& report, const Progress& progress) {
  RtfWriter writer(report);
  QByteArray out = writer.header();
  for (int p = 0; p < report.page_count(); ++p) {
    if (!report_progress(progress, p, report.page_count())) return std::nullopt;
    out += writer.page(p);
  }
  // A document ends with a paragraph outside the last table.
  return out + "\\pard\\plain\\fs2\\sl-20\\slmult0\\par\n}\n";
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so after a failed
// or short write the old file is still there.
void save_document(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error(file.errorString().toStdString());
}

// Writes a set of files in two stages: first all contents go to temporary files, then these are
// renamed into place. Errors of the first stage, such as a full disk, come up before any existing
// file has been touched; errors of the second are rolled back by undo.
void save_documents(const std::vector<std::pair<QString, QByteArray>>& files) {
  // With one path given twice, the second round would move the file just placed aside as if it
  // were an old one. Paths are compared in absolute form, so a relative and a full spelling of one
  // path match.
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (QFileInfo(files[i].first).absoluteFilePath() ==
          QFileInfo(files[k].first).absoluteFilePath())
        throw std::runtime_error(files[i].first.toStdString() + "：同一路徑指定了兩次");
  // Written beside their names; removed again unless every one is written.
  std::vector<std::unique_ptr<QTemporaryFile>> parts;
  // The temporary file lies in the target's own folder, so the later rename stays within one file
  // system.
  for (const auto& [path, bytes] : files) {
    const QFileInfo info(path);
    // A folder would pass the exists test below and be moved aside like an old file.
    if (info.isDir()) throw std::runtime_error(path.toStdString() + "：這是資料夾");
    auto part =
        std::make_unique<QTemporaryFile>(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    // Flushing here brings out write errors that buffering would otherwise hide until close.
    if (!part->open() || part->write(bytes) != bytes.size() || !part->flush())
      throw std::runtime_error(path.toStdString() + "：" + part->errorString().toStdString());
    part->close();
    // The vector owns the temporary files, so an exception destroys them and auto-remove deletes
    // them from disk.
    parts.push_back(std::move(part));
  }
  // Files that stood under a name are kept aside until all are in place.
  std::vector<std::pair<QString, QString>> kept;  // name, where its old file waits
  std::vector<QString> placed;
  // New files go first, because QFile::rename does not overwrite and the old ones need their names
  // free.
  auto undo = [&] {
    for (const QString& p : placed) QFile::remove(p);
    for (const auto& [name, aside] : kept) QFile::rename(aside, name);
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const QString path = QFileInfo(files[i].first).absoluteFilePath();
    if (QFileInfo::exists(path)) {
      // Built on the unique temporary name, so it does not clash between the files of one call.
      const QString aside = parts[i]->fileName() + ".old";
      if (!QFile::rename(path, aside)) {
        undo();
        throw std::runtime_error(files[i].first.toStdString() + "：無法取代原有的檔案");
      }
      // Recorded before the new file is placed, so that if that rename fails, undo also puts this
      // old file back.
      kept.emplace_back(path, aside);
    }
    if (!parts[i]->rename(path)) {
      const std::string why = parts[i]->errorString().toStdString();
      undo();
      throw std::runtime_error(files[i].first.toStdString() + "：" + why);
    }
    // Without this the destructor would delete the file just delivered. From here on only undo
    // removes it, which is why it is listed in placed.
    parts[i]->setAutoRemove(false);
    placed.push_back(path);
  }
  // Old files are deleted only after the last rename, when nothing is left that could need undo.
  for (const auto& kv : kept) QFile::remove(kv.second);
}

}  // namespace report
