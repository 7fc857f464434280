/*
 * Writes the reports of every scope of one year into a directory in the chosen formats, and on
 * request one combined PDF. Each scope is loaded, prepared and rendered in memory before its files
 * are saved as a set; an error is noted for that scope and the loop goes on. A cancel takes effect
 * between scopes: files already written stay, and the combined PDF is skipped.
 */
#include "report/rule_summary_batch.h"

#include <QDir>
#include <exception>
#include <optional>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "report/engine/report_output.h"
#include "report/rule_summary_report.h"
#include "report/rule_summary_store.h"
#include "report/rule_summary_workbook.h"

namespace rule_summary {

// The combined PDF counts as one more failure: two failed scopes and a failed book give 3.
int BatchOutcome::failed() const {
  int n = combined_error.isEmpty() ? 0 : 1;
  for (const ScopeOutcome& s : scopes) n += s.error.isEmpty() ? 0 : 1;
  return n;
}

BatchOutcome write_year(DataModule& dm, const QString& rule_year, const BatchOptions& options,
                        const BatchProgress& progress) {
  BatchOutcome outcome;
  RuleSummaryStore store(dm);
  const std::vector<YearScope> scopes = store.year_scopes(rule_year);
  const int total = static_cast<int>(scopes.size());
  std::vector<report::PreparedReport> kept;  // for the combined PDF
  std::vector<QString> bookmarks;
  const QDir dir(options.dir);
  const report::Template layout = load_template();  // read once for every scope
  for (int i = 0; i < total; ++i) {
    const YearScope& ys = scopes[i];
    if (progress && !progress(i, total, ys.scope.depyr_code)) {
      outcome.cancelled = true;
      break;
    }
    ScopeOutcome result{ys, {}, {}};
    try {
      const RuleSummary summary = store.load(ys.scope, ys.class_text, std::nullopt);
      report::PreparedReport prepared = *prepare(summary, layout);
      const QString doc_title = title(summary);
      std::vector<std::pair<QString, QByteArray>> files;
      const QString base = dir.filePath(ys.scope.depyr_code);
      // No progress callback is passed, so the document cannot be cancelled and the optional holds
      // a value.
      if (options.pdf)
        files.emplace_back(base + ".pdf", *report::pdf_document(prepared, doc_title));
      if (options.html)
        files.emplace_back(base + ".html", *report::html_document(prepared, doc_title));
      if (options.rtf) files.emplace_back(base + ".rtf", *report::rtf_document(prepared));
      if (options.xlsx) files.emplace_back(base + ".xlsx", workbook(summary));
      // Reached only when every chosen format has been built, so an error while building writes no
      // file for this scope.
      report::save_documents(files);
      for (const auto& f : files) result.files << f.first;
      if (!options.combined.isEmpty()) {
        // Comes after saving, so a failed scope is absent from the book. Both vectors grow
        // together, which keeps bookmark k with report k.
        kept.push_back(std::move(prepared));
        bookmarks.push_back(ys.class_text.isEmpty()
                                ? ys.scope.depyr_code
                                : ys.class_text + QStringLiteral("（") + ys.scope.depyr_code +
                                      QStringLiteral("）"));
      }
    } catch (const DbError& e) {
      result.error = e.message();
    } catch (const std::exception& e) {
      result.error = QString::fromUtf8(e.what());
    }
    outcome.scopes.push_back(std::move(result));
  }
  if (!options.combined.isEmpty() && !outcome.cancelled) {
    try {
      std::vector<report::Chapter> chapters;
      // Chapters point into kept, which must not grow any more until the book is written.
      for (size_t k = 0; k < kept.size(); ++k) chapters.push_back({&kept[k], bookmarks[k]});
      report::save_document(
          options.combined,
          *report::pdf_book(chapters, rule_year + QStringLiteral("學年度學程總表")));
    } catch (const std::exception& e) {
      outcome.combined_error = QString::fromUtf8(e.what());
    }
  }
  // Also called after a cancel; the result is ignored.
  if (progress) progress(total, total, QString());
  return outcome;
}

}  // namespace rule_summary
