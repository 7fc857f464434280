/*
 * Reads a scope's rule from the database and turns it into the records and fixed texts that the
 * summary's template prints, and answers smaller questions about scopes: their extent, existence,
 * unit name and the list for a year. The report's own query fills the dataset q_det_prt, while the
 * small queries share q_tmp, so each method reads its result before another one runs. Values leave
 * here as text, so the layout and the workbook work from a RuleSummary without going back to the
 * datasets.
 */
#include "report/rule_summary_store.h"

#include "datamodule/data_module.h"
#include "prerequisites/prerequisite_store.h"
#include "schema/schema_names.h"

using D = DatasetName;

namespace {

// Lines sort as the rule reads: programs by sequence, then must before select,
// lines outside a group before the groups, each by its own sequence. NULLS
// FIRST keeps the order the same on both engines.
const QString report_select = QStringLiteral(
    "SELECT a.ep_must_credit, a.ep_sele_credit, a.graduate_credit, a.rule_memo, "
    "b.rule_year, b.program_id, b.dep_id, b.depyr_code, e.short_name, "
    "b.program_credit, b.general_id, b.program_name, "
    "c.ident AS rel_ident, c.subject_sysno, c.subject_must_sele, c.subject_seq, c.subject_note, "
    "d.subject_id, d.subject_name, d.subject_engname, d.subject_credit, d.subject_eptype, "
    "d.dep_id AS subj_dep, d.ident AS subj_ident, "
    "b.program_must_sele, b.program_memo, b.program_seq, b.program_note, b.unit_level, "
    "h.subject_selmas_id, h.subject_n, h.subject_m, h.least_credit "
    "FROM vesk_dbase.rule_basic_definition a "
    "LEFT OUTER JOIN vesk_dbase.rule_program_basic b ON a.rule_year = b.rule_year "
    "  AND a.dep_id = b.dep_id AND a.depyr_code = b.depyr_code "
    "LEFT JOIN vesk_dbase.rule_program_relation c ON b.rule_year = c.rule_year "
    "  AND b.dep_id = c.dep_id AND b.depyr_code = c.depyr_code AND b.program_id = c.program_id "
    "LEFT JOIN vesk_dbase.rule_subject d ON c.rule_year = d.rule_year "
    "  AND c.subject_sysno = d.subject_sysno "
    "LEFT JOIN vesk_dbase.sub_class e ON a.dep_id = e.class_id "
    "LEFT JOIN (SELECT m.subject_selmas_id, m.rule_year, m.dep_id, m.depyr_code, m.program_id, "
    "                  m.subject_n, m.subject_m, m.least_credit, s.subject_sysno "
    "           FROM vesk_dbase.rule_subject_selmas m "
    "           JOIN vesk_dbase.rule_subject_seldet s "
    "             ON m.subject_selmas_id = s.subject_selmas_id) h "
    "  ON h.rule_year = c.rule_year AND h.dep_id = c.dep_id AND h.depyr_code = c.depyr_code "
    "  AND h.program_id = c.program_id AND h.subject_sysno = c.subject_sysno "
    "WHERE b.rule_year = ? AND b.dep_id = ? AND b.depyr_code = ? "
    "ORDER BY e.college NULLS FIRST, e.dep_level NULLS FIRST, b.program_seq NULLS FIRST, "
    "  c.subject_must_sele NULLS FIRST, h.subject_selmas_id NULLS FIRST, "
    "  c.subject_seq NULLS FIRST");

// An engine field reference, replaced by the record's value when the band prints.
QString field(const char* name) {
  // field("subject_n") gives [frxDBDataset1."subject_n"].
  return QStringLiteral("[frxDBDataset1.\"%1\"]").arg(name);
}

}  // namespace

// An unknown column or a row out of range gives an empty string. load relies on this when the
// query finds nothing and it still asks for row 0.
QString RuleSummary::value(int row, const QString& column) const {
  const qsizetype at = columns.indexOf(column);
  return at < 0 || row < 0 || row >= static_cast<int>(rows.size()) ? QString()
                                                                   : rows[row].value(at);
}

