#pragma once

#include <QList>
#include <QString>

#include "compare/rule_comparison.h"
#include "datamodule/scope.h"

class DataModule;

// A scope of an earlier year that a comparison may take as its current rule.
struct EarlierScope {
  Scope scope;
  QString unit_name;
  // "114學年度 中等學校教育學程（114EP01）"
  QString label() const;
};

// Reads what a comparison of two rule years needs. Each read costs the same
// few statements whatever the size of the scope.
class RuleComparisonStore {
 public:
  explicit RuleComparisonStore(DataModule& dm) : dm_(dm) {}

  // The scope's rule: header, programs, lines with their subjects and
  // prerequisite texts, groups with their members, the unit's name.
  compare::RuleSnapshot load(const Scope& scope);
  // Scopes holding a rule in years before the scope's, newest year first;
  // only those of `dep_id` when it is given. One statement.
  QList<EarlierScope> earlier_scopes(const Scope& scope, const QString& dep_id = {});
  // The same unit in another year, as the year copy maps it: the code after
  // the year kept ("115EP01" in 114 is "114EP01"); empty codes when the code
  // does not begin with its year.
  static Scope matching_scope(const Scope& scope, int year);

 private:
  DataModule& dm_;
};
