#include <QUuid>
#include <QtTest>

#include "datamodule/data_module.h"
#include "schema/schema_installer.h"
#include "support/test_database.h"
#include "tools/admin_commands.h"

namespace {
struct Run {
  int rc;
  QString out, err;
};

Run admin(const Settings& settings, const QStringList& args, QString input = {},
          bool terminal = false) {
  QTextStream in(&input);
  QString out, err;
  QTextStream o(&out), e(&err);
  const int rc = run_admin_command(settings, args, in, o, e, terminal);
  o.flush();
  e.flush();
  return {rc, out, err};
}

// A name no earlier case used: PostgreSQL's login roles outlive a test database.
QString fresh_account() {
  return "chen." + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

void add_person(TestDatabase& db, const QString& u_id) {
  db.exec(
      "INSERT INTO veskcc_db.user_data (ident, account, u_id, p_status, p_cname) "
      "VALUES (2001, 'T2001', ?, '1', '陳明凱')",
      {u_id});
}
}  // namespace

class TestAdmin : public QObject {
  Q_OBJECT
 private slots:
  void init_refuses_to_overwrite_unless_forced() {
    TestDatabase db(TestDatabase::Content::empty);
    QCOMPARE(admin(db.settings(), {"init"}).rc, 0);
    db.exec("INSERT INTO vesk_dbase.SUBJSELE_CONFIG (ITEM_NAME, ITEM_VALUE) VALUES ('k', 'v')");
    const Run again = admin(db.settings(), {"init"});
    QCOMPARE(again.rc, 1);
    QVERIFY2(again.err.contains("already holds a Cuili schema"), qPrintable(again.err));
    const QString added = "SELECT count(*) FROM vesk_dbase.SUBJSELE_CONFIG WHERE ITEM_NAME = 'k'";
    QCOMPARE(db.value(added).toInt(), 1);
    QCOMPARE(admin(db.settings(), {"init", "--force"}).rc, 0);
    QCOMPARE(db.value(added).toInt(), 0);
  }

  void demo_loads_data_the_demo_accounts_can_use() {
    TestDatabase db(TestDatabase::Content::empty);
    const Run r = admin(db.settings(), {"demo"});
    QVERIFY2(r.rc == 0, qPrintable(r.err));
    QCOMPARE(db.value("SELECT ITEM_VALUE FROM vesk_dbase.SUBJSELE_CONFIG WHERE ITEM_NAME = ?",
                      {"翠籬版本"})
                 .toString(),
             QString("1.0.2.6"));
    QVERIFY(db.value("SELECT count(*) FROM vesk_dbase.rule_program_relation").toInt() >= 15);
    for (const DemoAccount& account : SchemaInstaller::demo_accounts()) {
      DataModule dm(db.settings());
      QVERIFY2(dm.connect_server(account.u_id, account.password), qPrintable(account.u_id));
      dm.run_select(DatasetName::q_tmp, "SELECT p_cname FROM veskcc_db.user_data WHERE u_id = ?",
                    {account.u_id});
      QCOMPARE(dm.record_count(DatasetName::q_tmp), 1);
    }
  }

  void passwd_reads_the_password_from_input() {
    TestDatabase db;
    add_person(db, "chen.mk");
    const Run r = admin(db.settings(), {"passwd", "chen.mk"}, "n3w pass\n");
    QVERIFY2(r.rc == 0, qPrintable(r.err));
    QVERIFY(!r.out.contains("n3w pass"));
    QVERIFY(r.err.isEmpty());
    DataModule dm(db.settings());
    QVERIFY(dm.connect_server("chen.mk", "n3w pass"));
    QVERIFY(!dm.connect_server("chen.mk", "n3w"));
  }

  void embedded_database_is_the_owners_alone() {
    if (TestDatabase::backend() != Backend::sqlite) QSKIP("files of the embedded database");
    QTemporaryDir parent;
    Settings s;
    s.path = parent.filePath("cuili/db");
    QCOMPARE(admin(s, {"init"}).rc, 0);
    QCOMPARE(QFileInfo(s.path).permissions() & 0x0777, QFile::Permissions(0x0700));
    for (const char* name : {"vesk_dbase.db", "veskcc_db.db", "academic.db"})
      QCOMPARE(QFileInfo(QDir(s.path).filePath(name)).permissions() & 0x0777,
               QFile::Permissions(0x0600));
  }

  void a_named_settings_file_that_is_missing_is_an_error() {
    QTemporaryDir dir;
    QProcess tool;
    // Were the defaults taken instead, the database would appear in `dir`.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.path());
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(dir.path());
    tool.start(CUILI_ADMIN_BINARY, {"--settings", dir.filePath("typo.ini"), "init"});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains("找不到設定檔"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
  }

  // On a terminal the password is asked twice; both must match.
  void passwd_on_a_terminal_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("set");
    QTest::newRow("the same twice") << "n3w pass\nn3w pass\n" << true;
    QTest::newRow("different the second time") << "n3w pass\nn3w pas\n" << false;
    QTest::newRow("nothing the second time") << "n3w pass\n" << false;
  }
  void passwd_on_a_terminal() {
    QFETCH(QString, typed);
    QFETCH(bool, set);
    TestDatabase db;
    const QString account = fresh_account();
    add_person(db, account);
    const Run r = admin(db.settings(), {"passwd", account}, typed, true);
    QCOMPARE(r.rc, set ? 0 : 1);
    QVERIFY2(r.err.startsWith("Password: \nRetype password: \n"), qPrintable(r.err));
    if (!set) QVERIFY2(r.err.contains("the passwords do not match"), qPrintable(r.err));
    QVERIFY(!r.err.contains("n3w") && !r.out.contains("n3w"));
    DataModule dm(db.settings());
    QCOMPARE(dm.connect_server(account, "n3w pass"), set);
  }

  // Without a personnel row the account could not sign in: refused before a
  // password is asked for, and no account or role is made.
  void passwd_needs_a_personnel_row() {
    TestDatabase db;
    const QString account = fresh_account();
    const Run r = admin(db.settings(), {"passwd", account}, "n3w pass\nn3w pass\n", true);
    QCOMPARE(r.rc, 1);
    QCOMPARE(r.err, "cuili-admin: " + account +
                        " has no personnel row (veskcc_db.user_data) and could not sign in; "
                        "add the person first\n");
    QVERIFY(r.out.isEmpty());
    if (TestDatabase::backend() == Backend::sqlite)
      QCOMPARE(db.value("SELECT count(*) FROM veskcc_db.signin_account").toInt(), 0);
    else
      QCOMPARE(db.value("SELECT count(*) FROM pg_roles WHERE rolname = ?", {account}).toInt(), 0);
  }

  void failures_exit_non_zero_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << ""
                                << "no command given";
    QTest::newRow("unknown command") << QStringList{"drop"} << ""
                                     << "unknown command drop";
    QTest::newRow("passwd without account") << QStringList{"passwd"} << ""
                                            << "one account name";
    QTest::newRow("empty password") << QStringList{"passwd", "chen.mk"} << ""
                                    << "no password given";
  }
  void failures_exit_non_zero() {
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QFETCH(QString, message);
    TestDatabase db;
    add_person(db, "chen.mk");
    const Run r = admin(db.settings(), args, input);
    QCOMPARE(r.rc, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
  }
};

QTEST_GUILESS_MAIN(TestAdmin)
#include "test_admin.moc"
