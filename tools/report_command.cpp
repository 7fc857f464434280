/*
 * Writes the rule summary of one scope to named files, or those of a whole year to a folder. One
 * argument loop serves both forms, and the presence of --all decides which options are allowed and
 * whether a format takes a file name. For one scope the summary is loaded and laid out once, all
 * documents are built in memory, and then they are saved together. For a year the work goes to
 * run_batch, which reports the outcome of each scope and lets exceptions pass to
 * run_report_command.
 */
#include "tools/report_command.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <vector>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "report/engine/report_output.h"
#include "report/rule_summary_batch.h"
#include "report/rule_summary_report.h"
#include "report/rule_summary_store.h"
#include "report/rule_summary_workbook.h"
#include "tools/admin_commands.h"

namespace {

// One requested document of a single scope; the option as typed selects the format.
struct Output {
  QString option;
  QString path;
};

// Compares absolute paths, so a relative name and the full path of the same place match. The files
// need not exist yet.
bool same_file(const QString& a, const QString& b) {
  return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

int run_batch(const Settings& settings, const QString& year, const rule_summary::BatchOptions& o,
              QTextStream& out, QTextStream& err) {
  const QFileInfo dir(o.dir);
  // The folder and the combined file are checked before the database is opened, so a wrong path is
  // reported before the long work starts.
  if (!dir.isDir() || !dir.isWritable())
    return admin_failed(err, QStringLiteral("無法寫入資料夾 %1：不存在或不可寫入").arg(o.dir));
  if (!o.combined.isEmpty()) {
    if (const QString why = unwritable(o.combined); !why.isEmpty()) return admin_failed(err, why);
  }
  DataModule dm(settings);
  dm.open_for_admin(false);
  const rule_summary::BatchOutcome outcome =
      rule_summary::write_year(dm, year, o, [&err](int done, int total, const QString& code) {
        // The count of finished scopes starts at zero, so the first of twelve prints as [1/12]. A
        // call with an empty code prints nothing. Progress goes to the error stream, which leaves
        // the output stream to the results.
        if (!code.isEmpty())
          err << QStringLiteral("[%1/%2] %3\n").arg(done + 1).arg(total).arg(code);
        err.flush();
        return true;
      });
  if (outcome.scopes.empty())
    return admin_failed(err, QStringLiteral("%1 學年度沒有任何課規").arg(year));
  int files = 0;
  // Errors and files are reported independently, so a scope that failed still lists the files it
  // did write.
  for (const rule_summary::ScopeOutcome& s : outcome.scopes) {
    if (!s.error.isEmpty())
      err << "cuili-admin：" << s.scope.scope.depyr_code << QStringLiteral(" 失敗：") << s.error
          << "\n";
    for (const QString& f : s.files) out << QStringLiteral("已寫入 %1\n").arg(f);
    // Counts the files of the scopes; the combined file is not part of this total.
    files += s.files.size();
  }
  if (!o.combined.isEmpty() && outcome.combined_error.isEmpty())
    out << QStringLiteral("已寫入 %1\n").arg(o.combined);
  if (!outcome.combined_error.isEmpty())
    err << "cuili-admin："
        << QStringLiteral("無法寫入 %1：%2\n").arg(o.combined, outcome.combined_error);
  const int failed = outcome.failed();
  out << QStringLiteral("%1 個系所，%2 個檔案；失敗 %3 項\n")
             .arg(outcome.scopes.size())
             .arg(files)
             .arg(failed);
  out.flush();
  err.flush();
  // One failure is enough for exit code 1, even when other files were written.
  return failed > 0 ? admin_exit::failed : admin_exit::ok;
}

}  // namespace

int run_report_command(const Settings& settings, const QStringList& args, QTextStream& out,
                       QTextStream& err) {
  Scope scope;
  std::vector<Output> outputs;
  // Looked up before the loop because it changes how the other options are read, wherever it
  // stands: in "--pdf --all" the format must already be known to take no value.
  const bool all = args.contains("--all");
  rule_summary::BatchOptions batch;
  bool dir_given = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString option = args.at(i);
    if (option == "--all") continue;
    const bool format =
        option == "--pdf" || option == "--html" || option == "--rtf" || option == "--xlsx";
    // With --all a format is a plain switch. The conditional expression picks the matching member
    // and sets it; continue then keeps the next argument from being taken as a value.
    if (all && format) {
      (option == "--pdf"    ? batch.pdf
       : option == "--html" ? batch.html
       : option == "--rtf"  ? batch.rtf
                            : batch.xlsx) = true;
      continue;
    }
    if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
      return admin_usage_error(err, QStringLiteral("%1 需要一個值").arg(option));
    // Moves the index onto the value, so the loop's own step goes on to the next option.
    const QString value = args.at(++i);
    // Options that belong to the other form fall through to the unknown option error: --dep and
    // --depyr with --all, --dir and --combined without it.
    if (option == "--year")
      scope.rule_year = value;
    else if (option == "--dep" && !all)
      scope.dep_id = value;
    else if (option == "--depyr" && !all)
      scope.depyr_code = value;
    else if (format)
      outputs.push_back({option, value});
    else if (option == "--dir" && all)
      batch.dir = value, dir_given = true;
    else if (option == "--combined" && all)
      batch.combined = value;
    else
      return admin_usage_error(err, QStringLiteral("不明的選項 %1").arg(option));
  }
  if (scope.rule_year.isEmpty()) return admin_usage_error(err, QStringLiteral("需要 --year"));
  bool year_ok = false;
  // Only the check uses the number; the scope keeps the year as it was typed.
  scope.rule_year.toInt(&year_ok);
  if (!year_ok)
    return admin_usage_error(err, QStringLiteral("學年 %1 不是數字").arg(scope.rule_year));

