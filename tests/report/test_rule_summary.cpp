/*
 * Checks the rule summary from database rows to finished files. A test takes its data either from
 * a SummaryFixture that it fills itself or from the demo database, loads a scope with
 * RuleSummaryStore, turns it into pages with rule_summary::prepare and then looks at named items
 * or at written files. The files are read back by other programs (pdftotext, pdffonts, pdftohtml,
 * unrtf, and Python with openpyxl), which must be installed. Further tests run the report command
 * for one scope or a whole year, and count SQL statements so that the cost can't grow with the
 * data. Each test creates its own database, so their order does not matter.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtTest>

#include "datamodule/data_module.h"
#include "prerequisites/prerequisite_store.h"
#include "report/engine/report_output.h"
#include "report/rule_summary_batch.h"
#include "report/rule_summary_report.h"
#include "report/rule_summary_workbook.h"
#include "summary_fixture.h"
#include "tools/report_command.h"

using report::PreparedReport;

namespace {

// Keys of the programs that the tests insert; lines, groups and prerequisites refer to a program
// by them.
const qint64 p1 = 970000001, p2 = 970000002, p3 = 970000003;

// A scope of `lines` subject lines over a required and an elective program.
void big_scope(SummaryFixture& f, int lines) {
  f.header(28, 12, 40, "memo");
  f.program(p1, 10, "教育基礎課程", "必");
  f.program(p2, 20, "教育選修課程", "選");
  f.many_lines(p1, p2, 970100000, lines);
  // Line keys count up from 970100000 and names from 科目0. This link therefore gives the third line
  // the text "*科目0", and the next one gives the fourth line "#科目1", which
  // statements_do_not_grow_with_the_scope looks for.
  f.prerequisite(p1, 970100002, "*", 970100000);
  f.prerequisite(p2, 970100003, "#", 970100001);
}

// Without white space, no-break spaces (HTML's kept runs of spaces) included.
QString without_spaces(QString s) {
  // Titles are printed with blanks between their characters and each reader breaks lines in its
  // own way. Without blanks, the comparison depends on the characters alone.
  return s.remove(QRegularExpression("\\s")).remove(QChar(0xA0));
}

// A failure comes back as text and not as an exception, so a later search for expected content
// fails.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000) || p.exitCode() != 0)
    return "failed: " + QString::fromUtf8(p.readAllStandardError());
  return QString::fromUtf8(p.readAllStandardOutput());
}

// What a caller of the program would see: the exit code and the two output streams.
struct Command {
  int rc;
  QString out, err;
};
// Runs the command inside the test process with both streams caught in strings, so codes and
// messages can be checked quickly. Starting the real program is left to
// headless_program_runs_offscreen.
Command report_command(const Settings& settings, const QStringList& args) {
  QString out, err;
  QTextStream o(&out), e(&err);
  const int rc = run_report_command(settings, args, o, e);
  o.flush();
  e.flush();
  return {rc, out, err};
}

// A file that can't be opened reads as empty, so a check of its first bytes fails without a
// separate test for existence.
QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestRuleSummary : public QObject {
  Q_OBJECT
 private slots:
  void title_lines_data() {
    QTest::addColumn<QString>("class_text");
    QTest::addColumn<QString>("second_line");
    QTest::newRow("secondary") << "中等學校教育學程"
                               << "中  等  學  校  教  育  學  程";
    // This name holds both 中等學校 and 增能學程. The first decides, so the line is the usual secondary
    // title and 增能 is not printed.
    QTest::newRow("secondary before 增能學程") << "中等學校增能學程"
                                               << "中  等  學  校  教  育  學  程";
    // With 增能學程 alone the name prints as stored, without blanks between its characters.
    QTest::newRow("增能學程 only") << "數位學習增能學程"
                                   << "數位學習增能學程";
    // The title drops 國民 and spaces out the rest, so it is not simply the stored name with blanks
    // added.
    QTest::newRow("other") << "國民小學教育學程"
                           << "小  學  教  育  學  程";
  }
  void title_lines() {
    QFETCH(QString, class_text);
    QFETCH(QString, second_line);
    SummaryFixture f;
    // Required, elective and total credits. The half credit shows that 12.5 keeps its decimal
    // while 28 and 40 print without one.
    f.header(28, 12.5, 40, "memo");
    f.program(p1, 10, "教育基礎課程");
    f.line(p1, 970000011, "教育概論");
    const PreparedReport r = f.prepare(class_text);
    QCOMPARE(printed(r, {"memo_t1", "memo_t2", "memo_t3", "memo_t4", "memo_t5", "memo_t6"}),
             QStringList({"memo_t1:國    立    澄    峰    大    學", "memo_t2:" + second_line,
                          "memo_t3:97學年度教育專業課程規劃表",
                          "memo_t4:一、本中心教育學程班最低畢業學分數 40 學分",
                          "memo_t5:    1.專業必修 28 學分", "memo_t6:    2.專業選修 12.5 學分"}));
  }

  void scope_without_records_keeps_the_title_block() {
    SummaryFixture f;
    f.header(28, 12, 40, "memo");  // a header, but no programs: no records
    const RuleSummary s = f.load();
    QCOMPARE(s.rows.size(), size_t(0));
    const PreparedReport r = *rule_summary::prepare(s);
    QCOMPARE(r.page_count(), 1);
    // The credits come from the record, so with no rows the place of the 40 stays blank even
    // though the header holds it. The year in memo_t3 still prints.
    QCOMPARE(text_on(r, 0, "memo_t4"), QString("一、本中心教育學程班最低畢業學分數  學分"));
    QCOMPARE(text_on(r, 0, "memo_t3"), QString("97學年度教育專業課程規劃表"));
  }

  void signatures_print_on_the_last_page_only_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    // Ten lines fit on one page and 110 need three, so the last page is tested both as the first
    // page and as a later one.
    QTest::newRow("one page") << 10 << 1;
    QTest::newRow("three pages") << 110 << 3;
  }
  void signatures_print_on_the_last_page_only() {
    QFETCH(int, lines);
    QFETCH(int, pages);
    SummaryFixture f;
    big_scope(f, lines);
    const PreparedReport r = f.prepare();
    QCOMPARE(r.page_count(), pages);
    for (int p = 0; p < pages; ++p) {
      // The signature items exist on all pages but have an empty text before the last, so the
      // check is on their text and not on whether they are there.
      const bool last = p == pages - 1;
      QCOMPARE(text_on(r, p, "Memo16"), last ? QString("系所主管：") : QString(""));
      QCOMPARE(text_on(r, p, "Memo17"), last ? QString("主任委員：") : QString(""));
      QCOMPARE(text_on(r, p, "Memo15"), QString::number(p + 1));
    }
  }

  void template_without_an_object_of_the_hooks_is_refused_data() {
    QTest::addColumn<QString>("missing");
    // These are objects that the print hooks fill by name. A template without one must be refused
    // before printing, not produce a report with a gap.
    for (const char* name : {"Memo16", "Memo17", "Memo9", "Memo18", "Memo13"})
      QTest::newRow(name) << name;
  }
  void template_without_an_object_of_the_hooks_is_refused() {
    QFETCH(QString, missing);
    SummaryFixture f;
    big_scope(f, 2);
    report::Template layout = rule_summary::load_template();
    // Renaming the object in the loaded template makes the lookup by its old name fail, without a
    // second template file.
    layout.find_object(missing)->name = "renamed";
    // Stays empty if nothing is thrown, so the comparison at the end also catches a template that
    // was wrongly accepted.
    QString refusal;
    try {
      rule_summary::prepare(f.load(), layout);
    } catch (const std::runtime_error& e) {
      refusal = QString::fromUtf8(e.what());
    }
    QCOMPARE(refusal, "報表樣板缺少物件『" + missing + "』");
  }

  // The heading follows each change between 必 and 選 in sequence order. Programs 10, 20 and 30 are
  // 必, 選, 必, so the required heading prints twice: 甲 and 丙 are not gathered under one.
  void programs_group_by_must_and_select_in_sequence() {
    SummaryFixture f;
    f.header(28, 12, 40, "memo");
    f.program(p1, 10, "甲", "必");
    f.program(p2, 20, "乙", "選");
    f.program(p3, 30, "丙", "必");
    f.line(p1, 970000011, "一");
    f.line(p2, 970000021, "二");
    f.line(p3, 970000031, "三");
    QCOMPARE(printed(f.prepare(), {"Memo_c1", "Memo1", "Memo3"}),
             QStringList({"Memo_c1:二、專業必修科目", "Memo1:**甲", "Memo3:  一",
                          "Memo_c1:三、專業選修科目", "Memo1:**乙", "Memo3:  二",
                          "Memo_c1:二、專業必修科目", "Memo1:**丙", "Memo3:  三"}));
  }

  void group_line_precedes_its_first_subject_only() {
    SummaryFixture f;
    f.header(28, 12, 40, "memo");
    f.program(p1, 10, "教育選修課程", "選");
    // Its order number 50 is higher than that of the first group members, which start at 20. It
    // still comes first because it belongs to no group.
    f.line(p1, 970000011, "教育史", 2, "", "", 50);  // outside any group, yet sorted first
    for (int i = 2; i <= 6; ++i)
      f.line(p1, 970000010 + i, QString("科目%1").arg(i), 2, "", "", 10 * i);
    // The numbers 5, 2 and 4 appear in the group line as 5選2 and (4)學分. That line must stand once,
    // before 科目2, and not be repeated for the other four members.
    f.group(970000001, p1, 5, 2, 4, {970000012, 970000013, 970000014, 970000015, 970000016});
    QCOMPARE(printed(f.prepare(), {"Memo1", "Memo2", "Memo3"}),
             QStringList({"Memo1:**教育選修課程", "Memo3:  教育史",
                          "Memo2:**以下科目5選2至少需修習(4)學分", "Memo3:  科目2", "Memo3:  科目3",
                          "Memo3:  科目4", "Memo3:  科目5", "Memo3:  科目6"}));
  }

  void program_without_lines_and_a_long_memo() {
    SummaryFixture f;
    QStringList memo;
    for (int i = 1; i <= 12; ++i) memo << QString("%1.第%1項注意事項").arg(i);
    f.header(28, 12, 40, memo.join("\n"));
    // A program without subjects still gives one row, so its name is printed and the subject cells
    // stay empty.
    f.program(p1, 10, "空的課程", "必");
    const RuleSummary s = f.load("中等學校教育學程", memo.join("\n"));
    QCOMPARE(s.rows.size(), size_t(1));
    const PreparedReport r = *rule_summary::prepare(s);
    // Memo3 keeps the two blanks of its indent even without a subject; the other cells are empty.
    QCOMPARE(
        printed(r, {"Memo1", "Memo3", "Memo4", "Memo13", "Memo5", "Memo6"}),
        QStringList({"Memo1:**空的課程", "Memo3:  ", "Memo4:", "Memo13:", "Memo5:", "Memo6:"}));
    // Stays null if the last page has no memo block, which is checked before it is used.
    const report::PageItem* block = nullptr;
    for (const report::PageItem& item : r.pages.back().items)
      if (item.name == "prt_memo1") block = &item;
    QVERIFY(block);
    QCOMPARE(block->text(), memo.join("\n"));
    // Twelve lines don't fit the block at its designed height, so it must have grown. The text
    // check above would not notice lines drawn outside the frame.
    QVERIFY2(block->rect.height() > 28 + 10, qPrintable(QString::number(block->rect.height())));
  }

  void memo_tags_print_as_formatting() {
    SummaryFixture f;
    f.header(28, 12, 40, "");
    f.program(p1, 10, "甲");
    // The pair of b tags becomes formatting and leaves no text, while the lone < in "a<b" starts
    // no tag and must be printed.
    const PreparedReport r =
        *rule_summary::prepare(f.load("中等學校教育學程", "<b>粗體</b>與 a<b"));
    QCOMPARE(text_on(r, 0, "prt_memo1"), QString("粗體與 a<b"));
  }

  // The store gets the prerequisites for the whole scope at once, the builder for one line at a
  // time. Both must give the same text for each row, so a change to the wording in one needs the
  // same change in the other.
  void prerequisites_as_the_line_by_line_builder_gives_them() {
    TestDatabase db(TestDatabase::Content::demo);
    const Scope scope{"115", "EP__", "115EP01"};
    const RuleSummary s = RuleSummaryStore(db.admin()).load(scope, "中等學校教育學程", {});
    QCOMPARE(s.rows.size(), size_t(21));
    PrerequisiteStore builder(db.admin());
    int with_text = 0;
    for (int row = 0; row < int(s.rows.size()); ++row) {
      // The scope is taken from the row itself, so the builder is asked about exactly the line
      // that the store returned.
      const Scope line_scope{s.value(row, "rule_year"), s.value(row, "dep_id"),
                             s.value(row, "depyr_code")};
      const PreNames one = builder.build_pre_name(line_scope, s.value(row, "program_id"),
                                                  s.value(row, "subject_sysno"));
      QCOMPARE(s.prerequisites.at(row), one.text);
      with_text += !one.text.isEmpty();
    }
    // Without this count the comparison could pass with empty texts on both sides.
    QCOMPARE(with_text, 6);
    const qsizetype practicum = s.columns.indexOf("subject_name");
    for (int row = 0; row < int(s.rows.size()); ++row)
      if (s.rows[row].at(practicum) == "教學實習")
        QCOMPARE(s.prerequisites.at(row), QString("*教學原理/*班級經營/#國語文教材教法"));
    // The number of columns and the two ends guard the column list against additions or a shift.
    QCOMPARE(s.columns.size(), 33);
    QCOMPARE(s.columns.first(), QString("ep_must_credit"));
    QCOMPARE(s.columns.last(), QString("least_credit"));
    // The stored memo when no screen gives one.
    QVERIFY(s.texts.back().second.startsWith("1.本學程學生應修畢教育專業課程至少40學分"));
  }

  // Loads 20 and then 2000 lines and compares the number of statements. A query per line or per
  // prerequisite would make the second count larger.
  void statements_do_not_grow_with_the_scope() {
    qint64 counts[2] = {0, 0};
    int i = 0;
    for (int lines : {20, 2000}) {
      SummaryFixture f;
      big_scope(f, lines);
      DataModule& dm = f.db.admin();
      // Reset after the fixture has inserted its rows, so that only the statements of load are
      // counted.
      dm.reset_statement_count();
      const RuleSummary s = RuleSummaryStore(dm).load(f.scope, "中等學校教育學程", "memo");
      QCOMPARE(int(s.rows.size()), lines);
      QCOMPARE(s.prerequisites.count("*科目0"), 1);
      QCOMPARE(s.prerequisites.count("#科目1"), 1);
      counts[i++] = dm.statement_count();
    }
    QCOMPARE(counts[0], counts[1]);
    // Equal counts could both be too high, so the number itself is fixed: two statements per
    // scope. The batch test below builds on the same figure.
    QCOMPARE(counts[0], qint64(2));
  }

  void exports_read_back_with_other_readers() {
    TestDatabase db(TestDatabase::Content::demo);
    const RuleSummary s =
        RuleSummaryStore(db.admin()).load({"115", "EP__", "115EP01"}, "中等學校教育學程", {});
    const PreparedReport r = *rule_summary::prepare(s);
    // Written without blanks, because the texts read back are stripped too. "2*教育概論" joins two
    // neighbouring cells, the credit 2 and the prerequisite *教育概論, so it also shows that they stay
    // side by side.
    const QStringList expected{"國立澄峰大學",
                               "中等學校教育學程",
                               "115學年度教育專業課程規劃表",
                               "一、本中心教育學程班最低畢業學分數40學分",
                               "教育心理學",
                               "2*教育概論",
                               "四、重要相關事項",
                               "系所主管："};
    QTemporaryDir dir;

    const QString pdf = dir.filePath("r.pdf");
    report::save_document(pdf, *report::pdf_document(r, "t"));
    const QString pdf_text = without_spaces(run("pdftotext", {"-layout", pdf, "-"}));
    for (const QString& e : expected) QVERIFY2(pdf_text.contains(e), qPrintable(e));
    // The first two lines are headings, so the rest is one line per font.
    const QStringList fonts = run("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(fonts.size(), 2);  // the Kai title face and the Ming text face
    for (const QString& line : fonts) QVERIFY2(line.contains(" yes "), qPrintable(line));

    // Besides the texts, this checks that the HTML is well-formed XML, since the parser stops at
    // the first error.
    QXmlStreamReader xml(*report::html_document(r, "t"));
    QString html_text;
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::Characters) html_text += xml.text();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    html_text = without_spaces(html_text);
    for (const QString& e : expected) QVERIFY2(html_text.contains(e), qPrintable(e));

    const QString rtf = dir.filePath("r.rtf");
    report::save_document(rtf, *report::rtf_document(r));
    QTextDocument read;
    read.setHtml(run("unrtf", {"--html", rtf}));
    const QString rtf_text = without_spaces(read.toPlainText());
    for (const QString& e : expected) QVERIFY2(rtf_text.contains(e), qPrintable(e));
  }

  void headless_command_writes_or_refuses() {
    TestDatabase db(TestDatabase::Content::demo);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("r.pdf"), html = dir.filePath("r.html");
    const QString xlsx = dir.filePath("r.xlsx");
    const QStringList scope{"--year", "115", "--dep", "EP__", "--depyr", "115EP01"};
    // One run writes three formats, so the outputs must not get in each other's way.
    Command c = report_command(db.settings(),
                               scope + QStringList{"--pdf", pdf, "--html", html, "--xlsx", xlsx});
    QVERIFY2(c.rc == 0, qPrintable(c.err));
    QVERIFY(file_bytes(pdf).startsWith("%PDF"));
    // Runs of blanks are kept in HTML as no-break spaces; they are turned back so that the spaced
    // title can be compared.
    QVERIFY(QString::fromUtf8(file_bytes(html))
                .replace(QChar(0xA0), ' ')
                .contains("中  等  學  校  教  育  學  程"));
    // A workbook is a zip archive, which begins with these two letters.
    QVERIFY(file_bytes(xlsx).startsWith("PK"));
    // Several refused calls below name this file as their output. It must still hold the same
    // bytes afterwards.
    const QByteArray before = file_bytes(pdf);

    struct Case {
      QStringList args;
      int rc;
      QString err;  // the start of standard error
    };
    // The exit code is 1 when a correct call fails, such as a scope without rules or a path that
    // can't be written, and 2 when the call itself is wrong. The two spellings of "same" show that
    // paths are compared by the file they lead to.
    const QList<Case> cases{
        {{"--year", "115", "--dep", "EP__", "--depyr", "115XX09", "--pdf", pdf},
         1,
         "cuili-admin：115 學年度 EP__ 系所 115XX09 沒有課規\n"},
        {scope + QStringList{"--rtf", dir.filePath("no/r.rtf")}, 1,
         "cuili-admin：無法寫入 " + dir.filePath("no/r.rtf")},
        {scope + QStringList{"--rtf", dir.path()}, 1,
         "cuili-admin：無法寫入 " + dir.path() + "：這是資料夾"},
        {scope, 2, "cuili-admin：沒有指定輸出檔案\n用法請見"},
        {{"--year", "abc", "--dep", "EP__", "--depyr", "115EP01", "--pdf", pdf},
         2,
         "cuili-admin：學年 abc 不是數字"},
        {scope + QStringList{"--pdf", dir.filePath("same"), "--html", dir.path() + "/./same"}, 2,
         "cuili-admin：--pdf 與 --html 是同一個檔案"},
        {scope + QStringList{"--odt", pdf}, 2, "cuili-admin：不明的選項 --odt"},
        {{"--year", "115", "--all", "--pdf"}, 2, "cuili-admin：--all 需要 --dir"},
    };
    for (const Case& k : cases) {
      c = report_command(db.settings(), k.args);
      // Only the start of the message is compared, so the rest may hold details such as the
      // system's own error text.
      QVERIFY2(c.rc == k.rc && c.err.startsWith(k.err),
               qPrintable(k.args.join(' ') + " → " + c.err));
    }
    QCOMPARE(file_bytes(pdf), before);
    // No refused call may leave a new file behind, not even a temporary one with an ordinary name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"r.html", "r.pdf", "r.xlsx"}));
  }

  // Memo, subject name and prerequisite text holding report syntax and a control
  // character print as stored in every output.
  void stored_texts_print_as_stored() {
    SummaryFixture f;
    f.header(28, 12, 40, "");
    f.program(p1, 10, "甲課程", "必");
    // [Page#] is a reference in template text, so it would turn into a page number if stored text
    // were expanded too. 𠀋 lies outside the basic plane and takes two QChars, which must stay
    // together.
    f.line(p1, 970100001, "名稱[Page#]尾𠀋", 2, "EP1001");
    f.line(p1, 970100002, "前[x\"y]後", 2, "EP1002");
    f.prerequisite(p1, 970100001, "*", 970100002);
    // The bell character is not allowed in XML. The expected text below lacks it, so it is dropped
    // and its neighbours close up.
    const QString memo = QString("備註[TotalPages#]與[參見\"手冊\"]") + QChar(7) + "完";
    const RuleSummary s = f.load("中等學校教育學程", memo);
    const PreparedReport r = *rule_summary::prepare(s);
    const QStringList expected{"名稱[Page#]尾𠀋", "前[x\"y]後",
                               "*前[x\"y]後",     "備註[TotalPages#]與[參見\"手冊\"]完",
                               "EP1001",          "EP1002"};
    QTemporaryDir dir;
    const QString pdf = dir.filePath("r.pdf"), rtf = dir.filePath("r.rtf");
    report::save_document(pdf, *report::pdf_document(r, "t"));
    report::save_document(rtf, *report::rtf_document(r));
    QXmlStreamReader xml(*report::html_document(r, "t"));
    QString html_text;
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::Characters) html_text += xml.text();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QTextDocument read;
    read.setHtml(run("unrtf", {"--html", rtf}));
    // The order is PDF, HTML, RTF; the failure message gives the place in this list, counted from
    // 0.
    const QStringList outputs{without_spaces(run("pdftotext", {pdf, "-"})),
                              without_spaces(html_text), without_spaces(read.toPlainText())};
    for (int k = 0; k < outputs.size(); ++k) {
      for (const QString& e : expected)
        QVERIFY2(outputs[k].contains(e),
                 qPrintable(QString("%1: %2 in %3").arg(k).arg(e, outputs[k])));
      QVERIFY(!outputs[k].contains(QChar(7)));
    }
  }

  // Every subject code of the demo, copied or searched, from the PDF's text layer.
  void pdf_text_layer_holds_every_code() {
    TestDatabase db(TestDatabase::Content::demo);
    DataModule& dm = db.admin();
    // The codes are read with a query of their own and not from the summary, so a code that the
    // store drops is noticed as well.
    dm.run_select(DatasetName::q_tmp,
                  "SELECT d.subject_id FROM vesk_dbase.rule_program_relation c "
                  "JOIN vesk_dbase.rule_subject d ON c.rule_year = d.rule_year "
                  "AND c.subject_sysno = d.subject_sysno WHERE c.rule_year = 115 "
                  "AND c.depyr_code = '115EP01' AND d.subject_id <> ''",
                  {});
    QStringList codes;
    Dataset& ds = dm.dataset(DatasetName::q_tmp);
    for (ds.first_row(); !ds.at_end(); ds.next_row()) codes << ds.field_text("subject_id");
    // Guards against a query that finds nothing, with which the loop at the end would pass without
    // checking a code.
    QVERIFY(codes.size() >= 5);
    const RuleSummary s =
        RuleSummaryStore(dm).load({"115", "EP__", "115EP01"}, "中等學校教育學程", {});
    QTemporaryDir dir;
    report::save_document(dir.filePath("r.pdf"),
                          *report::pdf_document(*rule_summary::prepare(s), "t"));
    // Blanks are not removed here: a code must come out in one piece, or a search in the PDF would
    // miss it.
    const QString text = run("pdftotext", {dir.filePath("r.pdf"), "-"});
    for (const QString& code : codes) QVERIFY2(text.contains(code), qPrintable(code));
  }

  void workbook_holds_the_lines_with_numbers() {
    TestDatabase db(TestDatabase::Content::demo);
    const RuleSummary s =
        RuleSummaryStore(db.admin()).load({"115", "EP__", "115EP01"}, "中等學校教育學程", {});
    QTemporaryDir dir;
    const QString path = dir.filePath("r.xlsx");
    report::save_document(path, rule_summary::workbook(s));
    // Each data row as program|must|subject|credits(type)|prerequisite|code.
    const QString rows =
        run("/usr/bin/python3",
            {"-c",
             "import openpyxl,sys\n"
             "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
             "print(ws['A3'].value)\n"
             "for r in ws.iter_rows(min_row=9,values_only=True):\n"
             "  if r[2]: print('|'.join([str(r[0]),r[1],r[2],"
             "type(r[3]).__name__+':'+str(r[3]),str(r[4] or ''),str(r[5] or '')]))\n",
             path});
    QVERIFY2(rows.startsWith("115學年度教育專業課程規劃表\n"), qPrintable(rows));
    // The type before the colon shows that credits are stored as numbers, so a spreadsheet can add
    // them up. The empty field after it is the missing prerequisite.
    QVERIFY2(rows.contains("教育基礎課程|必|教育概論|int:2||EP1001\n"), qPrintable(rows));
    QVERIFY2(rows.contains("|教學媒體與運用|float:1.5|"), qPrintable(rows));
    QVERIFY2(rows.contains("|教學原理|int:2|*教育概論|EP2001\n"), qPrintable(rows));
    // Rows without a subject name don't count, because the script above skips them too.
    int lines = 0;
    for (size_t i = 0; i < s.rows.size(); ++i)
      lines += s.value(int(i), "subject_name").isEmpty() ? 0 : 1;
    // One line less, since the script prints the title from cell A3 first.
    QCOMPARE(rows.count('\n') - 1, lines);
  }

  void batch_writes_every_scope_and_reports_failures() {
    TestDatabase db(TestDatabase::Content::demo);
    QTemporaryDir dir;
    const QString combined = dir.filePath("all.pdf");
    // With --all, --pdf and --xlsx take no file name: the files go into the folder and are named
    // after the scope. --combined adds one PDF with all departments.
    Command c = report_command(db.settings(), {"--year", "114", "--all", "--dir", dir.path(),
                                               "--pdf", "--xlsx", "--combined", combined});
    QVERIFY2(c.rc == 0, qPrintable(c.err));
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::Files),
        QStringList({"114EP01.pdf", "114EP01.xlsx", "114ET01.pdf", "114ET01.xlsx", "all.pdf"}));
    QVERIFY2(c.err.contains("[1/2] 114EP01\n[2/2] 114ET01\n"), qPrintable(c.err));
    // The outline, as another reader lists it, names every department at its first page.
    const QString outline = run("pdftohtml", {"-stdout", "-i", "-noframes", "-q", combined});
    // Captures the page number from the link target and the title from the link text.
    static const QRegularExpression entry("<li><a href=\"[^\"]*#(\\d+)\">([^<]*)</a>");
    QStringList entries;
    for (auto it = entry.globalMatch(outline); it.hasNext();) {
      const auto m = it.next();
      entries << m.captured(1) + ":" + m.captured(2);
    }
    // The first department takes one page, so the second starts at page 2. An outline that
    // numbered pages within each department would give 1 twice.
    QCOMPARE(entries,
             QStringList({"1:中等學校教育學程（114EP01）", "2:教育學系學士班（114ET01）"}));
    const QString text = without_spaces(run("pdftotext", {combined, "-"}));
    QCOMPARE(text.count("114學年度教育專業課程規劃表"), 2);

    // One scope that cannot be written: the other is, and the command fails.
    QTemporaryDir again;
    // A folder with the name of one output makes just that scope fail.
    QVERIFY(QDir(again.path()).mkdir("114ET01.pdf"));
    c = report_command(db.settings(),
                       {"--year", "114", "--all", "--dir", again.path(), "--pdf", "--html"});
    QCOMPARE(c.rc, 1);
    QVERIFY2(c.err.contains("cuili-admin：114ET01 失敗："), qPrintable(c.err));
    // The HTML of 114ET01 is missing too, although nothing blocked it: the files of a scope are
    // written together or not at all. The folder made above is not listed, as it is no file.
    QCOMPARE(QDir(again.path()).entryList(QDir::Files),
             QStringList({"114EP01.html", "114EP01.pdf"}));
    QVERIFY(c.out.contains("2 個系所，2 個檔案；失敗 1 項"));
  }

  // A batch costs the same statements per scope, whatever the scope holds.
  void batch_statements_per_scope_are_constant() {
    TestDatabase db(TestDatabase::Content::demo);
    DataModule& dm = db.admin();
    QTemporaryDir dir;
    rule_summary::BatchOptions o;
    o.dir = dir.path();
    o.xlsx = true;
    // The difference is taken over the batch alone, so statements run earlier on this connection
    // don't count.
    const qint64 start = dm.statement_count();
    const rule_summary::BatchOutcome out = rule_summary::write_year(dm, "114", o);
    QCOMPARE(out.scopes.size(), size_t(2));
    // One statement for the year and two for each of the two scopes, 5 in all. A third statement
    // per scope would give 7.
    QCOMPARE(dm.statement_count() - start, qint64(1 + 2 * 2));
  }

  // The installed program, without a display, as a batch would run it.
  void headless_program_runs_offscreen() {
    TestDatabase db(TestDatabase::Content::demo);
    QTemporaryDir dir;
    const Settings& s = db.settings();
    const QString ini = dir.filePath("cuili.ini");
    {
      // The block closes the file before the program starts, so that the program finds all
      // settings on disk.
      QFile f(ini);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QTextStream(&f) << "[database]\nbackend=" << backend_name(s.backend) << "\npath=" << s.path
                      << "\nhost=" << s.host << "\nport=" << s.port << "\nname=" << s.name
                      << "\nsslmode=" << s.sslmode << "\n";
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variables that select a platform plugin or a display are removed, so the program has to
    // manage without a screen by itself, even when the test runs on a desktop.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    const QString pdf = dir.filePath("out.pdf");
    // CUILI_ADMIN is a macro set by the build and holds the program to start. The settings file
    // leads it to this test's own database.
    p.start(CUILI_ADMIN, {"--settings", ini, "report", "--year", "114", "--dep", "EP__", "--depyr",
                          "114EP01", "--pdf", pdf});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QVERIFY(without_spaces(run("pdftotext", {pdf, "-"})).contains("114學年度教育專業課程規劃表"));
  }
};

// Starts the Qt application that fonts and layout need, then runs the tests. The generated moc
// file follows because the test class is declared in this source file.
QTEST_MAIN(TestRuleSummary)
#include "test_rule_summary.moc"
