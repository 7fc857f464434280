#pragma once

#include <optional>

#include "report/engine/prepared_report.h"
#include "report/engine/report_engine.h"
#include "report/rule_summary_store.h"

// The rule summary laid out from its template: the store's texts written into
// the template objects, the template's event hooks bound, and the records run
// through the bands.
namespace rule_summary {

// The template as read from the application's resources.
report::Template load_template();
// 細明體 and 新細明體 as the Ming face, 標楷體 as the Kai face of this system.
void install_fonts();
// nullopt when the progress callback cancelled.
std::optional<report::PreparedReport> prepare(const RuleSummary& summary,
                                              const report::Progress& progress = {});
// The same with another layout; one that lacks an object the hooks name is
// refused with its name (std::runtime_error).
std::optional<report::PreparedReport> prepare(const RuleSummary& summary, report::Template layout,
                                              const report::Progress& progress = {});
// The document's name, as offered for exports: year, class and kind.
QString title(const RuleSummary& summary);

}  // namespace rule_summary
