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
#include "tools/admin_commands.h"

namespace {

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
      return admin_usage_error(err, option + " 需要一個值");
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
      return admin_usage_error(err, "無法識別的選項：" + option);
  }
  if (scope.rule_year.isEmpty() || scope.dep_id.isEmpty() || scope.depyr_code.isEmpty())
    return admin_usage_error(err, "--year、--dep 與 --depyr 都要指定");
  bool year_ok = false;
  scope.rule_year.toInt(&year_ok);
  if (!year_ok) return admin_usage_error(err, "學年 " + scope.rule_year + " 不是數字");
  if (outputs.empty()) return admin_usage_error(err, "沒有指定輸出檔（--pdf、--html 或 --rtf）");
  for (const Output& o : outputs) {
    const QFileInfo dir(QFileInfo(o.path).absolutePath());
    if (!dir.isDir() || !dir.isWritable())
      return admin_failed(err, "無法寫入 " + o.path + "：資料夾不存在或不可寫入");
    if (QFileInfo(o.path).isDir()) return admin_failed(err, "無法寫入 " + o.path + "：這是資料夾");
  }

  try {
    DataModule dm(settings);
    dm.open_for_admin(false);
    RuleSummaryStore store(dm);
    if (!store.scope_exists(scope))
      return admin_failed(err, QString("%1 學年、系所 %2、學制 %3 沒有課規")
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
        return admin_failed(err, "無法寫入 " + o.path + "：" + QString::fromUtf8(e.what()));
      }
      out << "已寫入 " << o.path << "（" << prepared.page_count() << " 頁）\n";
    }
    out.flush();
    return 0;
  } catch (const DbError& e) {
    return admin_failed(err, e.message());
  } catch (const std::exception& e) {
    return admin_failed(err, QString::fromUtf8(e.what()));
  }
}
