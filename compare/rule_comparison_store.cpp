/*
 * Reads one scope's rule into a snapshot and finds the earlier scopes it can be compared with.
 * load() runs its statements one after another on the same dataset, then links and orders the rows
 * in memory: the position of a program orders lines and groups, and the position of a line orders
 * group members. Programs must therefore be read before the lines are sorted, and lines sorted
 * before members are. matching_scope() only computes a scope and reads nothing.
 */
#include "compare/rule_comparison_store.h"

#include <QHash>
#include <algorithm>

#include "datamodule/data_module.h"
#include "datamodule/params.h"
#include "prerequisites/prerequisite_store.h"
#include "report/rule_summary_store.h"

using compare::GroupRow;
using compare::LineRow;
using compare::ProgramRow;
using compare::RuleSnapshot;

namespace {

// The rows are the ones the rule summary prints: the scope's own programs and
// the scope's lines in them.
const QString header_select = QStringLiteral(
    "SELECT ep_must_credit, ep_sele_credit, graduate_credit, rule_memo "
    "FROM vesk_dbase.rule_basic_definition WHERE rule_year = ? AND dep_id = ? AND depyr_code = ?");

// NULLS FIRST is spelled out because PostgreSQL sorts nulls last by default and SQLite first;
// program_id settles equal sequence numbers.
const QString programs_select = QStringLiteral(
    "SELECT program_id, copied_from, program_seq, program_name, program_must_sele, program_note "
    "FROM vesk_dbase.rule_program_basic WHERE rule_year = ? AND dep_id = ? AND depyr_code = ? "
    "ORDER BY program_seq NULLS FIRST, program_id");

// The inner join drops lines whose program has no row in this scope. The left join keeps a line
// whose subject row is missing, with the subject's columns null.
const QString lines_select = QStringLiteral(
    "SELECT c.program_id, c.subject_sysno, d.copied_from, c.subject_seq, c.subject_must_sele, "
    "c.subject_note, d.subject_id, d.subject_name, d.subject_engname, d.subject_credit, "
    "d.subject_eptype "
    "FROM vesk_dbase.rule_program_relation c "
    "JOIN vesk_dbase.rule_program_basic b ON b.rule_year = c.rule_year AND b.dep_id = c.dep_id "
    "  AND b.depyr_code = c.depyr_code AND b.program_id = c.program_id "
    "LEFT JOIN vesk_dbase.rule_subject d ON d.rule_year = c.rule_year "
    "  AND d.subject_sysno = c.subject_sysno "
    "WHERE c.rule_year = ? AND c.dep_id = ? AND c.depyr_code = ? "
    "ORDER BY c.program_id, c.subject_seq NULLS FIRST, c.ident");

// Members count while they are lines of the group's program, as the group
// editor shows them.
const QString groups_select = QStringLiteral(
    "SELECT g.subject_selmas_id, g.copied_from, g.program_id, g.subject_n, g.subject_m, "
    "g.least_credit, m.subject_sysno "
    "FROM vesk_dbase.rule_subject_selmas g "
    "LEFT JOIN vesk_dbase.rule_subject_seldet m ON m.subject_selmas_id = g.subject_selmas_id "
    "  AND EXISTS (SELECT 1 FROM vesk_dbase.rule_program_relation r "
    "    WHERE r.rule_year = g.rule_year AND r.dep_id = g.dep_id "
    "    AND r.depyr_code = g.depyr_code AND r.program_id = g.program_id "
    "    AND r.subject_sysno = m.subject_sysno) "
    "WHERE g.rule_year = ? AND g.dep_id = ? AND g.depyr_code = ? "
    "ORDER BY g.subject_selmas_id, m.subject_sysno");

// UNION merges the two sources without duplicates, so a scope with only a header or only programs
// is still listed once. min() with the grouping keeps one row per scope even when several unit
// names match, and the left join keeps scopes without a name.
const QString earlier_select = QStringLiteral(
    "SELECT s.rule_year, s.dep_id, s.depyr_code, min(u.dep_name) AS dep_name FROM ("
    "  SELECT rule_year, dep_id, depyr_code FROM vesk_dbase.rule_basic_definition "
    "  WHERE rule_year < ? "
    "  UNION SELECT rule_year, dep_id, depyr_code FROM vesk_dbase.rule_program_basic "
    "  WHERE rule_year < ?) s "
    "LEFT JOIN academic.tbZT_DEPYEAR u ON u.year = s.rule_year AND u.dep_code = s.dep_id "
    "  AND u.depyr_code = s.depyr_code "
    "GROUP BY s.rule_year, s.dep_id, s.depyr_code "
    "ORDER BY s.rule_year DESC, s.dep_id, s.depyr_code");

}  // namespace

QString EarlierScope::label() const {
  const QString code = "（" + scope.depyr_code + "）";
  return scope.rule_year + "學年度 " + (unit_name.isEmpty() ? scope.dep_id : unit_name) + code;
}

