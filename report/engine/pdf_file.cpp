/*
 * Edits a finished PDF by appending to it, leaving the bytes already there as they are. While
 * layouts are drawn, GlyphTexts::record notes for each font face its glyphs in order of first use
 * and the text they stand for. complete_text_layer then matches those faces to the file's
 * ToUnicode maps and replaces the maps that fit; add_outline adds bookmarks through the catalog.
 * Both collect their objects in a PdfUpdate, and nothing reaches the file until finish is called.
 */
#include "report/engine/pdf_file.h"

#include <QGlyphRun>
#include <QMap>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <functional>
#include <map>

namespace report {
namespace {

// Point size is not part of the key, so one face used at several sizes shares one entry.
QString face_key(const QRawFont& f) {
  return f.familyName() + '|' + f.styleName() + '|' + QString::number(f.weight()) + '|' +
         QString::number(int(f.style()));
}

// An incremental update: objects replaced or added after the file's end, with
// their own cross-reference section chained to the previous one.
class PdfUpdate {
 public:
  // Takes the last trailer and startxref, so a file that already carries an update is continued
  // from its newest section. The 9 skips the word startxref itself. If a needed number is missing,
  // ok() stays false and callers leave the file alone.
  explicit PdfUpdate(QByteArray& pdf) : pdf_(pdf) {
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (trailer < 0 || start < 0) return;
    const QByteArray dict = pdf.mid(trailer, start - trailer);
    size_ = number_after(dict, "/Size");
    root_ = number_after(dict, "/Root");
    info_ = number_after(dict, "/Info");
    prev_ = pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong();
    ok_ = size_ > 0 && root_ > 0 && prev_ > 0;
  }

  bool ok() const { return ok_; }
  int root() const { return root_; }

  // The body of an object as the file last defines it (between "obj" and "endobj").
  QByteArray object(int n) const {
    // The leading line break keeps a search for object 12 from hitting "112 0 obj". The last match
    // wins because a later update overrides earlier definitions. Bodies still waiting in objects_
    // are not seen here.
    const QByteArray head = "\n" + QByteArray::number(n) + " 0 obj";
    qsizetype at = pdf_.lastIndexOf(head);
    if (at < 0) return {};
    at += head.size();
    const qsizetype end = pdf_.indexOf("endobj", at);
    return end < 0 ? QByteArray() : pdf_.mid(at, end - at);
  }

  int add(const QByteArray& body) {
    // /Size is one more than the highest object number, so it is the next free number; finish
    // writes the raised value back.
    const int n = size_++;
    objects_[n] = body;
    return n;
  }
  void replace(int n, const QByteArray& body) { objects_[n] = body; }

  static QByteArray stream(const QByteArray& data) {
    return "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
  }

