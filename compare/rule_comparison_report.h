#pragma once

#include <optional>

#include "compare/rule_comparison.h"
#include "report/engine/prepared_report.h"
#include "report/engine/report_engine.h"

// The comparison table on paper: the rule summary's titles, then one row per
// change with 修正後, 現行 and 說明, under the heading of its program.
namespace rule_comparison {

// The template as read from the application's resources.
report::Template load_template();
// The records the template runs over: one per change (one saying so when
// nothing changed), the titles and the count of unchanged rows as fields.
// Every value reaches the page as data, never as template text.
report::TableData table(const compare::RuleComparison& comparison);
// nullopt when the progress callback cancelled.
std::optional<report::PreparedReport> prepare(const compare::RuleComparison& comparison,
                                              const report::Progress& progress = {});
// The same with a layout already read.
std::optional<report::PreparedReport> prepare(const compare::RuleComparison& comparison,
                                              report::Template layout,
                                              const report::Progress& progress = {});
// The document's name, as offered for exports.
QString title(const compare::RuleComparison& comparison);

}  // namespace rule_comparison
