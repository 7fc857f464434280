#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "datamodule/scope.h"

// Where a finding is mended: the page to open and the row to select there.
struct CheckTarget {
  enum class Page { header, programs, lines, prerequisites, groups };
  Page page = Page::header;
  QString program_id;  // the program to choose (lines, prerequisites, groups, programs)
  QString row;         // rel_ident of a line, subject_selmas_id of a group; empty: none

  bool operator==(const CheckTarget&) const = default;
};

// One thing the checks found wrong with a rule.
struct Finding {
  enum class Severity { error, warning };
  Severity severity = Severity::error;
  // Which check found it, for tests and the command's JSON ("credits.must", …).
  QString check;
  QString message;  // Traditional Chinese, naming the rows
  CheckTarget target;

  bool is_error() const { return severity == Severity::error; }
};

// What the checks read of one scope's rule, as plain values.
struct RuleCheckData {
  struct Header {
    double must = 0, sele = 0, graduate = 0;
  };
  struct Program {
    QString program_id, name, must_sele;
    bool used = false;  // another department's program that this class uses
  };
  struct Line {
    QString rel_ident, program_id, subject_sysno, must_sele;
    QString subject_id, subject_name;  // empty name: the subject row is gone
    bool subject_exists = false;
    double credit = 0;
  };
  struct Prerequisite {
    QString pre_ident, program_id, subject_sysno, pre_type, pre_subject_sysno;
    QString pre_subject_name;          // empty when the subject row is gone
    bool pre_subject_exists = false;   // a subject of the year
    bool pre_subject_is_line = false;  // a line of some program of the year
    QString line_rel_ident;            // the line the row belongs to; empty: it is gone
  };
  struct Member {
    QString subject_sysno;
    QString subject_name;  // empty when the subject row is gone
  };
  struct Group {
    QString group_id, program_id;
    qint64 n = 0, m = 0;
    double least_credit = 0;
    QList<Member> members;
  };

  Scope scope;
  std::optional<Header> header;
  QList<Program> programs;  // in program order
  QList<Line> lines;        // by program, then line order
  // Every prerequisite ("*") row stored under the scope; other rows need only
  // be there when they have a fault.
  QList<Prerequisite> prerequisites;
  QList<Group> groups;
};

// The findings of one scope, errors and warnings in the order of the checks:
// header, credits, programs and lines, prerequisites, groups.
QList<Finding> check_rule(const RuleCheckData& rule);

// Counts of a list of findings.
int error_count(const QList<Finding>& findings);
int warning_count(const QList<Finding>& findings);
// "錯誤" or "警告".
QString severity_text(Finding::Severity severity);
