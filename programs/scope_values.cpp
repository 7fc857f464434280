/*
 * Turns text into integers for SQL: unreadable text becomes a typed null, which equals no row,
 * whereas a rule year to be written must be positive or throws.
 */
#include "programs/scope_values.h"

#include "datamodule/db_error.h"
#include "mainform/trim_spaces.h"

QVariant integer_value(const QString& text) {
  bool ok = false;
  const qlonglong value = trim_spaces(text).toLongLong(&ok);
  return ok ? QVariant(value) : QVariant(QMetaType(QMetaType::LongLong));
}

int rule_year_to_write(const QString& rule_year) {
  bool ok = false;
  const int year = trim_spaces(rule_year).toInt(&ok);
  if (!ok || year <= 0) throw DbError(QString("課規年度『%1』不是年度，無法存檔!!").arg(rule_year));
  return year;
}
