#include "checks/rule_check_store.h"

#include <QHash>
#include <algorithm>

#include "datamodule/data_module.h"
#include "datamodule/params.h"
#include "datamodule/trim_spaces.h"

using D = DatasetName;
using Data = RuleCheckData;

// The rows of one scope, or of a whole year, read with the same statements.
struct RuleCheckStore::Filter {
  QVariant year;
  bool whole_year = false;
  QString dep_id, depyr_code;

  // The condition on a table's scope columns under `alias`.
  QString on(const QString& alias, const QString& dep = QStringLiteral("dep_id")) const {
    return whole_year ? QStringLiteral("%1.rule_year = ?").arg(alias)
                      : QStringLiteral("%1.rule_year = ? AND %1.%2 = ? AND %1.depyr_code = ?")
                            .arg(alias, dep);
  }
  QVariantList params() const {
    return whole_year ? QVariantList{year} : QVariantList{year, dep_id, depyr_code};
  }
};

namespace {

QString key_of(const QString& dep_id, const QString& depyr_code) {
  return dep_id + QChar(0x1f) + depyr_code;
}

const QString header_select = QStringLiteral(
    "SELECT h.dep_id, h.depyr_code, h.ep_must_credit, h.ep_sele_credit, h.graduate_credit "
    "FROM vesk_dbase.rule_basic_definition h WHERE %1");

// The scope's own programs, then those of other departments it uses, each
// with the owner's name.
const QString programs_select = QStringLiteral(
    "SELECT u.dep_id, u.depyr_code, u.program_id, u.used, b.program_name, b.program_must_sele "
    "FROM (SELECT p.rule_year, p.dep_id, p.depyr_code, p.program_id, 0 AS used "
    "      FROM vesk_dbase.rule_program_basic p WHERE %1 "
    "      UNION ALL SELECT c.rule_year, c.class_id, c.depyr_code, c.program_id, 1 "
    "      FROM vesk_dbase.rule_college_use c WHERE %2) u "
    "LEFT JOIN vesk_dbase.rule_program_basic b ON b.rule_year = u.rule_year "
    "  AND b.program_id = u.program_id "
    "ORDER BY u.dep_id, u.depyr_code, u.used, b.program_seq NULLS FIRST, u.program_id");

const QString lines_select = QStringLiteral(
    "SELECT r.dep_id, r.depyr_code, r.ident AS rel_ident, r.program_id, r.subject_sysno, "
    "r.subject_must_sele, s.subject_sysno AS found, s.subject_id, s.subject_name, "
    "s.subject_credit "
    "FROM vesk_dbase.rule_program_relation r "
    "LEFT JOIN vesk_dbase.rule_subject s ON s.rule_year = r.rule_year "
    "  AND s.subject_sysno = r.subject_sysno "
    "WHERE %1 "
    "ORDER BY r.dep_id, r.depyr_code, r.program_id, r.subject_seq NULLS FIRST, r.ident");

// The stored rows the checks need, each with its required subject, whether
// that subject is a line anywhere in the year, and the line the row belongs
// to: every prerequisite ("*") row, for the cycles, and any other row with a
// fault. A sound background row says nothing, and reading it would be most
// of the time a refresh takes on a large rule. The row's own line is joined
// within the scope; the subject and the year's lines are looked up for each
// row by index, as a join could be planned as a pass over the whole year.
// The subject's name comes marked with a leading "+", so that a subject
// without a name is told from a missing one.
const QString prerequisites_select = QStringLiteral(
    "SELECT * FROM ("
    "  SELECT p.dep_id, p.depyr_code, p.ident AS pre_ident, p.program_id, p.subject_sysno, "
    "  p.pre_type, p.pre_subject_sysno, r.ident AS rel_ident, "
    "  (SELECT '+' || COALESCE(s.subject_name, '') FROM vesk_dbase.rule_subject s "
    "    WHERE s.subject_sysno = p.pre_subject_sysno AND s.rule_year = p.rule_year) "
    "    AS subject_name, "
    "  (SELECT 1 FROM vesk_dbase.rule_program_relation y "
    "    WHERE y.subject_sysno = p.pre_subject_sysno AND y.rule_year = p.rule_year "
    "    LIMIT 1) AS a_line "
    "  FROM vesk_dbase.rule_subject_previous p "
    "  LEFT JOIN vesk_dbase.rule_program_relation r ON r.rule_year = p.rule_year "
    "    AND r.dep_id = p.dep_id AND r.depyr_code = p.depyr_code "
    "    AND r.program_id = p.program_id AND r.subject_sysno = p.subject_sysno "
    "  WHERE %1) q "
    "WHERE q.pre_type = '*' OR q.rel_ident IS NULL OR q.pre_subject_sysno = q.subject_sysno "
    "  OR q.subject_name IS NULL OR q.a_line IS NULL "
    "ORDER BY q.dep_id, q.depyr_code, q.program_id, q.subject_sysno, q.pre_type, q.pre_ident");

const QString groups_select = QStringLiteral(
    "SELECT g.dep_id, g.depyr_code, g.subject_selmas_id, g.program_id, g.subject_n, "
    "g.subject_m, g.least_credit, m.subject_sysno AS member, s.subject_name AS member_name "
    "FROM vesk_dbase.rule_subject_selmas g "
    "LEFT JOIN vesk_dbase.rule_subject_seldet m ON m.subject_selmas_id = g.subject_selmas_id "
    "LEFT JOIN vesk_dbase.rule_subject s ON s.subject_sysno = m.subject_sysno "
    "WHERE %1 "
    "ORDER BY g.dep_id, g.depyr_code, g.program_id, g.subject_selmas_id, m.subject_sysno");

// Every scope of a year that holds a rule row, with its unit's name.
const QString scopes_select = QStringLiteral(
    "SELECT x.dep_id, x.depyr_code, "
    "(SELECT MIN(t.dep_name) FROM academic.tbZT_DEPYEAR t WHERE t.year = ? "
    "  AND t.dep_code = x.dep_id AND t.depyr_code = x.depyr_code) AS unit_name "
    "FROM (SELECT dep_id, depyr_code FROM vesk_dbase.rule_basic_definition WHERE rule_year = ? "
    "  UNION SELECT dep_id, depyr_code FROM vesk_dbase.rule_program_basic WHERE rule_year = ? "
    "  UNION SELECT class_id, depyr_code FROM vesk_dbase.rule_college_use WHERE rule_year = ? "
    "  UNION SELECT dep_id, depyr_code FROM vesk_dbase.rule_program_relation WHERE rule_year = ? "
    "  UNION SELECT dep_id, depyr_code FROM vesk_dbase.rule_subject_previous WHERE rule_year = ? "
    "  UNION SELECT dep_id, depyr_code FROM vesk_dbase.rule_subject_selmas WHERE rule_year = ?"
    ") x ORDER BY x.dep_id, x.depyr_code");

}  // namespace

