/*
 * Tests how subjects get into and out of an N-choose-M group on the group screen. Candidates come
 * from the chosen program; a pick moves through the refusal checks into the member list, and N
 * follows the number of members. Removal depends on the edit mode: while changing, a confirmed
 * removal deletes the stored member at once, while the group's own row is written only by a
 * successful save. The tests therefore compare three things: the list, the input fields and the
 * stored rows, together with the exact dialog texts.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "group_fixture.h"
#include "ui/color_button.h"
#include "ui/grid.h"

using namespace fixture;

namespace {
// The tests compare complete dialog texts, so these constants must agree with the screen's wording
// to the last character.
const QString m_below_n = "選M不可『大於』或『等於』科目N選!!";
const QString start_editing = "請先點選新增、修改編輯狀態!!";
const QString one_group = "同學程科目N選M組合的科目不可重複，請確認N選M組合科目!!";
}  // namespace

// Members of a group: the candidates, picking, and removing by key and by button.
class TestGroupMembers : public QObject {
  Q_OBJECT

 private slots:
  void candidates_are_the_lines_of_the_chosen_program() {
    GroupEnv env;
    // Inserted before open, so that the fetch finds the program and the chooser can offer it.
    env.db.exec(
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq, program_name, program_must_sele) "
        "VALUES (115, 'EP__', '115EP01', 1150000099, 50, '無科目課程', '選')");
    env.open();
    GroupScreen& g = env.g;
    env.start_adding(basics);
    QVERIFY(!ui(g).p_subj_nm->isHidden());
    QVERIFY(ui(g).grp_subjsel_all->isHidden());
    // An entry is the system number, a colon and the name; a code follows in brackets, here for
    // two of the four subjects.
    QCOMPARE(entries(ui(g).list_subj),
             (QStringList{"1150000001:教育概論[EP1001]", "1150000002:教育心理學[EP1002]",
                          "1150000003:教育社會學", "1150000004:教育哲學"}));
    // Leaves the adding state first, so that the next start_adding begins afresh. A program
    // without lines then gives an empty list and no message.
    QTest::mouseClick(ui(g).sel_btn_cls, Qt::LeftButton);
    env.start_adding(1150000099);
    QCOMPARE(ui(g).list_subj->count(), 0);
    QVERIFY(env.dialogs.shown.isEmpty());
  }

  // Another program chosen while adding: its lines are the candidates and the
  // members picked from the former program are let go, so the stored group
  // holds only lines of its own program.
  void choosing_another_program_while_adding_refills_and_clears() {
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    env.start_adding(basics);
    env.pick(1150000001);
    env.pick(1150000003);
    QCOMPARE(ui(g).e_subjsel_n->text(), QString("2"));
    env.choose(methods);
    // Both members came from the former program, so the list empties and N falls from 2 to 0 with
    // it.
    QCOMPARE(ui(g).list_subj_nm->count(), 0);
    QCOMPARE(ui(g).e_subjsel_n->text(), QString("0"));
    // The expected number is read from the table instead of being fixed, so it follows the demo
    // data.
    QCOMPARE(ui(g).list_subj->count(),
             env.count("SELECT count(*) FROM vesk_dbase.rule_program_relation "
                       "WHERE rule_year = 115 AND depyr_code = '115EP01' AND program_id = ?",
                       {methods}));
    QVERIFY(!env.select(ui(g).list_subj, 1150000001));
    const QString first = ui(g).list_subj->item(0)->text();
    const QString second = ui(g).list_subj->item(1)->text();
    env.pick(entry_sysno(first).toLongLong());
    env.pick(entry_sysno(second).toLongLong());
    // N is passed back as the screen counted it, 2, and M is 1, because saving demands that M be
    // below N.
    env.type_figures(ui(g).e_subjsel_n->text(), "1", "2");
    QTest::mouseClick(ui(g).sel_btn_sure, Qt::LeftButton);
    QCOMPARE(env.dialogs.texts(), QStringList{"新增完成!!"});
    QCOMPARE(env.groups_of(methods), 1);
    // Stored members come back in number order, so this comparison relies on the first two
    // candidates being listed in ascending order.
    QCOMPARE(env.stored_members(first_new_group),
             (QStringList{entry_sysno(first), entry_sysno(second)}));
    QCOMPARE(entries(ui(g).list_subj_nm), (QStringList{first, second}));
  }

  // A scope without groups: adding before a program is chosen asks for one,
  // and choosing it then shows its lines without starting again.
  void the_first_group_of_an_empty_scope() {
    GroupEnv env;
    // Members are deleted before their groups, so that no member row is left pointing to a missing
    // group.
    env.db.exec("DELETE FROM vesk_dbase.rule_subject_seldet");
    env.db.exec("DELETE FROM vesk_dbase.rule_subject_selmas");
    env.open();
    GroupScreen& g = env.g;
    // Without a group to show, the chooser starts with no program, which is what makes the first
    // click on add ask for one.
    QCOMPARE(ui(g).cmb_program_sel->currentText(), QString());
    QTest::mouseClick(ui(g).sel_btn_add, Qt::LeftButton);
    QCOMPARE(env.dialogs.texts(), QStringList{"請點選『學程分類』!!"});
    QCOMPARE(ui(g).list_subj->count(), 0);
    // Clears the request for a program, so that the later comparison sees only the message of the
    // save.
    env.dialogs.clear();
    env.choose(basics);
    QCOMPARE(entries(ui(g).list_subj),
             (QStringList{"1150000001:教育概論[EP1001]", "1150000002:教育心理學[EP1002]",
                          "1150000003:教育社會學", "1150000004:教育哲學"}));
    env.pick(1150000002);
    env.pick(1150000004);
    env.type_figures("2", "1", "2");
    QTest::mouseClick(ui(g).sel_btn_sure, Qt::LeftButton);
    QCOMPARE(env.dialogs.texts(), QStringList{"新增完成!!"});
    QCOMPARE(env.stored_members(first_new_group), (QStringList{"1150000002", "1150000004"}));
    QCOMPARE(env.groups_of(basics), 1);
  }

  // Within a year, department and program a subject joins one group at most,
  // whatever the department-year code of that group.
  void one_group_per_subject_data() {
    // Subject 1150000021 appears twice on purpose: refused when a group under 115EP02 holds it,
    // accepted when no group does. The pair shows that the other group alone causes the refusal.
    QTest::addColumn<qlonglong>("sysno");
    QTest::addColumn<QString>("other_group_depyr");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("member of the demo group") << 1150000005LL << "" << false;
    QTest::newRow("member of another department year's group")
        << 1150000021LL << "115EP02" << false;
    QTest::newRow("in no group") << 1150000021LL << "" << true;
  }
  void one_group_per_subject() {
    QFETCH(qlonglong, sysno);
    QFETCH(QString, other_group_depyr);
    QFETCH(bool, accepted);
    GroupEnv env;
    // The added group claims N 2 but gets just one member; the test needs only the membership row,
    // and add_group does not check the figures.
    if (!other_group_depyr.isEmpty())
      env.add_group(1150000090, other_group_depyr, electives, 2, 1, 2, {sysno});
    env.open();
    GroupScreen& g = env.g;
    env.start_adding(electives);
    env.pick(sysno);
    QCOMPARE(env.dialogs.texts(), accepted ? QStringList() : QStringList{one_group});
    QCOMPARE(ui(g).list_subj_nm->count(), accepted ? 1 : 0);
    // Changing the demo group checks its own members too.
    QTest::mouseClick(ui(g).sel_btn_cls, Qt::LeftButton);
    // Clicks the grid row of the demo group, so that the change below works on that group.
    emit ui(g).adg_subjsel->click_cell(1, 0);
    env.dialogs.clear();
    QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
    // The subject is already in this very group, yet the answer is the one-group message and not
    // the one about a repeated choice, and the list stays at 3.
    env.pick(1150000006);
    QCOMPARE(env.dialogs.texts(), QStringList{one_group});
    QCOMPARE(ui(g).list_subj_nm->count(), 3);
  }

  void a_second_pick_is_refused_and_n_follows_the_count() {
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    env.start_adding(basics);
    // The 9 and the name typed here are there to be overwritten: the first pick sets N to the true
    // count, 1, and clears the name field.
    ui(g).e_subjsel_n->setText("9");
    ui(g).e_subjnm->setText("1150000004:教育哲學");
    env.pick(1150000001);
    QCOMPARE(ui(g).e_subjsel_n->text(), QString("1"));
    QCOMPARE(ui(g).e_subjnm->text(), QString());
    env.pick(1150000001);
    // The refused entry is named in full in the message, and N stays at 1 because nothing was
    // added.
    QCOMPARE(env.dialogs.texts(), QStringList{"1150000001:教育概論[EP1001]重複選項，請確認!!"});
    QCOMPARE(ui(g).e_subjsel_n->text(), QString("1"));
    // Enter picks as a double click does.
    QVERIFY(env.select(ui(g).list_subj, 1150000003));
    QTest::keyClick(ui(g).list_subj, Qt::Key_Return);
    QCOMPARE(entries(ui(g).list_subj_nm),
             (QStringList{"1150000001:教育概論[EP1001]", "1150000003:教育社會學"}));
    QCOMPARE(ui(g).e_subjsel_n->text(), QString("2"));
  }

  // "listed" counts the entries on the screen, "stored" the members of the demo group in the
  // table. While adding, both are 3 for different reasons: three entries are put in the list, and
  // the demo group is not touched.
  void keys_in_the_member_list_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("stored");
    QTest::newRow("arrow while browsing")
        << "browse" << int(Qt::Key_Down) << QStringList{start_editing} << 3 << 3;
    QTest::newRow("delete while browsing")
        << "browse" << int(Qt::Key_Delete) << QStringList{start_editing} << 3 << 3;
    QTest::newRow("delete while adding") << "add" << int(Qt::Key_Delete) << QStringList() << 3 << 3;
    QTest::newRow("delete while deleting")
        << "delete" << int(Qt::Key_Delete) << QStringList() << 3 << 3;
    // The member goes at once; the count message comes after it went.
    QTest::newRow("delete while changing")
        << "change" << int(Qt::Key_Delete)
        << QStringList{"確定於修改中刪除『1150000006:比較教育』之科目?", m_below_n} << 2 << 2;
  }
  void keys_in_the_member_list() {
    QFETCH(QString, mode);
    QFETCH(int, key);
    QFETCH(QStringList, messages);
    QFETCH(int, listed);
    QFETCH(int, stored);
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    if (mode == "add") {
      env.start_adding(electives);
      env.pick(1150000021);
      env.pick(1150000021);  // refused, so only one entry
      // These two are put into the list directly, because a pick would be refused: they belong to
      // the demo group already.
      for (const char* e : {"1150000005:教育史", "1150000006:比較教育"})
        ui(g).list_subj_nm->addItem(e);
      env.dialogs.clear();
    } else if (mode == "change") {
      // No grid click is needed, as the demo group is already shown after open.
      QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
    } else if (mode == "delete") {
      QTest::mouseClick(ui(g).sel_btn_del, Qt::LeftButton);
    }
    QVERIFY(env.select(ui(g).list_subj_nm, 1150000006));
    // Answers the confirmation that only the "change" row raises; the other rows ask nothing.
    env.dialogs.answers = {true};
    QTest::keyClick(ui(g).list_subj_nm, Qt::Key(key));
    QCOMPARE(env.dialogs.texts(), messages);
    QCOMPARE(ui(g).list_subj_nm->count(), listed);
    QCOMPARE(env.stored_members(demo_group).size(), stored);
    // 1150000006 is the second entry, row 1. An arrow key that worked would have moved the
    // selection to row 2.
    if (mode == "browse") QCOMPARE(ui(g).list_subj_nm->currentRow(), 1);  // the key did nothing
    if (mode == "change") QCOMPARE(ui(g).e_subjsel_n->text(), QString("2"));
  }

  // A removal while changing deletes the stored member at once: cancelling
  // the change brings the group back without it, with its stored N.
  void a_removal_while_changing_survives_cancel() {
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
    // With M at 1, the two members left still satisfy M below N, so the count message stays away
    // and only the confirmation appears.
    ui(g).e_subjsel_m->setText("1");
    QVERIFY(env.select(ui(g).list_subj_nm, 1150000007));
    env.dialogs.answers = {true};
    QTest::keyClick(ui(g).list_subj_nm, Qt::Key_Delete);
    QCOMPARE(env.dialogs.texts(), QStringList{"確定於修改中刪除『1150000007:教育人類學』之科目?"});
    QTest::mouseClick(ui(g).sel_btn_cls, Qt::LeftButton);
    QCOMPARE(env.stored_members(demo_group), (QStringList{"1150000005", "1150000006"}));
    QCOMPARE(entries(ui(g).list_subj_nm),
             (QStringList{"1150000005:教育史", "1150000006:比較教育"}));
    // N is 3 again although two members remain: the removal deleted the member row, but the
    // group's row was never saved, so cancelling reads the old N and M back. The typed M of 1 is
    // lost.
    QCOMPARE(ui(g).e_subjsel_n->text(), QString("3"));
    QCOMPARE(ui(g).e_subjsel_m->text(), QString("2"));
  }

  // The button "刪除" removes the member that "科目名稱" names, its stored row
  // and its entry alike, and stores the group at once.
  void button_removal_stores_at_once_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("retyped");
    QTest::newRow("changing, the picked member") << "change" << false;
    QTest::newRow("changing, another member typed") << "change" << true;
    QTest::newRow("adding") << "add" << false;
  }
  // The kept members tell which one the button removed. In the retyped case the list still selects
  // 1150000006, yet 1150000007 goes, so the name field decides and not the selection.
  void button_removal_stores_at_once() {
    QFETCH(QString, mode);
    QFETCH(bool, retyped);
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    qlonglong group = demo_group;
    QStringList kept;
    if (mode == "change") {
      QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
      // M has to be below the 2 members that remain, or the save that follows the removal would be
      // refused, as button_refusals shows.
      ui(g).e_subjsel_m->setText("1");
      QVERIFY(env.select(ui(g).list_subj_nm, 1150000006));
      QCOMPARE(ui(g).e_subjnm->text(), QString("1150000006:比較教育"));
      if (retyped) ui(g).e_subjnm->setText("1150000007:教育人類學");
      env.dialogs.answers = {true};
      kept = retyped ? QStringList{"1150000005", "1150000006"}
                     : QStringList{"1150000005", "1150000007"};
    } else {
      group = first_new_group;
      env.start_adding(basics);
      // Starts with three members so that two are left after the removal, enough for N 2 with M 1.
      for (qlonglong s : {1150000001, 1150000002, 1150000003}) env.pick(s);
      env.type_figures("3", "1", "2");
      QVERIFY(env.select(ui(g).list_subj_nm, 1150000002));
      kept = QStringList{"1150000001", "1150000003"};
    }
    QTest::mouseClick(ui(g).btn_del_nm, Qt::LeftButton);
    // A confirmation is expected only while changing, where a stored member is at stake; while
    // adding, the message of the save comes alone.
    QStringList expected;
    if (mode == "change")
      expected << QString("確定於修改中刪除『%1』之科目?")
                      .arg(retyped ? "1150000007:教育人類學" : "1150000006:比較教育");
    expected << (mode == "change" ? "修改完成!!" : "新增完成!!");
    QCOMPARE(env.dialogs.texts(), expected);
    QCOMPARE(env.stored_members(group), kept);
    QCOMPARE(ui(g).list_subj_nm->count(), 2);
    for (int i = 0; i < 2; ++i)
      QVERIFY(ui(g).list_subj_nm->item(i)->text().startsWith(kept[i] + ":"));
    // The stored N is 2 in both modes, also where 3 was typed before the removal: the save takes
    // the count after the member has gone.
    QCOMPARE(env.count("SELECT subject_n FROM vesk_dbase.rule_subject_selmas "
                       "WHERE subject_selmas_id = ?",
                       {group}),
             2);
    QCOMPARE(ui(g).e_subjnm->text(), QString());
    QCOMPARE(g.subjsel_mode(), EditMode::idle);
  }

  void button_refusals() {
    GroupEnv env;
    env.open();
    GroupScreen& g = env.g;
    // A name is filled in, so the refusal can come only from the missing edit state.
    ui(g).e_subjnm->setText("1150000006:比較教育");
    QTest::mouseClick(ui(g).btn_del_nm, Qt::LeftButton);
    QCOMPARE(env.dialogs.texts(), QStringList{start_editing});
    env.dialogs.clear();
    // Changing a 2-of-3 group: one member less leaves M not below N, so the
    // member goes but nothing is stored.
    QTest::mouseClick(ui(g).sel_btn_upd, Qt::LeftButton);
    // Now the edit state is right and the name is missing, which gives the second kind of refusal.
    ui(g).e_subjnm->clear();
    QTest::mouseClick(ui(g).btn_del_nm, Qt::LeftButton);
    QCOMPARE(env.dialogs.texts(), QStringList{"請點選欲刪除之科目!!"});
    env.dialogs.clear();
    QVERIFY(env.select(ui(g).list_subj_nm, 1150000006));
    env.dialogs.answers = {true};
    QTest::mouseClick(ui(g).btn_del_nm, Qt::LeftButton);
    QCOMPARE(env.dialogs.texts(),
             (QStringList{"確定於修改中刪除『1150000006:比較教育』之科目?", m_below_n}));
    // The member row is gone even though the save was refused, since 2 is not below 2. The screen
    // stays in the changing state, and the group's row still says N 3.
    QCOMPARE(env.stored_members(demo_group), (QStringList{"1150000005", "1150000007"}));
    // "科目名稱" names the entry the list selects now.
    QVERIFY(ui(g).list_subj_nm->currentItem());
    QCOMPARE(ui(g).e_subjnm->text(), ui(g).list_subj_nm->currentItem()->text());
    QCOMPARE(g.subjsel_mode(), EditMode::changing);
    QCOMPARE(env.count("SELECT subject_n FROM vesk_dbase.rule_subject_selmas"), 3);
    // While deleting the group the button leads to the group's confirmation.
    QTest::mouseClick(ui(g).sel_btn_cls, Qt::LeftButton);
    // In the deleting state the button ignores the member named in the field and asks about the
    // whole group. Both remaining members must still be stored and listed afterwards.
    QTest::mouseClick(ui(g).sel_btn_del, Qt::LeftButton);
    env.dialogs.clear();
    ui(g).e_subjnm->setText("1150000005:教育史");
    QTest::mouseClick(ui(g).btn_del_nm, Qt::LeftButton);
    QCOMPARE(env.dialogs.shown.size(), 1);
    QVERIFY(env.dialogs.texts()[0].startsWith("確定要刪除『系統編號:1150000001"));
    QCOMPARE(env.stored_members(demo_group).size(), 2);
    QCOMPARE(ui(g).list_subj_nm->count(), 2);
  }
};

QTEST_MAIN(TestGroupMembers)
#include "test_group_members.moc"
