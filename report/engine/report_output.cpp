#include "report/engine/report_output.h"

#include <iconv.h>

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "report/engine/text_measure.h"

namespace report {
namespace {

bool report_progress(const Progress& progress, int done, int total) {
  return !progress || progress(done, total);
}

// Qt names a glyph shared by a Kangxi radical and its ideograph by the lower
// code point, the radical, so copied or searched text would read wrongly.
// The ToUnicode maps are written as plain text with four hex digits per code,
// so each such code is replaced in place and no offset of the file moves.
void mend_to_unicode(QByteArray& pdf) {
  qsizetype at = 0;
  while ((at = pdf.indexOf("begincmap", at)) >= 0) {
    const qsizetype end = pdf.indexOf("endcmap", at);
    if (end < 0) break;
    for (qsizetype i = pdf.indexOf('<', at); i >= 0 && i + 5 < end; i = pdf.indexOf('<', i + 1)) {
      if (pdf.at(i + 5) != '>') continue;
      bool ok = false;
      const uint code = pdf.mid(i + 1, 4).toUInt(&ok, 16);
      if (!ok || code < 0x2E80 || code > 0x2FDF) continue;
      const QString unified =
          QString(QChar(char16_t(code))).normalized(QString::NormalizationForm_KC);
      if (unified.size() != 1 || unified.at(0).unicode() < 0x3400) continue;
      const QByteArray hex =
          QByteArray::number(unified.at(0).unicode(), 16).toUpper().rightJustified(4, '0');
      pdf.replace(i + 1, 4, hex);
    }
    at = end;
  }
}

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
    else
      out += c;
  }
  return out;
}

QString mm(double v) {
  return QString::number(std::round(v * 100) / 100, 'f', 2) + "mm";
}

// The installed face that stands for a font name.
QString drawn_face(const QString& family) {
  return QFontInfo(QFont(family)).family();
}

