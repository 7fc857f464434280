/*
 * Checks the administration commands init, demo and passwd, and the tool's handling of wrong
 * command lines. Most cases call run_admin_command in this process through the helper admin, with
 * strings in place of the standard streams; the settings option and the program's own options are
 * tried on the built binary in a QProcess. A case looks at the exit code and both outputs, and
 * where it matters also at the database or at a sign-in over a new DataModule. Each case works in
 * its own TestDatabase or temporary folder, so none depends on another's data.
 */
#include <QUuid>
#include <QtTest>

#include "datamodule/data_module.h"
#include "schema/schema_installer.h"
#include "support/test_database.h"
#include "tools/admin_commands.h"

namespace {
// The two outputs are kept apart, so a case can demand that a message went to one and nothing to
// the other.
struct Run {
  int rc;
  QString out, err;
};

// The input is taken by value because QTextStream needs a string it may modify, alive for the
// whole run. With terminal true, passwd prompts and asks twice; otherwise it reads the password
// once.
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

// The person that passwd requires before it sets a password. Apart from u_id the row is the same
// on every call.
void add_person(TestDatabase& db, const QString& u_id) {
  db.exec(
      "INSERT INTO veskcc_db.user_data (ident, account, u_id, p_status, p_cname) "
      "VALUES (2001, 'T2001', ?, '1', '陳明凱')",
      {u_id});
}
}  // namespace

// Qt Test runs each private slot as a case. A slot whose name ends in _data is not a case itself:
// it fills the table from which the slot of the same name without the ending is run, once per row.
class TestAdmin : public QObject {
  Q_OBJECT
 private slots:
  void init_refuses_to_overwrite_unless_forced() {
    TestDatabase db(TestDatabase::Content::empty);
    QCOMPARE(admin(db.settings(), {"init"}).rc, 0);
    // This row marks the existing content: it must survive the refused init, and be gone after
    // --force, which shows that the tables were really replaced.
    db.exec("INSERT INTO vesk_dbase.SUBJSELE_CONFIG (ITEM_NAME, ITEM_VALUE) VALUES ('k', 'v')");
    const Run again = admin(db.settings(), {"init"});
    QCOMPARE(again.rc, 1);
    QVERIFY2(again.err.contains("已有翠籬的資料表；要取代請加上 --force"), qPrintable(again.err));
    const QString added = "SELECT count(*) FROM vesk_dbase.SUBJSELE_CONFIG WHERE ITEM_NAME = 'k'";
    QCOMPARE(db.value(added).toInt(), 1);
    QCOMPARE(admin(db.settings(), {"init", "--force"}).rc, 0);
    QCOMPARE(db.value(added).toInt(), 0);
  }

  void demo_loads_data_the_demo_accounts_can_use() {
    TestDatabase db(TestDatabase::Content::empty);
    // No init comes first: demo has to create the schema itself on an empty database.
    const Run r = admin(db.settings(), {"demo"});
    QVERIFY2(r.rc == 0, qPrintable(r.err));
    QCOMPARE(db.value("SELECT ITEM_VALUE FROM vesk_dbase.SUBJSELE_CONFIG WHERE ITEM_NAME = ?",
                      {"翠籬版本"})
                 .toString(),
             QString("1.0.2.6"));
    QVERIFY(db.value("SELECT count(*) FROM vesk_dbase.rule_program_relation").toInt() >= 15);
    for (const DemoAccount& account : SchemaInstaller::demo_accounts()) {
      // A new DataModule for every account, so that each signs in on a connection of its own and
      // not on the administrator's.
      DataModule dm(db.settings());
      // On the server the person who has left (retired) has no login at all.
      const bool left = account.u_id == "retired";
      // On the embedded backend the retired account has to connect like the others and goes on to
      // the checks below.
      if (left && TestDatabase::backend() == Backend::postgres) {
        QVERIFY(!dm.connect_server(account.u_id, account.password));
        QVERIFY(dm.connect_failure().cause == ConnectCause::login_disabled);
        continue;
      }
      QVERIFY2(dm.connect_server(account.u_id, account.password), qPrintable(account.u_id));
      // Runs with the account's own rights, so it also shows that the person may read the
      // personnel table and has exactly one row there.
      dm.run_select(DatasetName::q_tmp, "SELECT p_cname FROM veskcc_db.user_data WHERE u_id = ?",
                    {account.u_id});
      QCOMPARE(dm.record_count(DatasetName::q_tmp), 1);
    }
  }

