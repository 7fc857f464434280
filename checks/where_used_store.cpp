/*
 * Finds the places that name a subject or one of its relatives and turns them into rows ready for
 * display. subject() reads the subject itself; uses() runs one statement that first collects the
 * related system numbers, then joins them to lines, prerequisites and groups. The SQL tags each
 * branch with the number of a WhereUse::Kind value, and the switch in uses() picks the texts and
 * the target by it, so the two must change together. Both methods read through the dataset q_tmp.
 */
#include "checks/where_used_store.h"

#include "datamodule/data_module.h"
#include "datamodule/params.h"
#include "datamodule/trim_spaces.h"
#include "schema/schema_names.h"

using D = DatasetName;

namespace {

// The subject's family: the rows it was copied from, every copy made of
// them, and the subjects of the same course code.
const QString family_cte = QStringLiteral(
    "WITH RECURSIVE earlier (sysno, from_sysno) AS ("
    "  SELECT subject_sysno, copied_from FROM vesk_dbase.rule_subject WHERE subject_sysno = ? "
    "  UNION SELECT s.subject_sysno, s.copied_from FROM vesk_dbase.rule_subject s "
    "  JOIN earlier e ON s.subject_sysno = e.from_sysno), "
    "family (sysno) AS ("
    "  SELECT sysno FROM earlier "
    "  UNION SELECT s.subject_sysno FROM vesk_dbase.rule_subject s "
    "  JOIN family f ON s.copied_from = f.sysno), "
    "same (sysno) AS ("
    "  SELECT sysno FROM family "
    "  UNION SELECT s.subject_sysno FROM vesk_dbase.rule_subject s "
    "  JOIN vesk_dbase.rule_subject o ON o.subject_sysno = ? AND TRIM(o.subject_id) <> '' "
    "  AND TRIM(s.subject_id) = TRIM(o.subject_id)) ");

// The line a prerequisite row belongs to (at most one by the line's key).
const QString line_of_row = QStringLiteral(
    "(SELECT l.ident FROM vesk_dbase.rule_program_relation l WHERE l.rule_year = p.rule_year "
    " AND l.dep_id = p.dep_id AND l.depyr_code = p.depyr_code AND l.program_id = p.program_id "
    " AND l.subject_sysno = p.subject_sysno)");

// Typed nulls fill the columns that a branch of the UNION ALL lacks, so that each column keeps one
// type across the branches.
const QString none_int = QStringLiteral("CAST(NULL AS integer)");
const QString none_text = QStringLiteral("CAST(NULL AS text)");
const QString none_real = QStringLiteral("CAST(NULL AS double precision)");

// The four branches return fourteen columns in the same order. UNION ALL matches them by position
// and takes the names from the first, so a column added to one branch must be added to the others
// at the same place.
QString uses_select() {
  const QString line = QStringLiteral(
                           "SELECT 1 AS kind, r.rule_year, r.dep_id, r.depyr_code, r.program_id, "
                           "r.ident AS ref_ident, r.subject_sysno, %1 AS other_sysno, "
                           "%2 AS pre_type, r.subject_must_sele AS must_sele, %1 AS n, %1 AS m, "
                           "%3 AS least_credit, r.ident AS rel_ident "
                           "FROM vesk_dbase.rule_program_relation r "
                           "JOIN same f ON r.subject_sysno = f.sysno ")
                           .arg(none_int, none_text, none_real);
  // This pass puts %1, %2 and %3 back as themselves and fills in the rest, which leaves a template
  // for the two calls below. The multi-argument arg() replaces its markers in one go, so those put
  // back are not filled again.
  const QString pre = QStringLiteral(
                          "SELECT %1, p.rule_year, p.dep_id, p.depyr_code, p.program_id, p.ident, "
                          "p.%2, p.%3, p.pre_type, %4, %5, %5, %6, %7 "
                          "FROM vesk_dbase.rule_subject_previous p JOIN same f ON p.%2 = f.sysno ")
                          .arg("%1", "%2", "%3", none_text, none_int, none_real, line_of_row);
  // Kind 2 matches rows that require a related subject, kind 3 rows that such a subject owns. The
  // matched side becomes subject_sysno and the opposite side other_sysno. A row with related
  // subjects on both sides appears twice, once under each kind.
  const QString required_by = pre.arg("2", "pre_subject_sysno", "subject_sysno");
  const QString own = pre.arg("3", "subject_sysno", "pre_subject_sysno");
  // A group belongs to no single line, so rel_ident is null here and ref_ident carries the group's
  // id for the target.
  const QString group =
      QStringLiteral(
          "SELECT 4, g.rule_year, g.dep_id, g.depyr_code, g.program_id, g.subject_selmas_id, "
          "m.subject_sysno, %1, %2, %2, g.subject_n, g.subject_m, g.least_credit, %1 "
          "FROM vesk_dbase.rule_subject_seldet m JOIN same f ON m.subject_sysno = f.sysno "
          "JOIN vesk_dbase.rule_subject_selmas g ON g.subject_selmas_id = m.subject_selmas_id ")
          .arg(none_int, none_text);
  // If 5 and 8 were both copied from 3, starting at 5 gives earlier 5 and 3, then family 5, 3 and
  // 8. UNION drops repeats, which also ends the walk should the copy links form a loop. The joins
  // for names are left joins, so a use stays listed when its program, subject or department row is
  // not found.
  return family_cte +
         "SELECT u.kind, u.rule_year, u.dep_id, u.depyr_code, e.short_name, u.program_id, "
         "b.program_name, u.ref_ident, u.subject_sysno, u.pre_type, u.must_sele, u.n, u.m, "
         "u.least_credit, u.rel_ident, fs.subject_name, os.subject_name AS other_name "
         "FROM (" +
         line + " UNION ALL " + required_by + " UNION ALL " + own + " UNION ALL " + group +
         ") u "
         "LEFT JOIN vesk_dbase.rule_program_basic b ON b.rule_year = u.rule_year "
         "  AND b.program_id = u.program_id "
         "LEFT JOIN vesk_dbase.rule_subject fs ON fs.subject_sysno = u.subject_sysno "
         "LEFT JOIN vesk_dbase.rule_subject os ON os.subject_sysno = u.other_sysno "
         "LEFT JOIN vesk_dbase.sub_class e ON e.class_id = u.dep_id "
         "ORDER BY u.rule_year DESC, u.dep_id, u.depyr_code, b.program_seq NULLS FIRST, "
         "  u.program_id, u.kind, u.ref_ident";
}

QString quoted(const QString& name) {
  return QStringLiteral("「") + name + QStringLiteral("」");
}

QString pre_kind(const QString& pre_type) {
  return pre_type == QString::fromUtf8(codes::prerequisite) ? QStringLiteral("先修科目")
                                                            : QStringLiteral("背景科目");
}

}  // namespace

