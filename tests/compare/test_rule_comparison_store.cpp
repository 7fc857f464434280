/*
 * Checks the comparison of two rule scopes, from rows in a test database to the list of changes
 * and the outputs made from it. Helpers build a year through the stores, copy it to another year
 * and edit the copy; compared() then loads both sides and hands them to compare_rules. Expected
 * changes are written as text in a fixed order, so the position of a change matters as well as its
 * content. The same result is followed into a PDF, a JSON file and the diff command's console
 * text, the last test doing so in a separate process. Other tests cover pairing without a copy,
 * the number of SQL statements and the exit statuses.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "change_texts.h"
#include "compare/rule_comparison_report.h"
#include "compare/rule_comparison_store.h"
#include "datamodule/data_module.h"
#include "datamodule/session_state.h"
#include "groups/group_store.h"
#include "prerequisites/prerequisite_store.h"
#include "programs/program_store.h"
#include "programs/rule_header_store.h"
#include "report/engine/report_output.h"
#include "subjects/subject_line_store.h"
#include "support/test_database.h"
#include "tools/diff_command.h"
#include "yearcopy/year_copy_fixture.h"
#include "yearcopy/year_copy_store.h"

using compare::RuleComparison;
using Line = SubjectLineStore::Line;

namespace {

// The year stands both in the first field and at the front of the third, so a scope for another
// year needs both changed: 114 with 114EP01, 116 with 116EP01.
const Scope s114{"114", "EP__", "114EP01"}, s116{"116", "EP__", "116EP01"};

// Plans the copy and runs it as an administrator, expecting exactly one outcome. QVERIFY2 returns
// from this helper only, so a test that goes on to use the copy must look at
// QTest::currentTestFailed() itself.
void copy_year(DataModule& dm, const QString& from, const QString& to, const QString& code) {
  SessionState office;
  office.user_is_admin = true;
  YearCopyStore store(dm, office);
  const YearCopyResult r = store.copy(store.plan(from, to, code));
  QVERIFY2(!r.any_failed() && r.outcomes.size() == 1, qPrintable(r.lines().join('\n')));
}

// Code and English name stay empty here. A caller that rewrites an existing subject has to fill
// them in first, as changed_copy does for 教育概論.
SubjectLineStore::Entry entry(const QString& name, const QString& credit = "2") {
  return {{}, name, {}, credit, "必", "教育基礎課程", {}};
}

// The first line with that name wins. A name that is absent ends the whole test process through
// qFatal instead of failing one test, so ask only for lines known to be there.
Line line_named(DataModule& dm, const Scope& s, const QString& program, const QString& name) {
  for (const Line& l : SubjectLineStore(dm, s).lines(program))
    if (l.subject_name == name) return l;
  qFatal("no line %s", qPrintable(name));
}

// value(0) gives a default-constructed program when the list is empty, so a scope without programs
// shows up later as an id that matches nothing, not as a crash here.
QString first_program(DataModule& dm, const Scope& s) {
  return ProgramStore(dm).list(s).value(0).program_id;
}

// The demo's 114EP01 grown by the stores (four more lines, a group of three of
// them, a second program), copied into 116 and there changed by the stores as
// a department would: 教育概論 to 3 credits with 教育心理學 as prerequisite,
// 教育史 removed, 教育人類學 added, the program renamed, the group's M from 2
// to 1, the memo rewritten.
void changed_copy(DataModule& dm) {
  // Everything done to 114 has to come before copy_year and everything done to 116 after it. An
  // edit on the wrong side of the copy would either vanish from the expected changes or add one to
  // them.
  const QString p = first_program(dm, s114);
  SubjectLineStore lines114(dm, s114);
  for (const char* name : {"教育哲學", "教育社會學", "比較教育", "教育史"})
    lines114.add_subject_and_line(p, entry(name));
  // The lines are read back because a member entry needs the system number, which is known only
  // once the store has added the subject.
  QStringList members;
  for (const char* name : {"教育哲學", "教育社會學", "比較教育"}) {
    const Line l = line_named(dm, s114, p, name);
    members << member_entry(l.subject_sysno, l.subject_name, l.subject_id);
  }
  // N is 3, M is 2 and the credits are 4, which fits two subjects of 2 credits each.
  GroupStore(dm).add(s114, p, {3, 2, "4"}, members);
  // This program and its single line are left alone after the copy; they are what the test later
  // counts as the one unchanged program.
  ProgramStore(dm).add(s114, {"必", "教育方法課程", ""});
  lines114.add_subject_and_line(ProgramStore(dm).list(s114).value(1).program_id, entry("教學原理"));
  copy_year(dm, "114", "116", "114EP01");

  const QString q = first_program(dm, s116);
  SubjectLineStore lines116(dm, s116);
  const Line intro = line_named(dm, s116, q, "教育概論");
  SubjectLineStore::Entry changed = entry("教育概論", "3");
  // The change writes the whole subject, so code and English name are carried over from the stored
  // line. Left empty, they would be written as empty and could appear as further field changes
  // beside the credit.
  changed.code = intro.subject_id;
  changed.engname = intro.subject_engname;
  lines116.change(q, intro.rel_ident, intro.subject_sysno, intro.subj_ident,
                  SubjectLineStore::SubjectWrite::everything, changed);
  const Line psych = line_named(dm, s116, q, "教育心理學");
  PrerequisiteStore(dm).store(s116, q, intro.subject_sysno,
                              {PreEntry{"教育基礎課程", psych.subject_sysno, "教育心理學"}}, {});
  // 教育史 is not among the group's members, so removing it leaves the group with M as its only
  // change.
  const Line history = line_named(dm, s116, q, "教育史");
  lines116.delete_line(q, history.subject_sysno, history.rel_ident, history.subj_ident, true);
  lines116.add_subject_and_line(q, entry("教育人類學"));
  ProgramStore(dm).change(s116, q, {"必", "教育基礎核心課程", "應修4學分"});
  // The members are read and passed back as they are, and N and the credits stay 3 and 4, so that
  // only subject_m differs.
  const GroupRow g = GroupStore(dm).list(s116).value(0);
  GroupStore(dm).change(s116, q, g.subject_selmas_id, {3, 1, "4"},
                        GroupStore(dm).find(s116, g.subject_selmas_id)->members);
  // The three figures must equal those copied from 114, since the test expects rule_memo as the
  // only changed field of the header.
  RuleHeaderStore(dm).save(s116, {26, 14, 40}, "新的重要事項");
}

// The order of the arguments sets the direction of each change: the value from the first scope is
// printed before the ">", the one from the second after it.
RuleComparison compared(DataModule& dm, const Scope& before, const Scope& after) {
  RuleComparisonStore store(dm);
  return compare::compare_rules(store.load(before), store.load(after));
}

// The -layout text pads columns with blanks and breaks lines, which would split a phrase. Phrases
// looked up in the result must therefore be written without blanks.
QString without_spaces(QString s) {
  return s.remove(QRegularExpression("\\s"));
}

// Needs pdftotext on the search path; the "-" sends the text to standard output. If the tool
// cannot start, the result is empty and the callers' searches fail.
QString pdf_text(const QString& path) {
  QProcess p;
  p.start("pdftotext", {"-layout", path, "-"});
  p.waitForFinished(60000);
  return without_spaces(QString::fromUtf8(p.readAllStandardOutput()));
}

struct Command {
  int rc;
  QString out, err;
};
// Calls the command inside the test process, with strings in place of the console, so that status,
// output and errors can be compared separately.
Command diff(const Settings& settings, const QStringList& args) {
  QString out, err;
  QTextStream o(&out), e(&err);
  const int rc = run_diff_command(settings, args, o, e);
  o.flush();
  e.flush();
  return {rc, out, err};
}

}  // namespace

class TestRuleComparisonStore : public QObject {
  Q_OBJECT
 private slots:
  void a_copied_year_changed_by_the_stores_lists_exactly_those_changes() {
    TestDatabase db(TestDatabase::Content::demo);
    DataModule& dm = db.admin();
    changed_copy(dm);
    // Stops here if the copy failed, because a QVERIFY2 inside the helper does not end this test.
    if (QTest::currentTestFailed()) return;
    const RuleComparison c = compared(dm, s114, s116);
    const QString memo =
        "1.本學程學生應修畢教育專業課程至少40學分。\n2.本課程規劃適用114學年度起入學之師資生。";
    // Each field reads name:old>new, so "prerequisites:>*教育心理學" means that there was none before.
    // QCOMPARE also checks the order: header, program, lines, group.
    QCOMPARE(change_texts(c),
             QStringList({"header changed rule_memo:" + memo + ">新的重要事項",
                          "program changed program_name:教育基礎課程>教育基礎核心課程",
                          "line changed 教育概論 subject_credit:2>3 prerequisites:>*教育心理學",
                          "line removed 教育史", "line added 教育人類學",
                          "group changed subject_m:2>1"}));
    // Seven lines were copied, of which 教育概論 changed and 教育史 was removed, leaving five. The added
    // 教育人類學 is not counted as unchanged, and the only group changed, hence 0.
    QCOMPARE(c.unchanged.programs, 1);
    QCOMPARE(c.unchanged.lines, 5);
    QCOMPARE(c.unchanged.groups, 0);
    QVERIFY(!c.unchanged.header);
    // The section carries the program's new name, although the change is the renaming itself.
    QCOMPARE(c.changes[1].section, QString("**教育基礎核心課程（必修）"));
    QCOMPARE(c.after_unit, QString("中等學校教育學程"));

    // On paper: the three headings and the line's old and new credits.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("c.pdf");
    report::save_document(pdf, *report::pdf_document(*rule_comparison::prepare(c), "c"));
    const QString text = pdf_text(pdf);
    // These phrases have no blanks because pdf_text strips them; the same counts on the console,
    // further down, are written with blanks.
    for (const char* e :
         {"116學年度教育專業課程規劃表", "新舊課規對照表", "修正後", "現行", "說明", "教育概論",
          "學分：3", "學分：2", "*教育心理學", "刪除科目", "未修正：課程課群1個、科目5科"})
      QVERIFY2(text.contains(QString::fromUtf8(e)), e);

    // The same for scripts.
    const QString json = dir.filePath("c.json");
    // --depyr is given without a year. The command puts each side's own year in front, which the
    // JSON check below confirms with 114EP01 for the earlier side.
    const Command cmd = diff(db.settings(), {"--from", "114", "--to", "116", "--dep", "EP__",
                                             "--depyr", "EP01", "--json", json});
    QVERIFY2(cmd.rc == 0, qPrintable(cmd.err));
    QFile f(json);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonArray changes = root["changes"].toArray();
    QCOMPARE(changes.size(), 6);
    // Index 2 is the line change, after the header and the program; its first field is the credit,
    // as in the text list above.
    const QJsonObject intro = changes.at(2).toObject();
    QCOMPARE(intro["subject"].toString(), QString("教育概論"));
    QCOMPARE(intro["fields"].toArray().at(0).toObject()["before"].toString(), QString("2"));
    QCOMPARE(root["before"].toObject()["depyr_code"].toString(), QString("114EP01"));
    QCOMPARE(cmd.out,
             "已寫入 " + json + "\n共 6 項修正；未修正：課程課群 1 個、科目 5 科、科目N選M 0 組\n");
  }

  // Two scopes keyed in by hand: programs pair by name, lines by code, then by name.
  void without_copied_from_rows_pair_by_code_then_name() {
    TestDatabase db;
    for (int year : {97, 98}) {
      const QString code = QString::number(year) + "EP01";
      // Gives each year its own range of numbers: program 970000001 against 980000001, subjects
      // from 970000010 against 980000010. No system number agrees between the years, so pairing
      // cannot rest on them.
      const qlonglong base = year * 10000000LL;
      db.exec(
          "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
          "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) "
          "VALUES (?, 'EP__', ?, 20, 20, 40, 'memo')",
          {year, code});
      db.exec(
          "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, "
          "program_id, program_seq, program_name, program_must_sele, program_note) "
          "VALUES (?, 'EP__', ?, ?, 10, '教育基礎課程', ?, '')",
          {year, code, base + 1, year == 97 ? "必" : "選"});
      // The first pair shares code C1 under different names, the second has no code and shares a
      // name, and the third has different codes but the same name.
      const QStringList codes =
          year == 97 ? QStringList{"C1", "", "C3"} : QStringList{"C1", "", "C9"};
      const QStringList names =
          year == 97 ? QStringList{"甲", "乙", "丁"} : QStringList{"甲甲", "乙", "丁"};
      for (int i = 0; i < 3; ++i) {
        // Only the second subject of year 98 gets 3 credits; all others have 2, so the credit
        // change belongs to 乙 alone.
        db.exec(
            "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
            "subject_id, subject_name, subject_engname, subject_credit, subject_eptype) "
            "VALUES (?, ?, 'EP__', ?, ?, ?, '', ?, '')",
            {base + 10 + i, year, code, codes[i], names[i], year == 98 && i == 1 ? 3 : 2});
        db.exec(
            "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
            "program_id, subject_sysno, subject_must_sele, subject_seq, subject_note) "
            "VALUES (?, 'EP__', ?, ?, ?, '必', ?, '')",
            {year, code, base + 1, base + 10 + i, 10 * (i + 1)});
      }
    }
    const RuleComparison c =
        compared(db.admin(), {"97", "EP__", "97EP01"}, {"98", "EP__", "98EP01"});
    // 甲 and 甲甲 meet through C1, 乙 and 丁 through their names. A failed pairing would show as one
    // line removed and one added. A renamed line is listed under its later name.
    QCOMPARE(change_texts(c), QStringList({"program changed program_must_sele:必修>選修",
                                           "line changed 甲甲 subject_name:甲>甲甲",
                                           "line changed 乙 subject_credit:2>3",
                                           "line changed 丁 subject_id:C3>C9"}));
    // Year and department-year code differ between the two headers, yet they count as unchanged:
    // the keys of a scope are not compared.
    QVERIFY(c.unchanged.header);
  }

  void statements_do_not_grow_with_the_scope() {
    qint64 counts[2] = {0, 0};
    int i = 0;
    // One size is twenty times the other, so a query run for each line would make the two counts
    // differ widely.
    for (int lines : {20, 400}) {
      TestDatabase db;
      yc::load_sized_scope(db, "114EP05", lines);
      copy_year(db.admin(), "114", "115", "114EP05");
      if (QTest::currentTestFailed()) return;
      DataModule& dm = db.admin();
      // The reset follows the copy, so that only the statements of the two loads are counted.
      dm.reset_statement_count();
      const RuleComparison c = compared(dm, {"114", "EP__", "114EP05"}, {"115", "EP__", "115EP05"});
      counts[i++] = dm.statement_count();
      QVERIFY(c.changes.empty());
      QCOMPARE(c.unchanged.lines, lines);
    }
    // Equality shows that the count does not depend on the size; the fixed 12 below also catches a
    // query added to a load, and has to be adjusted when one is added on purpose.
    QCOMPARE(counts[0], counts[1]);
    QCOMPARE(counts[0], qint64(12));
  }

  // Status 1 stands for a scope without rule data, 2 for a command line that cannot be used. The
  // shared options leave out --depyr so that a row can add its own ending.
  void headless_command_answers_with_its_exit_status_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("err");
    const QStringList scope{"--from", "114", "--to", "115", "--dep", "EP__"};
    QTest::newRow("the later scope is missing")
        << (scope + QStringList{"--depyr", "115EP02"}) << 1
        << "cuili-admin：115學年度「115EP02」沒有課規資料\n";
    // The code is passed as 115EP01, but the message names 113EP01: the year in front is replaced
    // for each side.
    QTest::newRow("the earlier scope is missing")
        << QStringList{"--from", "113", "--to", "115", "--dep", "EP__", "--depyr", "115EP01"} << 1
        << "cuili-admin：113學年度「113EP01」沒有課規資料\n";
    QTest::newRow("an option without value")
        << (scope + QStringList{"--depyr"}) << 2 << "cuili-admin：--depyr 需要一個值\n";
    QTest::newRow("no scope") << QStringList{"--from", "114", "--to", "115"} << 2
                              << "cuili-admin：diff 需要 --from、--to、--dep 與 --depyr\n";
    QTest::newRow("a year that is no number")
        << QStringList{"--from", "abc", "--to", "115", "--dep", "EP__", "--depyr", "115EP01"} << 2
        << "cuili-admin：學年度須為正整數\n";
    QTest::newRow("an unknown option") << (scope + QStringList{"--depyr", "115EP01", "--xls", "f"})
                                       << 2 << "cuili-admin：不明的選項 --xls\n";
  }
  void headless_command_answers_with_its_exit_status() {
    QFETCH(QStringList, args);
    QFETCH(int, rc);
    QFETCH(QString, err);
    TestDatabase db(TestDatabase::Content::demo);
    const Command c = diff(db.settings(), args);
    QCOMPARE(c.rc, rc);
    // Only the first line of the errors is compared, so text may follow it. section() drops the
    // line break, which is put back to match the expected string.
    QCOMPARE(c.err.section('\n', 0, 0) + "\n", err);
    QVERIFY(c.out.isEmpty());
  }

  // The demo's rule of 115 against 114, from the installed program without a display.
  void the_program_prints_the_demo_comparison() {
    // The started program opens this same database through the settings file, so db has to live
    // until the program has ended.
    TestDatabase db(TestDatabase::Content::demo);
    QTemporaryDir dir;
    const Settings& s = db.settings();
    const QString ini = dir.filePath("cuili.ini");
    {
      // The inner block closes the file before the program starts; the temporary stream has
      // already written its text out when its statement ends.
      QFile f(ini);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QTextStream(&f) << "[database]\nbackend=" << backend_name(s.backend) << "\npath=" << s.path
                      << "\nhost=" << s.host << "\nport=" << s.port << "\nname=" << s.name
                      << "\nsslmode=" << s.sslmode << "\n";
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these two variables the program can fall back on neither the test run's platform
    // setting nor a display.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    const QString pdf = dir.filePath("c.pdf"), html = dir.filePath("c.html");
    p.start(CUILI_ADMIN, {"--settings", ini, "diff", "--from", "114", "--to", "115", "--dep",
                          "EP__", "--depyr", "115EP01", "--pdf", pdf, "--html", html});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    const QString text = pdf_text(pdf);
    for (const char* e : {"115學年度教育專業課程規劃表", "修正後", "專業必修28學分",
                          "專業必修26學分", "新增課程課群", "教育方法課程"})
      QVERIFY2(text.contains(QString::fromUtf8(e)), e);
    QFile h(html);
    QVERIFY(h.open(QIODevice::ReadOnly));
    // The HTML is searched as it stands, without stripping blanks, so this phrase must appear
    // there unbroken.
    QVERIFY(QString::fromUtf8(h.readAll()).contains("修正專業必修學分數"));
  }
};

QTEST_MAIN(TestRuleComparisonStore)
#include "test_rule_comparison_store.moc"
