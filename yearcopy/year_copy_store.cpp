/*
 * Copies the rules of one year into a later one, scope by scope, a scope being a department with
 * its unit code. plan() gathers what both years hold and decides what can be copied and in which
 * order; copy() reserves new keys for the whole run and then copies each scope as a part of one
 * transaction. New programs, subjects and groups carry their source key in copied_from, and later
 * inserts find their parents through it, so parents must be written first. The SQL is built from
 * fragments whose values are bound by position, in the order of the finished text.
 */
#include "yearcopy/year_copy_store.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/log.h"
#include "datamodule/session_state.h"
#include "datamodule/transaction.h"
#include "schema/schema_names.h"

using DS = DatasetName;

namespace {

// Keys hold 32-bit integers: year × 10000000 + key stays below 2^31 up to 214.
constexpr int last_year = 214;

// Returns 0 for text that is no whole number or lies outside 1 to last_year; 0 is no valid year,
// so callers can test for it. " 113 " gives 113, "215" gives 0.
int year_of(const QString& text) {
  bool ok = false;
  const int year = text.trimmed().toInt(&ok);
  return ok && year >= 1 && year <= last_year ? year : 0;
}

// The separator keeps pairs apart that would otherwise run together: "1" with "12" and "11" with
// "2" would both read "112".
QString scope_key(const QString& dep_id, const QString& depyr_code) {
  return dep_id + '\x1f' + depyr_code;
}

// The same rule in SQL, for the codes of other departments that a scope's rows
// name (a shared subject's department, a class using a program).
QString moved_code(const QString& column) {
  // Swaps a leading source year for the target year and leaves other codes alone: from 113 to 114,
  // "113A1" becomes "114A1" and "A1" stays. The column name goes in three times, but there are
  // four placeholders, which moved_code_params() fills.
  return QString(
             "CASE WHEN substr(%1, 1, CAST(? AS integer)) = CAST(? AS text) "
             "THEN CAST(? AS text) || substr(%1, CAST(? AS integer)) ELSE %1 END")
      .arg(column);
}

// The values in the order moved_code() asks for them: length of the source year, source year,
// target year, and the position after it. For 113 to 114 these are 3, "113", "114" and 4. They
// must be bound exactly where the expression stands in the statement.
QVariantList moved_code_params(const YearCopyPlan& plan) {
  const QString from = QString::number(plan.from_year);
  return {static_cast<int>(from.size()), from, QString::number(plan.to_year),
          static_cast<int>(from.size()) + 1};
}

// The source scope's condition on a table alias, and its values.
QString src(const char* alias) {
  // Three placeholders per use, filled by one Job::source(). The same text also serves for the
  // target scope when Job::target() is bound to it, as read_needs() does.
  return QString("%1.rule_year = ? AND %1.dep_id = ? AND %1.depyr_code = ?").arg(alias);
}

// Subjects a scope's rows name: its lines, the two sides of its prerequisite
// rows, the members of its groups and its program group details.
const QString referenced_subjects = QStringLiteral(
    "SELECT r.subject_sysno FROM vesk_dbase.rule_program_relation r WHERE %1 "
    "UNION SELECT x.subject_sysno FROM vesk_dbase.rule_subject_previous x WHERE %2 "
    "UNION SELECT x.pre_subject_sysno FROM vesk_dbase.rule_subject_previous x WHERE %2 "
    "UNION SELECT m.subject_sysno FROM vesk_dbase.rule_subject_seldet m "
    "  JOIN vesk_dbase.rule_subject_selmas g ON g.subject_selmas_id = m.subject_selmas_id "
    "  WHERE %3 "
    "UNION SELECT d.subject_sysno FROM vesk_dbase.rule_program_seldet d "
    "  WHERE %4 AND d.subject_sysno IS NOT NULL");

// The source year's subjects a scope names that the target year has no copy
// of yet, numbered for their new keys. The copies already made are taken away
// as a set: a correlated lookup would be planned as a scan of the target year
// per subject while the statistics still show that year empty.
QString subjects_to_make() {
  // UNION and EXCEPT are worked off from left to right, so the EXCEPT takes the copies away from
  // the whole union and not just from its last branch. The numbering starts at 1 in the order of
  // the source keys, so a subject's new key is the block's base plus rn. A changed fragment here
  // needs the same change in Job::subjects_to_make().
  return "SELECT s.*, ROW_NUMBER() OVER (ORDER BY s.subject_sysno) AS rn "
         "FROM vesk_dbase.rule_subject s WHERE s.rule_year = ? AND s.subject_sysno IN (" +
         referenced_subjects.arg(src("r"), src("x"), src("g"), src("d")) +
         " EXCEPT SELECT c.copied_from FROM vesk_dbase.rule_subject c "
         "  WHERE c.rule_year = ? AND c.copied_from IS NOT NULL)";
}

// A source row's program and subject in the target year: the rows copied from
// them. The source rows drive and each copy is found by its copied_from index;
// the fixed join order keeps SQLite from scanning the target year per row when
// its statistics predate the copy.
const QString copy_of_program = QStringLiteral(" CROSS JOIN vesk_dbase.rule_program_basic np ");
// This is an inner join in effect: a source row whose subject has no copy yields nothing and
// raises no error. The subjects therefore have to be inserted before any row that names them.
const QString copy_of_subject = QStringLiteral(" CROSS JOIN vesk_dbase.rule_subject ns ");
// Takes one value, the target year, which is bound before the three of the src() that follows; %1
// is the alias of the source row. subject_copied works the same way.
const QString program_copied =
    QStringLiteral("np.rule_year = ? AND np.copied_from = %1.program_id AND ");
const QString subject_copied =
    QStringLiteral("ns.rule_year = ? AND ns.copied_from = %1.subject_sysno AND ");

// The tables a copy writes.
const QStringList copied_tables{
    "vesk_dbase.rule_basic_definition", "vesk_dbase.rule_program_basic",
    "vesk_dbase.rule_college_use",      "vesk_dbase.rule_subject",
    "vesk_dbase.rule_program_relation", "vesk_dbase.rule_subject_previous",
    "vesk_dbase.rule_subject_selmas",   "vesk_dbase.rule_subject_seldet",
    "vesk_dbase.rule_program_seldet"};

// Holds references only, so the plan and the scope must outlive it; it is made for the length of
// one call. Its methods give the value lists that belong to the SQL fragments above.
struct Job {
  const YearCopyPlan& plan;
  const YearCopyScope& scope;
  QVariantList source() const { return {plan.from_year, scope.dep_id, scope.from_code}; }
  QVariantList target() const { return {plan.to_year, scope.dep_id, scope.to_code}; }
  QVariantList subjects_to_make() const {
    QVariantList p{plan.from_year};
    // Five scope conditions, because the prerequisite table is read twice, once for each side:
    // lines, prerequisites, prerequisites, groups, program group details. With the source year in
    // front and the target year behind, that makes 1 + 15 + 1 = 17 values.
    for (int i = 0; i < 5; ++i) p << source();
    p << plan.to_year;
    return p;
  }
};

// Keys and rows of a scope's copy: how many keys each series needs, and
// whether the target already holds rows of the scope.
const QString counts_select = QStringLiteral(
    "SELECT (SELECT count(*) FROM vesk_dbase.rule_program_basic p WHERE %1) AS n_programs, "
    "(SELECT count(*) FROM (%2) s) AS n_subjects, "
    "(SELECT count(*) FROM vesk_dbase.rule_subject_selmas g WHERE %3 AND EXISTS ("
    "  SELECT 1 FROM vesk_dbase.rule_program_basic p WHERE p.rule_year = g.rule_year "
    "  AND p.program_id = g.program_id)) AS n_groups, "
    "(SELECT count(*) FROM ("
    "  SELECT t.ident FROM vesk_dbase.rule_basic_definition t WHERE %4 "
    "  UNION ALL SELECT t.ident FROM vesk_dbase.rule_program_basic t WHERE %4 "
    "  UNION ALL SELECT t.ident FROM vesk_dbase.rule_program_relation t WHERE %4 "
    "  UNION ALL SELECT t.ident FROM vesk_dbase.rule_subject_previous t WHERE %4 "
    "  UNION ALL SELECT t.ident FROM vesk_dbase.rule_subject_selmas t WHERE %4) u) AS n_target");

// The first three are numbers of keys to reserve; target_rows above 0 means that the target scope
// is taken and must not be written.
struct Needs {
  qint64 programs = 0, subjects = 0, groups = 0, target_rows = 0;
};

// Answers all four questions with one select that gives exactly one row. It is called twice for a
// scope: before the keys are reserved, and again inside the transaction to see whether the answers
// still hold.
Needs read_needs(DataModule& dm, const Job& job) {
  QVariantList p = job.source();
  p << job.subjects_to_make() << job.source();
  // One target condition for each of the five tables in the n_target count. The whole list is 3 +
  // 17 + 3 + 15 = 38 values, in the order of the subselects.
  for (int i = 0; i < 5; ++i) p << job.target();
  dm.run_select(DS::q_tmp, counts_select.arg(src("p"), subjects_to_make(), src("g"), src("t")), p);
  return {dm.field_int(DS::q_tmp, "n_programs"), dm.field_int(DS::q_tmp, "n_subjects"),
          dm.field_int(DS::q_tmp, "n_groups"), dm.field_int(DS::q_tmp, "n_target")};
}

// The first identifier of a block of `count` new keys of a series; the
// identifiers are first + 1 … first + count.
qint64 key_block(DataModule& dm, const key_series::Series& series, qint64 count, int year) {
  // A series that needs no key is left untouched, and the 0 returned is not used for a key because
  // no row is inserted with it.
  if (count == 0) return 0;
  const qint64 last =
      dm.unique_key_for_year(series.series, series.kind, year, static_cast<int>(count));
  // `last` is taken as the last number of the block. With a year part of 1140000000, a last number
  // of 12 and a count of 3, the result is 1140000009, and the rows numbered 1 to 3 get the keys
  // ending in 10, 11 and 12.
  return year * DataModule::year_factor + last - count;
}

// The table is built on the first call and kept; an unknown kind gives an empty text. Its keys are
// the kind names used in read_held() and YearCopyCounts::text(), so a new kind has to be added in
// all these places and in count_of().
QString kind_text(const QString& kind) {
  static const QHash<QString, QString> names{
      {"header", "課規基本定義"}, {"programs", "課程課群"}, {"college_uses", "他系使用"},
      {"subjects", "新科目"},     {"lines", "科目明細"},    {"prerequisites", "先修／背景科目"},
      {"groups", "科目N選M"},     {"members", "N選M科目"},  {"group_details", "學程N選M明細"}};
  return names.value(kind);
}

// Gives the field for a kind as named in read_held(), as a pointer into `c` that is valid only
// while `c` stays where it is. "subjects" is left out because read_held() has no such kind: new
// subjects are counted by the copy itself, so a preview shows none.
int* count_of(YearCopyCounts& c, const QString& kind) {
  if (kind == "header") return &c.header;
  if (kind == "programs") return &c.programs;
  if (kind == "college_uses") return &c.college_uses;
  if (kind == "lines") return &c.lines;
  if (kind == "prerequisites") return &c.prerequisites;
  if (kind == "groups") return &c.groups;
  if (kind == "members") return &c.members;
  if (kind == "group_details") return &c.group_details;
  return nullptr;
}

}  // namespace

