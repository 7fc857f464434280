#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "report/engine/prepared_report.h"
#include "report/engine/report_template.h"

namespace report {

// The rows a report runs over; values are read as text by field name.
class DataSource {
 public:
  virtual ~DataSource() = default;
  virtual int row_count() const = 0;
  // Empty for an unknown field.
  virtual QString value(int row, const QString& field) const = 0;
};

// Rows held in memory, columns by name.
class TableData : public DataSource {
 public:
  TableData() = default;
  explicit TableData(QStringList columns) : columns_(std::move(columns)) {}
  void add_row(QStringList values) { rows_.push_back(std::move(values)); }
  int row_count() const override { return static_cast<int>(rows_.size()); }
  QString value(int row, const QString& field) const override {
    const qsizetype at = columns_.indexOf(field);
    return at < 0 || row < 0 || row >= row_count() ? QString() : rows_[row].value(at);
  }

 private:
  QStringList columns_;
  std::vector<QStringList> rows_;
};

// What a hook sees and may change while a band or an object is about to print.
class PrintContext {
 public:
  int pass = 1;         // 1 while the body is laid out, 2 while pages are finished
  int page = 0;         // the page being finished (pass 2), 0 before pages are known
  int total_pages = 0;  // known in pass 2
  int row = -1;         // the current record, -1 when there is none
  bool visible = true;  // false: the band or object does not print

  bool is_last_page() const { return total_pages > 0 && page == total_pages; }
  // A field of the current record; empty without a record.
  QString value(const QString& field) const;
  // An object of the band being printed (a copy for this print); nullptr when absent.
  TextObject* object(const QString& name);
  // Any object of the template as it stands (hidden holders of captions).
  const TextObject* template_object(const QString& name) const;

 private:
  friend class Engine;
  const Template* template_ = nullptr;
  const DataSource* data_ = nullptr;
  std::vector<TextObject>* objects_ = nullptr;
};

using Hook = std::function<void(PrintContext&)>;
// Called now and then with work done and work to do; returning false cancels.
using Progress = std::function<bool(int done, int total)>;

// Lays a template out over a data source into pages. Records run through the
// bands in order: group headers print when their condition field changes (and
// with every outer change), the master data band once per record, its footer
// after the last record, the page footer on every page once the page count is
// known.
class Engine {
 public:
  explicit Engine(Template t) : template_(std::move(t)) {}

  Template& report_template() { return template_; }
  const Template& report_template() const { return template_; }
  void set_data(const DataSource* data) { data_ = data; }
  // Runs before the band or object of this name (any letter case) prints.
  void on_before_print(const QString& name, Hook hook) { hooks_[name.toLower()] = std::move(hook); }

  // nullopt when the progress callback cancelled.
  std::optional<PreparedReport> prepare(const Progress& progress = {});

 private:
  struct Instance;
  bool print_band(const Band& band, int row, int pass, int page, int total, Instance& out);
  void run_hook(const QString& name, PrintContext& ctx);
  static std::pair<Instance, Instance> split(const Instance& inst, double cut);
  std::vector<std::vector<Instance>> paginate(std::vector<Instance>& body, double page_footer);

  Template template_;
  const DataSource* data_ = nullptr;
  QHash<QString, Hook> hooks_;
};

// Where a page number goes while the pages are not known yet; data texts never
// hold these (they are noncharacters, which printable_text drops).
inline constexpr char16_t page_mark = 0xFDD0;
inline constexpr char16_t total_mark = 0xFDD1;

// Fills [Source."field"] references from a record with the value as it is
// stored (never read as syntax again); [Page#] and [TotalPages#] from the page,
// or with page 0 the marks that the second pass fills.
QString expand_text(const QString& text, const DataSource* data, int row, int page, int total);
// Fills the page marks.
QString fill_page_marks(QString text, int page, int total);

}  // namespace report
