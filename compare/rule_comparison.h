#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "datamodule/scope.h"

// The comparison of two rule years (新舊課規對照表): the rule of a scope as
// read once, the pairing of its rows with the rows of an earlier scope, and
// the changes between them. Nothing here touches the database.
namespace compare {

struct ProgramRow {
  QString program_id, copied_from, seq, name, must_sele, note;
};

struct LineRow {
  QString program_id, subject_sysno, copied_from;  // copied_from: of the subject
  QString seq, must_sele, note;                    // the line's own fields
  QString code, name, engname, credit, eptype;     // the subject's
  QString prerequisites;                           // "*A/#B"
};

struct GroupRow {
  QString group_id, copied_from, program_id, n, m, least_credit;
  QStringList members;  // subject system numbers
};

// One scope's rule as the comparison reads it: its programs, their lines and
// groups, in program and line order.
struct RuleSnapshot {
  Scope scope;
  QString unit_name;  // the unit's name in its year; empty when unknown
  bool has_header = false;
  QString ep_must_credit, ep_sele_credit, graduate_credit, rule_memo;
  std::vector<ProgramRow> programs;
  std::vector<LineRow> lines;
  std::vector<GroupRow> groups;

  // Whether the scope holds a rule at all (a header or a program).
  bool exists() const { return has_header || !programs.empty(); }
};

struct FieldChange {
  QString field;    // the column, for scripts ("subject_credit", "order", …)
  QString caption;  // as the table names it ("學分", "順序", …)
  QString before, after;
};

struct Change {
  enum class Item { header, program, line, group };
  enum class Kind { added, removed, changed };
  Item item = Item::line;
  Kind kind = Kind::changed;
  QString section;  // the heading the row prints under: "**教育基礎課程（必修）"
  QString program_before, program_after;  // the program's name in each year
  QString subject;                        // a line's subject name (the newer one)
  std::vector<FieldChange> fields;        // what changed (changed rows)
  QString before, after, note;            // the table's 現行, 修正後 and 說明
};

struct Unchanged {
  bool header = false;
  int programs = 0, lines = 0, groups = 0;
  QString text() const;  // "未修正：課程課群 3 個、科目 15 科、科目N選M 1 組"
};

struct RuleComparison {
  Scope before, after;
  QString before_unit, after_unit;
  std::vector<Change> changes;  // in print order: header, then program by program
  Unchanged unchanged;

  // The same changes for scripts.
  QByteArray to_json() const;
};

// Pairs the rows of the earlier rule with the later one and lists what changed.
// Programs pair through copied_from (or the same id), then by name; lines of
// paired programs through their subject's copied_from (or the same subject),
// then by subject code, then by subject name; groups through copied_from (or
// the same id), then by the most members in common.
RuleComparison compare_rules(const RuleSnapshot& before, const RuleSnapshot& after);

// Of the positions of paired items in the later order, those that keep their
// relative order (a longest increasing run of `earlier` ranks); the others
// count as moved. `earlier[i]` is the earlier rank of the i-th later item.
std::vector<bool> kept_in_order(const std::vector<int>& earlier);

// "114學年度「114EP01」沒有課規資料"
QString missing_text(const Scope& scope);

}  // namespace compare
