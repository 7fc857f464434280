#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "datamodule/scope.h"
#include "report/rule_summary_store.h"

class DataModule;

// Every scope's rule summary of a year at once: one file per scope and format,
// named by its department-year code, and optionally one PDF of them all with an
// outline entry per department.
namespace rule_summary {

// A scope of the year and its unit's name (read by RuleSummaryStore::year_scopes).
using YearScope = SummaryScope;

struct BatchOptions {
  QString dir;  // an existing folder
  bool pdf = false, html = false, rtf = false, xlsx = false;
  QString combined;  // a PDF of every scope; empty for none
  bool any() const { return pdf || html || rtf || xlsx || !combined.isEmpty(); }
};

struct ScopeOutcome {
  YearScope scope;
  QStringList files;  // written, as full paths
  QString error;      // empty when every file of the scope is written
};

struct BatchOutcome {
  std::vector<ScopeOutcome> scopes;
  QString combined_error;  // the combined PDF's failure, if any
  bool cancelled = false;
  int failed() const;
};

// Called before each scope (done so far, all, the scope's code) and once at the
// end (all, all, empty); returning false stops after the files already written.
using BatchProgress = std::function<bool(int done, int total, const QString& depyr_code)>;

// Writes the year's summaries: each scope costs the same statements whatever the
// year holds; a scope that fails is reported and the others are still written.
// The files of one scope are written all or none.
BatchOutcome write_year(DataModule& dm, const QString& rule_year, const BatchOptions& options,
                        const BatchProgress& progress = {});

}  // namespace rule_summary