QList<RuleCheckStore::YearScope> RuleCheckStore::read(const Filter& filter,
                                                      QList<YearScope> scopes) {
  QHash<QString, Data*> by_key;
  for (YearScope& s : scopes)
    by_key.insert(key_of(s.rule.scope.dep_id, s.rule.scope.depyr_code), &s.rule);
  // The rule a row belongs to; rows of a scope not listed are not read. Rows
  // read for one scope all belong to it.
  Data* only = filter.whole_year ? nullptr : &scopes.first().rule;
  auto rule_of = [&by_key, only](const RowReader& r, int dep, int depyr) {
    return only ? only : by_key.value(key_of(r.text(dep), r.text(depyr)));
  };
  const QVariantList params = filter.params();

  {
    RowReader r = dm_.read_rows(D::q_tmp, header_select.arg(filter.on("h")), params);
    const int dep = r.column("dep_id"), depyr = r.column("depyr_code"),
              must = r.column("ep_must_credit"), sele = r.column("ep_sele_credit"),
              graduate = r.column("graduate_credit");
    while (r.next())
      if (Data* rule = rule_of(r, dep, depyr))
        rule->header = Data::Header{r.number(must), r.number(sele), r.number(graduate)};
  }
  {
    RowReader r = dm_.read_rows(
        D::q_tmp, programs_select.arg(filter.on("p"), filter.on("c", "class_id")), params + params);
    const int dep = r.column("dep_id"), depyr = r.column("depyr_code"), id = r.column("program_id"),
              used = r.column("used"), name = r.column("program_name"),
              must_sele = r.column("program_must_sele");
    while (r.next()) {
      Data* rule = rule_of(r, dep, depyr);
      if (!rule) continue;
      const QString program_id = r.text(id);
      // A class listed as a user of its own program keeps the one entry.
      if (std::any_of(rule->programs.cbegin(), rule->programs.cend(),
                      [&](const Data::Program& p) { return p.program_id == program_id; }))
        continue;
      rule->programs.push_back({program_id, trim_spaces(r.text(name)),
                                trim_spaces(r.text(must_sele)), r.integer(used) != 0});
    }
  }
  {
    RowReader r = dm_.read_rows(D::q_tmp, lines_select.arg(filter.on("r")), params);
    const int dep = r.column("dep_id"), depyr = r.column("depyr_code"), rel = r.column("rel_ident"),
              program = r.column("program_id"), sysno = r.column("subject_sysno"),
              must_sele = r.column("subject_must_sele"), found = r.column("found"),
              code = r.column("subject_id"), name = r.column("subject_name"),
              credit = r.column("subject_credit");
    while (r.next())
      if (Data* rule = rule_of(r, dep, depyr))
        rule->lines.push_back({r.text(rel), r.text(program), r.text(sysno),
                               trim_spaces(r.text(must_sele)), r.text(code), r.text(name),
                               !r.text(found).isEmpty(), r.number(credit)});
  }
  {
    RowReader r = dm_.read_rows(D::q_tmp, prerequisites_select.arg(filter.on("p")), params);
    const int dep = r.column("dep_id"), depyr = r.column("depyr_code"),
              ident = r.column("pre_ident"), program = r.column("program_id"),
              sysno = r.column("subject_sysno"), type = r.column("pre_type"),
              pre = r.column("pre_subject_sysno"), name = r.column("subject_name"),
              rel = r.column("rel_ident"), a_line = r.column("a_line");
    while (r.next())
      if (Data* rule = rule_of(r, dep, depyr)) {
        const QString marked = r.text(name);  // "+name", or empty: no such subject
        rule->prerequisites.push_back({r.text(ident), r.text(program), r.text(sysno), r.text(type),
                                       r.text(pre), marked.mid(1), !marked.isEmpty(),
                                       !r.text(a_line).isEmpty(), r.text(rel)});
      }
  }
  {
    RowReader r = dm_.read_rows(D::q_tmp, groups_select.arg(filter.on("g")), params);
    const int dep = r.column("dep_id"), depyr = r.column("depyr_code"),
              id = r.column("subject_selmas_id"), program = r.column("program_id"),
              n = r.column("subject_n"), m = r.column("subject_m"),
              least = r.column("least_credit"), member = r.column("member"),
              member_name = r.column("member_name");
    while (r.next()) {
      Data* rule = rule_of(r, dep, depyr);
      if (!rule) continue;
      const QString group_id = r.text(id);
      // Rows come group by group, one per member.
      if (rule->groups.isEmpty() || rule->groups.last().group_id != group_id)
        rule->groups.push_back(
            {group_id, r.text(program), r.integer(n), r.integer(m), r.number(least), {}});
      if (!r.text(member).isEmpty())
        rule->groups.last().members.push_back({r.text(member), r.text(member_name)});
    }
  }
  return scopes;
}