// Returns nullopt when no row has the number. WhereUsedDialog::load() relies on this to tell a
// subject that is gone from one that has no uses.
std::optional<WhereUsedSubject> WhereUsedStore::subject(const QString& subject_sysno) {
  dm_.run_select(D::q_tmp,
                 "SELECT subject_sysno, rule_year, dep_id, depyr_code, subject_id, subject_name, "
                 "subject_credit FROM vesk_dbase.rule_subject WHERE subject_sysno = ?",
                 {integer_param(subject_sysno)});
  if (dm_.record_count(D::q_tmp) == 0) return std::nullopt;
  auto text = [this](const char* column) { return dm_.field_text(D::q_tmp, column); };
  return WhereUsedSubject{text("subject_sysno"),
                          text("rule_year"),
                          text("dep_id"),
                          text("depyr_code"),
                          text("subject_id"),
                          text("subject_name"),
                          dm_.field_float(D::q_tmp, "subject_credit")};
}

QList<WhereUse> WhereUsedStore::uses(const QString& subject_sysno) {
  const QVariant sysno = integer_param(subject_sysno);
  // Bound twice: once as the start of the walk along the copy links, once to fetch the course code
  // that other subjects are compared with.
  RowReader r = dm_.read_rows(D::q_tmp, uses_select(), {sysno, sysno});
  const int kind = r.column("kind"), year = r.column("rule_year"), dep = r.column("dep_id"),
            depyr = r.column("depyr_code"), short_name = r.column("short_name"),
            program = r.column("program_id"), program_name = r.column("program_name"),
            ref = r.column("ref_ident"), sysno_col = r.column("subject_sysno"),
            pre_type = r.column("pre_type"), must_sele = r.column("must_sele"), n = r.column("n"),
            m = r.column("m"), least = r.column("least_credit"), rel = r.column("rel_ident"),
            name = r.column("subject_name"), other = r.column("other_name");
  QList<WhereUse> out;
  while (r.next()) {
    WhereUse u;
    u.kind = static_cast<WhereUse::Kind>(r.integer(kind));
    u.scope = {r.text(year), r.text(dep), r.text(depyr)};
    u.department = trim_spaces(r.text(short_name));
    if (u.department.isEmpty()) u.department = u.scope.dep_id;
    u.program_id = r.text(program);
    u.program_name = r.text(program_name);
    u.subject_sysno = r.text(sysno_col);
    // Names the subject this place refers to, which may be a copy or a same-code subject with
    // another name than the one asked about.
    const QString subject = quoted(r.text(name));
    switch (u.kind) {
      case WhereUse::Kind::line:
        u.kind_text = QStringLiteral("科目列");
        u.detail = subject + QStringLiteral("（%1）").arg(trim_spaces(r.text(must_sele)));
        u.target = {CheckTarget::Page::lines, u.program_id, r.text(rel)};
        break;
      case WhereUse::Kind::required_by:
        u.kind_text = pre_kind(r.text(pre_type));
        // The owner of the row comes first: if B requires A and A was asked about, the text is
        // 「B」的先修科目「A」. The next case puts the matched subject first.
        u.detail = quoted(r.text(other)) + QStringLiteral("的") + u.kind_text + subject;
        // The target takes the owning line's ident, not the prerequisite row's own, because
        // CheckTarget selects by line on that page.
        u.target = {CheckTarget::Page::prerequisites, u.program_id, r.text(rel)};
        break;
      case WhereUse::Kind::own_prerequisite:
        u.kind_text = QStringLiteral("本科目的") + pre_kind(r.text(pre_type));
        u.detail =
            subject + QStringLiteral("的") + pre_kind(r.text(pre_type)) + quoted(r.text(other));
        u.target = {CheckTarget::Page::prerequisites, u.program_id, r.text(rel)};
        break;
      case WhereUse::Kind::group:
        u.kind_text = QStringLiteral("科目N選M");
        u.detail = QStringLiteral("科目%1選%2，至少需修習 %3 學分（系統碼 %4）")
                       .arg(r.text(n), r.text(m), number_text(r.number(least)), r.text(ref));
        u.target = {CheckTarget::Page::groups, u.program_id, r.text(ref)};
        break;
    }
    out.push_back(std::move(u));
  }
  return out;
}