RuleSnapshot RuleComparisonStore::load(const Scope& scope) {
  RuleSnapshot s;
  s.scope = scope;
  {
    // Each block ends its reader's life before the next read on the same dataset.
    RowReader r = dm_.read_rows(DatasetName::q_tmp, header_select, scope.params());
    // A scope without a header row skips this and still gets its programs, lines and groups.
    if (r.next()) {
      s.has_header = true;
      s.ep_must_credit = r.text(r.column("ep_must_credit"));
      s.ep_sele_credit = r.text(r.column("ep_sele_credit"));
      s.graduate_credit = r.text(r.column("graduate_credit"));
      s.rule_memo = r.text(r.column("rule_memo"));
    }
  }
  {
    RowReader r = dm_.read_rows(DatasetName::q_tmp, programs_select, scope.params());
    // Columns are looked up once, before the loop; column() throws on an unknown name, so a
    // mismatch with the statement shows even when there are no rows.
    const int id = r.column("program_id"), from = r.column("copied_from"),
              seq = r.column("program_seq"), name = r.column("program_name"),
              must = r.column("program_must_sele"), note = r.column("program_note");
    while (r.next())
      s.programs.push_back(
          {r.text(id), r.text(from), r.text(seq), r.text(name), r.text(must), r.text(note)});
  }
  // Lines of one program stay together, in program order.
  {
    RowReader r = dm_.read_rows(DatasetName::q_tmp, lines_select, scope.params());
    const int program = r.column("program_id"), sysno = r.column("subject_sysno"),
              from = r.column("copied_from"), seq = r.column("subject_seq"),
              must = r.column("subject_must_sele"), note = r.column("subject_note"),
              code = r.column("subject_id"), name = r.column("subject_name"),
              engname = r.column("subject_engname"), credit = r.column("subject_credit"),
              eptype = r.column("subject_eptype");
    // The values are matched by position, so their order here must follow LineRow's members; the
    // order of the columns in the statement does not matter.
    while (r.next())
      s.lines.push_back({r.text(program),
                         r.text(sysno),
                         r.text(from),
                         r.text(seq),
                         r.text(must),
                         r.text(note),
                         r.text(code),
                         r.text(name),
                         r.text(engname),
                         r.text(credit),
                         r.text(eptype),
                         {}});
  }
  QHash<QString, int> program_rank;
  for (int i = 0; i < static_cast<int>(s.programs.size()); ++i)
    program_rank.insert(s.programs[i].program_id, i);
  // The statement orders lines by program_id, not by program position. If the programs stand as
  // P9, P2, the lines arrive as P2, P9 and leave as P9, P2; the stable sort keeps the subject_seq
  // order inside each program.
  std::stable_sort(s.lines.begin(), s.lines.end(), [&](const LineRow& a, const LineRow& b) {
    return program_rank.value(a.program_id) < program_rank.value(b.program_id);
  });
  // Built once for the whole scope and looked up per line, so the number of statements does not
  // grow with the lines. A line without an entry gets the text of a default PreNames.
  const QHash<QString, PreNames> pre = PrerequisiteStore(dm_).build_scope(scope);
  QHash<QString, int> line_rank;
  for (int i = 0; i < static_cast<int>(s.lines.size()); ++i) {
    LineRow& l = s.lines[i];
    const QString key = scope_line_key(l.program_id, l.subject_sysno);
    l.prerequisites = pre.value(key).text;
    // Ranks are taken after the sort, so they are final positions. If a key occurs twice, insert()
    // replaces the value and the later position counts.
    line_rank.insert(key, i);
  }
  {
    RowReader r = dm_.read_rows(DatasetName::q_tmp, groups_select, scope.params());
    const int id = r.column("subject_selmas_id"), from = r.column("copied_from"),
              program = r.column("program_id"), n = r.column("subject_n"),
              m = r.column("subject_m"), least = r.column("least_credit"),
              member = r.column("subject_sysno");
    while (r.next()) {
      // Rows of one group are adjacent because the statement orders by group id, so comparing with
      // the last group is enough. Rows (7, A), (7, B), (8, null) give group 7 with members A and
      // B, and group 8 with none: the left join returns one row for a group without members.
      if (s.groups.empty() || s.groups.back().group_id != r.text(id))
        s.groups.push_back(
            {r.text(id), r.text(from), r.text(program), r.text(n), r.text(m), r.text(least), {}});
      if (const QString sysno = r.text(member); !sysno.isEmpty()) s.groups.back().members << sysno;
    }
  }
  // Groups in the order of their programs, members in the order of the lines.
  std::stable_sort(s.groups.begin(), s.groups.end(), [&](const GroupRow& a, const GroupRow& b) {
    return program_rank.value(a.program_id) < program_rank.value(b.program_id);
  });
  for (GroupRow& g : s.groups)
    std::stable_sort(g.members.begin(), g.members.end(), [&](const QString& a, const QString& b) {
      // The key includes the group's program because a subject can be a line of several programs,
      // with a different rank in each.
      return line_rank.value(scope_line_key(g.program_id, a)) <
             line_rank.value(scope_line_key(g.program_id, b));
    });
  s.unit_name = RuleSummaryStore(dm_).class_text(scope);
  return s;
}

// The year is bound twice, once for each half of the UNION, and the strict comparison leaves out
// the scope's own year. The department filter is applied to the rows read, and an empty dep_id
// lets every unit through.
QList<EarlierScope> RuleComparisonStore::earlier_scopes(const Scope& scope, const QString& dep_id) {
  const QVariant year = integer_param(scope.rule_year);
  RowReader r = dm_.read_rows(DatasetName::q_tmp, earlier_select, {year, year});
  const int y = r.column("rule_year"), dep = r.column("dep_id"), code = r.column("depyr_code"),
            name = r.column("dep_name");
  QList<EarlierScope> out;
  while (r.next()) {
    if (!dep_id.isEmpty() && r.text(dep) != dep_id) continue;
    out << EarlierScope{{r.text(y), r.text(dep), r.text(code)}, r.text(name)};
  }
  return out;
}

Scope RuleComparisonStore::matching_scope(const Scope& scope, int year) {
  bool numeric = false;
  const int from = scope.rule_year.trimmed().toInt(&numeric);
  // Without a numeric year there is nothing to map the code from, so it stays empty. Whether the
  // resulting scope holds a rule is left to the caller, which looks for it among the earlier
  // scopes.
  return {QString::number(year), scope.dep_id,
          numeric ? code_in_year(scope.depyr_code, from, year) : QString()};
}