// Lists only what is there, in a fixed order: a header and 40 lines give "課規基本定義 1、科目明細 40". All
// zeros give 無資料 and not an empty text.
QString YearCopyCounts::text() const {
  const std::pair<const char*, int> parts[] = {
      {"header", header},     {"programs", programs}, {"college_uses", college_uses},
      {"subjects", subjects}, {"lines", lines},       {"prerequisites", prerequisites},
      {"groups", groups},     {"members", members},   {"group_details", group_details}};
  QStringList texts;
  for (const auto& [kind, n] : parts)
    if (n > 0) texts << kind_text(kind) + " " + QString::number(n);
  return texts.isEmpty() ? QStringLiteral("無資料") : texts.join("、");
}

QString YearCopyScope::label() const {
  // An empty to_code means that no target code could be formed from the source code; the question
  // mark keeps the arrow from pointing at nothing.
  const QString codes = dep_id + " " + from_code + " → " + (to_code.isEmpty() ? "?" : to_code);
  return unit_name.isEmpty() ? codes : unit_name + " " + codes;
}

// This number is also the total that copy() reports to its callback, and the dialog uses it for
// the bar's range and to enable the start button.
int YearCopyPlan::copy_count() const {
  return static_cast<int>(std::count_if(scopes.begin(), scopes.end(),
                                        [](const YearCopyScope& s) { return s.copies(); }));
}

