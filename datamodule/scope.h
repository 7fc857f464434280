#pragma once

#include <QString>
#include <QVariantList>

#include "datamodule/params.h"

// One working scope: a rule year, a department and its department-year code.
// Every statement about a scope's rows binds these three the same way.
struct Scope {
  QString rule_year;  // as the year box held it
  QString dep_id;
  QString depyr_code;

  // The condition on a table's own scope columns; `params()` fills it.
  static inline const QString condition =
      QStringLiteral("rule_year = ? AND dep_id = ? AND depyr_code = ?");
  // For reads: a year that is no number binds as NULL and finds nothing.
  QVariantList params() const { return {integer_param(rule_year), dep_id, depyr_code}; }
  // For a row about to be written: a year that is no number is refused.
  int year_to_write() const { return rule_year_to_write(rule_year); }
  QVariantList write_params() const { return {year_to_write(), dep_id, depyr_code}; }

  bool operator==(const Scope&) const = default;
};

// A department-year code begins with its year: "114EP01" is "EP01" of 114, so
// "115EP01" in 115. Empty for a code that does not begin so.
inline QString code_in_year(const QString& code, int from_year, int to_year) {
  const QString prefix = QString::number(from_year);
  if (!code.startsWith(prefix) || code.size() == prefix.size()) return {};
  return QString::number(to_year) + code.mid(prefix.size());
}
