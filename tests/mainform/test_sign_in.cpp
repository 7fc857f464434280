/*
 * Drives the sign-in panel of the main window against a demo database and compares what the press
 * leaves behind: messages, title, tabs, year list, focus and session values. The bulk is
 * table-driven: outcomes_data pairs a Setup with an Outcome, and outcomes writes the Setup into
 * the database, settings and panel, presses the button and checks the Outcome. The remaining tests
 * cover what a single press can't show: retrying, keyboard use, a second sign-in after logout and
 * a press during a running one. Database rows and settings are prepared before the press that
 * reads them, and ScriptedDialogs collects the messages.
 */
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include "mainform/client.h"
#include "mainform_fixture.h"
#include "support/scripted_dialogs.h"
#include "ui/color_button.h"

namespace {
// How the picture code is typed.
enum class Code { as_shown, upper_case, padded, wrong };

// What a case changes in the demo data before the sign-in.
struct Setup {
  // The defaults describe a sign-in that succeeds, so a row sets only what it departs from.
  QString account = "curric";
  QString password = fixture::curric_pw;
  Code code = Code::as_shown;
  QString config_version = "1.0.2.6";  // "<none>" removes the row
  QString app_version;                 // the client's own, when not empty
  QString plan_year = "115";
  QString plan_control = "ON";
  bool set_roles = false;
  QStringList roles;         // curric's role rows, when set_roles
  bool unreachable = false;  // a closed port, or no embedded database files
};

// What must hold after the press; the defaults are those of the office administrator signing in
// with an untouched Setup.
struct Outcome {
  QStringList messages;
  // Kept apart from connected because a check can fail after the database has accepted the login:
  // the login tab then stays while the connection is open.
  bool signed_in = true;
  bool connected = true;
  // Also expected for refusals later than the picture check, so the title changes as soon as that
  // check has passed.
  QString caption = "[正式版]翠籬_asta";
  QStringList years = fixture::years_down_from(115);
  // Text from admin_text with three values: "true", "false", and "" when the roles decide neither.
  QString user_is_admin = "true";
  QString user_ident = "1001";
  QString plan_control = "ON";
};
}  // namespace

// Lets addColumn and QFETCH carry the structs through QVariant. The macro has to stand at global
// scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Outcome)

