/*
 * Tests the rule checks, the check command and the where-used search below the screens.
 * RuleFixture writes a small rule without findings into an empty schema; a case breaks it with
 * plain SQL, expects exactly one finding, and mends it mostly through the stores that the screens
 * save with. Since one finding is all a case allows, many of them adjust a second value so that no
 * neighbouring check speaks up. Other tests compare a single scope with a whole year, count
 * statements, and run the command on the demo data, where exit codes and output texts are fixed.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "checks/rule_check_store.h"
#include "checks/where_used_store.h"
#include "groups/group_store.h"
#include "prerequisites/prerequisite_store.h"
#include "programs/program_store.h"
#include "programs/rule_header_store.h"
#include "subjects/subject_line_store.h"
#include "support/test_database.h"
#include "support/admin_run.h"

using Page = CheckTarget::Page;
using Severity = Finding::Severity;

namespace {

// A sound rule of year 120: 必修 4 (教育概論, 教育心理學 in 教育基礎課程, the
// second requiring the first), 選修 4 from 教育基礎選修課程, whose three
// subjects form the group "3選2, at least 4". Each case breaks one thing.
struct RuleFixture {
  // The schema comes without demo rows, so what a test finds stems from the fixture and from the
  // test itself.
  TestDatabase db{TestDatabase::Content::schema};
  const Scope scope{"120", "EP__", "120EP01"};
  // The same number serves as a program, a group and subject(1), each in a table of its own. Read
  // an expected id by its place in the target or message, not by its value.
  static constexpr qlonglong basics = 1200000001, electives = 1200000002, group = 1200000001;
  static qlonglong subject(int i) { return 1200000000 + i; }

  RuleFixture() {
    // The totals fit the rows below exactly. Required: 2 + 2 = 4. Elective: 4 asked, 3 x 2 = 6 on
    // offer. Graduation: 4 + 4 = 8. Changing one of them usually means changing another, or a
    // second finding appears.
    exec(
        "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
        "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) "
        "VALUES (120, 'EP__', '120EP01', 4, 4, 8, '')");
    add_program(basics, 10, "教育基礎課程", "必");
    add_program(electives, 20, "教育基礎選修課程", "選");
    const char* names[] = {"教育概論",   "教育心理學", "教育史",  "比較教育",
                           "教育人類學", "",           "教育哲學"};
    // Number 6 is left out, and its empty name only keeps the array in step with the numbers.
    // Subject 7 exists but gets no line, which the case of a prerequisite outside every program
    // relies on. Only subject 1 has a course code.
    for (int i = 1; i <= 7; ++i)
      if (i != 6) add_subject(subject(i), names[i - 1], i == 1 ? "EP1001" : "");
    add_line(basics, subject(1), "必", 10);
    add_line(basics, subject(2), "必", 20);
    for (int i = 3; i <= 5; ++i) add_line(electives, subject(i), "選", i * 10);
    add_pre(basics, subject(2), "*", subject(1));
    // Choosing 2 of the three 2-credit subjects gives exactly 4 credits, so the least credits are
    // neither out of reach nor below what any choice gives.
    exec(
        "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
        "depyr_code, program_id, subject_n, subject_m, least_credit) "
        "VALUES (?, 120, 'EP__', '120EP01', ?, 3, 2, 4)",
        {group, electives});
    for (int i = 3; i <= 5; ++i) add_member(group, subject(i));
  }

  DataModule& dm() { return db.admin(); }
  void exec(const QString& sql, const QVariantList& params = {}) { db.exec(sql, params); }
  void add_program(qlonglong id, int seq, const QString& name, const QString& must_sele) {
    exec(
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq, program_name, program_must_sele) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {scope.rule_year.toInt(), scope.dep_id, scope.depyr_code, id, seq, name, must_sele});
  }
  void add_subject(qlonglong sysno, const QString& name, const QString& code = {},
                   double credit = 2) {
    exec(
        "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
        "subject_id, subject_name, subject_credit) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {sysno, scope.rule_year.toInt(), scope.dep_id, scope.depyr_code, code, name, credit});
  }
  void add_line(qlonglong program, qlonglong sysno, const QString& must_sele, int seq) {
    exec(
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, subject_must_sele, subject_seq, subject_note) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, '')",
        {scope.rule_year.toInt(), scope.dep_id, scope.depyr_code, program, sysno, must_sele, seq});
  }
  // Reads as "sysno needs pre": type "*" marks a prerequisite and "#" a background subject. The
  // program is that of the subject that has the need; pre may lie in another program.
  void add_pre(qlonglong program, qlonglong sysno, const QString& type, qlonglong pre) {
    const QString insert =
        "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, pre_type, pre_subject_sysno) VALUES (?, ?, ?, ?, ?, ?, ?)";
    const QVariantList values{
        scope.rule_year.toInt(), scope.dep_id, scope.depyr_code, program, sysno, type, pre};
    // A line its own prerequisite is refused today; an older database may hold one.
    if (sysno == pre)
      db.exec_unchecked(insert, values);
    else
      exec(insert, values);
  }
  void add_member(qlonglong group_id, qlonglong sysno) {
    exec(
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) VALUES (?, 120, ?)",
        {group_id, sysno});
  }
  // Looks up by program and subject without the scope, so the answer is definite only while one
  // scope lists the pair. scopes_are_checked_apart adds a second such line for 120TC01 and must
  // not call this afterwards. Without a line the result is an empty text.
  QString rel_ident(qlonglong program, qlonglong sysno) {
    return db
        .value(
            "SELECT ident FROM vesk_dbase.rule_program_relation WHERE program_id = ? "
            "AND subject_sysno = ?",
            {program, sysno})
        .toString();
  }

  QList<Finding> findings() { return RuleCheckStore(dm()).check(scope); }

  // Mends through the stores, as the screens save.
  void save_header(double must, double sele) {
    // The graduation total is derived from the other two, so a header saved here cannot cause a
    // credits.graduate finding.
    RuleHeaderStore(dm()).save(scope, {must, sele, must + sele}, "");
  }
  // Expects exactly one row to be removed. By default a failing QCOMPARE leaves only this helper;
  // the test is marked as failed, but its caller runs on.
  void remove_pre(qlonglong program, qlonglong sysno, const QString& type, qlonglong pre) {
    QCOMPARE(PrerequisiteStore(dm()).remove(scope, QString::number(program), QString::number(sysno),
                                            type, QString::number(pre)),
             qint64(1));
  }
  // The false at the end keeps the subject itself from being deleted with its line. A subject left
  // without a line is no finding, as subject 7 shows, so the rule is still mended.
  void delete_line(qlonglong program, qlonglong sysno) {
    SubjectLineStore(dm(), scope)
        .delete_line(QString::number(program), QString::number(sysno), rel_ident(program, sysno),
                     {}, false);
  }
  // Works on the fixture's one group only. The members are not touched, so n has to match the
  // number the group already has.
  void change_group(qlonglong n, qlonglong m, const QString& least) {
    GroupStore(dm()).change(scope, QString::number(electives), QString::number(group),
                            {n, m, least}, {});
  }
};

// The stores and messages take subject numbers as text, while the fixture's inserts take them as
// numbers.
QString s(int i) {
  return QString::number(RuleFixture::subject(i));
}

// One fault and its cure. The message is compared word for word, together with the name of the
// check. mend need not restore the old rows; it only has to leave a rule without findings, as in
// the case that adds a subject instead of lowering the total.
struct Case {
  const char* name;
  std::function<void(RuleFixture&)> break_it;
  const char* check;
  Severity severity;
  QString message;
  Page page;
  std::function<void(RuleFixture&)> mend;
};

// Filled with N and then M. The table of cases is built on the first call of cases(), when this
// text already exists.
const QString electives_group = "學程「教育基礎選修課程」的科目%1選%2（系統碼 1200000001）：";

// Each row must lead to its own finding and no other. A new case therefore has to keep the
// header's totals, the group's N and the least credits in agreement wherever its fault does not
// concern them.
const std::vector<Case>& cases() {
  static const std::vector<Case> table{
      {"no header", [](RuleFixture& f) { f.exec("DELETE FROM vesk_dbase.rule_basic_definition"); },
       "header.missing", Severity::error,
       "尚未設定課規基本資料：請在『基本資料維護』填寫專業必修、專業選修與最低畢業學分數",
       Page::header, [](RuleFixture& f) { f.save_header(4, 4); }},
      {"required total above the required lines",
       [](RuleFixture& f) {
         // Graduation rises along with the required total, 6 + 4 = 10, so that only the gap
         // between 6 and the lines' 4 credits is reported.
         f.exec(
             "UPDATE vesk_dbase.rule_basic_definition SET ep_must_credit = 6, "
             "graduate_credit = 10");
       },
       "credits.must", Severity::error, "專業必修 6 學分，但必修科目合計 4 學分", Page::header,
       [](RuleFixture& f) {
         // Mends from the other side: a new required subject of 2 credits lifts the lines from 4
         // to 6, the total the header asks for.
         SubjectLineStore(f.dm(), f.scope)
             .add_subject_and_line(QString::number(f.basics),
                                   {"", "教育社會學", "", "2", "必", "", ""});
       }},
      {"elective total out of reach",
       [](RuleFixture& f) {
         // The three electives offer 3 x 2 = 6 credits, less than the 8 asked. The mend asks for
         // exactly 6, which is the limit and still allowed.
         f.exec(
             "UPDATE vesk_dbase.rule_basic_definition SET ep_sele_credit = 8, "
             "graduate_credit = 12");
       },
       "credits.sele", Severity::error, "專業選修 8 學分無法達成：選修科目合計只有 6 學分",
       Page::header, [](RuleFixture& f) { f.save_header(4, 6); }},
      {"groups ask more than the elective total",
       [](RuleFixture& f) {
         // The group alone demands 4 credits while the header asks for 3 electives. The 6 on offer
         // still cover those 3, so credits.sele stays silent.
         f.exec(
             "UPDATE vesk_dbase.rule_basic_definition SET ep_sele_credit = 3, "
             "graduate_credit = 7");
       },
       "credits.groups", Severity::warning, "科目N選M至少需修習合計 4 學分，多於專業選修 3 學分",
       Page::header, [](RuleFixture& f) { f.save_header(4, 4); }},
      {"graduation below its parts",
       [](RuleFixture& f) {
         // 4 + 4 = 8 is more than 7, which is an error. The next case goes above the sum, which is
         // only a warning.
         f.exec("UPDATE vesk_dbase.rule_basic_definition SET graduate_credit = 7");
       },
       "credits.graduate", Severity::error,
       "最低畢業學分數 7 學分少於專業必修與專業選修合計 8 學分", Page::header,
       [](RuleFixture& f) { f.save_header(4, 4); }},
      {"graduation above its parts",
       [](RuleFixture& f) {
         // The half credit also shows that a fraction reaches the message as 9.5, while whole
         // numbers appear without decimals.
         f.exec("UPDATE vesk_dbase.rule_basic_definition SET graduate_credit = 9.5");
       },
       "credits.graduate", Severity::warning,
       "最低畢業學分數 9.5 學分多於專業必修與專業選修合計 8 學分", Page::header,
       [](RuleFixture& f) { f.save_header(4, 4); }},
      {"program without lines",
       [](RuleFixture& f) { f.add_program(1200000003, 30, "教學實習課程", "必"); }, "program.empty",
       Severity::warning, "學程「教學實習課程」尚無任何科目", Page::lines,
       [](RuleFixture& f) {
         // The program has no lines, so the store reports no use that would stand in the way and
         // removes it.
         QCOMPARE(ProgramStore(f.dm()).remove(f.scope, "1200000003", "教學實習課程"),
                  ProgramStore::Use::none);
       }},
      {"line of a subject that is gone",
       [](RuleFixture& f) { f.add_line(f.electives, 1200000099, "選", 60); },
       "line.subject_missing", Severity::error,
       "學程「教育基礎選修課程」有一筆科目（系統碼 1200000099）的科目資料已不存在", Page::lines,
       [](RuleFixture& f) { f.delete_line(f.electives, 1200000099); }},
      {"one subject twice in a program",
       [](RuleFixture& f) {
         // The same name is enough for a duplicate, although the credits differ, 3 against 2. The
         // line is elective within a required program, and the required total stays 4: credits are
         // counted by the line's own mark and not by the program's.
         f.add_subject(1200000008, "教育概論", "", 3);
         f.add_line(f.basics, 1200000008, "選", 30);
       },
       "line.duplicate", Severity::error,
       "學程「教育基礎課程」重複列出同一科目：「教育概論」（系統碼 1200000008）與"
       "「教育概論」（系統碼 1200000001）",
       Page::lines, [](RuleFixture& f) { f.delete_line(f.basics, 1200000008); }},
      {"one course code twice in a program",
       [](RuleFixture& f) {
         // Here the names differ and the shared code EP1001 makes the duplicate. Empty codes do
         // not count as shared, or the fixture's own lines without a code would already be
         // reported.
         f.add_subject(1200000008, "教育導論", "EP1001");
         f.add_line(f.basics, 1200000008, "選", 30);
       },
       "line.duplicate", Severity::error,
       "學程「教育基礎課程」重複列出同一科目：「教育導論」（系統碼 1200000008）與"
       "「教育概論」（系統碼 1200000001）",
       Page::lines, [](RuleFixture& f) { f.delete_line(f.basics, 1200000008); }},
      {"prerequisite of a line that is gone",
       [](RuleFixture& f) { f.add_pre(f.basics, f.subject(3), "*", f.subject(1)); },
       "pre.line_missing", Severity::error,
       "學程「教育基礎課程」已沒有系統碼 " + s(3) + " 的科目，但仍留有它的先修科目資料",
       Page::lines,
       [](RuleFixture& f) { f.remove_pre(f.basics, f.subject(3), "*", f.subject(1)); }},
      {"a line its own prerequisite",
       [](RuleFixture& f) { f.add_pre(f.basics, f.subject(1), "*", f.subject(1)); }, "pre.self",
       Severity::error, "學程「教育基礎課程」的「教育概論」（系統碼 " + s(1) + "）以自己為先修科目",
       Page::prerequisites,
       [](RuleFixture& f) { f.remove_pre(f.basics, f.subject(1), "*", f.subject(1)); }},
      {"background subject that is gone",
       [](RuleFixture& f) { f.add_pre(f.basics, f.subject(2), "#", 1200000099); }, "pre.unknown",
       Severity::error,
       "學程「教育基礎課程」的「教育心理學」（系統碼 " + s(2) +
           "），其背景科目（系統碼 1200000099）已不存在",
       Page::prerequisites,
       [](RuleFixture& f) { f.remove_pre(f.basics, f.subject(2), "#", 1200000099); }},
      {"prerequisite that is no line of the year",
       [](RuleFixture& f) { f.add_pre(f.basics, f.subject(2), "*", f.subject(7)); },
       "pre.not_a_line", Severity::error,
       "學程「教育基礎課程」的「教育心理學」（系統碼 " + s(2) +
           "），其先修科目「教育哲學」（系統碼 " + s(7) + "）不是 120 學年度任何學程的科目",
       Page::prerequisites,
       [](RuleFixture& f) { f.remove_pre(f.basics, f.subject(2), "*", f.subject(7)); }},
      {"prerequisites in a cycle",
       [](RuleFixture& f) {
         // The fixture already has 2 needing 1. With 3 needing 2 and 1 needing 3 the circle closes
         // across two programs. The message follows the needs, 1 → 3 → 2 → 1, and removing the
         // last link alone is enough to mend it.
         f.add_pre(f.electives, f.subject(3), "*", f.subject(2));
         f.add_pre(f.basics, f.subject(1), "*", f.subject(3));
       },
       "pre.cycle", Severity::error,
       "先修科目形成循環：「教育概論」（系統碼 " + s(1) + "） → 「教育史」（系統碼 " + s(3) +
           "） → 「教育心理學」（系統碼 " + s(2) + "） → 「教育概論」（系統碼 " + s(1) + "）",
       Page::prerequisites,
       [](RuleFixture& f) { f.remove_pre(f.basics, f.subject(1), "*", f.subject(3)); }},
      {"N is not the number of members",
       [](RuleFixture& f) { f.exec("UPDATE vesk_dbase.rule_subject_selmas SET subject_n = 4"); },
       "group.n", Severity::error, electives_group.arg(4).arg(2) + "科目N為 4，但有 3 個科目",
       Page::groups, [](RuleFixture& f) { f.change_group(3, 2, "4"); }},
      {"M above N",
       [](RuleFixture& f) { f.exec("UPDATE vesk_dbase.rule_subject_selmas SET subject_m = 4"); },
       "group.m", Severity::error, electives_group.arg(3).arg(4) + "選M（4）大於科目N（3）",
       Page::groups, [](RuleFixture& f) { f.change_group(3, 2, "4"); }},
      {"M equal to N",
       [](RuleFixture& f) {
         // Taking all three subjects gives 6 credits, so the least credits go up to 6 to keep
         // group.credit silent. The header then has to ask for 6 electives as well, or
         // credits.groups would report 6 against 4.
         f.exec("UPDATE vesk_dbase.rule_subject_selmas SET subject_m = 3, least_credit = 6");
         f.save_header(4, 6);
       },
       "group.m", Severity::warning,
       electives_group.arg(3).arg(3) + "選M等於科目N，等於每一科都要修", Page::groups,
       [](RuleFixture& f) { f.change_group(3, 2, "4"); }},
      {"least credits out of reach",
       [](RuleFixture& f) {
         // Two subjects of 2 credits give 4 at most, so 5 cannot be reached. The header's
         // electives rise to 5 to keep credits.groups out of the result.
         f.exec("UPDATE vesk_dbase.rule_subject_selmas SET least_credit = 5");
         f.save_header(4, 5);
       },
       "group.credit", Severity::error,
       electives_group.arg(3).arg(2) + "至少需修習 5 學分，但選 2 科最多只有 4 學分", Page::groups,
       [](RuleFixture& f) { f.change_group(3, 2, "4"); }},
      {"least credits below any choice",
       [](RuleFixture& f) { f.exec("UPDATE vesk_dbase.rule_subject_selmas SET least_credit = 3"); },
       "group.credit", Severity::warning,
       electives_group.arg(3).arg(2) + "至少需修習 3 學分，低於任選 2 科就有的 4 學分",
       Page::groups, [](RuleFixture& f) { f.change_group(3, 2, "4"); }},
      {"member that is no line of the program",
       [](RuleFixture& f) {
         // Subject 1 is a line of the other program only. N is raised to 4 along with the new
         // member, so that group.n has nothing to report.
         f.add_member(f.group, f.subject(1));
         f.exec("UPDATE vesk_dbase.rule_subject_selmas SET subject_n = 4");
       },
       "group.member", Severity::error,
       electives_group.arg(4).arg(2) + "「教育概論」（系統碼 " + s(1) + "）不是此學程的科目",
       Page::groups,
       [](RuleFixture& f) {
         // Both steps are needed: once the member is gone three remain, and N has to return from 4
         // to 3.
         GroupStore(f.dm()).remove_member(QString::number(f.group), s(1));
         f.change_group(3, 2, "4");
       }},
      {"group of a program that is gone",
       [](RuleFixture& f) {
         // N equals M here, and the two groups together ask for 4 + 2 = 6 credits, more than the 4
         // electives. Still only the missing program is reported, so such a group is left out of
         // the other group checks and of the sum.
         f.exec(
             "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, "
             "dep_id, depyr_code, program_id, subject_n, subject_m, least_credit) "
             "VALUES (1200000002, 120, 'EP__', '120EP01', 1200000009, 1, 1, 2)");
         f.add_member(1200000002, f.subject(3));
       },
       "group.program_missing", Severity::error,
       "學程（代碼 1200000009）的科目1選1（系統碼 1200000002）：所屬學程已不存在", Page::groups,
       [](RuleFixture& f) {
         QVERIFY(GroupStore(f.dm()).remove(f.scope, "1200000009", "1200000002"));
       }},
  };
  return table;
}

// Joins the name of the check and its message in the order found, so one comparison covers both.
// Severity and target are not included and need comparisons of their own.
QStringList texts(const QList<Finding>& findings) {
  QStringList out;
  for (const Finding& f : findings) out << f.check + " " + f.message;
  return out;
}

// A file that cannot be opened gives an empty object, just as text that is no JSON object does.
QJsonObject read_json(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                        : QJsonObject();
}

// `cuili-admin check ARGS` as the tool dispatches it.
AdminRun check_command(const Settings& settings, const QStringList& args) {
  return run_admin(settings, QStringList{"check"} + args);
}

// The rule with `lines` more required lines, each but the first requiring
// the one before.
void big_scope(RuleFixture& f, int lines) {
  // Numbers start at 100 to stay clear of the fixture's subjects, and each name is different so
  // that no line counts as a duplicate. Each line adds 2 required credits; the needs form a chain
  // without a circle.
  for (int i = 100; i < 100 + lines; ++i) {
    f.add_subject(f.subject(i), QString("科目%1").arg(i));
    f.add_line(f.basics, f.subject(i), "必", i);
    if (i > 100) f.add_pre(f.basics, f.subject(i), "*", f.subject(i - 1));
  }
}

}  // namespace

// The rule checks: each finding with its severity, text and target, gone
// once the row is mended through the stores; a whole year; the command.
class TestRuleChecks : public QObject {
  Q_OBJECT

 private slots:
  // The rows carry an index into cases(), because QFETCH needs a type known to Qt's meta-object
  // system and a Case with its functions is not registered as one.
  void each_check_finds_its_fault_and_forgets_it_when_mended_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(cases().size()); ++i) QTest::newRow(cases()[i].name) << i;
  }
  void each_check_finds_its_fault_and_forgets_it_when_mended() {
    QFETCH(int, index);
    const Case& c = cases()[index];
    RuleFixture f;
    // The untouched rule must have no findings; otherwise the finding below could not be put down
    // to break_it.
    QCOMPARE(texts(f.findings()), QStringList());
    c.break_it(f);
    const QList<Finding> found = f.findings();
    // Compares the whole list, so a second finding fails the case too. It also makes first() below
    // valid, since a mismatch leaves the test here.
    QCOMPARE(texts(found), QStringList{QString(c.check) + " " + c.message});
    QCOMPARE(found.first().severity, c.severity);
    QCOMPARE(found.first().target.page, c.page);
    c.mend(f);
    QCOMPARE(texts(f.findings()), QStringList());
  }

  void targets_name_the_row_to_open() {
    RuleFixture f;
    // One change gives two findings: 9 credits are more than the header's 4 electives, and more
    // than the 4 that two subjects can give.
    f.exec("UPDATE vesk_dbase.rule_subject_selmas SET least_credit = 9");
    f.add_pre(f.basics, f.subject(1), "#", f.subject(1));
    f.add_program(1200000003, 30, "教學實習課程", "必");
    QList<CheckTarget> targets;
    for (const Finding& x : f.findings()) targets << x.target;
    // A target is page, program and row. An empty program fits the header, and an empty row a
    // finding about a whole program. For a prerequisite the row is the ident of the line that has
    // it. The list goes by page and starts with two warnings before the errors, so check() does
    // not sort by severity; the panel does that.
    QCOMPARE(targets, (QList<CheckTarget>{
                          {Page::header, "", ""},
                          {Page::lines, "1200000003", ""},
                          {Page::prerequisites, "1200000001", f.rel_ident(f.basics, f.subject(1))},
                          {Page::groups, "1200000002", "1200000001"},
                      }));
  }

  // A class that uses another department's program is checked with its own
  // lines of it; a scope's findings never take rows of another scope.
  void scopes_are_checked_apart() {
    RuleFixture f;
    // Lends the program to 120TC01, which has no program rows of its own. The lines stay with the
    // scope that wrote them, so the borrowing scope starts with 0 credits and an empty program.
    f.exec(
        "INSERT INTO vesk_dbase.rule_college_use (rule_year, program_id, class_id, depyr_code) "
        "VALUES (120, ?, 'TC__', '120TC01')",
        {f.basics});
    f.exec(
        "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
        "ep_must_credit, ep_sele_credit, graduate_credit) VALUES (120, 'TC__', '120TC01', 2, 0, "
        "2)");
    const Scope tc{"120", "TC__", "120TC01"};
    QCOMPARE(texts(RuleCheckStore(f.dm()).check(tc)),
             (QStringList{"credits.must 專業必修 2 學分，但必修科目合計 0 學分",
                          "program.empty 學程「教育基礎課程」尚無任何科目"}));
    // The whole year's statements give each scope the rows its own give it.
    f.add_pre(f.basics, f.subject(1), "*", f.subject(1));
    const QList<RuleCheckStore::YearScope> year = RuleCheckStore(f.dm()).load_year("120");
    QCOMPARE(year.size(), 2);
    QCOMPARE(year.at(0).rule.scope, f.scope);
    QCOMPARE(year.at(1).rule.scope, tc);
    // The same checks run on rows loaded for the year and on rows loaded for one scope; both ways
    // of loading must give the same findings in the same order.
    for (const RuleCheckStore::YearScope& y : year)
      QCOMPARE(texts(check_rule(y.rule)), texts(RuleCheckStore(f.dm()).check(y.rule.scope)));
    QCOMPARE(texts(check_rule(year.at(0).rule)).size(), 1);
    f.remove_pre(f.basics, f.subject(1), "*", f.subject(1));

    // One 2-credit required line written by 120TC01 settles both of its findings. If it leaked
    // into 120EP01, the required total there would be 6 against 4, so the last comparison would
    // fail.
    f.exec(
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, subject_must_sele, subject_seq) "
        "VALUES (120, 'TC__', '120TC01', ?, ?, '必', 10)",
        {f.basics, f.subject(1)});
    QCOMPARE(texts(RuleCheckStore(f.dm()).check(tc)), QStringList());
    QCOMPARE(texts(f.findings()), QStringList());
  }

  void statements_do_not_grow_with_the_scope() {
    qint64 scope_counts[2], year_counts[2];
    int i = 0;
    for (int lines : {20, 400}) {
      RuleFixture f;
      big_scope(f, lines);
      f.dm().reset_statement_count();
      // The counter is read right after this call and reset before the year is loaded, so the two
      // counts do not mix.
      const QList<Finding> found = f.findings();
      scope_counts[i] = f.dm().statement_count();
      QCOMPARE(
          texts(found),
          QStringList{
              QString("credits.must 專業必修 4 學分，但必修科目合計 %1 學分").arg(4 + 2 * lines)});
      f.dm().reset_statement_count();
      // The fixture's own 2 + 3 lines make up the 5. It has a single scope, so first() is the
      // whole year.
      QCOMPARE(RuleCheckStore(f.dm()).load_year("120").first().rule.lines.size(), 5 + lines);
      // i moves on only here, after both counts of this size are stored under the same index.
      year_counts[i++] = f.dm().statement_count();
    }
    QCOMPARE(scope_counts[0], scope_counts[1]);
    // Equality alone would also hold if both sizes took too many statements, so the number itself
    // is fixed as well: 5 for a scope, and 6 for a year below.
    QCOMPARE(scope_counts[0], qint64(5));
    QCOMPARE(year_counts[0], year_counts[1]);
    QCOMPARE(year_counts[0], qint64(6));
  }

  // What the demo really holds, as the office would read it before printing.
  void the_demo_years_findings() {
    TestDatabase db(TestDatabase::Content::demo);
    const AdminRun r115 = check_command(db.settings(), {"--year", "115"});
    // The exit code is 1 as soon as a checked scope has an error. A scope without a header gets
    // that one finding about its credits and no totals, and the last line adds up the scopes: 1 +
    // 1 errors, 0 + 1 warnings.
    QCOMPARE(r115.code, 1);
    QCOMPARE(
        r115.out,
        "115 / EP__ / 115EP01 中等學校教育學程：錯誤 1 項、警告 0 項\n"
        "  錯誤  專業必修 28 學分，但必修科目合計 24 學分\n"
        "115 / TC__ / 115TC01 特殊教育學程：錯誤 1 項、警告 1 項\n"
        "  錯誤  尚未設定課規基本資料：請在『基本資料維護』填寫專業必修、專業選修與最低畢業學分數\n"
        "  警告  學程「教育基礎課程」尚無任何科目\n"
        "共檢查 2 個範圍：錯誤 2 項、警告 1 項\n");
    const AdminRun r114 = check_command(db.settings(), {"--year", "114"});
    QCOMPARE(r114.code, 1);
    QCOMPARE(r114.out,
             "114 / EP__ / 114EP01 中等學校教育學程：錯誤 2 項、警告 0 項\n"
             "  錯誤  專業必修 26 學分，但必修科目合計 4 學分\n"
             "  錯誤  專業選修 14 學分無法達成：選修科目合計只有 0 學分\n"
             "114 / ETH_ / 114ET01 教育學系學士班：無問題\n"
             "共檢查 2 個範圍：錯誤 2 項、警告 0 項\n");
  }

  void the_command_checks_one_scope_writes_json_and_tells_usage_errors() {
    TestDatabase db(TestDatabase::Content::demo);
    QTemporaryDir dir;
    const QString json = dir.filePath("check.json");
    const AdminRun ok = check_command(
        db.settings(), {"--year", "114", "--dep", "ETH_", "--depyr", "114ET01", "--json", json});
    QCOMPARE(ok.code, 0);
    QCOMPARE(ok.out, "114 / ETH_ / 114ET01 教育學系學士班：無問題\n共檢查 1 個範圍：無問題\n");
    QCOMPARE(read_json(json).value("errors").toInt(), 0);
    // A missing file would read as an empty object whose "errors" is 0 too, so it is this count
    // that shows the report was written.
    QCOMPARE(read_json(json).value("scopes").toArray().size(), 1);

    // Writes to the same path again; the values read below must come from this run and not from
    // the one before.
    const AdminRun one = check_command(
        db.settings(), {"--year", "115", "--dep", "EP__", "--depyr", "115EP01", "--json", json});
    QCOMPARE(one.code, 1);
    const QJsonObject finding =
        read_json(json).value("scopes")[0].toObject().value("findings")[0].toObject();
    QCOMPARE(finding.value("check").toString(), QString("credits.must"));
    QCOMPARE(finding.value("severity").toString(), QString("error"));
    QCOMPARE(finding.value("target").toObject().value("page").toString(), QString("header"));

    // Code 2 stands for arguments that cannot be understood. Code 1 stands for a run that was
    // understood but failed, such as a year without rules or a file that cannot be written; the
    // same code also reports errors found in a rule.
    const struct {
      QStringList args;
      int rc;
      QString err;
    } refusals[] = {
        {{}, 2, "cuili-admin：需要 --year\n"},
        {{"--year", "一一五"}, 2, "cuili-admin：學年度 一一五 不是正整數\n"},
        {{"--year", "115", "--dep", "EP__"}, 2, "cuili-admin：--dep 與 --depyr 須一起指定\n"},
        {{"--year", "115", "--color"}, 2, "cuili-admin：不明的參數 --color\n"},
        {{"--year", "115", "--json"}, 2, "cuili-admin：--json 需要一個值\n"},
        {{"--year", "116"}, 1, "cuili-admin：116 學年度沒有任何課規\n"},
        {{"--year", "115", "--dep", "EP__", "--depyr", "115EP02"},
         1,
         "cuili-admin：找不到 115 學年度 EP__ / 115EP02 的課規\n"},
        {{"--year", "115", "--json", dir.filePath("no/such/folder/x.json")},
         1,
         "cuili-admin：無法寫入 "},
    };
    for (const auto& r : refusals) {
      const AdminRun run = check_command(db.settings(), r.args);
      QCOMPARE(run.code, r.rc);
      // Only the beginning is compared, because the last message goes on after the expected text.
      QVERIFY2(run.err.startsWith(r.err), qPrintable(run.err));
    }
  }

  // Where used: a subject shared by two departments is found in both, with
  // its prerequisite rows and groups, and in the year it was copied from.
  void where_used_finds_every_place_of_a_subject() {
    RuleFixture f;
    // 教育學系 places 教育史 in a program of its own and requires it there.
    f.exec(
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, "
        "program_id, program_seq, program_name, program_must_sele) "
        "VALUES (120, 'ETH_', '120ET01', 1200000005, 10, '教育專業課程', '必')");
    // Subjects 3 and 4 are shared, not copied: the other department's lines point to the same
    // subject numbers as the fixture's.
    f.exec(
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, subject_must_sele, subject_seq) "
        "VALUES (120, 'ETH_', '120ET01', 1200000005, ?, '必', 10), "
        "(120, 'ETH_', '120ET01', 1200000005, ?, '必', 20)",
        {f.subject(3), f.subject(4)});
    f.exec(
        "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, pre_type, pre_subject_sysno) "
        "VALUES (120, 'ETH_', '120ET01', 1200000005, ?, '*', ?)",
        {f.subject(4), f.subject(3)});
    // Here subject 3 is the one that has the need. Its own prerequisite rows count as uses too,
    // with a kind of their own in the expected list.
    f.add_pre(f.electives, f.subject(3), "#", f.subject(2));
    // The year before: the subject 教育史 of 120 was copied from, with its line.
    f.exec(
        "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
        "subject_name, subject_credit) VALUES (1190000003, 119, 'EP__', '119EP01', '教育史', 2)");
    f.exec("UPDATE vesk_dbase.rule_subject SET copied_from = 1190000003 WHERE subject_sysno = ?",
           {f.subject(3)});
    f.exec(
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, "
        "program_id, program_seq, program_name, program_must_sele) "
        "VALUES (119, 'EP__', '119EP01', 1190000002, 20, '教育基礎選修課程', '選')");
    f.exec(
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, subject_must_sele, subject_seq) "
        "VALUES (119, 'EP__', '119EP01', 1190000002, 1190000003, '選', 10)");
    // Only EP__ gets a short name. ETH_ has no row here, so its uses are expected under the bare
    // department id.
    f.exec(
        "INSERT INTO vesk_dbase.sub_class (class_id, short_name, college, dep_level) "
        "VALUES ('EP__', '教育學程', '師資培育學院', 5)");

    WhereUsedStore store(f.dm());
    f.dm().reset_statement_count();
    const QList<WhereUse> uses = store.uses(s(3));
    // A single statement fetches the uses of each kind, across departments and years.
    QCOMPARE(f.dm().statement_count(), qint64(1));
    QStringList rows;
    for (const WhereUse& u : uses)
      rows << QStringList{u.scope.rule_year, u.department, u.scope.depyr_code,
                          u.program_name,    u.kind_text,  u.detail}
                  .join(" | ");
    // The newer year comes first, then the department. Within a department year the line comes
    // before the prerequisites, and those before the group.
    QCOMPARE(rows, (QStringList{
                       "120 | 教育學程 | 120EP01 | 教育基礎選修課程 | 科目列 | 「教育史」（選）",
                       "120 | 教育學程 | 120EP01 | 教育基礎選修課程 | 本科目的背景科目 | "
                       "「教育史」的背景科目「教育心理學」",
                       "120 | 教育學程 | 120EP01 | 教育基礎選修課程 | 科目N選M | "
                       "科目3選2，至少需修習 4 學分（系統碼 1200000001）",
                       "120 | ETH_ | 120ET01 | 教育專業課程 | 科目列 | 「教育史」（必）",
                       "120 | ETH_ | 120ET01 | 教育專業課程 | 先修科目 | "
                       "「比較教育」的先修科目「教育史」",
                       "119 | 教育學程 | 119EP01 | 教育基礎選修課程 | 科目列 | 「教育史」（選）",
                   }));
    QCOMPARE(uses.at(0).target,
             (CheckTarget{Page::lines, "1200000002", f.rel_ident(f.electives, f.subject(3))}));
    // The target is the line of subject 4, which has the prerequisite, and not the line of subject
    // 3, which was searched for; the editor opens on the line whose needs are kept.
    QCOMPARE(uses.at(4).target,
             (CheckTarget{Page::prerequisites, "1200000005",
                          f.db.value("SELECT ident FROM vesk_dbase.rule_program_relation "
                                     "WHERE program_id = 1200000005 AND subject_sysno = ?",
                                     {f.subject(4)})
                              .toString()}));
    // From the older year the copy is found the other way; a course code
    // joins subjects that share it.
    QCOMPARE(store.uses("1190000003").size(), uses.size());
    // Subject 1 is used twice: as a line of its program and as the prerequisite of subject 2.
    QCOMPARE(store.uses(s(1)).size(), 2);
    f.add_subject(1200000008, "教育導論", "EP1001");
    // The new subject has no line or prerequisite of its own. Both uses come from subject 1, which
    // has the same code EP1001.
    QCOMPARE(store.uses("1200000008").size(), 2);
    QCOMPARE(store.subject(s(1))->subject_name, QString("教育概論"));
    // An unknown number gives no subject at all, and not one with empty fields.
    QVERIFY(!store.subject("1200000099"));
  }
};

QTEST_MAIN(TestRuleChecks)
#include "test_rule_checks.moc"
