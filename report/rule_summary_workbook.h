#pragma once

#include <QByteArray>
#include <QString>

#include "datamodule/scope.h"
#include "report/rule_summary_store.h"

class DataModule;

// The rule summary as a spreadsheet: the scope's titles above, a header row,
// then one row per subject line with its program, must or select, subject,
// credits (a number), prerequisite text, code, note and group; the memo below.
namespace rule_summary {

// The .xlsx file in memory; with `program_id`, that program's lines alone.
// Throws std::runtime_error when the workbook cannot be made.
QByteArray workbook(const RuleSummary& summary, const QString& program_id = {});

// One program's lines of a scope written to `path` (three statements), as the
// subject-line grid exports the program it shows. Throws DbError or
// std::runtime_error.
void save_program_workbook(DataModule& dm, const Scope& scope, const QString& program_id,
                           const QString& path);

}  // namespace rule_summary
