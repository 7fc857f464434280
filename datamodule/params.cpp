#include "datamodule/params.h"

#include "datamodule/db_error.h"

QVariant integer_param(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  return ok ? QVariant(value) : QVariant(QMetaType(QMetaType::LongLong));
}

int rule_year_to_write(const QString& rule_year) {
  bool ok = false;
  const int year = rule_year.trimmed().toInt(&ok);
  if (!ok || year <= 0) throw DbError(QString("課規年度『%1』不是年度，無法存檔!!").arg(rule_year));
  return year;
}
