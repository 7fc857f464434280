#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// The named datasets of the data module. Each keeps the whole row set of its
// last select until it is reused; long-lived row sets (grids, the editor's
// current row, the report) have their own, one-off statements share q_tmp.
enum class DatasetName {
  q_tmp,
  q_tmp1,
  q1,
  q2,
  q_title,
  q_program,
  q_aprogram,
  q_relation,
  q_bs_det,
  q_abs_det,
  q_subject,
  q_asubjsel,
  q_subjsel,
  q_subjseldet,
  q_det_prt,
};
inline constexpr int dataset_count = static_cast<int>(DatasetName::q_det_prt) + 1;

QString dataset_name(DatasetName name);

// One row set held in memory with a cursor over it.
class Dataset {
 public:
  explicit Dataset(DatasetName name) : name_(name) {}

  DatasetName name() const { return name_; }
  void reset();  // closed: no columns, no rows
  void set_result(QStringList columns, std::vector<std::vector<QVariant>> rows);

  int record_count() const { return static_cast<int>(rows_.size()); }
  bool at_end() const { return cursor_ >= rows_.size(); }
  void first_row() { cursor_ = 0; }
  void next_row() {
    if (cursor_ < rows_.size()) ++cursor_;
  }
  const QStringList& columns() const { return columns_; }

  // The value of a column in the current row; a null QVariant when there is no
  // current row. A column the row set does not have raises DbError.
  QVariant value(const QString& column) const;
  QString field_text(const QString& column) const;
  qint64 field_int(const QString& column) const;
  double field_float(const QString& column) const;

 private:
  int column_index(const QString& column) const;

  DatasetName name_;
  QStringList columns_;
  // Column names as the row set spells them, each to the index a lookup in
  // any letter case finds, so that reading a row costs no search.
  QHash<QString, int> index_of_;
  std::vector<std::vector<QVariant>> rows_;
  size_t cursor_ = 0;
};

// Text of a database value as the screens show it: NULL is empty, numbers in
// their shortest decimal form (2.0 as "2", 2.5 as "2.5").
QString value_text(const QVariant& value);
// A database value as a number: NULL is 0; a text that is no number raises DbError.
double value_number(const QVariant& value);
// A database value as a whole number: NULL is 0, a fraction is cut off; a text
// that is no whole number raises DbError.
qint64 value_integer(const QVariant& value);
QString number_text(double value);
