#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "datamodule/scope.h"

class DataModule;

// What the rule summary prints: one record per subject line of each program
// (a program without lines gives one record with empty line fields), the
// prerequisite text of each record, and the texts written into the template.
struct RuleSummary {
  QStringList columns;
  std::vector<QStringList> rows;                   // values as text, in the columns' order
  QStringList prerequisites;                       // one per row
  std::vector<std::pair<QString, QString>> texts;  // template object, text

  QString value(int row, const QString& column) const;
};

// How much of a scope's rule the summary prints, for the report page to say.
struct SummaryExtent {
  bool has_header = false;  // a rule header: without one nothing but the title prints
  int programs = 0;
  int required = 0;  // of them marked 必; the others print as electives
};

// A scope of a year that has a rule, with its unit's name in that year.
struct SummaryScope {
  Scope scope;
  QString class_text;
};

class RuleSummaryStore {
 public:
  explicit RuleSummaryStore(DataModule& dm) : dm_(dm) {}

  // The report of a scope in two statements, whatever its size. `class_text`
  // is the class box of the scope panel, `memo` the memo as the screen shows it
  // (without one, the stored memo).
  RuleSummary load(const Scope& scope, const QString& class_text,
                   const std::optional<QString>& memo);
  // The scope's header and program counts: one statement.
  SummaryExtent extent(const Scope& scope);
  // Whether the scope has a rule header or a program.
  bool scope_exists(const Scope& scope);
  // The name of the scope's unit in its year, as the department tree shows it.
  QString class_text(const Scope& scope);
  // The scopes of a year that have a rule header or a program, by
  // department-year code, with their names: one statement.
  std::vector<SummaryScope> year_scopes(const QString& rule_year);

  // The texts of the template's title, heading and memo objects.
  static std::vector<std::pair<QString, QString>> texts(
      const QString& rule_year, const QString& class_text, const QString& graduate_credit,
      const QString& ep_must_credit, const QString& ep_sele_credit, const QString& memo);
  // The third title line, the document's title.
  static QString title_text(const QString& rule_year);
  // The second title line by the class text.
  static QString program_kind_title(const QString& class_text);

 private:
  DataModule& dm_;
};