QString RuleSummaryStore::title_text(const QString& rule_year) {
  return rule_year + QStringLiteral("學年度教育專業課程規劃表");
}

// The order of the tests decides: a text containing 中 gets the secondary school title even if it
// also contains 增能學程. Any other text, an empty one included, gets the primary school title.
QString RuleSummaryStore::program_kind_title(const QString& class_text) {
  if (class_text.contains(QStringLiteral("中")))
    return QStringLiteral("中  等  學  校  教  育  學  程");
  if (class_text.contains(QStringLiteral("增能學程"))) return class_text;
  return QStringLiteral("小  學  教  育  學  程");
}

// Each pair names a template object and its text. The names must match the template exactly, as
// the layout step passes over a name it cannot find. title() also looks up memo_t3 here for the
// document's name.
std::vector<std::pair<QString, QString>> RuleSummaryStore::texts(
    const QString& rule_year, const QString& class_text, const QString& graduate_credit,
    const QString& ep_must_credit, const QString& ep_sele_credit, const QString& memo) {
  // Memo2 is the one text with field references, filled in for each group when its band prints:
  // with subject_n 5, subject_m 2 and least_credit 4 it reads "**以下科目5選2至少需修習(4)學分". The credits
  // in the headings are put in now, and an empty one leaves a gap in its line.
  return {
      {"memo_t1", QStringLiteral("國    立    澄    峰    大    學")},
      {"memo_t2", program_kind_title(class_text)},
      {"memo_t3", title_text(rule_year)},
      {"memo_t4", QStringLiteral("一、本中心教育學程班最低畢業學分數 ") + graduate_credit +
                      QStringLiteral(" 學分")},
      {"memo_t5", QStringLiteral("    1.專業必修 ") + ep_must_credit + QStringLiteral(" 學分")},
      {"memo_t6", QStringLiteral("    2.專業選修 ") + ep_sele_credit + QStringLiteral(" 學分")},
      {"Memo_c2", QStringLiteral("學分")},
      {"Memo_c3", QStringLiteral("*先修科目或#背景科目")},
      {"Memo_c4", QStringLiteral("科目代碼")},
      {"Memo_c5", QStringLiteral("備註")},
      {"Memo_f1", QStringLiteral("四、重要相關事項")},
      {"Memo2", QStringLiteral("**以下科目") + field("subject_n") + QStringLiteral("選") +
                    field("subject_m") + QStringLiteral("至少需修習(") + field("least_credit") +
                    QStringLiteral(")學分")},
      {"prt_memo1", memo},
  };
}

// Runs the report query, pairs each record with its prerequisite text and builds the template
// texts from the first record.
RuleSummary RuleSummaryStore::load(const Scope& scope, const QString& class_text,
                                   const std::optional<QString>& memo) {
  // The condition is on the program table, so despite the outer joins a header without programs
  // gives no record, and neither do programs without a header. A program without subject lines
  // still gives one, with its line fields null. A subject that belongs to two groups of a program
  // comes out once for each group.
  dm_.run_select(D::q_det_prt, report_select, scope.params());
  // A reference to the named dataset, not a copy: the loop below reads it after build_scope has
  // run, so nothing in between may refill q_det_prt.
  Dataset& ds = dm_.dataset(D::q_det_prt);
  RuleSummary out;
  out.columns = ds.columns();
  // Every line's prerequisite text at once, as the line-by-line builder gives it.
  const QHash<QString, PreNames> pre = PrerequisiteStore(dm_).build_scope(scope);
  for (ds.first_row(); !ds.at_end(); ds.next_row()) {
    QStringList row;
    for (const QString& column : out.columns) row << ds.field_text(column);
    out.rows.push_back(std::move(row));
    // One entry is added for each row, even when the map has no such line, because the report's
    // hook looks the text up by row number.
    out.prerequisites << pre.value(scope_line_key(ds.field_text("program_id"),
                                                  ds.field_text("subject_sysno")))
                             .text;
  }
  // The header's columns are joined to every record, so row 0 is enough. A memo that is given but
  // empty prints as empty; only a missing one falls back to the stored memo.
  out.texts = texts(scope.rule_year, class_text, out.value(0, "graduate_credit"),
                    out.value(0, "ep_must_credit"), out.value(0, "ep_sele_credit"),
                    memo ? *memo : out.value(0, "rule_memo"));
  // The loop leaves the dataset at its end, so it is set back to the first record.
  ds.first_row();
  return out;
}