  void passwd_reads_the_password_from_input() {
    TestDatabase db;
    add_person(db, "chen.mk");
    // The newline only ends the input line and is no part of the password, as the sign-in below
    // without it shows.
    const Run r = admin(db.settings(), {"passwd", "chen.mk"}, "n3w pass\n");
    QVERIFY2(r.rc == 0, qPrintable(r.err));
    QVERIFY(!r.out.contains("n3w pass"));
    // Off a terminal no prompt is written, so standard error stays empty.
    QVERIFY(r.err.isEmpty());
    DataModule dm(db.settings());
    QVERIFY(dm.connect_server("chen.mk", "n3w pass"));
    // The part before the space must fail, which shows that the whole line was stored and not just
    // its first word.
    QVERIFY(!dm.connect_server("chen.mk", "n3w"));
  }

  void embedded_database_is_the_owners_alone() {
    if (TestDatabase::backend() != Backend::sqlite) QSKIP("files of the embedded database");
    QTemporaryDir parent;
    Settings s;
    // Neither cuili nor db exists yet under the parent, so init has to create both folders.
    s.path = parent.filePath("cuili/db");
    QCOMPARE(admin(s, {"init"}).rc, 0);
    // Qt keeps permissions as hex digits for owner, user, group and others. The mask 0x0777 drops
    // the owner digit, and 0x0700 then means read, write and enter for the user and nothing for
    // group and others. For the files below, 0x0600 is read and write for the user alone.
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
    // The working directory is the same folder, so a database made at a relative path would show
    // up in the listing at the end too.
    tool.setWorkingDirectory(dir.path());
    tool.start(CUILI_ADMIN_BINARY, {"--settings", dir.filePath("typo.ini"), "init"});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains("找不到設定檔"));
    // Comparing the list of names rather than its length makes a failure print what was created.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
  }

  // On a terminal the password is asked twice; both must match.
  void passwd_on_a_terminal_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("set");
    QTest::newRow("the same twice") << "n3w pass\nn3w pass\n" << true;
    QTest::newRow("different the second time") << "n3w pass\nn3w pas\n" << false;
    // The input ends after the first line, so the second reading gets nothing, and that counts as
    // a different password.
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
    // Both prompts go to standard error, also when the second entry is missing. Only the start is
    // compared, since a refusal adds its message after them.
    QVERIFY2(r.err.startsWith("密碼：\n再輸入一次密碼：\n"), qPrintable(r.err));
    if (!set) QVERIFY2(r.err.contains("兩次輸入的密碼不同，未變更"), qPrintable(r.err));
    // What was typed must not come back on either stream, not even in the message about the
    // mismatch.
    QVERIFY(!r.err.contains("n3w") && !r.out.contains("n3w"));
    DataModule dm(db.settings());
    // The column set serves as the expected sign-in result as well: after a refusal no account was
    // made, so connecting has to fail.
    QCOMPARE(dm.connect_server(account, "n3w pass"), set);
  }

  // Without a personnel row the account could not sign in: refused before a
  // password is asked for, and no account or role is made.
  void passwd_needs_a_personnel_row() {
    TestDatabase db;
    const QString account = fresh_account();
    // The input holds a matching pair, so the password cannot be the reason for the refusal. The
    // exact comparison of the error text below also proves that no prompt came before it.
    const Run r = admin(db.settings(), {"passwd", account}, "n3w pass\nn3w pass\n", true);
    QCOMPARE(r.rc, 1);
    QCOMPARE(r.err, "cuili-admin：" + account +
                        " 沒有人事資料（veskcc_db.user_data），無法登入；請先加入此人\n");
    QVERIFY(r.out.isEmpty());
    // The embedded backend keeps accounts in a table, which must still be empty in this new
    // database. PostgreSQL's roles belong to the whole server and include others, so there the
    // count is for this name only.
    if (TestDatabase::backend() == Backend::sqlite)
      QCOMPARE(db.value("SELECT count(*) FROM veskcc_db.signin_account").toInt(), 0);
    else
      QCOMPARE(db.value("SELECT count(*) FROM pg_roles WHERE rolname = ?", {account}).toInt(), 0);
  }

  // A wrong command line exits 2, failed work 1; the message names the fault.
  void failures_exit_non_zero_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << "" << 2 << "沒有指定指令";
    QTest::newRow("unknown command") << QStringList{"drop"} << "" << 2 << "沒有這個指令：drop";
    QTest::newRow("passwd without account") << QStringList{"passwd"} << "" << 2 << "需要一個帳號";
    QTest::newRow("init with a stray argument")
        << QStringList{"init", "now"} << "" << 2 << "無法識別的引數：now";
    QTest::newRow("copy-year without --to")
        << QStringList{"copy-year", "--from", "114"} << "" << 2 << "需要 --from 與 --to";
    // The test gives chen.mk a personnel row before each run, so this one gets past that check and
    // fails on the empty input.
    QTest::newRow("empty password")
        << QStringList{"passwd", "chen.mk"} << "" << 1 << "標準輸入沒有密碼";
    // The default TestDatabase already has the schema, so a plain init is refused; the message has
    // to mention the option that would replace it.
    QTest::newRow("schema already there") << QStringList{"init"} << "" << 1 << "--force";
  }
  void failures_exit_non_zero() {
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QFETCH(int, rc);
    QFETCH(QString, message);
    TestDatabase db;
    add_person(db, "chen.mk");
    const Run r = admin(db.settings(), args, input);
    QCOMPARE(r.rc, rc);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A failed command writes nothing to standard output, whichever way it fails.
    QVERIFY(r.out.isEmpty());
  }

  // The program itself: its own options before the command, results on
  // standard output, messages on standard error.
  void command_line_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // A placeholder, since the rows are built before the case has its temporary folder;
    // command_line puts the real path in.
    const QString ini = "<ini>";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "cuili-admin " CUILI_VERSION "\n"
                               << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "用法：cuili-admin"
                            << "";
    QTest::newRow("--settings=FILE")
        << QStringList{"--settings=" + ini, "demo"} << 0 << "並載入示範資料"
        << "";
    QTest::newRow("--settings FILE")
        << QStringList{"--settings", ini, "init"} << 0 << "已建立空白的"
        << "";
    QTest::newRow("--settings without a file") << QStringList{"--settings"} << 2 << ""
                                               << "cuili-admin：";
    QTest::newRow("unknown option") << QStringList{"--frobnicate", "init"} << 2 << ""
                                    << "用法請見 cuili-admin --help";
    // The command line itself is right, so the code is 1 and not 2: the settings name a database
    // that was never created.
    QTest::newRow("failed run") << QStringList{"--settings", ini,    "copy-year", "--from",
                                               "114",        "--to", "115"}
                                << 1 << ""
                                << "找不到資料庫檔案";
  }
  void command_line() {
    QFETCH(QStringList, args);
    QFETCH(int, rc);
    QFETCH(QString, out);
    QFETCH(QString, err);
    if (TestDatabase::backend() != Backend::sqlite) QSKIP("the options are the same on both");
    QTemporaryDir dir;
    const QString ini = dir.filePath("cuili.ini");
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[database]\nbackend=sqlite\npath=db\n");
    f.close();
    // Replaces inside the text as well, so both "<ini>" alone and "--settings=<ini>" get the path.
    for (QString& a : args) a.replace("<ini>", ini);
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.filePath("data"));  // where the default would go
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    tool.setProcessEnvironment(env);
    tool.start(CUILI_ADMIN_BINARY, args);
    QVERIFY(tool.waitForFinished(60000));
    const QString stdout_text = QString::fromUtf8(tool.readAllStandardOutput());
    const QString stderr_text = QString::fromUtf8(tool.readAllStandardError());
    // A plain comparison would show just two numbers; this way a failure prints what the tool
    // wrote to standard error.
    QVERIFY2(tool.exitCode() == rc, qPrintable(stderr_text));
    // An empty expectation demands an empty stream, while any other text only has to occur
    // somewhere in it. The same holds for standard error below.
    QVERIFY2(out.isEmpty() ? stdout_text.isEmpty() : stdout_text.contains(out),
             qPrintable(stdout_text));
    QVERIFY2(err.isEmpty() ? stderr_text.isEmpty() : stderr_text.contains(err),
             qPrintable(stderr_text));
    QVERIFY(!QDir(dir.filePath("data")).exists());  // never the default database
  }
};

// Runs on a QCoreApplication, which is enough for processes and databases, so no display is
// needed.
QTEST_GUILESS_MAIN(TestAdmin)
#include "test_admin.moc"
