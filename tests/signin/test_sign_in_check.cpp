/*
 * Runs check_sign_in against a fresh demo database for each table row and compares the outcome
 * with what the row expects. decides_data starts from a Case that signs in and changes only the
 * fields a row is about. decides turns that Case into database rows and Settings, builds the
 * DataModule and checks either the refusal or the signed-in user. The locals c and e are reused
 * from row to row, so a row that does not start again from base or ok inherits the changes made
 * before it.
 */
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "datamodule/data_module.h"
#include "signin/sign_in_check.h"
#include "support/account_rows.h"
#include "support/test_database.h"

namespace {
using Reason = SignInRefusal::Reason;

struct Case {
  QString account = "curric";
  QString password = "curric-demo-115";
  QString version = "1.0.2.6";       // the program's own
  // The blanks around the value are part of the check: stored as " ON ", it is expected back as
  // "ON".
  QString plan_control = " ON ";     // as configured
  // Unset leaves the demo roles alone; decides() rewrites them only when this holds a value.
  std::optional<QStringList> roles;  // curric's role rows, when set
  bool unreachable = false;          // no embedded database files, or a closed port
};

// A refusal (reason, text, planning year) or a signed-in user (ident, role, control).
struct Expected {
  // Chooses what is compared. With a reason it is text and plan_year; without one it is plan_year,
  // ident, admin and plan_control. The connection state counts in both cases.
  std::optional<Reason> reason;
  QString text;
  // nullopt means the refusal carries no year. A row without a reason must keep a value here,
  // because decides() dereferences it.
  std::optional<int> plan_year = 115;
  bool connected = true;
  QString ident = "1001";
  QString admin = "true";
  QString plan_control = "ON";
};
}  // namespace

// The data table and QFETCH store both structs in a QVariant, which needs these declarations, and
// the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(Expected)

// The sign-in decision without a window: each refusal with its text, and what a
// sign-in reads for the session.
class TestSignInCheck : public QObject {
  Q_OBJECT
 private slots:
  void decides_data() {
    QTest::addColumn<Case>("c");
    QTest::addColumn<Expected>("e");
    const Case base;
    const Expected ok;
    // The year defaults to none because a refusal is expected to carry 115 only when the personnel
    // data was consulted; the old-version refusal has none although it is connected.
    auto refused = [](Reason reason, const QString& text, bool connected,
                      std::optional<int> plan_year = std::nullopt) {
      Expected e;
      e.reason = reason;
      e.text = text;
      e.connected = connected;
      e.plan_year = plan_year;
      return e;
    };
    Case c = base;
    QTest::newRow("office") << c << ok;
    c.account = "deptuser";
    c.password = "dept-demo-115";
    Expected e = ok;
    e.ident = "1002";
    e.admin = "false";
    QTest::newRow("department user") << c << e;
    c = base;
    c.plan_control = "OFF";
    e = ok;
    e.plan_control = "OFF";
    QTest::newRow("planning closed") << c << e;
    c = base;
    c.roles = QStringList{"圖書館員"};
    e = ok;
    e.admin = "";
    QTest::newRow("another role only") << c << e;
    // The order of this list matters: the role expected to decide stands last and gives "false".
    c.roles = QStringList{"課務組", "課務系統使用人員"};
    e.admin = "false";
    QTest::newRow("the last role decides") << c << e;

    c = base;
    c.account = "";
    QTest::newRow("no account") << c << refused(Reason::no_account, "請填寫『帳號』", false);
    c = base;
    c.password = "";
    QTest::newRow("no password") << c << refused(Reason::no_password, "請填寫『密碼』", false);
    c = base;
    c.password = "curric-demo-114";
    QTest::newRow("wrong password")
        << c << refused(Reason::wrong_credentials, "帳號或密碼不正確，請確認!!", false);
    c = base;
    c.account = "nobody";
    QTest::newRow("unknown account")
        << c << refused(Reason::wrong_credentials, "帳號或密碼不正確，請確認!!", false);
    c = base;
    c.unreachable = true;
    QTest::newRow("no server") << c
                               << refused(Reason::no_server,
                                          "無法連線到資料庫伺服器，請稍後再試或洽系統管理者!!",
                                          false);
    c = base;
    c.version = "1.0.2.5";
    QTest::newRow("old program") << c
                                 << refused(Reason::old_version,
                                            "版本更新為『1.0.2.6』，請重新下載新版本!!", true);
    c = base;
    // decides() adds this account without a personnel row, so the password is right and the check
    // gets as far as the missing person.
    c.account = "ghost";
    c.password = "ghost-pw-1";
    QTest::newRow("no personnel row")
        << c << refused(Reason::unknown_person, "人事資料無此帳號，請確認!!", true, 115);
    // No reset is needed here, since account and password are the only fields the ghost row
    // changed and both are overwritten.
    c.account = "retired";
    c.password = "retired-demo-115";
    // On the server the role of a person who has left may not log in at all;
    // the same message, before any statement.
    if (TestDatabase::backend() == Backend::postgres)
      QTest::newRow("has left") << c << refused(Reason::has_left, "已離職，未授權使用!!", false);
    else
      QTest::newRow("has left") << c
                                << refused(Reason::has_left, "已離職，未授權使用!!", true, 115);
  }

  void decides() {
    QFETCH(Case, c);
    QFETCH(Expected, e);
    TestDatabase db(TestDatabase::Content::demo);
    db.add_account("ghost", "ghost-pw-1");
    fixture::set_config(db, "學程課規規劃控制", c.plan_control);
    if (c.roles) fixture::set_roles(db, 1001, *c.roles);
    Settings settings = db.settings();
    // Declared before the DataModule and outside the branch, so the empty directory still exists
    // while the sign-in runs.
    QTemporaryDir no_files;
    QTcpServer taken;
    if (c.unreachable) {
      if (TestDatabase::backend() == Backend::postgres) {
        // Listening without a port number lets the system pick a free one, so the port is known to
        // have had no other listener just before it is closed.
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        settings.host = "127.0.0.1";
        settings.port = taken.serverPort();
        taken.close();  // free a moment ago, closed again
      } else {
        settings.path = no_files.path();
      }
    }
    DataModule dm(settings);

    const SignInOutcome outcome = check_sign_in(dm, c.account, c.password, c.version);

    QCOMPARE(dm.is_connected(), e.connected);
    if (e.reason) {
      const auto* refusal = std::get_if<SignInRefusal>(&outcome);
      QVERIFY(refusal);
      QCOMPARE(refusal->reason, *e.reason);
      QCOMPARE(refusal->text, e.text);
      QCOMPARE(refusal->plan_year, e.plan_year);
      // Every string contains the empty string, so without the isEmpty() test the "no password"
      // row would fail here.
      QVERIFY(c.password.isEmpty() || !refusal->text.contains(c.password));
      return;
    }
    const auto* user = std::get_if<SignedIn>(&outcome);
    QVERIFY(user);
    QCOMPARE(user->plan_year, *e.plan_year);
    QCOMPARE(user->person.ident, e.ident);
    QVERIFY(!user->person.has_left);
    QCOMPARE(admin_text(user->is_admin), e.admin);
    QCOMPARE(user->plan_control, e.plan_control);
  }
};

QTEST_MAIN(TestSignInCheck)
#include "test_sign_in_check.moc"
