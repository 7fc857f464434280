/*
 * Runs the fetch of a year and department through the main window and compares the messages,
 * session fields and tabs it leaves. The rights, failing-load and input cases start from Fetching,
 * which sets the session by hand and leaves the tabs in a state that a fetch has to change. The
 * logout and demo cases build a Client on the demo database and go through sign-in and the
 * department tree instead. Expected values stand in the data functions next to the inputs, so a
 * new combination needs just another row.
 */
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include "mainform/client.h"
#include "mainform_fixture.h"
#include "scope/department_tree.h"
#include "support/scripted_dialogs.h"
#include "ui/color_button.h"

// The fetch of a working scope with its rights decision, and the logout.
class TestScopeFetch : public QObject {
  Q_OBJECT

  // Signed in as the administrator, with a department chosen the way the tree
  // click leaves it; the session fields are each case's.
  struct Fetching : ScreenFixture {
    Fetching() {
      // Connects directly, without the sign-in panel, which is why the session fields are filled
      // by hand here and in the cases.
      QVERIFY(client.dm.connect_server("curric", fixture::curric_pw));
      // The year that the chosen one is measured against; the message about another year quotes
      // it.
      client.session.plan_year = 115;
      client.session.cur_dep_id = "EP__";
      client.session.cur_depyr_code = "115EP01";
      // The fetch refuses an empty department. The first item added to an empty box becomes the
      // current one, so this is enough to pass.
      ui(w).login_dep->addItem("教育學程中心");
      ui(w).set_tab_visible(ui(w).Tab_login, false);
      // These three start out opposite to the expected result: the fetch has to close
      // Tab_bs_pre_subj, bring Tab_program to the front for a user who may maintain, and go back
      // from tab_bs_det to tab_bs_mas.
      ui(w).set_tab_visible(ui(w).Tab_bs_pre_subj, true);
      ui(w).Page_bs->setCurrentWidget(ui(w).Tab_prt);
      ui(w).desg_bs_page->setCurrentWidget(ui(w).tab_bs_det);
    }
  };

