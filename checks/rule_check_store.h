#pragma once

#include <QList>
#include <QString>

#include "checks/rule_checks.h"
#include "datamodule/scope.h"

class DataModule;

// Reads what the rule checks need, for one scope or for every scope of a year,
// in a fixed number of statements whatever the size of the rule.
class RuleCheckStore {
 public:
  explicit RuleCheckStore(DataModule& dm) : dm_(dm) {}

  // One scope's rule (five statements); an empty rule when it holds nothing.
  RuleCheckData load(const Scope& scope);
  // Every scope of the year that holds a rule row (a header, a program, a
  // college use, a line, a prerequisite or a group), by department and class
  // (six statements).
  struct YearScope {
    RuleCheckData rule;
    QString unit_name;  // the unit's name in that year; empty when unknown
  };
  QList<YearScope> load_year(const QString& rule_year);
  // The name of the scope's unit in its year; empty when unknown.
  QString unit_name(const Scope& scope);

  QList<Finding> check(const Scope& scope) { return check_rule(load(scope)); }

 private:
  struct Filter;
  QList<YearScope> read(const Filter& filter, QList<YearScope> scopes);

  DataModule& dm_;
};