  if (all) {
    if (!dir_given) return admin_usage_error(err, QStringLiteral("--all 需要 --dir"));
    if (!batch.any()) return admin_usage_error(err, QStringLiteral("沒有指定任何輸出"));
    try {
      return run_batch(settings, scope.rule_year, batch, out, err);
    } catch (const DbError& e) {
      return admin_failed(err, e.message());
    } catch (const std::exception& e) {
      return admin_failed(err, QString::fromUtf8(e.what()));
    }
  }

  if (scope.dep_id.isEmpty() || scope.depyr_code.isEmpty())
    return admin_usage_error(err,
                             QStringLiteral("需要 --dep 與 --depyr（或以 --all 輸出整個學年）"));
  if (outputs.empty()) return admin_usage_error(err, QStringLiteral("沒有指定輸出檔案"));
  // Each pair is compared once, and k stays below i so that no entry meets itself. Two outputs
  // with one path would otherwise leave only one document.
  for (size_t i = 0; i < outputs.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (same_file(outputs[i].path, outputs[k].path))
        return admin_usage_error(err,
                                 QStringLiteral("%1 與 %2 是同一個檔案 %3")
                                     .arg(outputs[k].option, outputs[i].option, outputs[i].path));
  // Stops at the first path that cannot be written, before any database work.
  for (const Output& o : outputs)
    if (const QString why = unwritable(o.path); !why.isEmpty()) return admin_failed(err, why);

  try {
    DataModule dm(settings);
    dm.open_for_admin(false);
    RuleSummaryStore store(dm);
    // A scope that does not exist ends here with its year, unit and code in the message, before
    // anything is loaded or laid out.
    if (!store.scope_exists(scope))
      return admin_failed(err, QStringLiteral("%1 學年度 %2 系所 %3 沒有課規")
                                   .arg(scope.rule_year, scope.dep_id, scope.depyr_code));
    const RuleSummary summary = store.load(scope, store.class_text(scope), std::nullopt);
    const report::PreparedReport prepared = *rule_summary::prepare(summary);
    const QString title = rule_summary::title(summary);
    // Every document is made before any is written, and they are written all or none.
    std::vector<std::pair<QString, QByteArray>> files;
    // PDF, HTML and RTF come from the shared layout, the workbook straight from the summary. The
    // last branch can only be --xlsx, since the argument loop lets in just these four.
    for (const Output& o : outputs)
      files.emplace_back(o.path, o.option == "--pdf"    ? *report::pdf_document(prepared, title)
                                 : o.option == "--html" ? *report::html_document(prepared, title)
                                 : o.option == "--rtf"  ? *report::rtf_document(prepared)
                                                        : rule_summary::workbook(summary));
    try {
      report::save_documents(files);
    } catch (const std::exception& e) {
      return admin_failed(
          err, QStringLiteral("無法寫入：%1（沒有寫入任何檔案）").arg(QString::fromUtf8(e.what())));
    }
    for (const Output& o : outputs)
      out << QStringLiteral("已寫入 %1（%2 頁）\n").arg(o.path).arg(prepared.page_count());
    out.flush();
    return 0;
  } catch (const DbError& e) {
    return admin_failed(err, e.message());
  } catch (const std::exception& e) {
    return admin_failed(err, QString::fromUtf8(e.what()));
  }
}