QString YearCopyPlan::nothing_to_copy() const {
  // Tested first, because all_of() is true for an empty list and would blame missing units in the
  // target year.
  if (scopes.isEmpty()) return QString("%1年度沒有課規資料，無可複製").arg(from_year);
  // Only when every scope lacks its unit; as soon as one is skipped for another reason, the result
  // is empty and the reasons in the plan's lines have to tell.
  if (std::all_of(scopes.begin(), scopes.end(),
                  [](const YearCopyScope& s) { return s.no_target_unit; }))
    return QString("%1年度沒有對應的單位，無可複製；請先建立%1年度的單位").arg(to_year);
  return {};
}

QStringList YearCopyPlan::lines() const {
  QStringList out;
  for (const YearCopyScope& s : scopes)
    out << (s.copies() ? "複製　" + s.label() + "：" + s.counts.text()
                       : "略過　" + s.label() + "：" + s.skip_reason);
  return out;
}

QString YearCopyOutcome::line() const {
  switch (status) {
    case Status::copied:
      return "完成　" + scope.label() + "：" + copied.text();
    case Status::skipped:
      return "略過　" + scope.label() + "：" + message;
    case Status::failed:
      // The engine's text may run over several lines; a list shows one per scope.
      return "失敗　" + scope.label() + "：" + message.simplified();
    case Status::cancelled:
      return "取消　" + scope.label() + "：未複製";
  }
  return {};
}

bool YearCopyResult::any_failed() const {
  return std::any_of(outcomes.begin(), outcomes.end(), [](const YearCopyOutcome& o) {
    return o.status == YearCopyOutcome::Status::failed;
  });
}

QStringList YearCopyResult::lines() const {
  QStringList out;
  for (const YearCopyOutcome& o : outcomes) out << o.line();
  return out;
}

// Returns the first problem as text for the user, or an empty text when the years can be used.
// Empty fields come before the number test so that they get their own message, and the ranges come
// before the comparison, because an unusable year is 0 here and would compare wrongly.
QString YearCopyStore::year_problem(const QString& from_year, const QString& to_year) {
  if (from_year.trimmed().isEmpty()) return "請填寫『來源年度』!!";
  if (to_year.trimmed().isEmpty()) return "請填寫『目標年度』!!";
  const int from = year_of(from_year), to = year_of(to_year);
  if (from == 0) return "『來源年度』須為 1 到 " + QString::number(last_year) + " 的整數!!";
  if (to == 0) return "『目標年度』須為 1 到 " + QString::number(last_year) + " 的整數!!";
  if (to <= from) return "『目標年度』須晚於『來源年度』!!";
  return {};
}

// plan(), copy_scope() and copy() call this before they read or write, so the rule holds whatever
// a screen enables or hides.
void YearCopyStore::require_office() const {
  if (!session_.is_admin()) throw DbError("僅課務組可由前一年度複製課規!!");
}

// Newest first, an order the dialog relies on when it looks for the latest year below the planning
// year. A year counts when it has a header or a program.
QStringList YearCopyStore::source_years() {
  dm_.run_select(DS::q_tmp,
                 "SELECT DISTINCT rule_year FROM ("
                 "  SELECT rule_year FROM vesk_dbase.rule_basic_definition"
                 "  UNION SELECT rule_year FROM vesk_dbase.rule_program_basic) y "
                 "ORDER BY rule_year DESC");
  QStringList years;
  for (dm_.first_row(DS::q_tmp); !dm_.at_end(DS::q_tmp); dm_.next_row(DS::q_tmp))
    years << dm_.field_text(DS::q_tmp, "rule_year");
  return years;
}

// Checks the years itself although the dialog does so too, so that other callers are stopped as
// well, here by an exception. The decisions are left to plan_year_copy(), which works on the lists
// alone and touches no database.
YearCopyPlan YearCopyStore::plan(const QString& from_year, const QString& to_year,
                                 const QString& depyr_code) {
  require_office();
  if (const QString problem = year_problem(from_year, to_year); !problem.isEmpty())
    throw DbError(problem);
  const int y1 = year_of(from_year), y2 = year_of(to_year);
  // The four reads use the same dataset, q_tmp, one after another; each has to turn its rows into
  // a list before the next select replaces them.
  YearCopyReads reads;
  reads.held = read_held(y1);
  reads.units = read_units(y1, y2);
  reads.filled_targets = read_filled_targets(y2);
  reads.uncopied_uses = read_uncopied_uses(y1, y2);
  return plan_year_copy(y1, y2, depyr_code, reads);
}

