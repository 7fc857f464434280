/*
 * Compares the rules of one scope in a later year with those of an earlier year, and prints the
 * changes or writes them as documents. The options and output paths are checked before the
 * database is opened. Then the two snapshots are loaded, the later one first, and compared once;
 * that single comparison feeds the listing and each output file. Failures become a message and an
 * exit code through the admin helpers, so no std::exception from the database work leaves the
 * command.
 */
#include "tools/diff_command.h"

#include <exception>
#include <vector>

#include "compare/rule_comparison_report.h"
#include "compare/rule_comparison_store.h"
#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "report/engine/report_output.h"
#include "tools/admin_commands.h"

namespace {

// One requested document: the option as typed, which selects the format, and the file it goes to.
struct Output {
  QString option, path;
};

// Refuses empty text, text that is not a whole number, zero and negative numbers.
bool is_year(const QString& text) {
  bool ok = false;
  const int year = text.toInt(&ok);
  return ok && year > 0;
}

// The later scope's code from what was typed: a code of either year, or the
// part after the year.
QString later_code(const QString& code, const QString& from, const QString& to) {
  // With from 112 and to 113, "113A1" stays as it is, while "112A1" and "A1" both become "113A1".
  // The size tests make a code that is only a year count as the part after the year, so "113"
  // becomes "113113".
  if (code.startsWith(to) && code.size() > to.size()) return code;
  if (code.startsWith(from) && code.size() > from.size()) return to + code.mid(from.size());
  return to + code;
}

// Text without a line break comes back whole. This keeps each listed change on one line.
QString first_line(const QString& text) {
  return text.section('\n', 0, 0);
}

}  // namespace

int run_diff_command(const Settings& settings, const QStringList& args, QTextStream& out,
                     QTextStream& err) {
  QString from, to, dep, depyr, from_dep, from_depyr;
  std::vector<Output> outputs;
  // Options come in pairs of name and value, hence the step of two. A repeated scope option keeps
  // its last value, while repeated output options add up.
  for (qsizetype i = 0; i < args.size(); i += 2) {
    const QString option = args.at(i);
    if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
      return admin_usage_error(err, option + " 需要一個值");
    const QString value = args.at(i + 1);
    if (option == "--from")
      from = value;
    else if (option == "--to")
      to = value;
    else if (option == "--dep")
      dep = value;
    else if (option == "--depyr")
      depyr = value;
    else if (option == "--from-dep")
      from_dep = value;
    else if (option == "--from-depyr")
      from_depyr = value;
    else if (option == "--pdf" || option == "--html" || option == "--rtf" || option == "--json")
      outputs.push_back({option, value});
    else
      return admin_usage_error(err, "不明的選項 " + option);
  }
  if (from.isEmpty() || to.isEmpty() || dep.isEmpty() || depyr.isEmpty())
    return admin_usage_error(err, "diff 需要 --from、--to、--dep 與 --depyr");
  if (!is_year(from) || !is_year(to)) return admin_usage_error(err, "學年度須為正整數");
  for (const Output& o : outputs)
    if (const QString why = unwritable(o.path); !why.isEmpty()) return admin_failed(err, why);
  const Scope after{to, dep, later_code(depyr, from, to)};
  // The earlier scope is first derived from the later one; --from-dep and --from-depyr then each
  // replace just their own part of it.
  Scope before = RuleComparisonStore::matching_scope(after, from.toInt());
  if (!from_dep.isEmpty()) before.dep_id = from_dep;
  if (!from_depyr.isEmpty()) before.depyr_code = from_depyr;

  try {
    DataModule dm(settings);
    dm.open_for_admin(false);
    RuleComparisonStore store(dm);
    const compare::RuleSnapshot later = store.load(after);
    if (!later.exists()) return admin_failed(err, compare::missing_text(after));
    // An empty code means no counterpart was found in the earlier year. It is tested after the
    // later scope, so a mistake in the later scope is reported first.
    if (before.depyr_code.isEmpty())
      return admin_failed(err, from + "學年度沒有對應的單位代碼，請以 --from-depyr 指定");
    const compare::RuleSnapshot earlier = store.load(before);
    if (!earlier.exists()) return admin_failed(err, compare::missing_text(before));
    const compare::RuleComparison comparison = compare::compare_rules(earlier, later);

    if (outputs.empty()) {
      for (const compare::Change& c : comparison.changes) {
        QString line = c.section + "　" + c.note;
        // A side without text is left out of the line.
        if (!c.after.isEmpty()) line += "｜修正後：" + first_line(c.after);
        if (!c.before.isEmpty()) line += "｜現行：" + first_line(c.before);
        out << line << "\n";
      }
    }
    std::optional<report::PreparedReport> prepared;
    const QString title = rule_comparison::title(comparison);
    for (const Output& o : outputs) {
      QByteArray bytes;
      if (o.option == "--json") {
        bytes = comparison.to_json();
      } else {
        // The layout is made when the first PDF, HTML or RTF needs it and is then reused; a run
        // with JSON alone does none.
        if (!prepared) prepared = rule_comparison::prepare(comparison);
        bytes = o.option == "--pdf"    ? *report::pdf_document(*prepared, title)
                : o.option == "--html" ? *report::html_document(*prepared, title)
                                       : *report::rtf_document(*prepared);
      }
      try {
        // Files are written one after another. A failure stops the run, and the files written
        // before it stay.
        report::save_document(o.path, bytes);
      } catch (const std::exception& e) {
        return admin_failed(err, "無法寫入 " + o.path + "：" + QString::fromUtf8(e.what()));
      }
      out << "已寫入 " << o.path;
      // The option is tested too, because a JSON file that follows a PDF would otherwise be given
      // the PDF's page count.
      if (prepared && o.option != "--json") out << "（" << prepared->page_count() << " 頁）";
      out << "\n";
    }
    out << QString("共 %1 項修正；").arg(comparison.changes.size()) << comparison.unchanged.text()
        << "\n";
    out.flush();
    return 0;
  } catch (const DbError& e) {
    return admin_failed(err, e.message());
  } catch (const std::exception& e) {
    return admin_failed(err, QString::fromUtf8(e.what()));
  }
}