// Sign-in on "確定&S": every check in its order, with its message and what it
// leaves behind.
class TestSignIn : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs this first and then calls outcomes once per row. Streaming copies s and o into
  // the row, so both are reused: a change carries over to the next rows of the block until s =
  // base or a new assignment resets it.
  void outcomes_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Outcome>("outcome");
    const Setup base;
    const Outcome ok;
    const QStringList no_years;

    // The state after a refusal before the database accepts the login. Blocks for later checks
    // start from it and set connected back to true.
    Outcome not_connected = ok;
    not_connected.signed_in = false;
    not_connected.connected = false;
    not_connected.years = no_years;
    not_connected.user_is_admin = not_connected.user_ident = not_connected.plan_control = "";

    QTest::newRow("office administrator") << base << ok;
    {
      Setup s = base;
      s.account = "deptuser";
      s.password = fixture::dept_pw;
      Outcome o = ok;
      o.user_is_admin = "false";
      o.user_ident = "1002";
      QTest::newRow("department user") << s << o;
    }
    {
      Setup s = base;
      s.code = Code::upper_case;
      QTest::newRow("picture code in upper case") << s << ok;
      s.code = Code::padded;
      QTest::newRow("picture code with white space around") << s << ok;
    }
    {
      Setup s = base;
      s.code = Code::wrong;
      // The picture check comes before the others, so this refusal alone leaves the title without
      // its prefix.
      Outcome o = not_connected;
      o.messages = QStringList{"驗證碼有誤"};
      o.caption = "翠籬_asta";
      QTest::newRow("wrong picture code") << s << o;
    }
    {
      Setup s = base;
      s.account = "";
      Outcome o = not_connected;
      o.messages = QStringList{"請填寫『帳號』"};
      QTest::newRow("empty account") << s << o;
      s = base;
      s.password = "";
      o.messages = QStringList{"請填寫『密碼』"};
      QTest::newRow("empty password") << s << o;
    }
    {
      // One message for a wrong account and a wrong password alike.
      Outcome o = not_connected;
      o.messages = QStringList{"帳號或密碼不正確，請確認!!"};
      Setup s = base;
      s.password = "curric-demo-114";
      QTest::newRow("refused password") << s << o;
      s = base;
      s.account = "curic";
      QTest::newRow("unknown account") << s << o;
      s = base;
      s.account = "   ";  // not empty: passes the check, refused by the database
      QTest::newRow("account of spaces") << s << o;
      s = base;
      s.password = " " + fixture::curric_pw;  // used as typed, not trimmed
      QTest::newRow("password with a leading space") << s << o;
      s = base;
      s.unreachable = true;
      o.messages = QStringList{"無法連線到資料庫伺服器，請稍後再試或洽系統管理者!!"};
      QTest::newRow("database not reachable") << s << o;
    }
    {
      // The version is compared after connecting but before the years are read: connected is true
      // while the year list is still empty.
      Outcome o = not_connected;
      o.connected = true;
      Setup s = base;
      s.config_version = "1.0.2.7";
      o.messages = QStringList{"版本更新為『1.0.2.7』，請重新下載新版本!!"};
      QTest::newRow("outdated client") << s << o;
      // A missing row counts as a different version: the sign-in is refused, and the message
      // quotes an empty one.
      s.config_version = "<none>";
      o.messages = QStringList{"版本更新為『』，請重新下載新版本!!"};
      QTest::newRow("no version row") << s << o;
      s.config_version = "1.0.2.6-RC";
      // Both sides are set so that they differ in nothing but case. The comparison is exact, and
      // the message quotes the stored value.
      s.app_version = "1.0.2.6-rc";
      o.messages = QStringList{"版本更新為『1.0.2.6-RC』，請重新下載新版本!!"};
      QTest::newRow("version differing in letter case") << s << o;
      s = base;
      s.config_version = "  1.0.2.6 ";
      QTest::newRow("version with spaces around") << s << ok;
    }
    {
      Setup s = base;
      s.account = "ghost";  // may sign in, has no personnel row
      s.password = "ghost-pw-1";
      Outcome o = not_connected;
      o.connected = true;
      // The years are filled before the person is looked up, so they remain after this refusal,
      // while ident and planning control are still empty.
      o.years = fixture::years_down_from(115);
      o.messages = QStringList{"人事資料無此帳號，請確認!!"};
      QTest::newRow("no personnel row") << s << o;
      s.account = "retired";
      s.password = "retired-demo-115";
      o.messages = QStringList{"已離職，未授權使用!!"};
      // The server refuses the login itself: the role follows the personnel row.
      if (TestDatabase::backend() == Backend::postgres) {
        // With the login refused there is no connection to read the years from, yet the user sees
        // the same message as on the embedded database.
        o.connected = false;
        o.years = not_connected.years;
      }
      QTest::newRow("person who has left") << s << o;
    }
    {
      Setup s = base;
      // A separate flag, because an empty roles list has to mean "remove the role rows" and not
      // "leave the demo rows alone".
      s.set_roles = true;
      Outcome o = ok;
      // The last role row decides. Office then librarian gives "", the same two reversed give
      // "true", and office then department user gives "false".
      s.roles = QStringList{"課務組", "圖書館員"};
      o.user_is_admin = "";
      QTest::newRow("office, then another role") << s << o;
      s.roles = QStringList{"圖書館員", "課務組"};
      o.user_is_admin = "true";
      QTest::newRow("another role, then office") << s << o;
      s.roles = QStringList{"程式設計員"};
      QTest::newRow("programmer") << s << o;
      s.roles = QStringList{"課務組", "課務系統使用人員"};
      o.user_is_admin = "false";
      QTest::newRow("office, then department user") << s << o;
      s.roles = QStringList{};
      o.user_is_admin = "";
      QTest::newRow("no role rows") << s << o;
    }
    {
      Setup s = base;
      Outcome o = ok;
      // The list runs from the planning year down to 96: 95 gives no entries and 96 gives one.
      // Neither stops the sign-in.
      s.plan_year = "95";
      o.years = no_years;
      QTest::newRow("planning year 95") << s << o;
      s.plan_year = "96";
      o.years = QStringList{"96"};
      QTest::newRow("planning year 96") << s << o;
      s = base;
      s.plan_control = " OFF  ";
      o = ok;
      o.plan_control = "OFF";
      QTest::newRow("planning control trimmed") << s << o;
    }
    {
      Setup s = base;
      s.plan_year = "next";
      Outcome o = not_connected;
      // The year is converted after connecting and before the person is read, so the connection
      // stays open but the session values are empty.
      o.connected = true;
      o.messages = QStringList{"『next』不是整數"};
      QTest::newRow("planning year not a number") << s << o;
    }
  }

  // The first failing comparison returns from the function, so the checks after it are not reached
  // for that row.
  void outcomes() {
    QFETCH(Setup, setup);
    QFETCH(Outcome, outcome);
    TestDatabase db(TestDatabase::Content::demo);
    db.add_account("ghost", "ghost-pw-1");
    if (setup.config_version == "<none>")
      db.exec("DELETE FROM vesk_dbase.SUBJSELE_CONFIG WHERE ITEM_NAME = '翠籬版本'");
    else
      fixture::set_config(db, "翠籬版本", setup.config_version);
    fixture::set_config(db, "學程課規規劃學年", setup.plan_year);
    fixture::set_config(db, "學程課規規劃控制", setup.plan_control);
    if (setup.set_roles) fixture::set_roles(db, 1001, setup.roles);

    // A local copy, so it can be pointed elsewhere without touching db. This has to happen before
    // the Client is built from it.
    Settings settings = db.settings();
    QTemporaryDir no_files;
    if (setup.unreachable) {
      if (TestDatabase::backend() == Backend::postgres) {
        // Listening without a port number lets the system pick a free one. The port must be read
        // while the server listens; leaving the block closes it, so a connection there finds
        // nobody.
        QTcpServer taken;  // free a moment ago, closed again
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        settings.host = "127.0.0.1";
        settings.port = taken.serverPort();
      } else {
        settings.path = no_files.path();
      }
    }
    // Declared before the client that uses it, and so destroyed after it.
    ScriptedDialogs dialogs;
    Client client(settings, dialogs);
    Tf_mirado& w = client.f_mirado;
    if (!setup.app_version.isEmpty()) client.session.app_version = setup.app_version;
    w.show();
    // The isVisible checks below need a shown window, since a child of a hidden window is never
    // visible.
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const SignInControls panel = ui(w).sign_in;
    // Redraws until the code has a lower-case letter. A code such as "7K42" equals its own upper
    // case, and the upper-case row would then prove nothing.
    while (panel.Captchar->code() == panel.Captchar->code().toUpper())
      panel.Captchar->new_code();  // a code with a letter, so that case matters
    const QString code = panel.Captchar->code();
    // For a code "aB3d" the padded form is " \taB3d \r\n" and the wrong one "aB3"; the latter is
    // wrong only because codes are longer than three characters.
    const QMap<Code, QString> typed{{Code::as_shown, code},
                                    {Code::upper_case, code.toUpper()},
                                    {Code::padded, " \t" + code + " \r\n"},
                                    {Code::wrong, code.left(3)}};
    panel.e_account->setText(setup.account);
    panel.type_password(setup.password);
    panel.edVerifyCode->setText(typed[setup.code]);
    // The comparisons follow without waiting, so the whole sign-in must be finished when click()
    // returns.
    panel.ColorButton9->click();

    QCOMPARE(dialogs.texts(), outcome.messages);
    QCOMPARE(w.windowTitle(), outcome.caption);
    QCOMPARE(client.dm.is_connected(), outcome.connected);
    // Once connected the box keeps no copy of the password.
    QCOMPARE(panel.e_pwd->text(), outcome.connected ? QString() : setup.password);
    QCOMPARE(w.is_tab_visible(ui(w).Tab_login), !outcome.signed_in);
    QCOMPARE(ui(w).p_get->isVisible(), outcome.signed_in);
    QCOMPARE(ui(w).p_tr->isVisible(), outcome.signed_in);
    for (QWidget* tab : {ui(w).Tab_program, ui(w).Tab_bs, ui(w).Tab_prt})
      QVERIFY(!w.is_tab_visible(tab));
    QCOMPARE(fixture::items(ui(w).e_rule_year), outcome.years);
    // value(0) of an empty list is an empty string, which matches the current text of an empty
    // box.
    QCOMPARE(ui(w).e_rule_year->currentText(), outcome.years.value(0));
    QCOMPARE(client.session.user_ident, outcome.user_ident);
    QCOMPARE(admin_text(client.session.user_is_admin), outcome.user_is_admin);
    QCOMPARE(client.session.plan_control, outcome.plan_control);
    QCOMPARE(panel.Captchar->code(), code);  // never redrawn by a sign-in
    if (setup.code == Code::wrong) {
      // The wrong code is selected, so that the next one types over it.
      QCOMPARE(w.focusWidget(), panel.edVerifyCode);
      // Without this, an empty box with an empty selection would pass the next comparison.
      QVERIFY(!panel.edVerifyCode->text().isEmpty());
      QCOMPARE(panel.edVerifyCode->selectedText(), panel.edVerifyCode->text());
    }
    if (outcome.messages.value(0).startsWith("帳號或密碼")) QCOMPARE(w.focusWidget(), panel.e_pwd);
    if (outcome.signed_in)
      QCOMPARE(client.session.user_cname,
               QString(outcome.user_ident == "1001" ? "陳美玲" : "林志明"));
    // Skipped for an empty password, because every string contains the empty string.
    if (!setup.password.isEmpty())
      for (const QString& text : dialogs.texts()) QVERIFY(!text.contains(setup.password));
  }

  void failed_picture_check_keeps_the_code_for_the_next_try() {
    TestDatabase db(TestDatabase::Content::demo);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    const SignInControls panel = ui(w).sign_in;
    const QString code = panel.Captchar->code();
    panel.e_account->setText("curric");
    panel.type_password(fixture::curric_pw);
    panel.edVerifyCode->setText("x");
    panel.ColorButton9->click();
    QCOMPARE(dialogs.texts(), QStringList{"驗證碼有誤"});
    panel.edVerifyCode->setText(code);
    panel.ColorButton9->click();
    // The texts accumulate, so an unchanged list shows that the second press added no message.
    QCOMPARE(dialogs.texts(), QStringList{"驗證碼有誤"});
    QVERIFY(!w.is_tab_visible(ui(w).Tab_login));
    panel.tbNewCaptchar->click();
    QVERIFY(panel.Captchar->check(panel.Captchar->code()));
  }

  // Keys typed as the window opens, and after a logout, land in the account box.
  void the_account_box_has_the_focus_when_the_window_opens() {
    TestDatabase db(TestDatabase::Content::demo);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    w.show();
    // Waits for an active window, not just an exposed one: QApplication::focusWidget() is null
    // until the window has the keyboard focus.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const SignInControls panel = ui(w).sign_in;
    QCOMPARE(QApplication::focusWidget(), panel.e_account);
    QTest::keyClicks(QApplication::focusWidget(), "curric");
    QCOMPARE(panel.e_account->text(), QString("curric"));
    panel.type_password(fixture::curric_pw);
    panel.edVerifyCode->setText(panel.Captchar->code());
    panel.ColorButton9->click();
    QVERIFY(!w.is_tab_visible(ui(w).Tab_login));
    ui(w).btn_out->click();
    QCOMPARE(QApplication::focusWidget(), panel.e_account);
  }

  void enter_signs_in_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("in the picture-code box") << "edVerifyCode";
    QTest::newRow("on 確定") << "ColorButton9";
  }
  void enter_signs_in() {
    QFETCH(QString, where);
    TestDatabase db(TestDatabase::Content::demo);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const SignInControls panel = ui(w).sign_in;
    panel.e_account->setText("curric");
    panel.type_password(fixture::curric_pw);
    panel.edVerifyCode->setText(panel.Captchar->code().left(3));
    // The row's text is the widget's object name, so renaming the widget in the form breaks this
    // lookup.
    auto* target = panel.widget.findChild<QWidget*>(where);
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);  // the picture check runs first, as on a click
    QCOMPARE(dialogs.texts(), QStringList{"驗證碼有誤"});
    panel.edVerifyCode->setText(panel.Captchar->code());
    // The refusal moved the focus to the picture-code box, so the button row has to take it back.
    target->setFocus();
    // The keypad's Enter is a different key code from Return, and both must sign in.
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(dialogs.texts(), QStringList{"驗證碼有誤"});
    QVERIFY(!w.is_tab_visible(ui(w).Tab_login));
    QCOMPARE(client.session.user_cname, QString("陳美玲"));
  }

  void second_sign_in_of_the_run_starts_afresh() {
    TestDatabase db(TestDatabase::Content::demo);
    // A person without role rows: an admin value of "" after the second sign-in proves that the
    // first user's "true" was not carried over.
    db.exec(
        "INSERT INTO veskcc_db.user_data (ident, account, u_id, p_status, p_cname) "
        "VALUES (1004, 'T0999', 'norole', '1', '張無角')");
    db.add_account("norole", "norole-pw-1");
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;

    fixture::sign_in(w, "curric", fixture::curric_pw);
    QCOMPARE(admin_text(client.session.user_is_admin), QString("true"));
    ui(w).btn_out->click();
    QVERIFY(w.is_tab_visible(ui(w).Tab_login));
    QCOMPARE(ui(w).sign_in->e_account->text(), QString("curric"));  // kept for the next sign-in
    QCOMPARE(fixture::items(ui(w).e_rule_year), fixture::years_down_from(115));  // kept too

    // Changed between the two sign-ins, so the list below must be rebuilt from 116 and not kept or
    // appended to.
    fixture::set_config(db, "學程課規規劃學年", "116");
    fixture::sign_in(w, "norole", "norole-pw-1");
    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(!w.is_tab_visible(ui(w).Tab_login));
    QCOMPARE(fixture::items(ui(w).e_rule_year), fixture::years_down_from(116));
    QCOMPARE(ui(w).e_rule_year->currentText(), QString("116"));
    QCOMPARE(client.session.plan_year, 116);
    QCOMPARE(client.session.user_ident, QString("1004"));
    QCOMPARE(admin_text(client.session.user_is_admin), QString(""));
  }

  void second_press_while_signing_in_does_nothing() {
    TestDatabase db(TestDatabase::Content::demo);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    // Proves that the timer fired during the sign-in. Had it fired before or after, the extra
    // press would have tested nothing.
    bool pressed_meanwhile = false;
    // Fires while the connect step waits for the database and keeps the window alive.
    QTimer::singleShot(0, &w, [&] {
      pressed_meanwhile = client.f_mirado.signing_in();
      ui(w).sign_in->ColorButton9->click();
    });
    // Reset after the client is built, so that the count covers this sign-in alone.
    client.dm.reset_statement_count();
    fixture::sign_in(w, "curric", fixture::curric_pw);
    QVERIFY(pressed_meanwhile);
    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(!w.is_tab_visible(ui(w).Tab_login));
    // One sign-in's statements: the schema version, then version, year,
    // person, roles, control; on the embedded database also the three ATTACHes,
    // the two pragmas of opening, the two selects that look for tables lacking
    // statistics (the demo has an empty one) and the stored hash; on the server
    // the probe connection.
    const int expected = TestDatabase::backend() == Backend::sqlite ? 6 + 8 : 6 + 1;
    QCOMPARE(client.dm.statement_count(), expected);
    QCOMPARE(fixture::items(ui(w).e_rule_year), fixture::years_down_from(115));
  }
};

// The class with Q_OBJECT lives in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestSignIn)
#include "test_sign_in.moc"