// Counts the source year's rows per scope and kind, one result row for each pair that has any.
// College uses and group members are counted for the scope that owns their program or group, since
// they are reached through it. The sort order becomes the order of scopes in the plan. Each of the
// eight branches takes the year once, hence eight equal values.
QList<YearCopyReads::Held> YearCopyStore::read_held(int from_year) {
  dm_.run_select(
      DS::q_tmp,
      "SELECT dep_id, depyr_code, kind, count(*) AS n FROM ("
      "  SELECT dep_id, depyr_code, 'header' AS kind FROM vesk_dbase.rule_basic_definition "
      "  WHERE rule_year = ? "
      "  UNION ALL SELECT dep_id, depyr_code, 'programs' FROM vesk_dbase.rule_program_basic "
      "  WHERE rule_year = ? "
      "  UNION ALL SELECT p.dep_id, p.depyr_code, 'college_uses' "
      "  FROM vesk_dbase.rule_college_use u JOIN vesk_dbase.rule_program_basic p "
      "    ON p.rule_year = u.rule_year AND p.program_id = u.program_id WHERE u.rule_year = ? "
      "  UNION ALL SELECT dep_id, depyr_code, 'lines' FROM vesk_dbase.rule_program_relation "
      "  WHERE rule_year = ? "
      "  UNION ALL SELECT dep_id, depyr_code, 'prerequisites' "
      "  FROM vesk_dbase.rule_subject_previous WHERE rule_year = ? "
      "  UNION ALL SELECT dep_id, depyr_code, 'groups' FROM vesk_dbase.rule_subject_selmas "
      "  WHERE rule_year = ? "
      "  UNION ALL SELECT g.dep_id, g.depyr_code, 'members' FROM vesk_dbase.rule_subject_seldet m "
      "  JOIN vesk_dbase.rule_subject_selmas g ON g.subject_selmas_id = m.subject_selmas_id "
      "  WHERE g.rule_year = ? "
      "  UNION ALL SELECT dep_id, depyr_code, 'group_details' "
      "  FROM vesk_dbase.rule_program_seldet WHERE rule_year = ?) x "
      "GROUP BY dep_id, depyr_code, kind ORDER BY dep_id, depyr_code",
      QVariantList(8, from_year));
  QList<YearCopyReads::Held> held;
  for (dm_.first_row(DS::q_tmp); !dm_.at_end(DS::q_tmp); dm_.next_row(DS::q_tmp))
    held << YearCopyReads::Held{
        dm_.field_text(DS::q_tmp, "dep_id"), dm_.field_text(DS::q_tmp, "depyr_code"),
        dm_.field_text(DS::q_tmp, "kind"), static_cast<int>(dm_.field_int(DS::q_tmp, "n"))};
  return held;
}

// The units of both years in one list; plan_year_copy() tells them apart by the year of each.
QList<YearCopyReads::Unit> YearCopyStore::read_units(int from_year, int to_year) {
  dm_.run_select(DS::q_tmp,
                 "SELECT year, dep_code, depyr_code, dep_name FROM academic.tbZT_DEPYEAR "
                 "WHERE year = ? OR year = ?",
                 {from_year, to_year});
  QList<YearCopyReads::Unit> units;
  for (dm_.first_row(DS::q_tmp); !dm_.at_end(DS::q_tmp); dm_.next_row(DS::q_tmp))
    units << YearCopyReads::Unit{
        static_cast<int>(dm_.field_int(DS::q_tmp, "year")), dm_.field_text(DS::q_tmp, "dep_code"),
        dm_.field_text(DS::q_tmp, "depyr_code"), dm_.field_text(DS::q_tmp, "dep_name")};
  return units;
}

// Looks at the same five tables as the n_target count in read_needs(), so that the plan and the
// check made again during the copy agree on when a scope is taken. A table added to one belongs in
// the other, and the number of bound years has to follow.
QList<YearCopyReads::ScopeId> YearCopyStore::read_filled_targets(int to_year) {
  dm_.run_select(DS::q_tmp,
                 "SELECT DISTINCT dep_id, depyr_code FROM ("
                 "  SELECT dep_id, depyr_code FROM vesk_dbase.rule_basic_definition "
                 "  WHERE rule_year = ? "
                 "  UNION SELECT dep_id, depyr_code FROM vesk_dbase.rule_program_basic "
                 "  WHERE rule_year = ? "
                 "  UNION SELECT dep_id, depyr_code FROM vesk_dbase.rule_program_relation "
                 "  WHERE rule_year = ? "
                 "  UNION SELECT dep_id, depyr_code FROM vesk_dbase.rule_subject_previous "
                 "  WHERE rule_year = ? "
                 "  UNION SELECT dep_id, depyr_code FROM vesk_dbase.rule_subject_selmas "
                 "  WHERE rule_year = ?) t",
                 QVariantList(5, to_year));
  QList<YearCopyReads::ScopeId> filled;
  for (dm_.first_row(DS::q_tmp); !dm_.at_end(DS::q_tmp); dm_.next_row(DS::q_tmp))
    filled << YearCopyReads::ScopeId{dm_.field_text(DS::q_tmp, "dep_id"),
                                     dm_.field_text(DS::q_tmp, "depyr_code")};
  return filled;
}

// Finds the programs that a scope's rows use though another scope owns them, and that have no copy
// in the target year. A scope's own programs are left out, as its copy makes them itself. The
// values are four source years for the branches, one for the program and the target year for its
// copy.
QList<YearCopyReads::SharedUse> YearCopyStore::read_uncopied_uses(int from_year, int to_year) {
  dm_.run_select(
      DS::q_tmp,
      "SELECT DISTINCT x.dep_id, x.depyr_code, p.program_name, p.dep_id AS owner_dep, "
      "p.depyr_code AS owner_code, c.program_id AS copy_id FROM ("
      "  SELECT dep_id, depyr_code, program_id FROM vesk_dbase.rule_program_relation "
      "  WHERE rule_year = ? "
      "  UNION SELECT dep_id, depyr_code, program_id "
      "  FROM vesk_dbase.rule_subject_previous WHERE rule_year = ? "
      "  UNION SELECT dep_id, depyr_code, program_id FROM vesk_dbase.rule_subject_selmas "
      "  WHERE rule_year = ? "
      "  UNION SELECT dep_id, depyr_code, program_id FROM vesk_dbase.rule_program_seldet "
      "  WHERE rule_year = ?) x "
      "JOIN vesk_dbase.rule_program_basic p ON p.rule_year = ? "
      "  AND p.program_id = x.program_id "
      "LEFT JOIN vesk_dbase.rule_program_basic c ON c.rule_year = ? "
      "  AND c.copied_from = p.program_id "
      "WHERE p.dep_id <> x.dep_id OR p.depyr_code <> x.depyr_code",
      {from_year, from_year, from_year, from_year, from_year, to_year});
  QList<YearCopyReads::SharedUse> uses;
  for (dm_.first_row(DS::q_tmp); !dm_.at_end(DS::q_tmp); dm_.next_row(DS::q_tmp)) {
    // A copy_id comes from the left join only when the program has been copied already; such a use
    // holds nothing back.
    if (!dm_.field_text(DS::q_tmp, "copy_id").isEmpty()) continue;
    uses << YearCopyReads::SharedUse{
        dm_.field_text(DS::q_tmp, "dep_id"), dm_.field_text(DS::q_tmp, "depyr_code"),
        dm_.field_text(DS::q_tmp, "program_name"), dm_.field_text(DS::q_tmp, "owner_dep"),
        dm_.field_text(DS::q_tmp, "owner_code")};
  }
  return uses;
}