RuleCheckData RuleCheckStore::load(const Scope& scope) {
  Filter filter{integer_param(scope.rule_year), false, scope.dep_id, scope.depyr_code};
  YearScope one;
  one.rule.scope = scope;
  return read(filter, {one}).first().rule;
}

QList<RuleCheckStore::YearScope> RuleCheckStore::load_year(const QString& rule_year) {
  const QVariant year = integer_param(rule_year);
  QList<YearScope> scopes;
  {
    RowReader r = dm_.read_rows(D::q_tmp, scopes_select, QVariantList(7, year));
    const int dep = r.column("dep_id"), depyr = r.column("depyr_code"),
              name = r.column("unit_name");
    while (r.next()) {
      YearScope s;
      s.rule.scope = {rule_year, r.text(dep), r.text(depyr)};
      s.unit_name = r.text(name);
      scopes.push_back(std::move(s));
    }
  }
  if (scopes.isEmpty()) return scopes;
  return read(Filter{year, true, {}, {}}, std::move(scopes));
}

QString RuleCheckStore::unit_name(const Scope& scope) {
  dm_.run_select(D::q_tmp,
                 "SELECT MIN(dep_name) AS dep_name FROM academic.tbZT_DEPYEAR "
                 "WHERE year = ? AND dep_code = ? AND depyr_code = ?",
                 scope.params());
  return dm_.field_text(D::q_tmp, "dep_name");
}
