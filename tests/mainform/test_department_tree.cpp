/*
 * Checks the main window's side panel from the year query to the fetch of a department. A test
 * makes its own session, adds units if it needs special ones, signs in, queries a year and then
 * reads the tree, the session fields and the collected messages. Rows reach the tree in a fixed
 * order, and a unit's place depends on whether its parent is already there when its row comes.
 * Choosing a department sets the working scope and shows the tabs; choosing another kind of unit
 * hides them. Dropped tables bring out the failure paths, and simulated keys and clicks the input
 * paths.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include "datamodule/db_error.h"
#include "mainform/client.h"
#include "mainform_fixture.h"
#include "scope/department_tree.h"
#include "subjects/subject_line_screen.h"
#include "support/scripted_dialogs.h"
#include "ui/color_button.h"

namespace {
// Written as outline() gives it, top to bottom with two spaces per level, so a comparison checks
// each unit's parent and its place among its siblings at once.
const QStringList admin_115{
    "數位學習增能學程",  // its college (電機資訊學院) is not shown
    "國立澄峰大學",           "  師資培育與就業輔導處", "    師資培育學院",
    "      特殊教育學程",     "    教育學院",           "      教育學系碩士班",
    "      教育學系學士班",   "    教育學程中心",       "      幼兒園教育學程",
    "      國民小學教育學程", "      中等學校教育學程",
};
// Lacks three programmes of the 115 tree, so a tree left over from the other year cannot pass for
// this one.
const QStringList admin_114{
    "國立澄峰大學",       "  師資培育與就業輔導處", "    師資培育學院",
    "      特殊教育學程", "    教育學院",           "      教育學系學士班",
    "    教育學程中心",   "      國民小學教育學程", "      中等學校教育學程",
};

// Must run before the year query, which is when the tree is built. parent is the depyr_id of the
// unit above, or 0 for none. dorder is a QVariant so that a test can pass a null.
void add_unit(TestDatabase& db, int id, int year, const QString& name, const QString& type,
              int level, const QVariant& dorder, int parent, const QString& depyr_code,
              const QString& dep_code) {
  db.exec(
      "INSERT INTO academic.tbZT_DEPYEAR (depyr_id, year, dep_name, d_type, dep_level, aa_flag, "
      "dorder, parent, depyr_code, dep_code, location) VALUES (?, ?, ?, ?, ?, 'Y', ?, ?, ?, ?, '')",
      {id, year, name, type, level, dorder, parent, depyr_code, dep_code});
}
}  // namespace

// The year query builds the units a user may maintain into the tree; a click
// on a department makes it the working scope and fetches it.
class TestDepartmentTree : public QObject {
  Q_OBJECT

  struct Session : ScreenFixture {
    // A QVERIFY that fails in here returns from this helper only; the test is marked as failed but
    // goes on with its next line.
    void sign_in(const QString& account) {
      ScreenFixture::sign_in(account, fixture::demo_password(account));
      QVERIFY(dialogs.texts().isEmpty());
    }
    void query(const QString& year) { query_year(year); }
    void click(const QString& caption) { fetch_unit(caption); }
  };

 private slots:
  void trees_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QStringList>("outline");
    QTest::newRow("administrator, 115") << "curric"
                                        << "115" << admin_115;
    QTest::newRow("administrator, 114") << "curric"
                                        << "114" << admin_114;
    // Their departments' centre is not assigned to them: both stand at the top.
    QTest::newRow("department user, 115")
        << "deptuser"
        << "115" << QStringList{"國民小學教育學程", "中等學校教育學程"};
    QTest::newRow("department user, 114") << "deptuser"
                                          << "114" << QStringList{"中等學校教育學程"};
  }
  void trees() {
    QFETCH(QString, account);
    QFETCH(QString, year);
    QFETCH(QStringList, outline);
    Session s;
    s.sign_in(account);
    // Counting starts after the sign-in, so the 1 below is the year query alone: the whole tree
    // comes from a single statement, not from one per unit.
    s.client.dm.reset_statement_count();
    s.query(year);
    QCOMPARE(s.client.dm.statement_count(), 1);
    QVERIFY(s.dialogs.texts().isEmpty());
    QCOMPARE(fixture::outline(ui(s.w).tr_), outline);
    QCOMPARE(s.client.session.cur_rule_year, year);
    QVERIFY(ui(s.w).tr_->topLevelItem(0)->isExpanded());
    // Only the first top-level node is opened. The loop has work where several units stand at the
    // top, as for the administrator in 115; in 114 the university stands there alone.
    for (int i = 1; i < ui(s.w).tr_->topLevelItemCount(); ++i)
      QVERIFY(!ui(s.w).tr_->topLevelItem(i)->isExpanded());
  }

  void node_data_comes_from_its_row() {
    Session s;
    s.sign_in("curric");
    s.query("115");
    const auto unit =
        DepartmentTree::node_data(fixture::node_named(ui(s.w).tr_, "中等學校教育學程"));
    // A node may carry no unit, so the result is tested before its fields are read.
    QVERIFY(unit);
    QCOMPARE(unit->depyr_id, 1151001);
    QCOMPARE(unit->parent, 1150120);
    QCOMPARE(unit->dep_level, 4);
    QCOMPARE(unit->d_type, QString("B"));
    QCOMPARE(unit->depyr_code, QString("115EP01"));
    QCOMPARE(unit->dep_code, QString("EP__"));
    QCOMPARE(unit->dep_name, QString("中等學校教育學程"));
  }

  // Siblings are not simply appended. Types C and D go to the end as they arrive, while a
  // programme of type B goes in front of what is already there. So 院一, 院二 and 中心 keep their order,
  // 學程甲 is put before 處一, and 學程乙, the last to arrive, ends up first.
  void colleges_follow_their_siblings_and_other_units_go_first() {
    Session s;
    add_unit(s.db, 1200001, 120, "總校", "X", 1, 10, 0, "120CB00", "CBTH");
    add_unit(s.db, 1200010, 120, "處一", "Y", 2, 10, 1200001, "120TH00", "TH__");
    add_unit(s.db, 1200020, 120, "院一", "C", 2, 10, 1200001, "120TC00", "TC__");
    add_unit(s.db, 1200030, 120, "院二", "C", 2, 20, 1200001, "120ET00", "ETH_");
    add_unit(s.db, 1200040, 120, "中心", "D", 2, 30, 1200001, "120EP00", "EP__");
    add_unit(s.db, 1200050, 120, "學程甲", "B", 2, 10, 1200001, "120EP01", "EP__");
    add_unit(s.db, 1200060, 120, "學程乙", "B", 2, 20, 1200001, "120EP02", "EP__");
    s.sign_in("curric");
    s.query("120");
    // Rows arrive as 處一, 院一, 院二, 中心, 學程甲, 學程乙 (by type order, then dorder).
    QCOMPARE(fixture::outline(ui(s.w).tr_),
             (QStringList{"總校", "  學程乙", "  學程甲", "  處一", "  院一", "  院二", "  中心"}));
  }

  // The tree is built in one pass and a placed unit is not moved later. 學程丙 (level 2) comes before
  // its parent 院丙 (level 3), finds no node for it and stays at the top. 學程丁 has the same parent
  // but level 4, so it comes after 院丙 and is hung below it.
  void a_unit_whose_parent_comes_after_it_stands_at_the_top() {
    Session s;
    add_unit(s.db, 1200001, 120, "總校", "X", 1, 10, 0, "120CB00", "CBTH");
    // Its parent has a deeper level, so the rows bring the unit first.
    add_unit(s.db, 1200050, 120, "學程丙", "B", 2, 10, 1200020, "120EP01", "EP__");
    add_unit(s.db, 1200020, 120, "院丙", "C", 3, 10, 1200001, "120TC00", "TC__");
    add_unit(s.db, 1200060, 120, "學程丁", "B", 4, 10, 1200020, "120EP02", "EP__");
    s.sign_in("curric");
    s.query("120");
    QCOMPARE(fixture::outline(ui(s.w).tr_),
             (QStringList{"學程丙", "總校", "  院丙", "    學程丁"}));
  }

  void units_without_an_order_come_first() {
    Session s;
    // A null that still has the type int, so the column is bound as NULL and not as 0. Databases
    // differ in where they sort NULL, so the order has to be the same on both.
    const QVariant none(QMetaType(QMetaType::Int));
    add_unit(s.db, 1200001, 120, "總校", "X", 1, 10, 0, "120CB00", "CBTH");
    add_unit(s.db, 1200020, 120, "院甲", "C", 2, 10, 1200001, "120TC00", "TC__");
    add_unit(s.db, 1200030, 120, "院乙", "C", 2, none, 1200001, "120ET00", "ETH_");
    add_unit(s.db, 1200050, 120, "學程甲", "B", 2, 10, 1200001, "120EP01", "EP__");
    add_unit(s.db, 1200060, 120, "學程乙", "B", 2, none, 1200001, "120EP02", "EP__");
    s.sign_in("curric");
    s.query("120");
    // Rows arrive as 院乙, 院甲, 學程乙, 學程甲 on either database.
    QCOMPARE(fixture::outline(ui(s.w).tr_),
             (QStringList{"總校", "  學程甲", "  學程乙", "  院乙", "  院甲"}));
  }

  void no_units_empties_the_tree_with_a_message_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("year");
    QTest::newRow("department user, year without assignment") << "deptuser"
                                                              << "113";
    QTest::newRow("year that is not a number") << "curric"
                                               << "next";
    QTest::newRow("empty year box") << "curric"
                                    << "";
  }
  void no_units_empties_the_tree_with_a_message() {
    QFETCH(QString, account);
    QFETCH(QString, year);
    Session s;
    s.sign_in(account);
    // Fills the tree first, so that the empty tree below is the work of the second query.
    s.query("115");
    QVERIFY(ui(s.w).tr_->topLevelItemCount() > 0);
    s.query(year);
    QCOMPARE(s.dialogs.texts(), QStringList{"無助理權限資料!!請洽課務組!!"});
    QCOMPARE(ui(s.w).tr_->topLevelItemCount(), 0);
    // The session takes the year as it was typed, even when it is empty, no number or brings no
    // units.
    QCOMPARE(s.client.session.cur_rule_year, year);
  }

  void typed_year_stays_text_and_never_joins_the_year_list() {
    Session s;
    Tf_mirado& w = s.w;
    w.show();
    // Simulated keys need a window that is really on screen, so the test waits for it before
    // typing.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    s.sign_in("curric");
    for (const QString typed : {"abc", " 114", "114 "}) {
      ui(w).e_rule_year->lineEdit()->selectAll();
      QTest::keyClicks(ui(w).e_rule_year->lineEdit(), typed);
      QTest::keyClick(ui(w).e_rule_year->lineEdit(), Qt::Key_Return);
      QCOMPARE(ui(w).e_rule_year->currentText(), typed);
      // By default an editable QComboBox adds the typed text to its list on Return. Here the list
      // must stay at the 20 years from 115 down to 96.
      QCOMPARE(fixture::items(ui(w).e_rule_year), fixture::years_down_from(115));
    }
    // The space before the number does not matter to the query: it brings the 114 tree, though the
    // box keeps the text as typed.
    s.query(" 114");
    QCOMPARE(fixture::outline(ui(s.w).tr_), admin_114);
    QCOMPARE(fixture::items(ui(w).e_rule_year), fixture::years_down_from(115));
  }

  // The open screens work on the year of the last fetch; a query of another
  // year ends that scope until a department of the new tree is clicked.
  void year_query_after_a_fetch_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("tabs_stay");
    QTest::newRow("department user, another year") << "deptuser"
                                                   << "114" << false;
    QTest::newRow("administrator, another year") << "curric"
                                                 << "114" << false;
    QTest::newRow("administrator, the same year again") << "curric"
                                                        << "115" << true;
  }
  void year_query_after_a_fetch() {
    QFETCH(QString, account);
    QFETCH(QString, year);
    QFETCH(bool, tabs_stay);
    Session s;
    Tf_mirado& w = s.w;
    s.sign_in(account);
    s.query("115");
    s.click("中等學校教育學程");
    for (QWidget* tab : {ui(w).Tab_program, ui(w).Tab_bs, ui(w).Tab_prt})
      QVERIFY(w.is_tab_visible(tab));

    s.query(year);
    QVERIFY(s.dialogs.texts().isEmpty());
    QCOMPARE(s.client.session.cur_rule_year, year);
    // Another year hides the three tabs, since their data belongs to the old scope; the same year
    // again leaves them open.
    for (QWidget* tab : {ui(w).Tab_program, ui(w).Tab_bs, ui(w).Tab_prt})
      QCOMPARE(w.is_tab_visible(tab), tabs_stay);
    QVERIFY(!w.is_tab_visible(ui(w).Tab_login));

    s.click("中等學校教育學程");  // the unit of the new tree opens by the rights of its year
    // Rights go by year: the department user maintains this programme in 115 but not in 114, where
    // the program tab stays hidden and only the print tab is certain to show. The administrator
    // maintains it in both.
    const bool maintain = account == "curric" || year == "115";
    QCOMPARE(s.client.session.cur_depyr_code, year + "EP01");
    QCOMPARE(w.is_tab_visible(ui(w).Tab_program), maintain);
    QVERIFY(w.is_tab_visible(ui(w).Tab_prt));
  }

  void failing_query_keeps_the_tree() {
    Session s;
    s.sign_in("curric");
    s.query("115");
    // The year query needs this table, so the next query fails in the database after the 115 tree
    // is already in place.
    s.db.admin().execute_direct("DROP TABLE academic.tbZT_DEPYEAR_DTYPE");
    s.query("114");
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown[0].kind, Dialogs::Kind::error);
    QCOMPARE(fixture::outline(ui(s.w).tr_), admin_115);
    // The year changes even though the query fails, so the session says 114 while the tree still
    // shows the units of 115.
    QCOMPARE(s.client.session.cur_rule_year, QString("114"));
  }

  void second_query_replaces_the_tree() {
    Session s;
    s.sign_in("curric");
    s.query("115");
    s.query("114");
    QCOMPARE(fixture::outline(ui(s.w).tr_), admin_114);
    // 1150120 is the id of the centre in the 115 tree; finding no node for it shows that the old
    // nodes are gone and not just hidden.
    QVERIFY(!DepartmentTree::find_parent(ui(s.w).tr_, 1150120));
  }

  void find_parent_takes_the_first_node_in_flat_order() {
    QTreeWidget tree;
    // The unit is stored under Qt::UserRole in column 0, where the lookup reads it. The returned
    // node has no owner until the caller adds it to the tree.
    auto unit_node = [](int id, const QString& caption) {
      Tnodedata unit;
      unit.depyr_id = id;
      unit.dep_name = caption;
      auto* node = new QTreeWidgetItem(QStringList{caption});
      node->setData(0, Qt::UserRole, QVariant::fromValue(unit));
      return node;
    };
    auto* plain = new QTreeWidgetItem(QStringList{"no data"});
    tree.addTopLevelItem(plain);
    QTreeWidgetItem* first = unit_node(7, "first");
    tree.addTopLevelItem(first);
    QTreeWidgetItem* child = unit_node(9, "child");
    first->addChild(child);
    // A second node with id 9. The search goes depth first, so it must meet the child of "first"
    // before this one.
    tree.addTopLevelItem(unit_node(9, "later top-level"));
    QCOMPARE(DepartmentTree::find_parent(&tree, 9), child);  // children right after their parent
    QCOMPARE(DepartmentTree::find_parent(&tree, 7), first);
    // 0 is also the parent value of a unit that has no parent, so a node without data must not be
    // taken for a unit with id 0.
    QCOMPARE(DepartmentTree::find_parent(&tree, 0), nullptr);  // the plain node has no unit
    QCOMPARE(DepartmentTree::find_parent(&tree, 8), nullptr);
    DepartmentTree::clear_nodes(&tree);
    QCOMPARE(tree.topLevelItemCount(), 0);
  }

  // The status text has three parts split by colons: department code, department-year code and the
  // user's name. The test takes the first two apart to check the session as well.
  void click_on_a_department_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("boxes");  // college, department, class
    QTest::addColumn<QString>("status");
    QTest::newRow("under a centre")
        << "curric"
        << "中等學校教育學程" << QStringList{"教育學程中心", "教育學程中心", "中等學校教育學程"}
        << "EP__:115EP01:陳美玲";
    QTest::newRow("under a college")
        << "curric"
        << "教育學系學士班" << QStringList{"教育學院", "教育學院", "教育學系學士班"}
        << "ETH_:115ET01:陳美玲";
    // The college is not in the tree, yet its name must appear in the boxes, so a missing parent
    // node may not leave them empty.
    QTest::newRow("parent not shown in the tree")
        << "curric"
        << "數位學習增能學程" << QStringList{"電機資訊學院", "電機資訊學院", "數位學習增能學程"}
        << "TC__:115TC02:陳美玲";
    QTest::newRow("parent not assigned to the user")
        << "deptuser"
        << "中等學校教育學程" << QStringList{"教育學程中心", "教育學程中心", "中等學校教育學程"}
        << "EP__:115EP01:林志明";
    QTest::newRow("empty scope of the user")
        << "deptuser"
        << "國民小學教育學程" << QStringList{"教育學程中心", "教育學程中心", "國民小學教育學程"}
        << "EP__:115EP02:林志明";
    // Under a college or a centre both upper boxes show the parent, even if it has units above it.
    // Under an office they differ: the department box shows the office and the college box the
    // unit above the office.
    QTest::newRow("under an office, with its university above")
        << "curric"
        << "師培處學程" << QStringList{"國立澄峰大學", "師資培育與就業輔導處", "師培處學程"}
        << "TH__:115TH01:陳美玲";
    // With no parent the college box is empty and the unit stands in for its own department.
    QTest::newRow("no parent at all")
        << "curric"
        << "獨立學程" << QStringList{"", "獨立學程", "獨立學程"} << "EP__:115EP09:陳美玲";
  }
  void click_on_a_department() {
    QFETCH(QString, account);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    QFETCH(QString, status);
    Session s;
    add_unit(s.db, 1151041, 115, "師培處學程", "B", 3, 40, 1150010, "115TH01", "TH__");
    add_unit(s.db, 1151051, 115, "獨立學程", "B", 4, 90, 0, "115EP09", "EP__");
    s.sign_in(account);
    s.query("115");
    s.click(caption);
    QVERIFY(s.dialogs.texts().isEmpty());
    Tf_mirado& w = s.w;
    QCOMPARE((QStringList{ui(w).login_college->currentText(), ui(w).login_dep->currentText(),
                          ui(w).login_class->currentText()}),
             boxes);
    // The box holds just the department of the chosen unit, not a list to pick from.
    QCOMPARE(ui(w).login_dep->count(), 1);
    const QStringList scope = status.split(':');
    QCOMPARE(s.client.session.cur_dep_id, scope[0]);
    QCOMPARE(s.client.session.cur_depyr_code, scope[1]);
    QCOMPARE(s.client.session.cur_rule_year, QString("115"));
    QCOMPARE(w.status_text(1), status);
    QVERIFY(!ui(w).Page_bs->isHidden());
    for (QWidget* tab : {ui(w).Tab_program, ui(w).Tab_bs, ui(w).Tab_prt})
      QVERIFY(w.is_tab_visible(tab));
    QCOMPARE(ui(w).Page_bs->currentWidget(), ui(w).Tab_program);
    QCOMPARE(ui(w).subject_lines->det_maintainer(), true);
  }

  void click_on_a_unit_that_is_not_a_department_hides_the_tabs() {
    Session s;
    s.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.w));
    s.sign_in("curric");
    s.query("115");
    s.click("中等學校教育學程");
    // Lets the layout settle, as the geometry read next is what the later comparison relies on.
    QCoreApplication::processEvents();
    const QRect top_panel = ui(s.w).p_get->geometry();
    // Set to the opposite of what a reset leaves, so that finding it true again below shows that
    // the resets ran for this click too.
    SubjectLineProbe::set_maintainer(*ui(s.w).subject_lines, false);
    s.click("教育學院");
    QVERIFY(ui(s.w).Page_bs->isHidden());
    QCoreApplication::processEvents();                       // the window lays itself out again
    QCOMPARE(ui(s.w).p_get->geometry(), top_panel);          // stays at the top, as high as before
    QCOMPARE(s.client.session.cur_dep_id, QString("EP__"));  // kept
    // Only the department-year code is emptied. The department code and the status line keep the
    // last fetched department.
    QCOMPARE(s.client.session.cur_depyr_code, QString(""));
    QCOMPARE(ui(s.w).subject_lines->det_maintainer(), true);  // the resets ran
    QCOMPARE(s.w.status_text(1), QString("EP__:115EP01:陳美玲"));
    s.click("特殊教育學程");
    QVERIFY(!ui(s.w).Page_bs->isHidden());
    QCOMPARE(s.client.session.cur_depyr_code, QString("115TC01"));
    QVERIFY(s.dialogs.texts().isEmpty());
  }

  // An error of the fetch ends the click: the status line keeps the last scope.
  void failing_fetch_ends_the_click() {
    Session s;
    s.sign_in("curric");
    s.query("115");
    s.click("中等學校教育學程");
    s.db.admin().execute_direct("DROP TABLE vesk_dbase.rule_basic_definition");
    ui(s.w).tr_->setCurrentItem(fixture::node_named(ui(s.w).tr_, "國民小學教育學程"));
    // trClick is called directly and not through a simulated click, so the exception reaches the
    // macro without passing through Qt's event handling.
    QVERIFY_THROWS_EXCEPTION(DbError, ui(s.w).tr_->trClick());
    // The scope is set before the fetch and the status line only after it, so a failed fetch
    // leaves the new code here and the old one in the status line.
    QCOMPARE(s.client.session.cur_depyr_code, QString("115EP02"));
    QCOMPARE(s.w.status_text(1), QString("EP__:115EP01:陳美玲"));
  }

  void keys_in_the_side_panel() {
    Session s;
    Tf_mirado& w = s.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    s.sign_in("curric");
    // Enter in the year box runs the year query.
    ui(w).e_rule_year->setCurrentText("114");
    QTest::keyClick(ui(w).e_rule_year->lineEdit(), Qt::Key_Return);
    QCOMPARE(fixture::outline(ui(w).tr_), admin_114);
    ui(w).e_rule_year->setCurrentText("115");
    // Return and the keypad's Enter are different key codes in Qt, so both are tried.
    QTest::keyClick(ui(w).e_rule_year->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(fixture::outline(ui(w).tr_), admin_115);
    QVERIFY(s.dialogs.texts().isEmpty());

    // Arrow keys pass over nodes in collapsed branches, so the whole tree is opened for the steps
    // below to land where they should.
    ui(w).tr_->expandAll();
    ui(w).tr_->setFocus();
    QSignalSpy fetched(ui(w).tr_, &DepartmentTree::department_chosen);
    // Arrow keys: the node they rest on is fetched, once.
    ui(w).tr_->setCurrentItem(fixture::node_named(ui(w).tr_, "幼兒園教育學程"));
    QTest::keyClick(ui(w).tr_, Qt::Key_Down);
    QTest::keyClick(ui(w).tr_, Qt::Key_Down);
    // Moves are fetched after a delay. Two steps down lead from 幼兒園教育學程 over 國民小學教育學程 to 中等學校教育學程,
    // and only the last is fetched, as 115EP01.
    QCOMPARE(fetched.count(), 0);
    QTRY_COMPARE(fetched.count(), 1);
    QCOMPARE(s.client.session.cur_depyr_code, QString("115EP01"));
    QCOMPARE(w.status_text(1), QString("EP__:115EP01:陳美玲"));
    // Waits past the delay to show that the node passed on the way is not fetched late.
    QTest::qWait(400);
    QCOMPARE(fetched.count(), 1);

    // Enter and Space fetch the node at once; a move still pending is dropped.
    QTest::keyClick(ui(w).tr_, Qt::Key_Up);
    // Comes while the move up to 115EP02 is still waiting. The count goes to 2 at once and must
    // still be 2 after the wait, so the waiting fetch does not run as well.
    QTest::keyClick(ui(w).tr_, Qt::Key_Return);
    QCOMPARE(fetched.count(), 2);
    QCOMPARE(s.client.session.cur_depyr_code, QString("115EP02"));
    QTest::qWait(400);
    QCOMPARE(fetched.count(), 2);
    ui(w).tr_->setCurrentItem(fixture::node_named(ui(w).tr_, "特殊教育學程"));
    QTest::keyClick(ui(w).tr_, Qt::Key_Space);
    QCOMPARE(fetched.count(), 3);
    QCOMPARE(w.status_text(1), QString("TC__:115TC01:陳美玲"));
    QVERIFY(w.is_tab_visible(ui(w).Tab_program));

    // Onto a unit that is not a department: the tab area goes, nothing is fetched.
    QTest::keyClick(ui(w).tr_, Qt::Key_Up);
    // One step up from 特殊教育學程 is its college, 師資培育學院. The change comes after the same delay, so
    // the check polls instead of looking once.
    QTRY_VERIFY(ui(w).Page_bs->isHidden());
    QCOMPARE(fetched.count(), 3);
    QVERIFY(s.dialogs.texts().isEmpty());
  }

  void mouse_clicks_in_the_tree() {
    Session s;
    Tf_mirado& w = s.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    s.sign_in("curric");
    s.query("115");
    ui(w).tr_->expandAll();
    QTreeWidgetItem* node = fixture::node_named(ui(w).tr_, "特殊教育學程");
    // Brings the node into view, since a click at its rectangle reaches it only inside the visible
    // part.
    ui(w).tr_->scrollToItem(node);
    QTest::mouseClick(ui(w).tr_->viewport(), Qt::LeftButton, {},
                      ui(w).tr_->visualItemRect(node).center());
    QCOMPARE(s.client.session.cur_depyr_code, QString("115TC01"));
    QCOMPARE(w.status_text(1), QString("TC__:115TC01:陳美玲"));

    // The expand button keeps the selection: the click fetches that node again.
    s.client.session.cur_depyr_code.clear();
    // Emptied together with the session's code, so both can be filled again only by a new fetch
    // and not by what the first click left.
    ui(w).named<QLabel>("sb1_panel1")->clear();
    QTreeWidgetItem* college = fixture::node_named(ui(w).tr_, "教育學院");
    const QRect row = ui(w).tr_->visualItemRect(college);
    QTest::mouseClick(ui(w).tr_->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() - ui(w).tr_->indentation() / 2, row.center().y()));
    QVERIFY(!college->isExpanded());
    // The collapsed college is not the parent of the selected node, so the node stays visible and
    // selected, and it is this node that the click fetches.
    QCOMPARE(ui(w).tr_->selectedItems(), QList<QTreeWidgetItem*>{node});
    QCOMPARE(s.client.session.cur_depyr_code, QString("115TC01"));
    QCOMPARE(w.status_text(1), QString("TC__:115TC01:陳美玲"));
  }
};

QTEST_MAIN(TestDepartmentTree)
#include "test_department_tree.moc"