// Decides without a database what a run will do. It gathers the scopes with their counts, marks
// those without a target unit or with a filled target, then holds back scopes whose shared
// programs would be missing, and last puts owners before users. The order of these steps matters:
// holding back starts from the scopes that survived the first marks, and the ordering looks only
// at those still left.
YearCopyPlan plan_year_copy(int from_year, int to_year, const QString& depyr_code,
                            const YearCopyReads& reads) {
  YearCopyPlan plan;
  plan.from_year = from_year;
  plan.to_year = to_year;
  const QString y1 = QString::number(plan.from_year), y2 = QString::number(plan.to_year);

  // What each scope of the source year holds.
  QList<YearCopyScope> scopes;
  // Maps a scope to its position and not to an address, because the list may move its elements
  // while it grows.
  QHash<QString, int> index;
  for (const YearCopyReads::Held& h : reads.held) {
    if (!depyr_code.isEmpty() && h.depyr_code != depyr_code) continue;
    const QString key = scope_key(h.dep_id, h.depyr_code);
    if (!index.contains(key)) {
      index.insert(key, static_cast<int>(scopes.size()));
      YearCopyScope s;
      s.dep_id = h.dep_id;
      s.from_code = h.depyr_code;
      s.to_code = code_in_year(h.depyr_code, plan.from_year, plan.to_year);
      scopes << s;
    }
    // h.kind picks the field to set; a kind that count_of() does not know is passed over.
    if (int* n = count_of(scopes[index.value(key)].counts, h.kind)) *n = h.n;
  }
  // Asking for one scope that holds nothing is an error, while an empty year without a choice
  // gives an empty plan, for which nothing_to_copy() has a message.
  if (!depyr_code.isEmpty() && scopes.isEmpty())
    throw DbError(y1 + "年度沒有單位代碼 " + depyr_code + " 的課規");

  // The units of both years: names of the source's, the matches of the target's.
  QHash<QString, QString> source_names;
  QSet<QString> target_units;
  for (const YearCopyReads::Unit& u : reads.units) {
    const QString key = scope_key(u.dep_code, u.depyr_code);
    // The two years differ, as year_problem() demands a later target, so a unit belongs to one
    // side only.
    if (u.year == plan.from_year)
      source_names.insert(key, u.dep_name);
    else
      target_units.insert(key);
  }

  // Target scopes that hold rows already are never written over.
  QSet<QString> filled_targets;
  for (const YearCopyReads::ScopeId& t : reads.filled_targets)
    filled_targets.insert(scope_key(t.dep_id, t.depyr_code));

  // Programs of other scopes that a scope's rows use (a class's lines in a
  // program it shares): their copy must exist before the scope's.
  struct Foreign {
    QString program_name, owner;
  };
  QHash<QString, QList<Foreign>> foreign;  // programs not yet copied, by user scope
  for (const YearCopyReads::SharedUse& u : reads.uncopied_uses)
    foreign[scope_key(u.dep_id, u.depyr_code)]
        << Foreign{u.program_name, scope_key(u.owner_dep, u.owner_code)};

  for (YearCopyScope& s : scopes) {
    const QString key = scope_key(s.dep_id, s.from_code);
    s.unit_name = source_names.value(key);
    // The unit must exist in the target year under the same department and the moved code. This
    // reason comes before a filled target, so a scope with both gets the message about the missing
    // unit.
    s.no_target_unit =
        s.to_code.isEmpty() || !target_units.contains(scope_key(s.dep_id, s.to_code));
    if (s.no_target_unit)
      s.skip_reason = y2 + "年度無對應單位" + (s.to_code.isEmpty() ? "" : "「" + s.to_code + "」");
    else if (filled_targets.contains(scope_key(s.dep_id, s.to_code)))
      s.skip_reason = y2 + "年度的「" + s.to_code + "」已有課規資料，不覆蓋";
  }
  // A scope whose shared programs are neither copied nor copied in this run
  // cannot be copied yet; that may in turn hold back a scope that uses it.
  QSet<QString> copying;
  for (const YearCopyScope& s : scopes)
    if (s.copies()) copying.insert(scope_key(s.dep_id, s.from_code));
  // Repeated until a pass holds back no further scope. If A uses a program of B, and B one of C,
  // which is skipped, the first pass may look at A while B still counts as copied; B is then held
  // back, and only the next pass catches A.
  for (bool changed = true; changed;) {
    changed = false;
    for (YearCopyScope& s : scopes) {
      const QString key = scope_key(s.dep_id, s.from_code);
      if (!s.copies()) continue;
      for (const Foreign& f : foreign.value(key)) {
        // An owner in this run will have made its copy by then. When the plan is limited to one
        // unit code, owners with other codes are not in the set, so the scope has to wait until
        // they have been copied.
        if (copying.contains(f.owner)) continue;
        s.skip_reason = "使用的課程課群「" + f.program_name + "」尚未複製到" + y2 + "年度";
        copying.remove(key);
        changed = true;
        break;
      }
    }
  }
  // Copy order: a scope after the scopes whose programs it uses.
  QList<YearCopyScope> ordered, waiting;
  // Skipped scopes go straight into the plan in the order they were read; the copied ones are
  // sorted first and put in front of them below.
  for (const YearCopyScope& s : scopes) (s.copies() ? waiting : plan.scopes) << s;
  QSet<QString> placed;
  while (!waiting.isEmpty()) {
    qsizetype next = -1;
    // Takes the first scope whose owners are all placed, so the reading order is kept where it can
    // be. With A, B, C, where A uses a program of B, the result is B, A, C. A scope that uses no
    // foreign program is ready at once, because all_of() is true for an empty list.
    for (qsizetype i = 0; i < waiting.size() && next < 0; ++i) {
      const auto& users = foreign.value(scope_key(waiting[i].dep_id, waiting[i].from_code));
      if (std::all_of(users.begin(), users.end(),
                      [&](const Foreign& f) { return placed.contains(f.owner); }))
        next = i;
    }
    if (next < 0) next = 0;  // programs used both ways: one of them fails and says why
    placed.insert(scope_key(waiting[next].dep_id, waiting[next].from_code));
    ordered << waiting.takeAt(next);
  }
  // copy() follows this order as it stands, so it is what lets a user's rows find the copies of
  // its owner's programs.
  plan.scopes = ordered + plan.scopes;
  return plan;
}

