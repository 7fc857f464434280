#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include "mainform/client.h"
#include "scope/department_tree.h"
#include "mainform/scope_fetch.h"
#include "mainform_fixture.h"
#include "support/scripted_dialogs.h"
#include "ui/color_button.h"

// The fetch of a working scope with its rights decision, and the logout.
class TestScopeFetch : public QObject {
  Q_OBJECT

  // Signed in as the administrator, with a department chosen the way the tree
  // click leaves it; the session fields are each case's.
  struct Fetching : ScreenFixture {
    Fetching() {
      QVERIFY(client.dm.connect_server("curric", fixture::curric_pw));
      client.session.plan_year = 115;
      client.session.cur_dep_id = "EP__";
      client.session.cur_depyr_code = "115EP01";
      w.login_dep->addItem("教育學程中心");
      w.set_tab_visible(w.Tab_login, false);
      w.set_tab_visible(w.Tab_bs_pre_subj, true);
      w.Page_bs->setCurrentWidget(w.Tab_prt);
      w.desg_bs_page->setCurrentWidget(w.tab_bs_det);
    }
  };

 private slots:
  void rights_data() {
    QTest::addColumn<QString>("user_is_admin");
    QTest::addColumn<QString>("plan_control");
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("maintain");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("show1_visible");
    QTest::addColumn<QString>("show1_text");
    const QString notice = "課務組尚未開放維護權限，目前僅有報表查詢功能!!";
    const QString untouched = "(untouched)";
    QTest::newRow("department user, planning year, open")
        << "false"
        << "ON"
        << "115" << true << "" << true << untouched;
    QTest::newRow("department user, a year before")
        << "false"
        << "ON"
        << "114" << false
        << "目前規劃年為115年，您取出的資料為114年；\n\r因此僅有報表查詢功能，請確認!!" << false
        << "";
    QTest::newRow("department user, planning closed") << "false"
                                                      << "OFF"
                                                      << "115" << false << "" << true << notice;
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
    QTest::newRow("department user, year with a leading space")
        << "false"
        << "ON"
        << " 115" << false
        << "目前規劃年為115年，您取出的資料為 115年；\n\r因此僅有報表查詢功能，請確認!!" << false
        << "";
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
    w.show1->setText("(untouched)");
    w.e_rule_year->setCurrentText(year);

    w.scope_fetch->btn_getClick();

    QCOMPARE(f.dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(f.client.session.cur_rule_year, year);
    QCOMPARE(w.is_tab_visible(w.Tab_program), maintain);
    QCOMPARE(w.is_tab_visible(w.Tab_bs), maintain);
    QVERIFY(w.is_tab_visible(w.Tab_prt));
    QVERIFY(!w.is_tab_visible(w.Tab_login));
    QCOMPARE(w.Page_bs->currentWidget(), maintain ? w.Tab_program : w.Tab_prt);
    QCOMPARE(w.show1->isVisibleTo(w.Tab_prt), show1_visible);
    QCOMPARE(w.show1->text(), show1_text);
    QVERIFY(!w.is_tab_visible(w.Tab_bs_pre_subj));
    QVERIFY(w.is_tab_visible(w.tab_bs_mas));
    QVERIFY(w.is_tab_visible(w.TabSheet1));
    QCOMPARE(w.desg_bs_page->currentWidget(), w.tab_bs_mas);
    QVERIFY(w.desg_bs_page->isVisibleTo(w.Tab_bs));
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
    f.client.session.plan_control = "ON";
    w.e_rule_year->setCurrentText(year);
    f.db.admin().execute_direct("DROP TABLE vesk_dbase." + table);

    w.btn_get->click();

    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].kind, Dialogs::Kind::error);
    QCOMPARE(f.client.session.cur_rule_year, year);
    QCOMPARE(w.is_tab_visible(w.Tab_program), maintain);
    QCOMPARE(w.is_tab_visible(w.Tab_bs), maintain);
    QVERIFY(w.is_tab_visible(w.Tab_prt));
    QVERIFY(!w.is_tab_visible(w.Tab_bs_pre_subj));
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
    f.client.session.user_is_admin = true;
    f.client.session.cur_rule_year = "114";
    w.login_dep->clear();
    if (!department.isEmpty()) w.login_dep->addItem(department);
    w.e_rule_year->setCurrentText(year);
    w.scope_fetch->btn_getClick();
    QCOMPARE(f.dialogs.texts(), QStringList{message});
    QCOMPARE(f.client.session.cur_rule_year, QString("114"));
    QCOMPARE(f.client.session.cur_depyr_code, QString("115EP01"));
    for (QWidget* tab : {w.Tab_program, w.Tab_bs, w.Tab_prt}) QVERIFY(!w.is_tab_visible(tab));
    QVERIFY(w.is_tab_visible(w.Tab_bs_pre_subj));
  }

  void logout_returns_to_the_sign_in_tab() {
    TestDatabase db(TestDatabase::Content::demo);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fixture::sign_in(w, "curric", fixture::curric_pw);
    w.btn_supper->click();
    w.tr_->setCurrentItem(fixture::node_named(w.tr_, "中等學校教育學程"));
    w.department_tree->trClick();
    QVERIFY(w.is_tab_visible(w.Tab_program));
    w.tr_->setCurrentItem(fixture::node_named(w.tr_, "教育學院"));
    w.department_tree->trClick();  // not a department: the tab area goes
    QVERIFY(!w.Page_bs->isVisible());
    QCOMPARE(w.status_text(1), QString("EP__:115EP01:陳美玲"));
    QSignalSpy redrawn(w.sign_in->Captchar, &PictureCode::code_changed);

    w.btn_out->click();

    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(w.Page_bs->isVisible());
    QVERIFY(w.is_tab_visible(w.Tab_login));
    QCOMPARE(w.Page_bs->currentWidget(), w.Tab_login);
    QVERIFY(w.sign_in->isVisible());
    for (QWidget* tab : {w.Tab_program, w.Tab_bs, w.Tab_prt}) QVERIFY(!w.is_tab_visible(tab));
    QVERIFY(!w.p_get->isVisible());
    QVERIFY(!w.p_tr->isVisible());
    QCOMPARE(w.tr_->topLevelItemCount(), 0);
    for (QComboBox* box : {w.login_college, w.login_dep, w.login_class}) {
      QCOMPARE(box->count(), 0);
      QCOMPARE(box->currentText(), QString());
    }
    QCOMPARE(w.sign_in->e_pwd->text(), QString());
    QCOMPARE(w.sign_in->e_account->text(), QString("curric"));
    QCOMPARE(fixture::items(w.e_rule_year), fixture::years_down_from(115));
    QVERIFY(!client.dm.is_connected());
    // Nothing of the user who left stays on show; the used code is gone.
    QCOMPARE(w.status_text(0), QString("版本:1.0.2.6"));
    QCOMPARE(w.status_text(1), QString());
    QCOMPARE(w.sign_in->edVerifyCode->text(), QString());
    QCOMPARE(redrawn.count(), 1);

    // The next user starts without a scope on show.
    fixture::sign_in(w, "deptuser", fixture::dept_pw);
    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(w.p_get->isVisible());
    QCOMPARE(w.status_text(1), QString());
    for (QComboBox* box : {w.login_college, w.login_dep, w.login_class})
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
    w.btn_supper->click();
    QTreeWidgetItem* node = fixture::node_named(w.tr_, "中等學校教育學程");
    QVERIFY(node);
    w.tr_->scrollToItem(node);
    QTest::mouseClick(w.tr_->viewport(), Qt::LeftButton, {}, w.tr_->visualItemRect(node).center());
    QVERIFY(dialogs.texts().isEmpty());
    QCOMPARE(client.session.cur_rule_year, QString("115"));
    QCOMPARE(client.session.cur_depyr_code, QString("115EP01"));
    for (QWidget* tab : {w.Tab_program, w.Tab_bs, w.Tab_prt}) QVERIFY(w.is_tab_visible(tab));
    QVERIFY(w.Tab_program->isVisible());
  }
};

QTEST_MAIN(TestScopeFetch)
#include "test_scope_fetch.moc"
