/*
 * Checks the prerequisite text of subject lines made in two ways: build_pre_name for a single line
 * and load_subject_lines for a whole program. A text joins its entries with slashes, as in
 * "*乙/#丙", and the same work leaves the * entries in list_pre_subj2 and the others in
 * list_pre_subj3, so text and lists are compared together. The table of single lines shares db_
 * and year 112, whose prerequisite rows are deleted before each case; the program loads use year
 * 115 in a database of their own.
 */
#include <QListWidget>
#include <QtTest>
#include <memory>

#include "mainform/client.h"
#include "prerequisites/prerequisite_screen.h"
#include "subject_fixture.h"
#include "subjects/subject_line_screen.h"
#include "subjects/subject_line_store.h"
#include "support/scripted_dialogs.h"
#include "support/test_database.h"
#include "ui/grid.h"

using namespace fixture;

namespace {
// EP__ owns this demo program and class TC__ uses it too, so prerequisite rows of two scopes can
// meet on it.
constexpr qlonglong program = 1150000001;
QStringList items(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}
}  // namespace

// The prerequisite text of a subject line and the entries it leaves in the
// prerequisite tab's two lists.
class TestPreName : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other tests. What it stores stays for all cases of the single-line table,
  // which rewrite only the prerequisite rows.
  void initTestCase() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Content::demo);
    // A program of its own, used by its department and by a class of another.
    add_program(*db_, 112, "EP__", "112EP01", 1120000001, 10, "教育基礎課程");
    // Lets the class use the program without a program row under its own department. That is why
    // the class's entries are expected to start with "[]".
    db_->exec(
        "INSERT INTO vesk_dbase.rule_college_use (rule_year, program_id, class_id, "
        "depyr_code, program_credit) VALUES (112, 1120000001, 'TC__', '112TC01', 8)");
    // The position gives the subject number: 甲 is 1120000001, 乙 1120000002 and 庚 1120000005. The
    // fourth name contains / and :, the characters that also separate entries and their parts.
    const QStringList names{"甲", "乙", "丙", "丁/戊:己", "庚"};
    for (int i = 0; i < names.size(); ++i)
      add_subject(*db_, 1120000001 + i, 112, "EP__", "112EP01", "", names[i], "x", 2, "");
    // Both departments get a line for the same subject of the same program, so only the department
    // and class code passed to build_pre_name tell them apart.
    add_line(*db_, 112, "EP__", "112EP01", 1120000001, 1120000001, "必", 10);
    add_line(*db_, 112, "TC__", "112TC01", 1120000001, 1120000001, "必", 10);
  }

  void builds_text_and_entries_data() {
    QTest::addColumn<QString>("line_dep");  // E: the owner's line, T: the class's line
    QTest::addColumn<QStringList>("rows");  // stored rows: dep|type|required subject
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pre");
    QTest::addColumn<QStringList>("background");
    // Common start of the expected list entries, cut before the last two digits: e + "02:乙" gives
    // "[教育基礎課程]1120000002:乙".
    const QString e = "[教育基礎課程]11200000";
    QTest::newRow("no rows") << "E" << QStringList{} << "" << QStringList{} << QStringList{};
    QTest::newRow("background only")
        << "E" << QStringList{"E|#|02"} << "#乙" << QStringList{} << QStringList{e + "02:乙"};
    QTest::newRow("prerequisites only") << "E" << QStringList{"E|*|02", "E|*|03"} << "*乙/*丙"
                                        << QStringList{e + "02:乙", e + "03:丙"} << QStringList{};
    // Stored as 丙, 乙, 庚, 丁/戊:己 with types #, *, #, *. The two * entries must come first in the
    // text, then the two # entries, and each list gets its own type only.
    QTest::newRow("* before # whatever the stored order")
        << "E" << QStringList{"E|#|03", "E|*|02", "E|#|05", "E|*|04"} << "*乙/*丁/戊:己/#丙/#庚"
        << QStringList{e + "02:乙", e + "04:丁/戊:己"} << QStringList{e + "03:丙", e + "05:庚"};
    // Subjects 08 and 09 were not created. Their rows must vanish from text and lists without
    // leaving a stray slash.
    QTest::newRow("missing required subject left out")
        << "E" << QStringList{"E|*|09", "E|*|02", "E|#|08"} << "*乙" << QStringList{e + "02:乙"}
        << QStringList{};
    QTest::newRow("unknown type shown as #")
        << "E" << QStringList{"E|x|03", "E|*|02"} << "*乙/#丙" << QStringList{e + "02:乙"}
        << QStringList{e + "03:丙"};
    // Rows of both departments count for the line, and a required subject stored under each is
    // listed twice, not merged.
    QTest::newRow("same subject under two departments, owner's line")
        << "E" << QStringList{"E|*|02", "T|*|02"} << "*乙/*乙"
        << QStringList{e + "02:乙", e + "02:乙"} << QStringList{};
    // The class has no program row of its own, so its entries name no program.
    QTest::newRow("same subject under two departments, class's line")
        << "T" << QStringList{"E|*|02", "T|#|03"} << "*乙/#丙" << QStringList{"[]1120000002:乙"}
        << QStringList{"[]1120000003:丙"};
    // Names are not escaped, so this text has two entries but three slashes; splitting it at /
    // would not give the entries back.
    QTest::newRow("names with / and : unchanged")
        << "E" << QStringList{"E|#|04", "E|*|04"} << "*丁/戊:己/#丁/戊:己"
        << QStringList{e + "04:丁/戊:己"} << QStringList{e + "04:丁/戊:己"};
  }

  void builds_text_and_entries() {
    QFETCH(QString, line_dep);
    QFETCH(QStringList, rows);
    QFETCH(QString, text);
    QFETCH(QStringList, pre);
    QFETCH(QStringList, background);
    // The database is shared by all cases, so the rows of the case before would otherwise be added
    // to this one.
    db_->exec("DELETE FROM vesk_dbase.rule_subject_previous WHERE rule_year = 112");
    for (const QString& row : rows) {
      const QStringList f = row.split('|');
      // A row such as "T|#|03" becomes a # prerequisite of TC__ / 112TC01 on subject 1120000003.
      // The line's own subject is 1120000001 in every row.
      add_pre(*db_, 112, f[0] == "E" ? "EP__" : "TC__", f[0] == "E" ? "112EP01" : "112TC01",
              1120000001, 1120000001, f[1], ("11200000" + f[2]).toLongLong());
    }
    ScriptedDialogs dialogs;
    Client client(db_->settings(), dialogs);
    sign_in(client, curric, "112", "EP__", "112EP01");
    PrerequisiteScreen& p = *ui(client.f_mirado).prerequisites;
    // Items left in both lists show that the builder empties them first, even for a line without
    // any rows.
    ui(p).list_pre_subj2->addItem("left over");
    ui(p).list_pre_subj3->addItem("left over");
    const bool owner = line_dep == "E";
    // The client stays signed in on the owner's scope for the class's line as well; the line is
    // named by the arguments alone.
    QCOMPARE(p.build_pre_name("112", owner ? "EP__" : "TC__", owner ? "112EP01" : "112TC01",
                              "1120000001", "1120000001"),
             text);
    QCOMPARE(items(ui(p).list_pre_subj2), pre);
    QCOMPARE(items(ui(p).list_pre_subj3), background);
  }

  // Loading a program reads all its prerequisite rows at once; every line's
  // text and the lists left behind equal what the line-by-line builder gives.
  void program_load_matches_line_by_line_data() {
    QTest::addColumn<QString>("dep_id");
    QTest::addColumn<QString>("depyr_code");
    QTest::addColumn<qlonglong>("program_id");
    for (qlonglong p = 1150000001; p <= 1150000004; ++p)
      QTest::addRow("owner %lld", p) << "EP__"
                                     << "115EP01" << p;
    QTest::newRow("class using the program") << "TC__"
                                             << "115TC01" << program;
  }

  void program_load_matches_line_by_line() {
    QFETCH(QString, dep_id);
    QFETCH(QString, depyr_code);
    QFETCH(qlonglong, program_id);
    TestDatabase db(TestDatabase::Content::demo);
    // The class keeps lines and prerequisites of its own on the shared program,
    // and both scopes store rows for the same lines.
    add_line(db, 115, "TC__", "115TC01", program, 1150000001, "必", 10);
    add_line(db, 115, "TC__", "115TC01", program, 1150000002, "必", 20);
    add_pre(db, 115, "TC__", "115TC01", program, 1150000002, "*", 1150000001);
    add_pre(db, 115, "TC__", "115TC01", program, 1150000001, "#", 1150000021);
    // Stored # before *, so both ways of building the text have to reorder the entries of this
    // line.
    add_pre(db, 115, "EP__", "115EP01", program, 1150000002, "#", 1150000003);
    add_pre(db, 115, "EP__", "115EP01", program, 1150000002, "*", 1150000004);
    add_pre(db, 115, "EP__", "115EP01", program, 1150000003, "*", 1159999999);  // no subject
    // An unknown type has to be treated alike by the program load and the single-line builder.
    add_pre(db, 115, "EP__", "115EP01", program, 1150000004, "?", 1150000001);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    sign_in(client, curric, "115", dep_id, depyr_code);
    SubjectLineScreen& s = *ui(client.f_mirado).subject_lines;
    PrerequisiteScreen& p = *ui(client.f_mirado).prerequisites;

    s.load_subject_lines(QString::number(program_id));
    const QStringList grid_texts = grid_column(s, 6);
    // Taken now, because the build_pre_name calls below refill both lists. The "|" keeps an entry
    // that moved from one list to the other from passing unnoticed.
    const QStringList lists_after_load =
        items(ui(p).list_pre_subj2) + QStringList{"|"} + items(ui(p).list_pre_subj3);
    QStringList sysnos;
    for (const SubjectLineStore::Line& l :
         SubjectLineStore(client.dm, Scope{"115", dep_id, depyr_code})
             .lines(QString::number(program_id)))
      sysnos << l.subject_sysno;
    // A program without lines would leave the comparison below with nothing to build, so the case
    // has to prove it has some.
    QVERIFY(!sysnos.isEmpty());
    QCOMPARE(grid_texts.size(), sysnos.size());

    // Built in the order of the store's lines, so the texts pair up with the grid rows and the
    // lists end with the entries of the last line, as the load must leave them.
    QStringList built;
    for (const QString& sysno : sysnos)
      built << p.build_pre_name("115", dep_id, depyr_code, QString::number(program_id), sysno);
    QCOMPARE(grid_texts, built);
    QCOMPARE(lists_after_load,
             items(ui(p).list_pre_subj2) + QStringList{"|"} + items(ui(p).list_pre_subj3));
    QVERIFY(dialogs.shown.isEmpty());
  }

  void program_load_texts_are_those_of_the_rows() {
    TestDatabase db(TestDatabase::Content::demo);
    add_pre(db, 115, "TC__", "115TC01", program, 1150000002, "*", 1150000003);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    sign_in(client, curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = *ui(client.f_mirado).subject_lines;
    s.load_subject_lines("1150000004");
    QCOMPARE(grid_column(s, 6), (QStringList{"*教學原理", "", "#數學概論",
                                             "*教學原理/*班級經營/#國語文教材教法", "", ""}));
    // The last line built has no rows: both lists end empty.
    QCOMPARE(ui(*ui(client.f_mirado).prerequisites).list_pre_subj2->count(), 0);
    // A row the class stored for the shared program counts for the owner's line
    // once the owner has rows of its own on that program.
    s.load_subject_lines("1150000001");
    // The class's row for the second line is stored but not yet counted, because the owner has no
    // prerequisite rows on this program.
    QCOMPARE(grid_column(s, 6), (QStringList{"", "", "", ""}));
    // One owner row for the third line is enough: the next load shows it as "#教育哲學" and also
    // brings in the class's "*教育社會學" on the second line.
    add_pre(db, 115, "EP__", "115EP01", program, 1150000003, "#", 1150000004);
    s.load_subject_lines("1150000001");
    QCOMPARE(grid_column(s, 6), (QStringList{"", "*教育社會學", "#教育哲學", ""}));
  }

 private:
  std::unique_ptr<TestDatabase> db_;
};

QTEST_MAIN(TestPreName)
#include "test_pre_name.moc"