// Copies a single scope in a transaction of its own, and lets a failure out to the caller instead
// of collecting it as copy() does. The keys are reserved before that transaction begins, as
// reserve_keys() opens one itself.
YearCopyCounts YearCopyStore::copy_scope(const YearCopyPlan& plan, const YearCopyScope& scope) {
  require_office();
  const ScopeKeys keys = reserve_keys(plan, {scope}).value(0);
  YearCopyCounts done;
  dm_.run_transaction([&](Transaction& t) { done = copy_with_keys(plan, scope, keys, t); });
  return done;
}

QList<YearCopyStore::ScopeKeys> YearCopyStore::reserve_keys(const YearCopyPlan& plan,
                                                            const QList<YearCopyScope>& scopes) {
  // What each scope needs, read before anything is written; then the keys of
  // all of them in one short transaction of the key table. Each scope's copy
  // then writes the rule tables alone: on the embedded database the key table
  // is a file of its own, and a commit that writes two files costs twice the
  // disk syncs. A copy that fails later leaves a harmless gap.
  QList<ScopeKeys> keys;
  ScopeKeys total;
  for (const YearCopyScope& scope : scopes) {
    const Needs needs = read_needs(dm_, Job{plan, scope});
    // The bases are first only offsets within the total. If two scopes need 3 and 5 programs, they
    // get 0 and 3; once the block's base B is added below, the first uses B+1 to B+3 and the
    // second B+4 to B+8.
    keys << ScopeKeys{total.programs, total.subjects, total.groups,
                      needs.programs, needs.subjects, needs.groups};
    // The sum may be larger than what is used: a subject named by two scopes is counted for both,
    // but the first copy makes it and the second finds it there. The unused numbers stay free.
    total.programs += needs.programs;
    total.subjects += needs.subjects;
    total.groups += needs.groups;
  }
  qint64 program_base = 0, subject_base = 0, group_base = 0;
  dm_.run_transaction([&](Transaction&) {
    program_base = key_block(dm_, key_series::program, total.programs, plan.to_year);
    subject_base = key_block(dm_, key_series::subject, total.subjects, plan.to_year);
    group_base = key_block(dm_, key_series::group, total.groups, plan.to_year);
  });
  for (ScopeKeys& k : keys) {
    k.program_base += program_base;
    k.subject_base += subject_base;
    k.group_base += group_base;
  }
  return keys;
}