// An aggregate without GROUP BY returns one row even for a scope without programs. SUM over no
// rows is NULL, hence the COALESCE to 0. The parameters follow the placeholders in the text: the
// must code first, then the scope for the header count, then the scope again for the programs.
SummaryExtent RuleSummaryStore::extent(const Scope& scope) {
  dm_.run_select(D::q_tmp,
                 "SELECT COUNT(*) AS programs, "
                 "  COALESCE(SUM(CASE WHEN program_must_sele = CAST(? AS text) THEN 1 ELSE 0 END), "
                 "    0) AS required, "
                 "  (SELECT COUNT(*) FROM vesk_dbase.rule_basic_definition WHERE " +
                     Scope::condition +
                     ") AS headers "
                     "FROM vesk_dbase.rule_program_basic WHERE " +
                     Scope::condition,
                 QVariantList{QString::fromUtf8(codes::must)} + scope.params() + scope.params());
  SummaryExtent extent;
  extent.has_header = dm_.field_int(D::q_tmp, "headers") > 0;
  extent.programs = static_cast<int>(dm_.field_int(D::q_tmp, "programs"));
  extent.required = static_cast<int>(dm_.field_int(D::q_tmp, "required"));
  return extent;
}

// Either table is enough here, whereas load gives records only when both have the scope. UNION ALL
// will do, as only the presence of a row matters.
bool RuleSummaryStore::scope_exists(const Scope& scope) {
  dm_.run_select(D::q_tmp,
                 "SELECT 1 FROM vesk_dbase.rule_basic_definition WHERE " + Scope::condition +
                     " UNION ALL SELECT 1 FROM vesk_dbase.rule_program_basic WHERE " +
                     Scope::condition,
                 scope.params() + scope.params());
  return dm_.record_count(D::q_tmp) > 0;
}

QString RuleSummaryStore::class_text(const Scope& scope) {
  dm_.run_select(D::q_tmp,
                 "SELECT dep_name FROM academic.tbZT_DEPYEAR WHERE year = ? AND dep_code = ? "
                 "AND depyr_code = ? ORDER BY depyr_id",
                 scope.params());
  // If several rows match, the one with the lowest depyr_id comes first and gives the name.
  return dm_.field_text(D::q_tmp, "dep_name");
}

std::vector<SummaryScope> RuleSummaryStore::year_scopes(const QString& rule_year) {
  // Bound twice below, once for each half of the UNION.
  const QVariant year = integer_param(rule_year);
  // UNION drops duplicates, so a scope with both a header and programs is listed once. MIN holds
  // the name subquery to a single value where a unit has several rows, and gives NULL where it has
  // none, so the scope is still listed.
  dm_.run_select(
      D::q_tmp,
      "SELECT s.dep_id, s.depyr_code, "
      "  (SELECT MIN(d.dep_name) FROM academic.tbZT_DEPYEAR d WHERE d.year = s.rule_year "
      "   AND d.dep_code = s.dep_id AND d.depyr_code = s.depyr_code) AS dep_name "
      "FROM (SELECT rule_year, dep_id, depyr_code FROM vesk_dbase.rule_basic_definition "
      "      WHERE rule_year = ? "
      "      UNION SELECT rule_year, dep_id, depyr_code "
      "      FROM vesk_dbase.rule_program_basic WHERE rule_year = ?) s "
      "ORDER BY s.depyr_code, s.dep_id",
      {year, year});
  // Copied out of q_tmp in full, so a caller can run other queries while going through the scopes.
  // Each scope carries the year as it was passed in, not as read back.
  std::vector<SummaryScope> out;
  Dataset& ds = dm_.dataset(D::q_tmp);
  for (ds.first_row(); !ds.at_end(); ds.next_row())
    out.push_back({{rule_year, ds.field_text("dep_id"), ds.field_text("depyr_code")},
                   ds.field_text("dep_name")});
  return out;
}
