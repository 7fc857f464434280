#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DataModule;
class Transaction;
struct SessionState;

// How many rows of each kind a scope's rule holds (a plan) or received (a copy).
struct YearCopyCounts {
  int header = 0;
  int programs = 0;
  int college_uses = 0;
  int subjects = 0;  // new subjects of the target year; shared ones are made once
  int lines = 0;
  int prerequisites = 0;
  int groups = 0;
  int members = 0;
  int group_details = 0;
  // "課規基本定義 1、課程課群 3、…"; the kinds without rows are left out.
  QString text() const;
};

// One scope of the source year and what a copy does with it.
struct YearCopyScope {
  QString dep_id;
  QString from_code;  // department-year code in the source year
  QString to_code;    // the same unit's code in the target year
  QString unit_name;  // the unit's name in the source year; empty when unknown
  YearCopyCounts counts;
  QString skip_reason;  // empty when the scope is copied
  bool no_target_unit = false;  // skipped because the target year lacks the unit
  bool copies() const { return skip_reason.isEmpty(); }
  // "中等學校教育學程 EP__ 114EP01 → 115EP01"
  QString label() const;
};

struct YearCopyPlan {
  int from_year = 0;
  int to_year = 0;
  // The scopes to copy in the order they are copied (a program's own scope
  // before the scopes that use it), then the skipped ones.
  QList<YearCopyScope> scopes;
  int copy_count() const;
  // Why the years given leave nothing to copy: the source year holds no rules,
  // or the target year has none of their units. Empty otherwise, also when
  // every target holds rules already (a copy made before).
  QString nothing_to_copy() const;
  // One line per scope: "複製　…：counts" or "略過　…：reason".
  QStringList lines() const;
};

struct YearCopyOutcome {
  enum class Status { copied, skipped, failed, cancelled };
  YearCopyScope scope;
  Status status = Status::skipped;
  YearCopyCounts copied;  // rows written, for a copied scope
  QString message;        // the reason of a skip, the error of a failure
  QString line() const;
};

struct YearCopyResult {
  QList<YearCopyOutcome> outcomes;
  bool any_failed() const;
  QStringList lines() const;
};

// What the planning of a copy reads of the source and the target year.
struct YearCopyReads {
  // Rows of one kind ("header", "programs", "college_uses", "lines",
  // "prerequisites", "groups", "members", "group_details") a source scope
  // holds, by department and code.
  struct Held {
    QString dep_id, depyr_code, kind;
    int n = 0;
  };
  // A unit of either year.
  struct Unit {
    int year = 0;
    QString dep_code, depyr_code, dep_name;
  };
  struct ScopeId {
    QString dep_id, depyr_code;
  };
  // A source scope's rows use a program of another scope that has no copy in
  // the target year yet.
  struct SharedUse {
    QString dep_id, depyr_code, program_name, owner_dep, owner_code;
  };
  QList<Held> held;               // ordered by department and code
  QList<Unit> units;              // of both years
  QList<ScopeId> filled_targets;  // target scopes that hold rows already
  QList<SharedUse> uncopied_uses;
};

// The planning step on what was read: which scopes are copied, which are
// skipped and why, and the order of the copies. All scopes, or those of one
// department-year code (DbError when the source year has none).
YearCopyPlan plan_year_copy(int from_year, int to_year, const QString& depyr_code,
                            const YearCopyReads& reads);

// Opens a rule year from an earlier one. A run is one transaction in which
// each scope is a part that fails alone, copied with set-based statements, so
// its cost does not grow with its number of lines. New keys come from the key issuer in the series
// of rows made by hand; every copied row remembers the row it came from (copied_from), which is how
// a later copy finds a subject or program that an earlier copy made. Only the office may plan or
// copy.
class YearCopyStore {
 public:
  YearCopyStore(DataModule& dm, const SessionState& session) : dm_(dm), session_(session) {}

  // What is wrong with a source and a target year, as the user is told;
  // empty when a copy between them can be planned.
  static QString year_problem(const QString& from_year, const QString& to_year);
  // The years that hold rules, newest first.
  QStringList source_years();
  // What a copy from one year into another would copy and skip; all scopes of
  // the source year, or those of one department-year code. Raises DbError for
  // years that cannot be copied and for a user who is not of the office.
  YearCopyPlan plan(const QString& from_year, const QString& to_year,
                    const QString& depyr_code = {});
  // Copies one scope of the plan, all or nothing; raises DbError (rolled back).
  YearCopyCounts copy_scope(const YearCopyPlan& plan, const YearCopyScope& scope);
  // Copies the plan's scopes one after another, all in one transaction with
  // the keys of all of them reserved before it; a failed scope is undone
  // alone, reported, and the run goes on. `before_scope(done, total)` is asked
  // before each scope; false stops the run there and keeps what was copied.
  YearCopyResult copy(const YearCopyPlan& plan,
                      const std::function<bool(int, int)>& before_scope = {});

 private:
  // A scope's share of the keys reserved for a run: the identifier before
  // each series' block, and the size of each block.
  struct ScopeKeys {
    qint64 program_base = 0, subject_base = 0, group_base = 0;
    qint64 programs = 0, subjects = 0, groups = 0;
  };
  void require_office() const;
  QList<ScopeKeys> reserve_keys(const YearCopyPlan& plan, const QList<YearCopyScope>& scopes);
  YearCopyCounts copy_with_keys(const YearCopyPlan& plan, const YearCopyScope& scope,
                                const ScopeKeys& keys, Transaction& t);
  // The four reads of a plan, one statement each.
  QList<YearCopyReads::Held> read_held(int from_year);
  QList<YearCopyReads::Unit> read_units(int from_year, int to_year);
  QList<YearCopyReads::ScopeId> read_filled_targets(int to_year);
  QList<YearCopyReads::SharedUse> read_uncopied_uses(int from_year, int to_year);

  DataModule& dm_;
  const SessionState& session_;
};