// Writes one scope inside the caller's transaction and leaves commit and undo to the caller, so
// any exception from here must end in an undo. Programs come first, then subjects, then the rows
// that name both; groups come before their members. The result counts the rows inserted by each
// statement.
YearCopyCounts YearCopyStore::copy_with_keys(const YearCopyPlan& plan, const YearCopyScope& scope,
                                             const ScopeKeys& keys, Transaction& t) {
  const Job job{plan, scope};
  const QString y2 = QString::number(plan.to_year);
  const Needs needs{keys.programs, keys.subjects, keys.groups, 0};
  const qint64 program_base = keys.program_base, subject_base = keys.subject_base,
               group_base = keys.group_base;

  YearCopyCounts done;
  {
    // Read again because the plan and the reserved keys may be older than the data: someone may
    // have filled the target scope or added source rows since.
    const Needs now = read_needs(dm_, job);
    if (now.target_rows > 0)
      throw DbError(y2 + "年度的「" + scope.to_code + "」已有課規資料，不覆蓋");
    // More rows than reserved would need keys beyond this scope's block, which may belong to the
    // next scope. Fewer are normal and no error, since an earlier scope of the run may have made
    // some shared subjects already.
    if (now.programs > needs.programs || now.subjects > needs.subjects || now.groups > needs.groups)
      throw DbError("複製期間資料已被他人異動，未複製；請重新執行!!");

    // The target year and code replace those of the source row. A placeholder in a select list has
    // no column to take its type from, hence the casts here and in the statements below.
    done.header = static_cast<int>(
        t.exec("INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
               "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) "
               "SELECT CAST(? AS integer), h.dep_id, CAST(? AS text), h.ep_must_credit, "
               "h.ep_sele_credit, h.graduate_credit, h.rule_memo "
               "FROM vesk_dbase.rule_basic_definition h WHERE " +
                   src("h"),
               QVariantList{plan.to_year, scope.to_code} << job.source()));

    // The new key is the base plus the row's number in the order of program_seq and, for equal
    // ones, program_id. copied_from keeps the old key, which all the following statements search
    // for. The limit on rn keeps the keys within the reserved block.
    done.programs = static_cast<int>(t.exec(
        "INSERT INTO vesk_dbase.rule_program_basic (program_id, rule_year, dep_id, depyr_code, "
        "program_seq, program_name, program_must_sele, program_note, program_credit, general_id, "
        "program_type_id, program_memo, unit_level, copied_from) "
        "SELECT CAST(? AS bigint) + s.rn, CAST(? AS integer), s.dep_id, CAST(? AS text), "
        "s.program_seq, s.program_name, s.program_must_sele, s.program_note, s.program_credit, "
        "s.general_id, s.program_type_id, s.program_memo, s.unit_level, s.program_id FROM ("
        "  SELECT p.*, ROW_NUMBER() OVER (ORDER BY p.program_seq, p.program_id) AS rn "
        "  FROM vesk_dbase.rule_program_basic p WHERE " +
            src("p") + ") s WHERE s.rn <= ?",
        QVariantList{program_base, plan.to_year, scope.to_code} << job.source() << needs.programs));

    // Comes after the programs because it needs their new keys. The using class may belong to
    // another scope, so its code is moved by the rule of moved_code() and not set to
    // scope.to_code. The target year is bound twice, for the new row and for finding the copied
    // program, with the four values of the moved code in between.
    done.college_uses = static_cast<int>(t.exec(
        "INSERT INTO vesk_dbase.rule_college_use (rule_year, program_id, class_id, depyr_code, "
        "program_credit) SELECT CAST(? AS integer), np.program_id, u.class_id, " +
            moved_code("u.depyr_code") +
            ", u.program_credit FROM vesk_dbase.rule_program_basic p"
            " CROSS JOIN vesk_dbase.rule_college_use u" +
            copy_of_program +
            "WHERE u.rule_year = p.rule_year AND u.program_id = p.program_id "
            "AND " +
            program_copied.arg("p") + src("p") + " ORDER BY u.ident",
        QVariantList{plan.to_year} << moved_code_params(plan) << plan.to_year << job.source()));

    // Every program the scope's rows use must have its copy by now.
    dm_.run_select(
        DS::q_tmp,
        "SELECT DISTINCT p.program_name, p.dep_id, p.depyr_code FROM ("
        "  SELECT r.program_id FROM vesk_dbase.rule_program_relation r WHERE " +
            src("r") +
            "  UNION SELECT x.program_id FROM vesk_dbase.rule_subject_previous x WHERE " +
            src("x") + "  UNION SELECT g.program_id FROM vesk_dbase.rule_subject_selmas g WHERE " +
            src("g") + "  UNION SELECT d.program_id FROM vesk_dbase.rule_program_seldet d WHERE " +
            src("d") +
            ") x JOIN vesk_dbase.rule_program_basic p ON p.rule_year = ? "
            "  AND p.program_id = x.program_id "
            "WHERE NOT EXISTS (SELECT 1 FROM vesk_dbase.rule_program_basic c "
            "  WHERE c.rule_year = ? AND c.copied_from = p.program_id) "
            "ORDER BY p.program_name",
        QVariantList{} << job.source() << job.source() << job.source() << job.source()
                       << plan.from_year << plan.to_year);
    // Without this stop the joins below would silently drop the rows of such a program, and the
    // scope would look complete. The names are sorted, so the first one is reported when several
    // are missing.
    if (dm_.record_count(DS::q_tmp) > 0)
      throw DbError("使用的課程課群「" + dm_.field_text(DS::q_tmp, "program_name") +
                    "」尚未複製到" + y2 + "年度");

    // A subject keeps its own department, and its code is moved by rule, because a scope may name
    // subjects of others. Subjects copied before, in this run or an earlier one, are not made
    // again; the rows below find them through copied_from. The count is therefore the number of
    // new subjects and not of all those used.
    done.subjects = static_cast<int>(t.exec(
        "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
        "subject_id, subject_name, subject_engname, subject_credit, subject_eptype, copied_from) "
        "SELECT CAST(? AS bigint) + s.rn, CAST(? AS integer), s.dep_id, " +
            moved_code("s.depyr_code") +
            ", s.subject_id, s.subject_name, s.subject_engname, s.subject_credit, "
            "s.subject_eptype, s.subject_sysno FROM (" +
            subjects_to_make() + ") s WHERE s.rn <= ?",
        QVariantList{subject_base, plan.to_year} << moved_code_params(plan)
                                                 << job.subjects_to_make() << needs.subjects));

    // A line needs two copies, its program and its subject, both found in the target year; the two
    // extra target years in the values belong to these joins. Sorting by ident inserts the lines
    // in the order of the source.
    done.lines = static_cast<int>(t.exec(
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, program_id, "
        "subject_sysno, subject_must_sele, subject_seq, subject_note) "
        "SELECT CAST(? AS integer), r.dep_id, CAST(? AS text), np.program_id, ns.subject_sysno, "
        "r.subject_must_sele, r.subject_seq, r.subject_note "
        "FROM vesk_dbase.rule_program_relation r" +
            copy_of_program + copy_of_subject + "WHERE " + program_copied.arg("r") +
            subject_copied.arg("r") + src("r") + " ORDER BY r.ident",
        QVariantList{plan.to_year, scope.to_code, plan.to_year, plan.to_year} << job.source()));

    // Two subjects are looked up, ns for the one that has the prerequisite and nq for the
    // prerequisite itself, so the target year is bound three times after the code. A row is
    // inserted only if the program and both subjects have copies; referenced_subjects covers both
    // sides for this reason.
    done.prerequisites = static_cast<int>(t.exec(
        "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, pre_type, pre_subject_sysno) "
        "SELECT CAST(? AS integer), x.dep_id, CAST(? AS text), np.program_id, ns.subject_sysno, "
        "x.pre_type, nq.subject_sysno FROM vesk_dbase.rule_subject_previous x" +
            copy_of_program + copy_of_subject + " CROSS JOIN vesk_dbase.rule_subject nq WHERE " +
            program_copied.arg("x") + subject_copied.arg("x") +
            "nq.rule_year = ? AND nq.copied_from = x.pre_subject_sysno AND " + src("x") +
            " ORDER BY x.ident",
        QVariantList{plan.to_year, scope.to_code, plan.to_year, plan.to_year, plan.to_year}
            << job.source()));

    // The numbering is done after the join, so only groups whose program has a copy take a number.
    // The values follow the text: those of the outer select, then the target year for np, the
    // source scope, and the limit.
    done.groups = static_cast<int>(t.exec(
        "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
        "depyr_code, program_id, subject_n, subject_m, least_credit, copied_from) "
        "SELECT CAST(? AS bigint) + s.rn, CAST(? AS integer), s.dep_id, CAST(? AS text), "
        "s.new_program, s.subject_n, s.subject_m, s.least_credit, s.subject_selmas_id FROM ("
        "  SELECT g.dep_id, g.subject_n, g.subject_m, g.least_credit, g.subject_selmas_id, "
        "  np.program_id AS new_program, "
        "  ROW_NUMBER() OVER (ORDER BY g.subject_selmas_id) AS rn "
        "  FROM vesk_dbase.rule_subject_selmas g" +
            copy_of_program + "WHERE " + program_copied.arg("g") + src("g") + ") s WHERE s.rn <= ?",
        QVariantList{group_base, plan.to_year, scope.to_code, plan.to_year} << job.source()
                                                                            << needs.groups));

    // A member row is tied to a scope only through its group, so the select starts from the
    // scope's groups, goes to their members, and finds the new group by the old key in
    // copied_from. That needs the groups inserted just before.
    done.members = static_cast<int>(t.exec(
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, subject_sysno) "
        "SELECT ng.subject_selmas_id, CAST(? AS integer), ns.subject_sysno "
        "FROM vesk_dbase.rule_subject_selmas g CROSS JOIN vesk_dbase.rule_subject_seldet m "
        "CROSS JOIN vesk_dbase.rule_subject_selmas ng" +
            copy_of_subject +
            "WHERE m.subject_selmas_id = g.subject_selmas_id AND ng.rule_year = ? "
            "AND ng.copied_from = g.subject_selmas_id AND " +
            subject_copied.arg("m") + src("g") + " ORDER BY m.ident",
        QVariantList{plan.to_year, plan.to_year, plan.to_year} << job.source()));

    // A detail row may name no subject. The left join keeps such a row, and the last condition
    // then drops only rows that do name a subject without a copy; a plain join would lose the rows
    // without a subject too.
    done.group_details = static_cast<int>(t.exec(
        "INSERT INTO vesk_dbase.rule_program_seldet (rule_year, dep_id, depyr_code, program_id, "
        "subject_sysno) SELECT CAST(? AS integer), d.dep_id, CAST(? AS text), np.program_id, "
        "ns.subject_sysno FROM vesk_dbase.rule_program_seldet d" +
            copy_of_program +
            "LEFT JOIN vesk_dbase.rule_subject ns ON ns.rule_year = ? "
            "  AND ns.copied_from = d.subject_sysno "
            "WHERE " +
            program_copied.arg("d") + src("d") +
            " AND (d.subject_sysno IS NULL OR ns.subject_sysno IS NOT NULL) ORDER BY d.ident",
        QVariantList{plan.to_year, scope.to_code, plan.to_year, plan.to_year} << job.source()));
  }
  return done;
}

