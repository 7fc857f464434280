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
