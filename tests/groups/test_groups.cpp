/*
 * Drives the group page the way a user would and compares what its widgets, its dialogs and the
 * database show afterwards. Each page test builds its own GroupEnv, opens a scope for an account,
 * enters a mode with the add, change or delete button, fills the editor, and confirms or cancels.
 * Dialogs are recorded in env.dialogs instead of being answered by hand, so comparing the whole
 * text list also proves that no further dialog came up. Cases that write look in the tables as
 * well, because a right-looking editor does not prove a right store.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "group_fixture.h"
#include "programs/program_screen.h"
#include "subjects/subject_line_screen.h"
#include "ui/color_button.h"
#include "ui/editor_colors.h"
#include "ui/grid.h"

using namespace fixture;

namespace {
// Expected both for M equal to N and for M above N: the rule is strictly M < N.
const QString m_below_n = "選M不可『大於』或『等於』科目N選!!";
// Members of the demo group in the order the editor lists them, each as "number:name". A line that
// has a subject code carries it in brackets at the end, as the statement count test shows.
const QStringList demo_members{"1150000005:教育史", "1150000006:比較教育", "1150000007:教育人類學"};

// Grid::cell takes the column first and the row second, while the click_cell signal used below
// takes the row first. Swapping them still compiles, so check the order when adding a case.
QStringList grid_row(const Grid* grid, int row) {
  QStringList cells;
  for (int col = 0; col < grid->col_count(); ++col) cells << grid->cell(col, row);
  return cells;
}

// Returns program, group id, N, M and credits in that order. The cancel test relies on the program
// being first: it drops it with mid(1).
QStringList editor(const GroupScreen& g) {
  return {ui(g).cmb_program_sel->currentText(), ui(g).e_sel_no->text(), ui(g).e_subjsel_n->text(),
          ui(g).e_subjsel_m->text(), ui(g).e_subjsel_credit->text()};
}

// True only when the whole page is back in its resting state, not just the mode value. It asks
// isHidden() and not isVisible() because a widget counts as invisible as long as its window is not
// shown, whereas isHidden() tells what the page itself set. Being a single bool, a failure does
// not say which part was wrong.
bool browsing(const GroupScreen& g) {
  return g.subjsel_mode() == EditMode::idle && ui(g).sel_btn_add->isEnabled() &&
         ui(g).sel_btn_upd->isEnabled() && ui(g).sel_btn_del->isEnabled() &&
         !ui(g).sel_btn_sure->isEnabled() && !ui(g).sel_btn_cls->isEnabled() &&
         ui(g).e_subjsel_n->isReadOnly() && !ui(g).cmb_program_sel->isEnabled() &&
         ui(g).p_subj_nm->isHidden() && !ui(g).grp_subjsel_all->isHidden();
}
}  // namespace

// The group list and editor: the fetch, the modes, storing, changing, deleting.
class TestGroups : public QObject {
  Q_OBJECT

 private slots:
  void fetch_lists_the_groups_and_shows_the_newest() {
    GroupEnv env;
    // A group whose program row is missing is not listed; a member that is no
    // longer a line of the group's program is not shown.
    env.add_group(1150000000, "115EP01", 1159999999, 2, 1, 2, {1150000001});
    // The demo group now has four member rows, yet the list below is expected to equal the three
    // in demo_members.
    env.db.exec(
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) VALUES (?, 115, 1150000008)",
        {demo_group});
    env.open();
    GroupScreen& g = env.g;
    QVERIFY2(env.dialogs.shown.isEmpty(), qPrintable(env.dialogs.texts().join("|")));
    // Row 0 is the header, so 2 rows mean one listed group: the one added above under program
    // 1159999999 is left out.
    QCOMPARE(ui(g).adg_subjsel->row_count(), 2);
    QCOMPARE(grid_row(ui(g).adg_subjsel, 0),
             (QStringList{"學程名稱", "科目n選m", "至少需修習學分", "系統碼", "學程代碼"}));
    QCOMPARE(grid_row(ui(g).adg_subjsel, 1),
             (QStringList{"教育基礎選修課程", "3選2", "4", "1150000001", "1150000002"}));
    // No row was clicked so far: opening the scope already fills the editor. "3選2" in the grid
    // appears here as N 3 and M 2.
    QCOMPARE(editor(g), (QStringList{"1150000002:教育基礎選修課程", "1150000001", "3", "2", "4"}));
    QCOMPARE(entries(ui(g).list_subj_nm), demo_members);
    QCOMPARE(g.subjsel_found(), true);
    QVERIFY(browsing(g));
    QCOMPARE(ui(g).e_subjsel_m->palette().color(QPalette::Base), editor_colors::read_only);
    // Hidden but still filled: the field holds the key of the group in the editor, and later tests
    // read it to learn which group is shown.
    QVERIFY(ui(g).e_sel_no->isHidden());
    QVERIFY(ui(g).btn_getsele->isHidden());

    // A click on a row shows that group; the header row does nothing.
    ui(g).e_subjsel_n->setText("9");
    // The 9 put in by hand is a marker. If it survives the header click, nothing was loaded; the
    // click on row 1 must then replace it with the stored 3.
    emit ui(g).adg_subjsel->click_cell(0, 0);
    QCOMPARE(ui(g).e_subjsel_n->text(), QString("9"));
    emit ui(g).adg_subjsel->click_cell(1, 0);
    QCOMPARE(ui(g).e_subjsel_n->text(), QString("3"));
    QVERIFY(env.dialogs.shown.isEmpty());
  }

  void a_scope_without_groups_refuses_change_and_delete() {
    GroupEnv env;
    GroupScreen& g = env.g;
    // Set before the fetch to show that an empty result leaves the editor's figures as they are.
    // Emptying the page belongs to the tree click and logout, tested further down.
    ui(g).e_subjsel_n->setText("7");
    ui(g).e_subjsel_credit->setText("5");
    env.open("curric", "115EP02");
    QCOMPARE(ui(g).adg_subjsel->row_count(), 1);
    QCOMPARE(ui(g).adg_subjsel->cell(0, 0), QString("學程名稱"));
    QCOMPARE(ui(g).list_subj_nm->count(), 0);
    QCOMPARE(g.subjsel_found(), false);
    QCOMPARE(ui(g).e_subjsel_n->text(), QString("7"));
    QCOMPARE(ui(g).e_subjsel_credit->text(), QString("5"));
    // Both buttons stay enabled without a group, so the refusal has to come from their handlers.
    // The page must not enter a mode, which browsing() confirms after the two messages.
    QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
    QTest::mouseClick(ui(g).sel_btn_del, Qt::LeftButton);
    QCOMPARE(env.dialogs.texts(), (QStringList{"目前無修改資料!!", "目前無刪除資料!!"}));
    QVERIFY(browsing(g));
  }

  // The checks of "確定&S" in their order, and what an accepted store writes.
  void store_checks_data() {
    // The figures are text because they go into the line edits exactly as typed, including input
    // that is no number.
    QTest::addColumn<QString>("n");
    QTest::addColumn<QString>("m");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("message");
    // Also tells the outcome: 0.0 marks a refused row, and store_checks stops there after checking
    // that nothing was written. An accepted store of 0 credits can therefore not be expressed in
    // this table.
    QTest::addColumn<double>("stored_credit");
    // All three fields are empty, but only the message for N is expected: the first failing check
    // ends the store. The next two rows fill one more field each and so reach the next check.
    QTest::newRow("empty N") << ""
                             << ""
                             << ""
                             << "請填寫『N選』!!" << 0.0;
    QTest::newRow("empty M") << "2"
                             << ""
                             << ""
                             << "請填寫『選M』!!" << 0.0;
    QTest::newRow("empty credits") << "2"
                                   << "1"
                                   << ""
                                   << "請填寫『至少需修習幾學分』!!" << 0.0;
    // Full-width digits are refused for N, although the same kind of digit is accepted for the
    // credits further down.
    QTest::newRow("full-width N") << "３"
                                  << "1"
                                  << "2"
                                  << "『N選』須為整數!!" << 0.0;
    QTest::newRow("decimal M") << "3"
                               << "1.5"
                               << "2"
                               << "『選M』須為整數!!" << 0.0;
    QTest::newRow("M equal to N") << "2"
                                  << "2"
                                  << "2" << m_below_n << 0.0;
    QTest::newRow("M above N") << "2"
                               << "3"
                               << "2" << m_below_n << 0.0;
    // The lowest pair that passes: 0 is an integer and 0 < 1.
    QTest::newRow("M 0 of N 1") << "1"
                                << "0"
                                << "3"
                                << "新增完成!!" << 3.0;
    // The full-width ４ has to reach the table as the number 4.
    QTest::newRow("full-width credits") << "3"
                                        << "2"
                                        << "４"
                                        << "新增完成!!" << 4.0;
    QTest::newRow("half credits") << "3"
                                  << "2"
                                  << "2.5"
                                  << "新增完成!!" << 2.5;
    // One message covers both rules: -1 breaks the range, 2.3 breaks the step, since 2.3 / 0.5 =
    // 4.6 is not whole. The 2.5 above passes with 5 half steps.
    const QString least = "『至少需修習學分』須為 0 到 300 之間、以 0.5 學分為單位的數字，請確認!!";
    QTest::newRow("negative credits") << "3"
                                      << "2"
                                      << "-1" << least << 0.0;
    QTest::newRow("credits off the half steps") << "3"
                                                << "2"
                                                << "2.3" << least << 0.0;
    // Refused before anything is written: no student can take a group of no subjects.
    QTest::newRow("no members")
        << "2"
        << "1"
        << "2"
        << "科目N選M組合至少須有一個科目，請由『科目明細』點選科目後再存檔!!" << 0.0;
  }
  void store_checks() {
    QFETCH(QString, n);
    QFETCH(QString, m);
    QFETCH(QString, credit);
    QFETCH(QString, message);
    QFETCH(double, stored_credit);
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    env.start_adding(methods);
    // The row's name decides whether a member is picked, so renaming that row changes what it
    // tests. currentDataTag() returns a char pointer; having a QString on the other side makes
    // this compare the text and not the addresses.
    const bool with_member = QTest::currentDataTag() != QString("no members");
    if (with_member) env.pick(1150000008);
    env.type_figures(n, m, credit);
    QTest::mouseClick(ui(g).sel_btn_sure, Qt::LeftButton);
    // Exactly one dialog is expected whether the store is refused or accepted.
    QCOMPARE(env.dialogs.texts(), QStringList{message});
    // A refusal must leave the user in adding mode, with the input open for correction, and the
    // chosen program without any group.
    if (stored_credit == 0) {
      QCOMPARE(g.subjsel_mode(), EditMode::adding);
      QCOMPARE(env.groups_of(methods), 0);
      return;
    }
    // A new group with its member, under a key of the year.
    QCOMPARE(env.count("SELECT count(*) FROM vesk_dbase.rule_subject_selmas "
                       "WHERE subject_selmas_id = ? AND rule_year = 115 AND dep_id = 'EP__' "
                       "AND depyr_code = '115EP01' AND program_id = ? AND subject_n = ? "
                       "AND subject_m = ? AND least_credit = ?",
                       {first_new_group, methods, n.toInt(), m.toInt(), stored_credit}),
             1);
    QCOMPARE(env.stored_members(first_new_group), QStringList{"1150000008"});
    QCOMPARE(ui(g).e_sel_no->text(), QString::number(first_new_group));
    QCOMPARE(g.subjsel_found(), true);
    QVERIFY(browsing(g));
    // Header, demo group and new group. In the check after this, column 3 is the system code and
    // row 2 the last row, so the new group is listed after the demo one.
    QCOMPARE(ui(g).adg_subjsel->row_count(), 3);
    QCOMPARE(ui(g).adg_subjsel->cell(3, 2), QString::number(first_new_group));
  }

  // Nothing is written for a group without a program: no list would show it.
  void a_group_of_an_empty_program_chooser_is_not_stored() {
    GroupEnv env;
    // This scope offers no program, so the chooser has nothing that could be picked.
    env.open("curric", "115EP02");
    GroupScreen& g = env.g;
    QCOMPARE(ui(g).cmb_program_sel->count(), 0);
    QTest::mouseClick(ui(g).sel_btn_add, Qt::LeftButton);
    env.type_figures("2", "1", "2");
    QTest::mouseClick(ui(g).sel_btn_sure, Qt::LeftButton);
    // Between the add click and the confirm the same message appears twice, and the page still
    // stays in adding mode.
    QCOMPARE(env.dialogs.texts(), (QStringList{"請點選『學程分類』!!", "請點選『學程分類』!!"}));
    // Counts the whole table: the one row is the demo group, which belongs to another scope.
    QCOMPARE(env.count("SELECT count(*) FROM vesk_dbase.rule_subject_selmas"), 1);
    QCOMPARE(g.subjsel_mode(), EditMode::adding);
    QCOMPARE(ui(g).adg_subjsel->row_count(), 1);
  }

  void after_adding_the_editor_shows_the_highest_group_id_data() {
    // 0 means that no further group is stored before adding.
    QTest::addColumn<qlonglong>("stored_higher");
    QTest::addColumn<qlonglong>("shown");
    QTest::newRow("the new group") << 0LL << first_new_group;
    // Above the year's key range, so the new group's key does not move past it.
    QTest::newRow("a higher stored id") << 1160000000LL << 1160000000LL;
  }
  // After an add the editor shows the group with the highest id in the scope, which need not be
  // the one just stored. With 1160000000 present that group is shown, while the new one is still
  // stored under first_new_group.
  void after_adding_the_editor_shows_the_highest_group_id() {
    QFETCH(qlonglong, stored_higher);
    QFETCH(qlonglong, shown);
    GroupEnv env;
    if (stored_higher) env.add_group(stored_higher, "115EP01", basics, 2, 1, 2, {1150000002});
    env.open();
    env.start_adding(methods);
    env.pick(1150000008);
    env.pick(1150000009);
    env.type_figures("2", "1", "2");
    QTest::mouseClick(ui(env.g).sel_btn_sure, Qt::LeftButton);
    QCOMPARE(env.dialogs.texts(), QStringList{"新增完成!!"});
    // Checked in both rows: which group the editor shows has no influence on the key and members
    // that were written.
    QCOMPARE(env.stored_members(first_new_group), (QStringList{"1150000008", "1150000009"}));
    QCOMPARE(ui(env.g).e_sel_no->text(), QString::number(shown));
  }

  // Adding writes the group and its members together: a member refused by the
  // database leaves no group behind.
  void a_failing_member_insert_leaves_no_group() {
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    env.start_adding(methods);
    env.pick(1150000008);
    // Put straight into the list widget instead of through pick(), so that the store really tries
    // to insert the same member twice.
    ui(g).list_subj_nm->addItem(
        ui(g).list_subj_nm->item(0)->text());  // a second row of the same member
    env.type_figures("2", "1", "2");
    QTest::mouseClick(ui(g).sel_btn_sure, Qt::LeftButton);
    QCOMPARE(env.dialogs.shown.size(), 1);
    QCOMPARE(env.dialogs.shown[0].kind, Dialogs::Kind::error);
    QCOMPARE(env.groups_of(methods), 0);
    // Zero is the telling number: a single row for this subject is accepted in the other tests, so
    // one left here would mean the first insert outlived the failure of the second.
    QCOMPARE(env.count("SELECT count(*) FROM vesk_dbase.rule_subject_seldet "
                       "WHERE subject_sysno = 1150000008"),
             0);
    QCOMPARE(g.subjsel_mode(), EditMode::adding);
  }

  // Changing writes the figures and the members not yet stored together;
  // both demo users maintain their department's groups.
  void change_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("failing_member");
    QTest::newRow("curric") << "curric" << false;
    QTest::newRow("deptuser") << "deptuser" << false;
    QTest::newRow("a failing member insert") << "curric" << true;
  }
  // Both outcomes start from the stored 3/2/4. N is not typed: it goes from 3 to 4 with the fourth
  // member picked. That is what lets M = 3 through, because 3 < 4 holds while 3 < 3 would be
  // refused.
  void change() {
    QFETCH(QString, account);
    QFETCH(bool, failing_member);
    GroupEnv env;
    env.open(account);
    GroupScreen& g = env.g;
    QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
    QCOMPARE(g.subjsel_mode(), EditMode::changing);
    // Unlike in adding mode, the program of a stored group cannot be chosen anew.
    QVERIFY(!ui(g).cmb_program_sel->isEnabled());
    QVERIFY(!ui(g).e_subjsel_n->isReadOnly());
    QCOMPARE(ui(g).e_subjsel_n->palette().color(QPalette::Base), editor_colors::editable);
    // The two panels change places: browsing shows grp_subjsel_all and hides p_subj_nm, editing
    // does the reverse.
    QVERIFY(!ui(g).p_subj_nm->isHidden());
    QVERIFY(ui(g).grp_subjsel_all->isHidden());
    env.pick(1150000021);
    // Comes after a member that can be stored, so the failure strikes when there is already
    // something to undo.
    if (failing_member) ui(g).list_subj_nm->addItem("x:不存在的科目");
    ui(g).e_subjsel_m->setText("3");
    ui(g).e_subjsel_credit->setText("６");
    QTest::mouseClick(ui(g).sel_btn_sure, Qt::LeftButton);
    // Joins the three figures into one text such as "3/2/4". The cast drops decimal places, which
    // is fine only because the credits used here are whole.
    const QString figures =
        "SELECT subject_n || '/' || subject_m || '/' || CAST(least_credit AS integer) "
        "FROM vesk_dbase.rule_subject_selmas WHERE subject_selmas_id = ?";
    if (failing_member) {
      QCOMPARE(env.dialogs.shown.size(), 1);
      QCOMPARE(env.dialogs.shown[0].kind, Dialogs::Kind::error);
      // Figures and members must both be as before: the change of the group row is undone along
      // with the picked member.
      QCOMPARE(env.db.value(figures, {demo_group}).toString(), QString("3/2/4"));
      QCOMPARE(env.stored_members(demo_group).size(), 3);
      QCOMPARE(g.subjsel_mode(), EditMode::changing);
      return;
    }
    QCOMPARE(env.dialogs.texts(), QStringList{"修改完成!!"});
    QCOMPARE(env.db.value(figures, {demo_group}).toString(), QString("4/3/6"));
    QCOMPARE(env.stored_members(demo_group),
             (QStringList{"1150000005", "1150000006", "1150000007", "1150000021"}));
    QCOMPARE(entries(ui(g).list_subj_nm), demo_members + QStringList{"1150000021:教育研究法"});
    // Column 1 of the first group row: the grid was reloaded and not only the editor.
    QCOMPARE(ui(g).adg_subjsel->cell(1, 1), QString("4選3"));
    QVERIFY(browsing(g));
  }

  // The program page reloads the shared program list, which leaves every
  // chooser empty; the group in the editor keeps its program for a change.
  void a_reloaded_program_list_keeps_the_groups_program() {
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    ui(env.client.f_mirado).programs->load_program_list();
    QCOMPARE(ui(g).cmb_program_sel->currentText(), QString("1150000002:教育基礎選修課程"));
    QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
    QCOMPARE(ui(g).list_subj->count(), 4);
    QTest::mouseClick(ui(g).sel_btn_sure, Qt::LeftButton);
    // One dialog only, so the store went through without asking for the program.
    QCOMPARE(env.dialogs.texts(), QStringList{"修改完成!!"});
    // While adding, the user picks the program again.
    env.start_adding(methods);
    ui(env.client.f_mirado).programs->load_program_list();
    // A group being added has no stored program to fall back on, so the chooser stays empty after
    // the reload.
    QCOMPARE(ui(g).cmb_program_sel->currentText(), QString());
  }

  void deleting_data() {
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("hidden_member");
    QTest::newRow("no") << false << false;
    QTest::newRow("yes") << true << false;
    QTest::newRow("with a member the editor does not list") << true << true;
  }
  void deleting() {
    QFETCH(bool, answer);
    QFETCH(bool, hidden_member);
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    // This click only enters deleting mode. The question appears with the confirm button, after
    // which the rows go.
    QTest::mouseClick(ui(g).sel_btn_del, Qt::LeftButton);
    QCOMPARE(g.subjsel_mode(), EditMode::deleting);
    QVERIFY(ui(g).e_subjsel_n->isReadOnly());
    QVERIFY(ui(g).sel_btn_sure->isEnabled());
    // A member row whose subject is no line of the program: the list leaves it out.
    if (hidden_member)
      env.db.exec(
          "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
          "subject_sysno) VALUES (?, 115, 1150000008)",
          {demo_group});
    // Has to be set before the click: mouseClick returns only after the handler has run, and the
    // question is asked within it.
    env.dialogs.answers = {answer};
    QTest::mouseClick(ui(g).sel_btn_sure, Qt::LeftButton);
    // The long number is two values side by side: the group id 1150000001, then the program entry
    // "1150000002:教育基礎選修課程", followed by "3選2". Moving a field in the editor's text changes this
    // string.
    QStringList expected{
        "確定要刪除『系統編號:11500000011150000002:教育基礎選修課程3選2"
        "組合及此組合下所有的科目』資料嗎??"};
    // Both counts run over the whole tables, which hold just the demo group and its members here.
    const int stored_groups = env.count("SELECT count(*) FROM vesk_dbase.rule_subject_selmas");
    const int stored_members = env.count("SELECT count(*) FROM vesk_dbase.rule_subject_seldet");
    if (!answer) {
      QCOMPARE(env.dialogs.texts(), expected);
      QCOMPARE(stored_groups, 1);
      QCOMPARE(stored_members, 3);
    } else {
      expected << "刪除完成!!";
      QCOMPARE(env.dialogs.texts(), expected);
      QCOMPARE(env.dialogs.shown.last().kind, Dialogs::Kind::information);
      QCOMPARE(stored_groups, 0);
      // Also 0 in the row with the hidden member, so the members are deleted by group and not by
      // what the list shows.
      QCOMPARE(stored_members, 0);
      QCOMPARE(ui(g).adg_subjsel->row_count(), 1);
      QCOMPARE(g.subjsel_found(), false);
      QCOMPARE(ui(g).list_subj_nm->count(), 0);
    }
    // Answering no ends deleting mode as well; the user is not left in it.
    QVERIFY(browsing(g));
  }

  // Every store shows the lines of the group's program in the subject-line
  // grid, whichever program that page had chosen.
  void every_store_reloads_the_subject_lines_of_the_groups_program_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("add") << "add";
    QTest::newRow("change") << "change";
    QTest::newRow("delete") << "delete";
  }
  void every_store_reloads_the_subject_lines_of_the_groups_program() {
    QFETCH(QString, action);
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    Grid* lines = ui(*ui(env.client.f_mirado).subject_lines).adg_bs_det;
    // The program of the demo group, which the change and delete cases work on. Only adding uses
    // another one.
    qlonglong program = electives;
    if (action == "add") {
      program = methods;
      env.start_adding(methods);
      env.pick(1150000008);
      env.type_figures("2", "1", "2");
    } else if (action == "change") {
      QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
    } else {
      QTest::mouseClick(ui(g).sel_btn_del, Qt::LeftButton);
      env.dialogs.answers = {true};
    }
    QTest::mouseClick(ui(g).sel_btn_sure, Qt::LeftButton);
    // Counted after the store and taken from the database, so the test does not depend on how many
    // lines the demo gives each program.
    const int expected = env.count(
        "SELECT count(*) FROM vesk_dbase.rule_program_relation WHERE program_id = ?", {program});
    // Without this a program with no lines would pass trivially: the grid would hold its header
    // only and the loop would check nothing.
    QVERIFY(expected > 0);
    QCOMPARE(lines->row_count(), expected + 1);
    for (int row = 1; row < lines->row_count(); ++row)
      QCOMPARE(lines->cell(9, row), QString::number(program));
  }

  void cancel_data() {
    QTest::addColumn<bool>("adding");
    QTest::newRow("adding") << true;
    QTest::newRow("changing") << false;
  }
  // Cancelling an add leaves an empty editor, while cancelling a change brings back the stored
  // group. Neither writes anything.
  void cancel() {
    QFETCH(bool, adding);
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    if (adding) {
      env.start_adding(methods);
      QVERIFY(ui(g).cmb_program_sel->isEnabled());
      env.pick(1150000008);
    } else {
      QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
      env.pick(1150000021);
    }
    // Typed after pick(), so these figures are what stands in the editor when cancel is pressed.
    // None of them may be left afterwards.
    env.type_figures("8", "7", "6");
    // While editing, a row click is refused.
    emit ui(g).adg_subjsel->click_cell(1, 0);
    QCOMPARE(env.dialogs.texts(), QStringList{"目前正在編緝中，請按『確定』編緝或『取消』編緝"});
    QTest::mouseClick(ui(g).sel_btn_cls, Qt::LeftButton);
    QVERIFY(browsing(g));
    QCOMPARE(g.subjsel_found(), !adding);
    if (adding) {
      // Leaves out the first entry, so the chooser's text is not checked after a cancelled add.
      QCOMPARE(editor(g).mid(1), (QStringList{"", "", "", ""}));
      QCOMPARE(ui(g).list_subj_nm->count(), 0);
      // The editor shows no stored group: change and delete are refused alike.
      env.dialogs.shown.clear();
      // The dialog list was cleared just before because it still held the refused row click, and
      // the comparison below takes the whole list.
      QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
      QTest::mouseClick(ui(g).sel_btn_del, Qt::LeftButton);
      QCOMPARE(env.dialogs.texts(), (QStringList{"目前無修改資料!!", "目前無刪除資料!!"}));
      QVERIFY(browsing(g));
    } else {
      QCOMPARE(editor(g),
               (QStringList{"1150000002:教育基礎選修課程", "1150000001", "3", "2", "4"}));
      QCOMPARE(entries(ui(g).list_subj_nm), demo_members);
    }
    QCOMPARE(env.count("SELECT count(*) FROM vesk_dbase.rule_subject_selmas"), 1);
    QCOMPARE(env.stored_members(demo_group).size(), 3);
  }

  // Loading the groups costs the same statements for 2 groups as for 50: the
  // list, the highest id, the group and its members.
  void loading_costs_fixed_statements_data() {
    QTest::addColumn<int>("groups");
    QTest::newRow("2 groups") << 2;
    QTest::newRow("50 groups") << 50;
  }
  void loading_costs_fixed_statements() {
    QFETCH(int, groups);
    GroupEnv env;
    // The demo group, empty ones and the newest with two members.
    for (int i = 0; i < groups - 2; ++i)
      env.add_group(1150000200 + i, "115EP01", basics, 2, 1, 2, {});
    // Must keep the highest id so that the editor loads this group. With 50 groups the loop above
    // uses 1150000200 to 1150000247; beyond 102 groups it would reach 1150000300 and collide.
    env.add_group(1150000300, "115EP01", basics, 2, 1, 2, {1150000001, 1150000002});
    env.open();
    // Done after open(), so that signing in and the first fetch are not counted.
    env.client.dm.reset_statement_count();
    // Calls the handler directly, as the button itself is hidden on this page.
    env.g.btn_getseleClick();
    QCOMPARE(env.client.dm.statement_count(), 4);
    QCOMPARE(ui(env.g).adg_subjsel->row_count(), groups + 1);
    QCOMPARE(entries(ui(env.g).list_subj_nm),
             (QStringList{"1150000001:教育概論[EP1001]", "1150000002:教育心理學[EP1002]"}));
  }

  // Through the real window: a tree click fetches the department's groups and
  // first empties the page, so nothing of the previous scope stays; so does logout.
  void tree_click_and_logout_empty_the_page() {
    GroupEnv env;
    Tf_mirado& w = env.w;
    GroupScreen& g = env.g;
    env.sign_in("deptuser", fixture::dept_pw);
    env.query_year("115");
    env.fetch_unit("中等學校教育學程");
    QVERIFY2(env.dialogs.shown.isEmpty(), qPrintable(env.dialogs.texts().join("|")));
    QCOMPARE(ui(g).adg_subjsel->row_count(), 2);
    QCOMPARE(entries(ui(g).list_subj_nm).size(), 3);
    // Leaves the page in adding mode on purpose. A click on a grid row is refused in this state,
    // but a tree click must go through without a dialog and end the edit.
    QTest::mouseClick(ui(g).sel_btn_add, Qt::LeftButton);  // an edit left open
    env.fetch_unit("國民小學教育學程");
    QVERIFY(env.dialogs.shown.isEmpty());
    QCOMPARE(ui(g).adg_subjsel->row_count(), 1);
    // All five entries are empty, the program included, which is stricter than the check after a
    // cancelled add.
    QCOMPARE(editor(g), (QStringList{"", "", "", "", ""}));
    QCOMPARE(ui(g).list_subj_nm->count(), 0);
    QCOMPARE(g.subjsel_found(), false);
    QVERIFY(browsing(g));
    // Fills the page again first; otherwise the checks after logout would pass on a page that was
    // empty already.
    env.fetch_unit("中等學校教育學程");
    QCOMPARE(ui(g).e_sel_no->text(), QString("1150000001"));
    ui(w).btn_out->click();
    QCOMPARE(editor(g), (QStringList{"", "", "", "", ""}));
    QCOMPARE(ui(g).list_subj_nm->count(), 0);
  }

  // Only ０ to ９ are replaced. In the second sample the full-width point, the Chinese characters
  // and the plain 2 come back unchanged.
  void half_width_digits_changes_full_width_digits_only() {
    QCOMPARE(half_width_digits("０１２３４５６７８９"), QString("0123456789"));
    QCOMPARE(half_width_digits("２．５學分 2"), QString("2．5學分 2"));
  }
};

// Creates the QApplication that widgets need. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestGroups)
#include "test_groups.moc"