// Gives one outcome for each scope of the plan, skipped ones included, in the plan's order. A
// database error in a scope becomes its outcome and the run goes on; only require_office() is
// meant to stop the call itself. before_scope is asked ahead of each scope to be copied, gets the
// number done and the total, and ends the run by returning false; it may be empty.
YearCopyResult YearCopyStore::copy(const YearCopyPlan& plan,
                                   const std::function<bool(int, int)>& before_scope) {
  require_office();
  YearCopyResult result;
  const int total = plan.copy_count();
  // Also the index into `keys`, which has entries only for the scopes that are copied, in the same
  // order. It must therefore go up after a failed scope too, and not for a skipped one.
  int done = 0;
  bool stopped = false;
  QList<YearCopyScope> copying;
  for (const YearCopyScope& scope : plan.scopes)
    if (scope.copies()) copying << scope;
  QList<ScopeKeys> keys;
  QString no_keys;
  try {
    if (!copying.isEmpty()) keys = reserve_keys(plan, copying);
  } catch (const DbError& e) {
    no_keys = e.message();  // every scope fails with it, and nothing is written
  }
  // One transaction for the run, each scope a part of it that fails alone:
  // one commit (and its disk syncs) for all the scopes instead of one each.
  // Nothing of the run is seen by others, or kept after a crash, before the
  // end; a cancel keeps the scopes copied so far.
  std::optional<Transaction> run;
  QString run_failure;
  try {
    // No transaction is opened when there is nothing to copy or no keys were given out. An error
    // here is kept and becomes the message of each scope tried below.
    if (no_keys.isEmpty() && !copying.isEmpty()) run.emplace(dm_);
  } catch (const DbError& e) {
    run_failure = e.message();
  }
  for (const YearCopyScope& scope : plan.scopes) {
    YearCopyOutcome outcome;
    outcome.scope = scope;
    if (!scope.copies()) {
      outcome.message = scope.skip_reason;
    } else if (stopped || (before_scope && !before_scope(done, total))) {
      // Once set, the callback is not asked again, and the remaining scopes that would have been
      // copied are reported as cancelled.
      stopped = true;
      outcome.status = YearCopyOutcome::Status::cancelled;
    } else {
      try {
        // Thrown so that an error from before the loop takes the same way as one from the copy:
        // outcome, count and log line.
        if (!no_keys.isEmpty()) throw DbError(no_keys);
        if (!run) throw DbError(run_failure);
        // Two attempts at most, and only for a conflict; any other error ends the scope at once.
        // The second attempt can use the same keys, because the rows of the first were undone.
        for (int attempt = 1;; ++attempt) {
          try {
            run->run_part(
                [&] { outcome.copied = copy_with_keys(plan, scope, keys.value(done), *run); });
            break;
          } catch (const DbError& e) {
            // A deadlock undid the part alone: it runs once more.
            if (e.fault() != DbFault::conflict || attempt == 2) throw;
          }
        }
        outcome.status = YearCopyOutcome::Status::copied;
      } catch (const DbError& e) {
        // Undone; a later scope that uses its programs fails in turn and says so.
        outcome.status = YearCopyOutcome::Status::failed;
        outcome.message = e.message();
      }
      ++done;
    }
    // The outcome's text is put in last: names and error texts may contain a percent sign with a
    // digit, which a further arg() would take for a placeholder.
    const QString line =
        QString("%1 → %2 學年 %3").arg(plan.from_year).arg(plan.to_year).arg(outcome.line());
    if (outcome.status == YearCopyOutcome::Status::failed)
      qCWarning(lc_yearcopy).noquote() << line;
    else
      qCInfo(lc_yearcopy).noquote() << line;
    result.outcomes << outcome;
  }
  bool committed = false;
  if (run) {
    try {
      run->commit();
      committed = true;
    } catch (const DbError& e) {
      // Nothing of the run was kept: what was copied is reported as failed.
      for (YearCopyOutcome& o : result.outcomes)
        if (o.status == YearCopyOutcome::Status::copied) {
          o.status = YearCopyOutcome::Status::failed;
          o.message = e.message();
          // The counts go as well, since the rows they stand for no longer exist.
          o.copied = {};
        }
    }
    // Ends the transaction object here, before the statistics are updated below.
    run.reset();
  }
  // Also the way out when no transaction was opened, for example when every scope was skipped; no
  // table has changed then.
  if (!committed) return result;
  // Fresh statistics for the tables that took the new year's rows; not for
  // the change history, which grows with every write and which no copy plans
  // by.
  if (std::any_of(result.outcomes.begin(), result.outcomes.end(), [](const YearCopyOutcome& o) {
        return o.status == YearCopyOutcome::Status::copied;
      }))
    dm_.update_table_statistics(copied_tables);
  return result;
}
