/*
 * Parses screen text into numbers under two policies: lookups get a NULL or an empty optional for
 * bad text, while values to be written raise DbError with the text quoted.
 */
#include "datamodule/params.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "datamodule/db_error.h"

QVariant integer_param(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  // The NULL keeps the LongLong type: " 114 " binds 114, "abc" or an empty text binds NULL.
  return ok ? QVariant(value) : QVariant(QMetaType(QMetaType::LongLong));
}

std::optional<double> number_from_text(const QString& text) {
  bool ok = false;
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  // The parser accepts words such as "inf" and "nan", so the finite test is needed too.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

qlonglong required_integer(const QString& text, const QString& what) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) throw DbError(QString("%1「%2」不是整數").arg(what, text));
  return n;
}

double required_number(const QString& text, const QString& what) {
  const std::optional<double> n = number_from_text(text);
  if (!n) throw DbError(QString("%1「%2」不是數字").arg(what, text));
  return *n;
}

int rule_year_to_write(const QString& rule_year) {
  bool ok = false;
  const int year = rule_year.trimmed().toInt(&ok);
  // The ok flag also catches numbers too large for an int.
  if (!ok || year <= 0) throw DbError(QString("課規年度『%1』不是年度，無法存檔!!").arg(rule_year));
  return year;
}
