/*
 * Turns a finished comparison into a printable report. The change rows become a flat table, a
 * layout from the embedded resources gives it its form, and the report engine joins the two. Title
 * lines come from the rule summary's store, so both reports share their wording.
 */
#include "compare/rule_comparison_report.h"

#include "report/rule_summary_report.h"
#include "report/rule_summary_store.h"

// Outside any namespace, as the resource initialiser is declared there.
static void init_compare_resources() {
  Q_INIT_RESOURCE(compare);
}

namespace rule_comparison {
namespace {

// The summary's own title lines for the later year and its unit.
QStringList summary_titles(const compare::RuleComparison& c) {
  // Kept in the order the store delivers them; the table assigns them to title1 to title3 by
  // position.
  QStringList out;
  for (const auto& [name, text] :
       RuleSummaryStore::texts(c.after.rule_year, c.after_unit, {}, {}, {}, {}))
    if (name == QLatin1String("memo_t1") || name == QLatin1String("memo_t2") ||
        name == QLatin1String("memo_t3"))
      out << text;
  return out;
}

QString scope_text(const Scope& s, const QString& unit) {
  return s.rule_year + "學年度 " + (unit.isEmpty() ? s.dep_id : unit) + "（" + s.depyr_code + "）";
}

}  // namespace

report::Template load_template() {
  // Must come before the read, since the ":/" path is found only once the resource is registered.
  init_compare_resources();
  return report::Template::from_file(QStringLiteral(":/compare/rule_comparison.json"));
}

report::TableData table(const compare::RuleComparison& c) {
  const QStringList titles = summary_titles(c);
  const QString scopes = "修正後：" + scope_text(c.after, c.after_unit) + "　　現行：" +
                         scope_text(c.before, c.before_unit);
  // Rows are matched to these names by position: four values of the change, then the five fixed
  // ones, with the later text ahead of the earlier. The titles must therefore number exactly
  // three.
  report::TableData data(
      {"section", "after", "before", "note", "title1", "title2", "title3", "scopes", "unchanged"});
  // Repeated in every row, so titles, scopes and the unchanged counts are available from whichever
  // row is at hand.
  const QStringList fixed = QStringList(titles) << scopes << c.unchanged.text();
  // Two equal rules still give one row, which says so and carries the titles with it.
  if (c.changes.empty())
    data.add_row(
        QStringList{
            QStringLiteral("（無修正）"), QStringLiteral("修正後與現行課規內容相同。"), {}, {}}
        << fixed);
  for (const compare::Change& ch : c.changes)
    data.add_row(QStringList{ch.section, ch.after, ch.before, ch.note} << fixed);
  return data;
}

std::optional<report::PreparedReport> prepare(const compare::RuleComparison& comparison,
                                              const report::Progress& progress) {
  // Uses the embedded layout; the overload below accepts any other.
  return prepare(comparison, load_template(), progress);
}

std::optional<report::PreparedReport> prepare(const compare::RuleComparison& comparison,
                                              report::Template layout,
                                              const report::Progress& progress) {
  rule_summary::install_fonts();
  report::Engine engine(std::move(layout));
  // The engine gets only a pointer, so the table has to stay alive until prepare returns.
  const report::TableData data = table(comparison);
  engine.set_data(&data);
  return engine.prepare(progress);
}

QString title(const compare::RuleComparison& comparison) {
  // Named after the later rule's year alone; the earlier one appears in the table's scopes text.
  return RuleSummaryStore::title_text(comparison.after.rule_year) + QStringLiteral("新舊課規對照表");
}

}  // namespace rule_comparison
