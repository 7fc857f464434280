/*
 * Holds a query's rows in memory under a dataset name and turns their cells into text, integers or
 * doubles. set_result replaces columns, index and rows together and puts the cursor on the first
 * row. The field_ readers go through value, which finds the column and then the current row, and
 * hand the cell to value_text, value_integer or value_number. A failed column lookup or conversion
 * raises DbError.
 */
#include "datamodule/dataset.h"

#include <QDateTime>
#include <QLocale>

#include "datamodule/db_error.h"

QString dataset_name(DatasetName name) {
  // Indexed by the enum's numeric value, so the order must follow DatasetName; a forgotten entry
  // still compiles and leaves a null pointer.
  static const char* const names[dataset_count] = {
      "q_tmp",     "q_tmp1",     "q1",         "q2",           "q_title",
      "q_program", "q_aprogram", "q_relation", "q_bs_det",     "q_abs_det",
      "q_subject", "q_asubjsel", "q_subjsel",  "q_subjseldet", "q_det_prt"};
  return names[static_cast<int>(name)];
}

void Dataset::reset() {
  columns_.clear();
  index_of_.clear();
  rows_.clear();
  cursor_ = 0;
}

void Dataset::set_result(QStringList columns, std::vector<std::vector<QVariant>> rows) {
  columns_ = std::move(columns);
  // The old index must go before the loop, because column_index trusts it first and would return
  // positions of the previous row set.
  index_of_.clear();
  // A name not yet indexed falls through to the case-insensitive scan, so the first match wins:
  // with columns "ID" and "id", both map to 0.
  for (const QString& c : columns_)
    if (!index_of_.contains(c)) index_of_.insert(c, column_index(c));
  rows_ = std::move(rows);
  cursor_ = 0;
}

int Dataset::column_index(const QString& column) const {
  if (const auto it = index_of_.constFind(column); it != index_of_.cend()) return *it;
  // Engines differ in the letter case of unquoted names (PostgreSQL folds to lower).
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].compare(column, Qt::CaseInsensitive) == 0) return i;
  throw DbError(QString("資料集 %1 沒有欄位『%2』").arg(dataset_name(name_), column));
}

QVariant Dataset::value(const QString& column) const {
  // Looked up before the cursor test, so a misspelt column raises even when the row set is empty.
  const int index = column_index(column);
  if (at_end()) return {};
  return rows_[cursor_][index];
}

QString number_text(double value) {
  // Writes the fewest digits that still read back as the same double, so 0.1 stays "0.1".
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString value_text(const QVariant& value) {
  if (value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return number_text(value.toDouble());
    case QMetaType::QDateTime:
      return value.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    case QMetaType::QByteArray:
      return QString::fromUtf8(value.toByteArray());
    // Whole numbers as the variant's own conversion writes them, without
    // looking the conversion up for every cell.
    case QMetaType::Int:
    case QMetaType::LongLong:
      return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return QString::number(value.toULongLong());
    default:
      return value.toString();
  }
}

QString Dataset::field_text(const QString& column) const {
  return value_text(value(column));
}

qint64 Dataset::field_int(const QString& column) const {
  return value_integer(value(column));
}

qint64 value_integer(const QVariant& v) {
  if (v.isNull()) return 0;
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
      return static_cast<qint64>(v.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      bool ok = false;
      // Text must be a whole number after trimming: " 42 " gives 42, while "2.5" and an empty,
      // non-NULL text raise.
      const qint64 n = v.toString().trimmed().toLongLong(&ok);
      if (!ok) throw DbError(QString("『%1』不是整數").arg(v.toString()));
      return n;
    }
    default:
      return v.toLongLong();
  }
}

double Dataset::field_float(const QString& column) const {
  return value_number(value(column));
}

double value_number(const QVariant& v) {
  if (v.isNull()) return 0;
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
      return v.toDouble();  // as its text would read back, without making the text
    default:
      break;
  }
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  if (v.typeId() == QMetaType::QString && !ok)
    throw DbError(QString("『%1』不是數字").arg(v.toString()));
  // A boolean's text is no number, so true arrives here and the variant's own conversion makes it
  // 1.
  return ok ? d : v.toDouble();
}
