/*
 * Checks the rules of a whole year, or of one scope, and reports the findings as text and, with
 * --json, also as a file. The arguments are validated before the database is opened.
 * RuleCheckStore then loads the data, check_rule turns each scope into a list of findings, and a
 * single loop writes the text while it collects the same findings for JSON. The exit code depends
 * on errors alone, so warnings do not make the command fail.
 */
#include "tools/check_command.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <exception>

#include "checks/rule_check_store.h"
#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "tools/admin_commands.h"

namespace {

// Serves both the line of a single scope and the closing total.
QString counts(int errors, int warnings) {
  if (errors == 0 && warnings == 0) return QStringLiteral("無問題");
  return QStringLiteral("錯誤 %1 項、警告 %2 項").arg(errors).arg(warnings);
}

// These words go into the JSON, so renaming one changes the output for its readers. The switch has
// no default, which lets compilers warn when a new page is not handled.
const char* page_name(CheckTarget::Page page) {
  switch (page) {
    case CheckTarget::Page::header:
      return "header";
    case CheckTarget::Page::programs:
      return "programs";
    case CheckTarget::Page::lines:
      return "lines";
    case CheckTarget::Page::prerequisites:
      return "prerequisites";
    case CheckTarget::Page::groups:
      return "groups";
  }
  return "";
}

// Tells a scope that does not exist from one that is merely incomplete: any one of the five parts
// is enough for it to be checked.
bool is_empty(const RuleCheckData& r) {
  return !r.header && r.programs.isEmpty() && r.lines.isEmpty() && r.prerequisites.isEmpty() &&
         r.groups.isEmpty();
}

}  // namespace

int run_check_command(const Settings& settings, const QStringList& args, QTextStream& out,
                      QTextStream& err) {
  QString year, dep, depyr, json;
  // Arguments are read in pairs, so every option needs a non-empty value and there are no bare
  // flags. An option given twice keeps the later value.
  for (qsizetype i = 0; i < args.size(); i += 2) {
    const QString& option = args.at(i);
    QString* value = option == "--year"    ? &year
                     : option == "--dep"   ? &dep
                     : option == "--depyr" ? &depyr
                     : option == "--json"  ? &json
                                           : nullptr;
    if (!value) return admin_usage_error(err, QStringLiteral("不明的參數 %1").arg(option));
    if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
      return admin_usage_error(err, QStringLiteral("%1 需要一個值").arg(option));
    *value = args.at(i + 1);
  }
  bool year_ok = false;
  if (year.isEmpty()) return admin_usage_error(err, QStringLiteral("需要 --year"));
  // toInt returns 0 for text that is not a number, so "abc" is refused just like 0 or -5.
  if (year.toInt(&year_ok) < 1 || !year_ok)
    return admin_usage_error(err, QStringLiteral("學年度 %1 不是正整數").arg(year));
  // Unequal emptiness means that only one of the two was given. With neither, the whole year is
  // checked.
  if (dep.isEmpty() != depyr.isEmpty())
    return admin_usage_error(err, QStringLiteral("--dep 與 --depyr 須一起指定"));

  try {
    DataModule dm(settings);
    dm.open_for_admin(false);
    RuleCheckStore store(dm);
    QList<RuleCheckStore::YearScope> scopes;
    if (dep.isEmpty()) {
      scopes = store.load_year(year);
      if (scopes.isEmpty())
        return admin_failed(err, QStringLiteral("%1 學年度沒有任何課規").arg(year));
    } else {
      const Scope scope{year, dep, depyr};
      // The unit name is left empty at first and looked up only after the scope is known to have
      // rules.
      RuleCheckStore::YearScope one{store.load(scope), {}};
      if (is_empty(one.rule))
        return admin_failed(
            err, QStringLiteral("找不到 %1 學年度 %2 / %3 的課規").arg(year, dep, depyr));
      one.unit_name = store.unit_name(scope);
      scopes << one;
    }

    // Totals over all scopes: one with 1 error and 2 warnings and another with only 1 warning make
    // 1 and 3.
    int errors = 0, warnings = 0;
    QJsonArray json_scopes;
    for (const RuleCheckStore::YearScope& s : scopes) {
      const QList<Finding> findings = check_rule(s.rule);
      const int e = error_count(findings), w = warning_count(findings);
      errors += e;
      warnings += w;
      const Scope& scope = s.rule.scope;
      out << scope.rule_year << " / " << scope.dep_id << " / " << scope.depyr_code;
      if (!s.unit_name.isEmpty()) out << " " << s.unit_name;
      out << "：" << counts(e, w) << "\n";
      QJsonArray json_findings;
      for (const Finding& f : findings) {
        out << "  " << severity_text(f.severity) << "  " << f.message << "\n";
        json_findings.append(QJsonObject{
            {"severity", f.is_error() ? "error" : "warning"},
            {"check", f.check},
            {"message", f.message},
            {"target", QJsonObject{{"page", page_name(f.target.page)},
                                   {"program_id", f.target.program_id},
                                   {"row", f.target.row}}},
        });
      }
      json_scopes.append(QJsonObject{{"rule_year", scope.rule_year},
                                     {"dep_id", scope.dep_id},
                                     {"depyr_code", scope.depyr_code},
                                     {"unit_name", s.unit_name},
                                     {"errors", e},
                                     {"warnings", w},
                                     {"findings", json_findings}});
    }
    out << QStringLiteral("共檢查 %1 個範圍：").arg(scopes.size()) << counts(errors, warnings)
        << "\n";
    // The text report is sent out before the JSON file is tried, so it is complete even if that
    // write fails.
    out.flush();
    if (!json.isEmpty()) {
      const QJsonObject doc{
          {"rule_year", year}, {"errors", errors}, {"warnings", warnings}, {"scopes", json_scopes}};
      // QSaveFile writes to a temporary file and replaces the target only in commit(). If a step
      // fails, the chain stops there and an earlier file at that path is kept.
      QSaveFile file(json);
      if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(doc).toJson()) < 0 ||
          !file.commit())
        return admin_failed(err, QStringLiteral("無法寫入 %1：%2").arg(json, file.errorString()));
    }
    // The 1 has the same value as admin_exit::failed, so a caller cannot tell found errors from a
    // failed run by the code alone.
    return errors > 0 ? 1 : 0;
  } catch (const DbError& e) {
    return admin_failed(err, e.message());
  } catch (const std::exception& e) {
    return admin_failed(err, QString::fromUtf8(e.what()));
  }
}