QString css_font(const TextFont& f) {
  QStringList families{"'" + f.family + "'"};
  const QString face = drawn_face(f.family);
  if (face != f.family) families << "'" + face + "'";
  families << "serif";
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
  QByteArray buf(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.constData());
  size_t in_left = utf8.size(), out_left = buf.size();
  char* dst = buf.data();
  const size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return s.toLatin1();
  for (const char* c = buf.constData(); c < dst; ++c) {
    const auto b = static_cast<unsigned char>(*c);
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
    const bool escaped = u >= 0x80 && u != QChar::LineSeparator;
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
  if (in_run) out += "}";
  return out;
}

int twips(double v) {
  return static_cast<int>(std::lround(v * 1440.0 / 25.4));
}

class RtfWriter {
 public:
  explicit RtfWriter(const PreparedReport& r) : report_(r) {
    for (const PreparedPage& p : r.pages)
      for (const PageItem& i : p.items) font_index(i.font.family);
  }

  QByteArray header() const {
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg950\\uc1\\deff0\\deflang1028\\deflangfe1028\n{\\fonttbl";
    for (const auto& [family, index] : fonts_) {
      // The face this system draws with, for readers that lack the named one.
      const QString face = drawn_face(family);
      const QByteArray alt =
          face == family ? QByteArray() : "{\\*\\falt " + cp950_escaped(face) + "}";
      out += "{\\f" + QByteArray::number(index) + "\\fnil\\fcharset136 " + cp950_escaped(family) +
             alt + ";}";
    }
    out += "}\n{\\colortbl;\\red0\\green0\\blue0;}\n";
    const PageSetup& pg = report_.page;
    // The items carry their own positions, so the page itself has no margins.
    out += "\\paperw" + QByteArray::number(twips(pg.width)) + "\\paperh" +
           QByteArray::number(twips(pg.height)) + "\\margl0\\margr0\\margt0\\margb0\n";
    return out;
  }

  QByteArray page(int index) {
    const PreparedPage& pg = report_.pages.at(index);
    QByteArray out;
    if (index > 0) out += "\\pard\\plain\\page\n";
    std::vector<bool> done(pg.items.size(), false);
    for (size_t i = 0; i < pg.items.size(); ++i) {
      if (done[i]) continue;
      std::vector<size_t> row = row_of(pg, i, done);
      if (row.size() > 1) {
        out += table_row(pg, row);
        for (size_t k : row) done[k] = true;
      } else {
        out += frame(pg.items[i]);
        done[i] = true;
      }
    }
    return out;
  }

 private:
  int font_index(const QString& family) {
    const auto it = fonts_.find(family);
    if (it != fonts_.end()) return it->second;
    const int n = static_cast<int>(fonts_.size());
    fonts_[family] = n;
    return n;
  }
  int font_of(const QString& family) const { return fonts_.at(family); }

  // Items side by side with the same top and height, one after the other.
  static std::vector<size_t> row_of(const PreparedPage& pg, size_t first,
                                    const std::vector<bool>& done) {
    const QRectF r = pg.items[first].rect;
    std::vector<size_t> row{first};
    if (pg.items[first].frame == no_side) return row;
    for (size_t k = first + 1; k < pg.items.size(); ++k) {
      const QRectF o = pg.items[k].rect;
      if (done[k] || std::abs(o.top() - r.top()) > 0.01 || std::abs(o.height() - r.height()) > 0.01)
        continue;
      row.push_back(k);
    }
    std::sort(row.begin(), row.end(), [&](size_t a, size_t b) {
      return pg.items[a].rect.left() < pg.items[b].rect.left();
    });
    // Cells must touch; frames a little over their neighbour's edge still do.
    for (size_t k = 1; k < row.size(); ++k)
      if (std::abs(pg.items[row[k]].rect.left() - pg.items[row[k - 1]].rect.right()) > 1.0)
        return {first};
    return row;
  }

  QByteArray paragraph_format(const PageItem& item) const {
    QByteArray out = item.halign == HAlign::center  ? "\\qc"
                     : item.halign == HAlign::right ? "\\qr"
                                                    : "\\ql";
    out += "\\sl-" + QByteArray::number(twips(item.line_height)) + "\\slmult0";
    return out;
  }

  QByteArray runs(const PageItem& item) const {
    const QByteArray font = "\\f" + QByteArray::number(font_of(item.font.family)) + "\\fs" +
                            QByteArray::number(std::lround(item.font.size_pt * 2));
    QByteArray out =
        "{" + font + (item.font.bold ? "\\b" : "") + (item.font.italic ? "\\i" : "") + " ";
    if (item.html.isEmpty()) {
      QStringList lines;
      for (const TextLine& l : item.lines) lines << l.text;
      out += rtf_text(lines.join('\n'));
    } else {
      QTextDocument doc;
      doc.setHtml(item.html);
      for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin()) out += "\\line ";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
          const QTextFragment f = it.fragment();
          const QTextCharFormat cf = f.charFormat();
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

  static double space_before(const PageItem& item) { return first_line_top(item); }

  QByteArray frame(const PageItem& item) const {
    const QRectF r = item.rect;
    QByteArray out = "\\pard\\plain\\phpg\\pvpg\\posx" + QByteArray::number(twips(r.left())) +
                     "\\posy" + QByteArray::number(twips(r.top())) + "\\absw" +
                     QByteArray::number(twips(r.width())) + "\\absh-" +
                     QByteArray::number(twips(r.height())) + "\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0";
    out += borders(item.frame, "\\");
    out += paragraph_format(item) + "\\sb" +
           QByteArray::number(std::max(0, twips(space_before(item)))) + "\\li" +
           QByteArray::number(twips(gap_x)) + "\\ri" + QByteArray::number(twips(gap_x));
    return out + " " + runs(item) + "\\par\n";
  }

  QByteArray table_row(const PreparedPage& pg, const std::vector<size_t>& row) const {
    const QRectF first = pg.items[row.front()].rect;
    QByteArray out = "\\trowd\\trgaph" + QByteArray::number(twips(gap_x)) +
                     "\\trleft0\\tphpg\\tpvpg\\tposx" + QByteArray::number(twips(first.left())) +
                     "\\tposy" + QByteArray::number(twips(first.top())) + "\\trrh-" +
                     QByteArray::number(twips(first.height()));
    for (size_t k : row) {
      const PageItem& item = pg.items[k];
      out += item.valign == VAlign::center   ? "\\clvertalc"
             : item.valign == VAlign::bottom ? "\\clvertalb"
                                             : "\\clvertalt";
      out += borders(item.frame, "\\cl");
      out += "\\cellx" + QByteArray::number(twips(item.rect.right() - first.left()));
    }
    out += "\n";
    for (size_t k : row) {
      const PageItem& item = pg.items[k];
      out += "\\pard\\plain\\intbl" + paragraph_format(item) + " " + runs(item) + "\\cell\n";
    }
    return out + "\\row\n";
  }

  const PreparedReport& report_;
  std::map<QString, int> fonts_;
};

}  // namespace

void paint_page(QPainter& painter, const PreparedReport& report, int page) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (const PageItem& item : report.pages.at(page).items)
    draw_item(painter, item, report.page.frame_width);
}

std::optional<QByteArray> pdf_document(const PreparedReport& report, const QString& title,
                                       const Progress& progress) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Cuili"));
    writer.setResolution(1200);
    writer.setPageSize(
        QPageSize(QSizeF(report.page.width, report.page.height), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const double scale = writer.resolution() / 25.4;
    const int pages = std::max(1, report.page_count());
    for (int p = 0; p < report.page_count(); ++p) {
      if (!report_progress(progress, p, pages)) return std::nullopt;
      if (p > 0) writer.newPage();
      painter.save();
      painter.scale(scale, scale);
      paint_page(painter, report, p);
      painter.restore();
    }
    painter.end();
  }
  mend_to_unicode(bytes);
  return bytes;
}

std::optional<QByteArray> html_document(const PreparedReport& report, const QString& title,
                                        const Progress& progress) {
  const PageSetup& pg = report.page;
  QString out = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
                    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                    "<meta charset=\"UTF-8\"/>\n<title>%1</title>\n<style>\n"
                    "body{margin:0;background:#fff}\n"
                    ".page{position:relative;width:%2;height:%3;overflow:hidden;"
                    "page-break-after:always;border-bottom:1px dashed #999}\n"
                    ".t{position:absolute;box-sizing:border-box;margin:0;white-space:pre;"
                    "color:#000}\n.h{white-space:pre-wrap}\n</style>\n</head>\n<body>\n")
                    .arg(html_escape(title), mm(pg.width), mm(pg.height));
  const QString line = mm(pg.frame_width) + " solid #000";
  for (int p = 0; p < report.page_count(); ++p) {
    if (!report_progress(progress, p, report.page_count())) return std::nullopt;
    out += QStringLiteral("<div class=\"page\" id=\"page%1\">\n").arg(p + 1);
    for (const PageItem& item : report.pages[p].items) {
      const QRectF r = item.rect;
      QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;line-height:%5;%6")
                          .arg(mm(r.left()), mm(r.top()), mm(r.width()), mm(r.height()),
                               mm(item.line_height), css_font(item.font));
      const double top = first_line_top(item);
      style += "padding:" + mm(std::max(0.0, top)) + " " + mm(gap_x) + " 0 " + mm(gap_x) + ";";
      style += item.halign == HAlign::center  ? "text-align:center;"
               : item.halign == HAlign::right ? "text-align:right;"
                                              : "text-align:left;";
      if (item.frame & left_side) style += "border-left:" + line + ";";
      if (item.frame & right_side) style += "border-right:" + line + ";";
      if (item.frame & top_side) style += "border-top:" + line + ";";
      if (item.frame & bottom_side) style += "border-bottom:" + line + ";";
      QString body;
      if (!item.html.isEmpty()) {
        body = item.html;
      } else {
        QStringList lines;
        for (const TextLine& l : item.lines) lines << html_escape(l.text);
        body = lines.join("<br/>");
      }
      out += QStringLiteral("<div class=\"t%1\" style=\"%2\">%3</div>\n")
                 .arg(item.html.isEmpty() ? "" : " h", style, body);
    }
    out += "</div>\n";
  }
  out += "</body>\n</html>\n";
  return out.toUtf8();
}

std::optional<QByteArray> rtf_document(const PreparedReport& report, const Progress& progress) {
  RtfWriter writer(report);
  QByteArray out = writer.header();
  for (int p = 0; p < report.page_count(); ++p) {
    if (!report_progress(progress, p, report.page_count())) return std::nullopt;
    out += writer.page(p);
  }
  return out + "}\n";
}

void save_document(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error(file.errorString().toStdString());
}

}  // namespace report
