#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "report/engine/report_output.h"
#include "report/rule_summary_report.h"
#include "report/rule_summary_workbook.h"
#include "summary_fixture.h"

using report::PreparedReport;

namespace {

QString squeezed(QString s) {
  return s.remove(QRegularExpression("\\s")).remove(QChar(0xA0));
}

// The text in reading order and as laid out: spaced-out titles read whole in
// the one, cells that wrap in the other.
QString pdf_text(const QString& path) {
  QString out;
  for (const QStringList& args : {QStringList{path, "-"}, QStringList{"-layout", path, "-"}}) {
    QProcess p;
    p.start("pdftotext", args);
    p.waitForFinished(60000);
    out += squeezed(QString::fromUtf8(p.readAllStandardOutput())) + "|";
  }
  return out;
}

}  // namespace

// The HTML and RTF exports as a word processor opens them: converted by
// LibreOffice, every text of the PDF export is there.
class TestOfficeReaders : public QObject {
  Q_OBJECT
 private slots:
  void word_processor_keeps_every_text() {
    std::vector<std::pair<QString, PreparedReport>> reports;
    TestDatabase demo(TestDatabase::Content::demo);
    const RuleSummary summary =
        RuleSummaryStore(demo.admin()).load({"115", "EP__", "115EP01"}, "中等學校教育學程", {});
    reports.emplace_back("demo", *rule_summary::prepare(summary));
    SummaryFixture f;
    f.header(28, 12, 40, "第一項\n第二項");
    f.program(970000001, 10, "教育基礎課程", "必");
    f.program(970000002, 20, "教育選修課程", "選");
    f.many_lines(970000001, 970000002, 970100000, 120);
    f.prerequisite(970000001, 970100002, "*", 970100000);
    reports.emplace_back("big", f.prepare());
    QVERIFY(reports.back().second.page_count() >= 3);

    QTemporaryDir dir;
    QStringList inputs;
    for (const auto& [name, r] : reports) {
      report::save_document(dir.filePath(name + ".html"), *report::html_document(r, name));
      report::save_document(dir.filePath(name + "_rtf.rtf"), *report::rtf_document(r));
      inputs << dir.filePath(name + ".html") << dir.filePath(name + "_rtf.rtf");
    }
    const QString profile = "-env:UserInstallation=file://" + dir.filePath("profile");
    QProcess office;
    office.start("soffice", QStringList{profile, "--headless", "--convert-to", "pdf", "--outdir",
                                        dir.filePath("out")} +
                                inputs);
    QVERIFY(office.waitForFinished(180000));

    // The workbook as the spreadsheet reads it (UTF-8 text): every line and its credits.
    report::save_document(dir.filePath("demo.xlsx"), rule_summary::workbook(summary));
    QProcess calc;
    calc.start("soffice",
               {profile, "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
                "--outdir", dir.filePath("out"), dir.filePath("demo.xlsx")});
    QVERIFY(calc.waitForFinished(180000));
    QFile csv(dir.filePath("out/demo.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(csv.readAll());
    for (int i = 0; i < int(summary.rows.size()); ++i)
      if (!summary.value(i, "subject_name").isEmpty())
        QVERIFY2(sheet.contains(summary.value(i, "subject_name") + "," +
                                summary.value(i, "subject_credit")),
                 qPrintable(summary.value(i, "subject_name") + " in " + sheet));
    for (const auto& [name, r] : reports) {
      for (const QString& kind : {name, name + "_rtf"}) {
        const QString text = pdf_text(dir.filePath("out/" + kind + ".pdf"));
        QVERIFY2(!text.isEmpty(), qPrintable(kind + " was not converted"));
        for (int p = 0; p < r.page_count(); ++p)
          for (const report::PageItem& item : r.pages[p].items) {
            // Whole, or (a cell the reader wraps otherwise) piece by piece.
            const QString want = squeezed(item.text());
            bool found = text.contains(want);
            // (pairs of characters; a reader may break at a mark such as / * #)
            if (!found) {
              found = true;
              for (qsizetype k = 0; k + 1 < want.size(); ++k) {
                const QString pair = want.mid(k, 2);
                if (!pair.at(0).isLetterOrNumber() || !pair.at(1).isLetterOrNumber()) continue;
                if (!text.contains(pair)) found = false;
              }
            }
            QVERIFY2(found, qPrintable(kind + ": " + want));
          }
      }
    }
  }
};

QTEST_MAIN(TestOfficeReaders)
#include "test_office_readers.moc"
