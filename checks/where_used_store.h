#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "checks/rule_checks.h"
#include "datamodule/scope.h"

class DataModule;

// One place that names a subject: a line, a prerequisite row or a group.
struct WhereUse {
  enum class Kind { line = 1, required_by = 2, own_prerequisite = 3, group = 4 };
  Kind kind = Kind::line;
  Scope scope;
  QString department;  // the department's short name; its code when unknown
  QString program_id, program_name;
  QString subject_sysno;  // the subject of the family this place names
  QString kind_text;      // "科目列", "先修科目", …
  QString detail;         // what the place says, naming the rows
  CheckTarget target;
};

// The subject a where-used list is about.
struct WhereUsedSubject {
  QString subject_sysno, rule_year, dep_id, depyr_code, subject_id, subject_name;
  double credit = 0;
};

// Where a subject is used: every line, prerequisite row and group of every
// year and department that names it. A subject counts in every year through
// the copies a year copy made of it (in both directions), and as every
// subject of the same course code. Two statements, whatever the number of uses.
class WhereUsedStore {
 public:
  explicit WhereUsedStore(DataModule& dm) : dm_(dm) {}

  std::optional<WhereUsedSubject> subject(const QString& subject_sysno);
  // By year (newest first), department, class, program order.
  QList<WhereUse> uses(const QString& subject_sysno);

 private:
  DataModule& dm_;
};
