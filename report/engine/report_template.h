#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// A report layout read from a declarative resource: a page in millimetres and
// bands of text objects. Nothing here knows what the report is about.
namespace report {

enum class HAlign { left, center, right };
enum class VAlign { top, center, bottom };

// The sides of a frame, combinable.
enum Side : unsigned {
  no_side = 0,
  left_side = 1,
  right_side = 2,
  top_side = 4,
  bottom_side = 8,
  all_sides = 15
};

// How an object's height follows its content.
enum class Stretch {
  none,  // the designed height
  text,  // grows to the height of its text
  band,  // grows to its text and then to the bottom of its (stretched) band
};

struct TextFont {
  QString family;
  double size_pt = 10;
  bool bold = false;
  bool italic = false;
  bool operator==(const TextFont&) const = default;
};

struct TextObject {
  QString name;
  double left = 0, top = 0, width = 0, height = 0;  // mm from the band's top left corner
  QString text;          // may hold [Source."field"], [Page#] and [TotalPages#]
  bool literal = false;  // the text is data: printed as it stands, never read as syntax
  TextFont font;
  HAlign halign = HAlign::left;
  VAlign valign = VAlign::top;
  unsigned frame = no_side;
  bool auto_width = false;  // width fitted to the text, one line
  Stretch stretch = Stretch::none;
  bool html = false;  // simple tags: b, i, u, sub, sup, font color, br
  bool visible = true;
};

enum class BandKind { report_title, group_header, master_data, footer, page_footer };

struct Band {
  BandKind kind = BandKind::master_data;
  QString name;
  double height = 0;           // mm
  QString condition;           // group headers: the field whose change starts a new group
  bool keep_together = false;  // group headers: the whole group on one page when it fits
  bool keep_header = false;    // master data: never leave its group headers alone at a page end
  bool stretch = false;        // grows to the tallest object
  std::vector<TextObject> objects;
};

struct PageSetup {
  double width = 210, height = 297;  // mm
  int paper_size = 9;                // A4
  double margin_left = 20, margin_right = 10, margin_top = 10, margin_bottom = 20;
  double frame_width = 0.2;  // mm, every frame line
  double printable_width() const { return width - margin_left - margin_right; }
};

class Template {
 public:
  // Reads the JSON form; throws std::runtime_error naming what is wrong.
  static Template from_json(const QByteArray& json);
  static Template from_file(const QString& path);

  // Finds an object in any band, ignoring letter case; nullptr when absent.
  TextObject* find_object(const QString& name);
  const TextObject* find_object(const QString& name) const;
  const Band* find_band(const QString& name) const;

  QString name;
  PageSetup page;
  bool two_pass = true;
  QString data_source;  // the name field references use, e.g. [Data."field"]
  int preview_zoom = 100;
  QStringList preview_buttons;
  std::vector<Band> bands;
};

// A data text as every output prints it: line breaks as "\n", a tab as a space,
// every other control character, noncharacter and lone surrogate dropped.
QString printable_text(const QString& text);

// The field named by a condition or reference such as Data."field" or [Data."field"].
QString field_of(const QString& reference);

}  // namespace report
