// Times the rule summary of a large scope: layout into pages and the PDF, beside
// Qt's own QTextDocument printing the same table to PDF, as a ratio.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "datamodule/data_module.h"
#include "report/engine/report_output.h"
#include "report/rule_summary_report.h"
#include "report/rule_summary_store.h"
#include "schema/schema_installer.h"

namespace {

const Scope scope{"97", "EP__", "97EP01"};

// A rule of `lines` subject lines over four programs, every tenth line with a
// prerequisite and every fourth in a choose-M-of-N group.
void fill(DataModule& dm, int lines) {
  const QString numbers =
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < CAST(? AS "
      "integer) - 1) ";
  dm.execute(
      "INSERT INTO vesk_dbase.sub_class (class_id, short_name, college, dep_level) "
      "VALUES ('EP__', '教育學程', '師資培育學院', 5)");
  dm.execute(
      "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
      "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) VALUES "
      "(97, 'EP__', '97EP01', 28, 12, 40, '1.注意事項一\n2.注意事項二\n3.注意事項三')");
  for (int p = 0; p < 4; ++p)
    dm.execute(
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, "
        "program_id, program_seq, program_name, program_must_sele) VALUES "
        "(97, 'EP__', '97EP01', ?, ?, ?, ?)",
        {970000001 + p, 10 * (p + 1), QString("課程群組%1").arg(p + 1), p % 2 ? "選" : "必"});
  dm.execute(
      "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
      "subject_id, subject_name, subject_credit) " +
          numbers +
          "SELECT 970100000 + i, 97, 'EP__', '97EP01', 'EP' || CAST(i AS text), "
          "'教育專業科目' || CAST(i AS text), 2 FROM n",
      {lines});
  dm.execute(
      "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
      "program_id, subject_sysno, subject_must_sele, subject_seq, subject_note) " +
          numbers +
          "SELECT 97, 'EP__', '97EP01', 970000001 + i % 4, 970100000 + i, '必', i, "
          "'備註' || CAST(i AS text) FROM n",
      {lines});
  dm.execute(
      "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
      "program_id, subject_sysno, pre_type, pre_subject_sysno) " +
          numbers +
          "SELECT 97, 'EP__', '97EP01', 970000001 + i % 4, 970100000 + i, '*', "
          "970100000 FROM n WHERE i % 10 = 9",
      {lines});
  for (int p = 0; p < 4; ++p) {
    dm.execute(
        "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, "
        "dep_id, depyr_code, program_id, subject_n, subject_m, least_credit) VALUES "
        "(?, 97, 'EP__', '97EP01', ?, ?, 2, 4)",
        {970000001 + p, 970000001 + p, lines / 16});
    dm.execute(
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) " +
            numbers + "SELECT ?, 97, 970100000 + i FROM n WHERE i % 4 = ? AND (i / 4) % 4 = 0",
        {lines, 970000001 + p, p});
  }
}

// The same table as one HTML document, the way a plain Qt program would print it.
QString html_table(const RuleSummary& s) {
  QString html = "<html><body style=\"font-family:'細明體'; font-size:10pt\">";
  for (const auto& [name, text] : s.texts)
    if (name.startsWith("memo_t")) html += "<p align=center>" + text.toHtmlEscaped() + "</p>";
  html += "<table border=1 cellspacing=0 cellpadding=2 width=100%>";
  html +=
      "<tr><th width=36%>科目</th><th width=6%>學分</th><th width=26%>*先修科目或#背景科目"
      "</th><th width=9%>科目代碼</th><th width=23%>備註</th></tr>";
  for (int r = 0; r < int(s.rows.size()); ++r)
    html += "<tr><td>" + s.value(r, "subject_name").toHtmlEscaped() + "</td><td align=center>" +
            s.value(r, "subject_credit") + "</td><td>" + s.prerequisites.at(r).toHtmlEscaped() +
            "</td><td>" + s.value(r, "subject_id") + "</td><td>" +
            s.value(r, "subject_note").toHtmlEscaped() + "</td></tr>";
  return html + "</table></body></html>";
}

int pdf_pages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return static_cast<int>(f.readAll().count("/Type /Page\n"));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const int lines = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
  const int runs = 5;
  QTemporaryDir dir;
  Settings settings;
  settings.path = dir.path();
  DataModule dm(settings);
  dm.open_for_admin(true);
  SchemaInstaller(dm).create_schema(false);
  fill(dm, lines);
  // A database in use has its planner statistics; without them SQLite reads
  // the prerequisite rows of a whole scope in time that grows with its square.
  dm.execute_direct("ANALYZE");
  rule_summary::install_fonts();

  QElapsedTimer t;
  std::vector<double> load_ms, engine_ms, qt_ms;
  int pages = 0, qt_pages = 0;
  qint64 statements = 0;
  for (int run = 0; run < runs; ++run) {
    dm.reset_statement_count();
    t.start();
    const RuleSummary summary = RuleSummaryStore(dm).load(scope, "中等學校教育學程", {});
    load_ms.push_back(t.nsecsElapsed() / 1e6);
    statements = dm.statement_count();

    t.start();
    const report::PreparedReport prepared = *rule_summary::prepare(summary);
    report::save_document(dir.filePath("engine.pdf"), *report::pdf_document(prepared, "bench"));
    engine_ms.push_back(t.nsecsElapsed() / 1e6);
    pages = prepared.page_count();

    t.start();
    QTextDocument doc;
    doc.setHtml(html_table(summary));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("qt.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    doc.print(&printer);
    qt_ms.push_back(t.nsecsElapsed() / 1e6);
    qt_pages = pdf_pages(dir.filePath("qt.pdf"));
  }
  QTextStream out(stdout);
  out << "rule summary of " << lines << " lines, median of " << runs << " runs\n"
      << QString("  report statement and prerequisites: %1 ms (%2 statements)\n")
             .arg(median(load_ms), 0, 'f', 1)
             .arg(statements)
      << QString("  band engine, layout and PDF:        %1 ms (%2 pages)\n")
             .arg(median(engine_ms), 0, 'f', 1)
             .arg(pages)
      << QString("  QTextDocument printing to PDF:      %1 ms (%2 pages)\n")
             .arg(median(qt_ms), 0, 'f', 1)
             .arg(qt_pages)
      << QString("  ratio engine / QTextDocument:       %1\n")
             .arg(median(engine_ms) / median(qt_ms), 0, 'f', 2);
  return 0;
}
