/*
 * Parses base-ten text, so "096" gives 96 and "96a" null.
 */
#include "mainform/rule_year_value.h"

QVariant rule_year_value(const QString& text) {
  bool ok = false;
  const int year = text.trimmed().toInt(&ok);
  return ok ? QVariant(year) : QVariant(QMetaType(QMetaType::Int));
}