  void finish() {
    if (!ok_ || objects_.empty()) return;
    if (!pdf_.endsWith('\n')) pdf_ += '\n';
    std::map<int, qsizetype> offsets;
    for (const auto& [n, body] : objects_) {
      // The offset must be taken before the object is written, since the cross-reference entry
      // points to its first byte.
      offsets[n] = pdf_.size();
      pdf_ += QByteArray::number(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = pdf_.size();
    pdf_ += "xref\n";
    // Every object gets a subsection of its own, so the numbers need not be consecutive. An entry
    // must be exactly 20 bytes: ten offset digits, then " 00000 n " and the line break.
    for (const auto& [n, offset] : offsets)
      pdf_ += QByteArray::number(n) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') +
              " 00000 n \n";
    pdf_ += "trailer\n<< /Size " + QByteArray::number(size_) + " /Root " +
            QByteArray::number(root_) + " 0 R";
    if (info_ > 0) pdf_ += " /Info " + QByteArray::number(info_) + " 0 R";
    // /Prev leads readers to the older section for the objects that were not replaced.
    pdf_ += " /Prev " + QByteArray::number(prev_) + " >>\nstartxref\n" + QByteArray::number(xref) +
            "\n%%EOF\n";
    objects_.clear();
  }

  // Reads the integer right after the first occurrence of key: "/Root 5 0 R" gives 5. The result
  // is 0 when the key or number is absent, which callers can take as none because object 0 is
  // never a real object.
  static int number_after(const QByteArray& text, const char* key) {
    const qsizetype at = text.indexOf(key);
    if (at < 0) return 0;
    static const QRegularExpression digits(QStringLiteral("\\s*(\\d+)"));
    const auto m =
        digits.match(QString::fromLatin1(text), at + qstrlen(key), QRegularExpression::NormalMatch,
                     QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }

 private:
  QByteArray& pdf_;
  int size_ = 0, root_ = 0, info_ = 0;
  qint64 prev_ = 0;
  bool ok_ = false;
  std::map<int, QByteArray> objects_;
};

// Four digits make one UTF-16 unit, so "D83DDE00" becomes a surrogate pair. Fewer than four digits
// left at the end are dropped.
QString from_hex16(const QByteArray& hex) {
  QString out;
  for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
    out += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
  return out;
}

QByteArray to_hex16(const QString& text) {
  QByteArray out;
  for (const QChar c : text)
    out += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
  return out;
}

// The codes of a ToUnicode map and the text each stands for.
QMap<uint, QString> read_cmap(const QByteArray& stream) {
  QMap<uint, QString> out;
  static const QRegularExpression section(QStringLiteral("begin(bfchar|bfrange)(.*?)end\\1"),
                                          QRegularExpression::DotMatchesEverythingOption);
  // Tokens keep their angle brackets, so a bare "[" or "]" can be told from a hex string; mid(1,
  // size - 2) strips them later.
  static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]*)>|\\[|\\]"));
  const QString text = QString::fromLatin1(stream);
  for (auto it = section.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    QStringList tokens;
    for (auto t = hex.globalMatch(m.captured(2)); t.hasNext();) tokens << t.next().captured(0);
    if (m.captured(1) == QLatin1String("bfchar")) {
      for (qsizetype i = 0; i + 1 < tokens.size(); i += 2)
        out[tokens[i].mid(1, tokens[i].size() - 2).toUInt(nullptr, 16)] =
            from_hex16(tokens[i + 1].mid(1, tokens[i + 1].size() - 2).toLatin1());
      continue;
    }
    // A range is a low code, a high code and either a bracketed list with one text per code or a
    // single first text.
    for (qsizetype i = 0; i + 2 < tokens.size();) {
      const uint lo = tokens[i].mid(1, tokens[i].size() - 2).toUInt(nullptr, 16);
      const uint hi = tokens[i + 1].mid(1, tokens[i + 1].size() - 2).toUInt(nullptr, 16);
      i += 2;
      if (tokens[i] == QLatin1String("[")) {
        ++i;
        for (uint code = lo; i < tokens.size() && tokens[i] != QLatin1String("]"); ++i, ++code)
          out[code] = from_hex16(tokens[i].mid(1, tokens[i].size() - 2).toLatin1());
        ++i;
      } else {
        const QString first = from_hex16(tokens[i].mid(1, tokens[i].size() - 2).toLatin1());
        ++i;
        // Only the last unit of the text counts up: <0003> <0005> <0041> gives 3 = A, 4 = B and 5
        // = C.
        for (uint code = lo; code <= hi && !first.isEmpty(); ++code) {
          QString t = first;
          t[t.size() - 1] = QChar(char16_t(first.back().unicode() + (code - lo)));
          out[code] = t;
        }
      }
    }
  }
  return out;
}

QByteArray write_cmap(const QMap<uint, QString>& codes) {
  QByteArray out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  QList<uint> keys = codes.keys();
  // A bfchar block may hold at most 100 entries, so 250 codes are written as blocks of 100, 100
  // and 50.
  for (qsizetype at = 0; at < keys.size(); at += 100) {
    const qsizetype n = std::min<qsizetype>(100, keys.size() - at);
    out += QByteArray::number(n) + " beginbfchar\n";
    for (qsizetype k = at; k < at + n; ++k)
      out += "<" + QByteArray::number(keys[k], 16).toUpper().rightJustified(4, '0') + "> <" +
             to_hex16(codes[keys[k]]) + ">\n";
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
}

// The glyph a character is drawn with when looked up in the font's table.
quint32 table_glyph(const QRawFont& font, const QString& text) {
  // Text that maps to several glyphs or to none gives 0, the missing glyph.
  const QList<quint32> g = font.glyphIndexesForString(text);
  return g.size() == 1 ? g.front() : 0;
}

// The codes of a face's subset, as the writer numbers them (0 is the missing
// glyph, then each glyph in the order of its first use), when the writer's own
// map agrees with that numbering; empty otherwise.
QMap<uint, QString> codes_of(const GlyphTexts::Face& face, const QMap<uint, QString>& written) {
  // A code beyond the recorded glyphs means the map belongs to another face.
  if (written.isEmpty() || written.lastKey() > face.order.size()) return {};
  for (auto it = written.begin(); it != written.end(); ++it) {
    if (it.key() == 0) continue;
    // Code 0 is the missing glyph, so code 3 is the third glyph used, order[2].
    const quint32 glyph = face.order[it.key() - 1];
    const QString ours = face.texts.value(glyph);
    // The writer may name a glyph by another character that shares it.
    if (it.value() != ours && table_glyph(face.font, it.value()) != glyph) return {};
  }
  QMap<uint, QString> out;
  // Built from the recorded glyphs rather than from written, so glyphs the writer's map left out
  // gain their text as well.
  for (size_t k = 0; k < face.order.size(); ++k) {
    const QString text = face.texts.value(face.order[k]);
    if (!text.isEmpty()) out[uint(k + 1)] = text;
  }
  return out;
}

}  // namespace

size_t GlyphTexts::face_of(const QRawFont& font) {
  const QString key = face_key(font);
  for (size_t i = 0; i < faces_.size(); ++i)
    if (face_key(faces_[i].font) == key) return i;
  faces_.push_back({font, {}, {}, {}});
  return faces_.size() - 1;
}

// Layouts must be recorded in the order they are drawn, because codes_of relies on order matching
// the writer's numbering. The first pass over a line fixes that order; the second assigns texts.
void GlyphTexts::record(const QTextLayout& layout, const QString& text) {
  for (int l = 0; l < layout.lineCount(); ++l) {
    const QTextLine line = layout.lineAt(l);
    for (const QGlyphRun& run : line.glyphRuns()) {
      Face& face = faces_[face_of(run.rawFont())];
      for (quint32 g : run.glyphIndexes())
        if (!face.seen.contains(g)) {
          face.seen.insert(g);
          face.order.push_back(g);
        }
    }
    // Each character's glyphs; characters drawn together (a ligature) share one text.
    const int end = line.textStart() + line.textLength();
    // The glyphs of the cluster before, where they were drawn, and whether
    // this cluster gave them their text.
    QList<quint32> previous;
    QList<QPointF> previous_at;
    size_t previous_face = size_t(-1);
    QString cluster;
    QList<quint32> named;
    for (int i = line.textStart(); i < end && i < text.size();) {
      // A surrogate pair is one character of two units and must be looked up whole.
      const int len = text.at(i).isHighSurrogate() && i + 1 < end ? 2 : 1;
      const QString ch = text.mid(i, len);
      for (const QGlyphRun& run : line.glyphRuns(i, len)) {
        const size_t f = face_of(run.rawFont());
        Face& face = faces_[f];
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        // For a ligature "fi", both f and i return the same glyph at the same position, so its
        // text grows from "f" to "fi". Comparing positions keeps the two equal glyphs of "ll"
        // apart.
        if (f == previous_face && glyphs == previous && at == previous_at) {
          cluster += ch;
          // Only glyphs this cluster named are extended; one that had its text from earlier keeps
          // it.
          for (quint32 g : named) face.texts[g] = cluster;
          continue;
        }
        cluster = ch;
        named.clear();
        for (quint32 g : glyphs)
          if (!face.texts.contains(g)) {
            face.texts[g] = ch;
            named << g;
          }
        previous = glyphs;
        previous_at = at;
        previous_face = f;
      }
      i += len;
    }
  }
}

void complete_text_layer(QByteArray& pdf, const GlyphTexts& texts) {
  PdfUpdate update(pdf);
  if (!update.ok()) return;
  static const QRegularExpression ref(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
  QList<int> maps;
  for (auto it = ref.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
    const int n = it.next().captured(1).toInt();
    // Several fonts may refer to the same map, which needs handling only once.
    if (!maps.contains(n)) maps << n;
  }
  for (int n : maps) {
    const QByteArray body = update.object(n);
    // The map has to be stored as plain text. When no codes can be read, codes_of returns nothing
    // for any face and the map stays as it was.
    const QMap<uint, QString> written = read_cmap(body);
    for (const GlyphTexts::Face& face : texts.faces()) {
      const QMap<uint, QString> codes = codes_of(face, written);
      if (codes.isEmpty()) continue;
      update.replace(n, PdfUpdate::stream(write_cmap(codes)));
      break;
    }
  }
  // Appends nothing when no map was replaced.
  update.finish();
}

void add_outline(QByteArray& pdf, const std::vector<std::pair<QString, int>>& entries) {
  PdfUpdate update(pdf);
  if (!update.ok() || entries.empty()) return;
  QByteArray catalog = update.object(update.root()).trimmed();
  const int pages_root = PdfUpdate::number_after(catalog, "/Pages");
  // The page objects in order, through nested page trees.
  std::vector<int> pages;
  // A node without /Kids counts as a page; the others are followed in the order of their kids,
  // which is the reading order.
  std::function<void(int)> collect = [&](int n) {
    const QByteArray node = update.object(n);
    if (!node.contains("/Kids")) {
      pages.push_back(n);
      return;
    }
    const qsizetype open = node.indexOf('[', node.indexOf("/Kids"));
    const qsizetype close = node.indexOf(']', open);
    static const QRegularExpression kid(QStringLiteral("(\\d+)\\s+0\\s+R"));
    for (auto it = kid.globalMatch(QString::fromLatin1(node.mid(open, close - open)));
         it.hasNext();)
      collect(it.next().captured(1).toInt());
  };
  if (pages_root > 0) collect(pages_root);
  if (pages.empty() || !catalog.endsWith(">>")) return;

  // Numbers are reserved with empty bodies first, because the root and the items refer to one
  // another, including to items that come later.
  const int root = update.add({});
  std::vector<int> items;
  for (size_t i = 0; i < entries.size(); ++i) items.push_back(update.add({}));
  for (size_t i = 0; i < entries.size(); ++i) {
    // Page indexes start at 0, and one past the end goes to the last page: 7 in a five-page file
    // becomes 4.
    const int page = pages[std::clamp<size_t>(entries[i].second, 0, pages.size() - 1)];
    // FEFF marks the title as big-endian UTF-16, the byte order to_hex16 writes.
    QByteArray item = "<< /Title <FEFF" + to_hex16(entries[i].first) + "> /Parent " +
                      QByteArray::number(root) + " 0 R";
    if (i > 0) item += " /Prev " + QByteArray::number(items[i - 1]) + " 0 R";
    if (i + 1 < items.size()) item += " /Next " + QByteArray::number(items[i + 1]) + " 0 R";
    // The nulls leave the reader's position and zoom unchanged when jumping to the page.
    item += " /Dest [" + QByteArray::number(page) + " 0 R /XYZ null null null] >>";
    update.replace(items[i], item);
  }
  update.replace(root, "<< /Type /Outlines /First " + QByteArray::number(items.front()) +
                           " 0 R /Last " + QByteArray::number(items.back()) + " 0 R /Count " +
                           QByteArray::number(items.size()) + " >>");
  // Cuts the closing ">>", whose presence was checked above, so that the new keys land inside the
  // dictionary.
  catalog.chop(2);
  update.replace(update.root(), catalog + " /Outlines " + QByteArray::number(root) +
                                    " 0 R /PageMode /UseOutlines >>");
  update.finish();
}

}  // namespace report