 private slots:
  void rights_data() {
    // Text and not a bool, because there are three inputs, "true", "false" and empty, which
    // admin_flag turns into the session's value.
    QTest::addColumn<QString>("user_is_admin");
    QTest::addColumn<QString>("plan_control");
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("maintain");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("show1_visible");
    QTest::addColumn<QString>("show1_text");
    const QString notice = "課務組尚未開放維護權限，目前僅有報表查詢功能!!";
    // Stands for a show1 that the fetch did not write at all, as distinct from one it emptied.
    const QString untouched = "(untouched)";
    QTest::newRow("department user, planning year, open")
        << "false"
        << "ON"
        << "115" << true << "" << true << untouched;
    // Another year with planning open: a message names both years, and show1 is hidden and
    // emptied.
    QTest::newRow("department user, a year before")
        << "false"
        << "ON"
        << "114" << false
        << "目前規劃年為115年，您取出的資料為114年；\n\r因此僅有報表查詢功能，請確認!!" << false
        << "";
    // Planning closed for the right year: no dialog, just the notice in show1.
    QTest::newRow("department user, planning closed") << "false"
                                                      << "OFF"
                                                      << "115" << false << "" << true << notice;
    // Both reasons apply, and both are told: the dialog for the year and the notice for the closed
    // planning.
    QTest::newRow("department user, another year, planning closed")
        << "false"
        << "OFF"
        << "114" << false
        << "目前規劃年為115年，您取出的資料為114年；\n\r因此僅有報表查詢功能，請確認!!" << true
        << notice;
    QTest::newRow("administrator, another year, planning closed")
        << "true"
        << "OFF"
        << "114" << true << "" << true << untouched;
    QTest::newRow("no role, another year, planning closed")
        << ""
        << "OFF"
        << "114" << true << "" << true << untouched;
    // The year is compared as text, so " 115" is not 115, and the message quotes it with its
    // space.
    QTest::newRow("department user, year with a leading space")
        << "false"
        << "ON"
        << " 115" << false
        << "目前規劃年為115年，您取出的資料為 115年；\n\r因此僅有報表查詢功能，請確認!!" << false
        << "";
    // The value is matched in its exact case: "off" does not close planning as "OFF" does.
    QTest::newRow("department user, planning control in lower case")
        << "false"
        << "off"
        << "115" << true << "" << true << untouched;
  }
  void rights() {
    QFETCH(QString, user_is_admin);
    QFETCH(QString, plan_control);
    QFETCH(QString, year);
    QFETCH(bool, maintain);
    QFETCH(QString, message);
    QFETCH(bool, show1_visible);
    QFETCH(QString, show1_text);
    Fetching f;
    Tf_mirado& w = f.w;
    f.client.session.user_is_admin = admin_flag(user_is_admin);
    f.client.session.plan_control = plan_control;
    // Has to be the same text as untouched in rights_data, or the rows that expect no write would
    // fail.
    ui(w).show1->setText("(untouched)");
    ui(w).e_rule_year->setCurrentText(year);

    // Calls the handler itself; failing_load takes the way through the button.
    w.btn_getClick();

    QCOMPARE(f.dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Set to the text of the box as it stands, leading space included, and also when the user gets
    // reports only.
    QCOMPARE(f.client.session.cur_rule_year, year);
    QCOMPARE(w.is_tab_visible(ui(w).Tab_program), maintain);
    QCOMPARE(w.is_tab_visible(ui(w).Tab_bs), maintain);
    QVERIFY(w.is_tab_visible(ui(w).Tab_prt));
    QVERIFY(!w.is_tab_visible(ui(w).Tab_login));
    QCOMPARE(ui(w).Page_bs->currentWidget(), maintain ? ui(w).Tab_program : ui(w).Tab_prt);
    // The window is not shown in this case, so isVisible would be false throughout. isVisibleTo
    // asks whether the label would show if Tab_prt did.
    QCOMPARE(ui(w).show1->isVisibleTo(ui(w).Tab_prt), show1_visible);
    QCOMPARE(ui(w).show1->text(), show1_text);
    QVERIFY(!w.is_tab_visible(ui(w).Tab_bs_pre_subj));
    QVERIFY(w.is_tab_visible(ui(w).tab_bs_mas));
    QVERIFY(w.is_tab_visible(ui(w).TabSheet1));
    QCOMPARE(ui(w).desg_bs_page->currentWidget(), ui(w).tab_bs_mas);
    QVERIFY(ui(w).desg_bs_page->isVisibleTo(ui(w).Tab_bs));
  }

  // A load that fails ends the fetch; the maintenance tabs it opened early stay
  // only for a user who may maintain this year.
  void failing_load_data() {
    QTest::addColumn<QString>("user_is_admin");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("maintain");
    QTest::newRow("administrator, header fails") << "true"
                                                 << "114"
                                                 << "rule_basic_definition" << true;
    QTest::newRow("department user, planning year, header fails")
        << "false"
        << "115"
        << "rule_basic_definition" << true;
    QTest::newRow("department user, another year, header fails")
        << "false"
        << "114"
        << "rule_basic_definition" << false;
    // The header table is still there in this row, so the fetch breaks at a different load than in
    // the rows above.
    QTest::newRow("department user, another year, programs fail") << "false"
                                                                  << "114"
                                                                  << "rule_program_basic" << false;
  }
  void failing_load() {
    QFETCH(QString, user_is_admin);
    QFETCH(QString, year);
    QFETCH(QString, table);
    QFETCH(bool, maintain);
    Fetching f;
    Tf_mirado& w = f.w;
    f.client.session.user_is_admin = admin_flag(user_is_admin);
    // With planning open, the year is the one thing left that can take the maintenance tabs from a
    // department user.
    f.client.session.plan_control = "ON";
    ui(w).e_rule_year->setCurrentText(year);
    // Dropped after the fixture has connected: the connection itself stays good and the queries on
    // this table fail.
    f.db.admin().execute_direct("DROP TABLE vesk_dbase." + table);

    ui(w).btn_get->click();

    // Exactly one dialog, the error. For a department user on 114 this also means that the message
    // about the other year is not shown on top of it.
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].kind, Dialogs::Kind::error);
    // The year is already in the session when the load fails, and it is not taken back.
    QCOMPARE(f.client.session.cur_rule_year, year);
    QCOMPARE(w.is_tab_visible(ui(w).Tab_program), maintain);
    QCOMPARE(w.is_tab_visible(ui(w).Tab_bs), maintain);
    QVERIFY(w.is_tab_visible(ui(w).Tab_prt));
    QVERIFY(!w.is_tab_visible(ui(w).Tab_bs_pre_subj));
  }

  void input_checks_data() {
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty year box") << ""
                                    << "教育學程中心"
                                    << "請填寫『課規年度』!!";
    QTest::newRow("empty department") << "115"
                                      << ""
                                      << "院系別不可空白，請確認!!";
    // The year is checked first, and the first failing check ends the fetch: one message, not two.
    QTest::newRow("both empty") << ""
                                << ""
                                << "請填寫『課規年度』!!";
  }
  void input_checks() {
    QFETCH(QString, year);
    QFETCH(QString, department);
    QFETCH(QString, message);
    Fetching f;
    Tf_mirado& w = f.w;
    // An administrator gets no message about rights, so the text compared below can come from the
    // input checks alone.
    f.client.session.user_is_admin = true;
    // Differs from the 115 in the data rows, so a year taken over in spite of the refusal would
    // show.
    f.client.session.cur_rule_year = "114";
    // Removes the department that Fetching put in; the empty case is a box without items.
    ui(w).login_dep->clear();
    if (!department.isEmpty()) ui(w).login_dep->addItem(department);
    ui(w).e_rule_year->setCurrentText(year);
    w.btn_getClick();
    QCOMPARE(f.dialogs.texts(), QStringList{message});
    QCOMPARE(f.client.session.cur_rule_year, QString("114"));
    QCOMPARE(f.client.session.cur_depyr_code, QString("115EP01"));
    for (QWidget* tab : {ui(w).Tab_program, ui(w).Tab_bs, ui(w).Tab_prt})
      QVERIFY(!w.is_tab_visible(tab));
    // Still open as Fetching left it, although a fetch that goes through closes it: the refusal
    // comes before any tab is touched.
    QVERIFY(w.is_tab_visible(ui(w).Tab_bs_pre_subj));
  }

  void logout_returns_to_the_sign_in_tab() {
    TestDatabase db(TestDatabase::Content::demo);
    ScriptedDialogs dialogs;
    // Declared last, so the client is destroyed before the dialogs and the database it was built
    // with.
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    // The window is really shown here, because the checks below use isVisible.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fixture::sign_in(w, "curric", fixture::curric_pw);
    ui(w).btn_supper->click();
    ui(w).tr_->setCurrentItem(fixture::node_named(ui(w).tr_, "中等學校教育學程"));
    // trClick acts on the current item, so setCurrentItem has to come first.
    ui(w).tr_->trClick();
    QVERIFY(w.is_tab_visible(ui(w).Tab_program));
    // Leaves Page_bs hidden on purpose, so that finding it visible afterwards is the work of the
    // logout.
    ui(w).tr_->setCurrentItem(fixture::node_named(ui(w).tr_, "教育學院"));
    ui(w).tr_->trClick();  // not a department: the tab area goes
    QVERIFY(!ui(w).Page_bs->isVisible());
    // The status still names the unit fetched before, which gives the logout something to clear.
    QCOMPARE(w.status_text(1), QString("EP__:115EP01:陳美玲"));
    // Attached after the sign-in, so codes drawn earlier do not count; the logout has to draw
    // exactly one.
    QSignalSpy redrawn(ui(w).sign_in->Captchar, &PictureCode::code_changed);

    ui(w).btn_out->click();

    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(ui(w).Page_bs->isVisible());
    QVERIFY(w.is_tab_visible(ui(w).Tab_login));
    QCOMPARE(ui(w).Page_bs->currentWidget(), ui(w).Tab_login);
    QVERIFY(ui(w).sign_in->widget.isVisible());
    for (QWidget* tab : {ui(w).Tab_program, ui(w).Tab_bs, ui(w).Tab_prt})
      QVERIFY(!w.is_tab_visible(tab));
    QVERIFY(!ui(w).p_get->isVisible());
    QVERIFY(!ui(w).p_tr->isVisible());
    QCOMPARE(ui(w).tr_->topLevelItemCount(), 0);
    for (QComboBox* box : {ui(w).login_college, ui(w).login_dep, ui(w).login_class}) {
      QCOMPARE(box->count(), 0);
      QCOMPARE(box->currentText(), QString());
    }
    // The password box is emptied, while the account name stays for the next sign-in.
    QCOMPARE(ui(w).sign_in->e_pwd->text(), QString());
    QCOMPARE(ui(w).sign_in->e_account->text(), QString("curric"));
    QCOMPARE(fixture::items(ui(w).e_rule_year), fixture::years_down_from(115));
    QVERIFY(!client.dm.is_connected());
    // Nothing of the user who left stays on show; the used code is gone.
    QCOMPARE(w.status_text(0), QString("版本:1.0.2.6"));
    QCOMPARE(w.status_text(1), QString());
    QCOMPARE(ui(w).sign_in->edVerifyCode->text(), QString());
    QCOMPARE(redrawn.count(), 1);

    // The next user starts without a scope on show.
    fixture::sign_in(w, "deptuser", fixture::dept_pw);
    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(ui(w).p_get->isVisible());
    // The same window serves the second user, so a scope left over from the first would turn up
    // here or in the three boxes.
    QCOMPARE(w.status_text(1), QString());
    for (QComboBox* box : {ui(w).login_college, ui(w).login_dep, ui(w).login_class})
      QCOMPARE(box->currentText(), QString());
  }

  // The demo's two users from sign-in to a fetched scope, as they would click.
  void demo_users_reach_their_scope_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("administrator") << "curric" << fixture::curric_pw;
    QTest::newRow("department user") << "deptuser" << fixture::dept_pw;
  }
  void demo_users_reach_their_scope() {
    QFETCH(QString, account);
    QFETCH(QString, password);
    TestDatabase db(TestDatabase::Content::demo);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fixture::sign_in(w, account, password);
    // Fills the tree, so it has to come before the search for the node.
    ui(w).btn_supper->click();
    QTreeWidgetItem* node = fixture::node_named(ui(w).tr_, "中等學校教育學程");
    QVERIFY(node);
    // visualItemRect gives viewport coordinates, so the item is first scrolled into view and the
    // click then goes to the viewport, not to the tree widget.
    ui(w).tr_->scrollToItem(node);
    QTest::mouseClick(ui(w).tr_->viewport(), Qt::LeftButton, {},
                      ui(w).tr_->visualItemRect(node).center());
    QVERIFY(dialogs.texts().isEmpty());
    // No fetch button is pressed: the click on the node alone sets the scope and loads it.
    QCOMPARE(client.session.cur_rule_year, QString("115"));
    QCOMPARE(client.session.cur_depyr_code, QString("115EP01"));
    for (QWidget* tab : {ui(w).Tab_program, ui(w).Tab_bs, ui(w).Tab_prt})
      QVERIFY(w.is_tab_visible(tab));
    // Holds for the department user as well, who gets this page when the year is the planning
    // year, 115, and planning is not closed.
    QVERIFY(ui(w).Tab_program->isVisible());
  }
};

QTEST_MAIN(TestScopeFetch)
#include "test_scope_fetch.moc"
