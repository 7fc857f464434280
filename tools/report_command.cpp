#include "tools/report_command.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <vector>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "report/engine/report_output.h"
#include "report/rule_summary_report.h"
#include "report/rule_summary_store.h"

namespace {

const char* const usage =
    "usage: cuili-admin [--settings FILE] report --year YEAR --dep DEP_ID --depyr DEPYR_CODE\n"
    "                   [--pdf FILE] [--html FILE] [--rtf FILE]   (at least one output)\n";

int fail(QTextStream& err, const QString& text) {
  err << "cuili-admin: " << text << "\n";
  err.flush();
  return 1;
}

struct Output {
  QString option;
  QString path;
};

}  // namespace

int run_report_command(const Settings& settings, const QStringList& args, QTextStream& out,
                       QTextStream& err) {
  Scope scope;
  std::vector<Output> outputs;
  for (qsizetype i = 0; i < args.size(); i += 2) {
    const QString option = args.at(i);
    if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
      return fail(err, option + " needs a value\n" + usage);
    const QString value = args.at(i + 1);
    if (option == "--year")
      scope.rule_year = value;
    else if (option == "--dep")
      scope.dep_id = value;
    else if (option == "--depyr")
      scope.depyr_code = value;
    else if (option == "--pdf" || option == "--html" || option == "--rtf")
      outputs.push_back({option, value});
    else
      return fail(err, "unknown option " + option + "\n" + usage);
  }
  if (scope.rule_year.isEmpty() || scope.dep_id.isEmpty() || scope.depyr_code.isEmpty())
    return fail(err, QString("--year, --dep and --depyr are all needed\n") + usage);
  bool year_ok = false;
  scope.rule_year.toInt(&year_ok);
  if (!year_ok) return fail(err, "the year " + scope.rule_year + " is not a number");
  if (outputs.empty()) return fail(err, QString("no output file given\n") + usage);
  for (const Output& o : outputs) {
    const QFileInfo dir(QFileInfo(o.path).absolutePath());
    if (!dir.isDir() || !dir.isWritable())
      return fail(err, "cannot write " + o.path + ": the folder does not exist or is not writable");
    if (QFileInfo(o.path).isDir()) return fail(err, "cannot write " + o.path + ": it is a folder");
  }

  try {
    DataModule dm(settings);
    dm.open_for_admin(false);
    RuleSummaryStore store(dm);
    if (!store.scope_exists(scope))
      return fail(err, QString("no rule for year %1, department %2, class %3")
                           .arg(scope.rule_year, scope.dep_id, scope.depyr_code));
    const RuleSummary summary = store.load(scope, store.class_text(scope), std::nullopt);
    const report::PreparedReport prepared = *rule_summary::prepare(summary);
    const QString title = rule_summary::title(summary);
    for (const Output& o : outputs) {
      const QByteArray bytes = o.option == "--pdf"    ? *report::pdf_document(prepared, title)
                               : o.option == "--html" ? *report::html_document(prepared, title)
                                                      : *report::rtf_document(prepared);
      try {
        report::save_document(o.path, bytes);
      } catch (const std::exception& e) {
        return fail(err, "cannot write " + o.path + ": " + QString::fromUtf8(e.what()));
      }
      out << "wrote " << o.path << " (" << prepared.page_count() << " pages)\n";
    }
    out.flush();
    return 0;
  } catch (const DbError& e) {
    return fail(err, e.message());
  } catch (const std::exception& e) {
    return fail(err, QString::fromUtf8(e.what()));
  }
}
