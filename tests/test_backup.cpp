// Backups: on the embedded database, cuili-admin backup and restore; on
// PostgreSQL, the documented round trip through pg_dumpall and pg_dump.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/schema_version.h"
#include "mainform/client.h"
#include "mainform/main_window.h"
#include "report/rule_summary_store.h"
#include "schema/database_backup.h"
#include "support/admin_run.h"
#include "support/schema_v1_fixture.h"
#include "support/screen_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/test_database.h"
#include "support/window_controls.h"
#include "tools/admin_commands.h"

namespace {
// Only the backend and the path are set; the other fields keep their defaults. The folder is not
// created here, which lets a test check whether a restore made it.
Settings embedded_in(const QString& folder) {
  Settings s;
  s.backend = Backend::sqlite;
  s.path = folder;
  return s;
}

// The rule summary is read for this scope, and the update in the first test names the same
// '115EP01'; change both together.
const Scope scope{"115", "EP__", "115EP01"};

// What the printed rule summary of the scope holds.
QStringList summary(DataModule& dm) {
  RuleSummaryStore store(dm);
  const RuleSummary s = store.load(scope, store.class_text(scope), std::nullopt);
  QStringList lines;
  // Each row becomes one line of its cells with its prerequisites last. They are looked up by row
  // index, and a row without any still ends in the separator, so rows and texts are compared in
  // their order as well as their content.
  for (size_t i = 0; i < s.rows.size(); ++i)
    lines << s.rows[i].join(" | ") + " | " + s.prerequisites.value(static_cast<int>(i));
  for (const auto& [object, text] : s.texts) lines << object + ": " + text;
  return lines;
}

// Changes one stored item of a backup file in place.
void alter_backup(const QString& file, const QString& sql) {
  {
    // The handle and the query live in a block of their own because removeDatabase needs every use
    // of the connection gone first; otherwise Qt warns that it is still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "alter_backup");
    db.setDatabaseName(file);
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec(sql));
  }
  QSqlDatabase::removeDatabase("alter_backup");
}

QString pg_bin(const QString& program) {
  QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // The folder names are sorted as numbers. By text "9" comes after "16" and would be taken as the
  // newest; by number 16 is last and is chosen.
  std::sort(versions.begin(), versions.end(),
            [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  return "/usr/lib/postgresql/" + versions.value(versions.size() - 1) + "/bin/" + program;
}

// Runs a program to its end; its output, or a test failure with its errors.
QString run_program(const QString& program, const QStringList& args,
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  // This replaces the whole environment of the child, so a caller that needs one more variable
  // starts from a copy of the system's.
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
  return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString("<failed>");
}
}  // namespace

// Each test looks at the backend first and skips itself on the wrong one, so a single run covers
// either the cuili-admin commands or the PostgreSQL tools. Every test makes a database and a work
// folder of its own and depends on no other test.
class TestBackup : public QObject {
  Q_OBJECT

 private slots:
  void backup_while_signed_in_restores_the_same_rule_summary() {
    if (TestDatabase::backend() != Backend::sqlite) QSKIP("the embedded database's own commands");
    TestDatabase db(TestDatabase::Content::demo);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    fixture::enter_scope(client, "curric", scope);
    const QStringList original = summary(client.dm);
    // Two empty summaries would compare equal after the restore, so the original must hold
    // something first.
    QVERIFY(original.size() > 5);
    // Another client is in the middle of reading all three files.
    DataModule reader(db.settings());
    QVERIFY(reader.connect_server("deptuser", fixture::dept_pw));
    // In SQLite a plain BEGIN takes no lock by itself; it is the first read of each file that
    // does. Hence one SELECT per database file, whose read stays open until the ROLLBACK while the
    // backup runs.
    reader.execute_direct("BEGIN");
    for (const char* table :
         {"vesk_dbase.rule_subject", "veskcc_db.user_data", "academic.tbZT_DEPYEAR"})
      reader.execute(QString("SELECT count(*) FROM %1").arg(table)).finish();

    QTemporaryDir work;
    const QString file = work.filePath("office.cuili-backup");
    const AdminRun backup = run_admin(db.settings(), {"backup", file});
    // The error text is compared before the exit code, so that a failed run shows its own message
    // in the test log and not just a number.
    QCOMPARE(backup.err, QString());
    // The size in KB varies, so the line is matched by a pattern anchored at both ends. The path
    // is escaped because its dots would match any character, and it is added after arg() so that a
    // % in it is not taken for a place marker.
    QVERIFY2(
        QRegularExpression(QString("^已把第 %1 版的資料庫備份到 ").arg(current_schema_version) +
                           QRegularExpression::escape(file) + "（[0-9]+ KB）\n$")
            .match(backup.out)
            .hasMatch(),
        qPrintable(backup.out));
    QCOMPARE(backup.code, 0);
    // The reader lets go of the files before the client writes, so its open read cannot stand in
    // the way of the update.
    reader.execute_direct("ROLLBACK");
    // The client goes on writing after the snapshot; the backup keeps the moment.
    client.dm
        .execute(
            "UPDATE vesk_dbase.rule_basic_definition SET rule_memo = 'later' "
            "WHERE depyr_code = '115EP01'")
        .finish();
    // The mask keeps just the two read bits: a file of mode 0600 gives nothing, one of 0644 gives
    // both and fails.
    QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());

    // The folder does not exist yet, so this first restore needs no --force.
    const Settings restored = embedded_in(work.filePath("restored"));
    const AdminRun restore = run_admin(restored, {"restore", file});
    QCOMPARE(restore.err, QString());
    // The markers stand in the text as %1, %2, %4, %3, but arg() fills them by number: file, time
    // taken, folder, version. The time comes from the backup file itself, since the test cannot
    // know it beforehand.
    QCOMPARE(restore.out, QString("已把 %1（%2 所備份的第 %4 版資料庫）還原到 %3\n")
                              .arg(file, database_backup::check(file).taken_at, restored.path,
                                   QString::number(current_schema_version)));
    QCOMPARE(restore.code, 0);
    for (const char* name : {"vesk_dbase.db", "veskcc_db.db", "academic.db"})
      QCOMPARE(QFile::permissions(QDir(restored.path).filePath(name)) &
                   (QFile::ReadGroup | QFile::ReadOther),
               QFile::Permissions());
    {
      // The sign-in shows that the account came back along with the data. The block ends the
      // connection before the files are replaced below.
      DataModule dm(restored);
      QVERIFY(dm.connect_server("curric", fixture::curric_pw));
      QCOMPARE(summary(dm), original);
    }

    // A folder that holds a database is replaced only when asked, and kept aside.
    const AdminRun refused = run_admin(restored, {"restore", file});
    QCOMPARE(refused.err, "cuili-admin：資料庫資料夾『" + restored.path +
                              "』已有資料庫檔案，未還原；要以備份取代它們請加上 --force"
                              "（原有檔案會移到一旁保留）!!\n");
    QCOMPARE(refused.code, 1);
    const AdminRun replaced = run_admin(restored, {"restore", file, "--force"});
    QCOMPARE(replaced.code, 0);
    const QStringList aside = QDir(restored.path).entryList({"replaced-*"}, QDir::Dirs);
    // One folder, not two: the refused run before must have moved nothing.
    QCOMPARE(aside.size(), 1);
    QVERIFY(replaced.out.startsWith("原有的資料庫檔案已移到 " +
                                    QDir(restored.path).filePath(aside[0])));
    // The three earlier database files are all kept, none of them overwritten.
    QCOMPARE(QDir(QDir(restored.path).filePath(aside[0])).entryList(QDir::Files).size(), 3);
  }

  void restore_refuses_what_is_no_whole_backup_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");  // %1: the file
    QTest::newRow("a text file") << "text"
                                 << "『%1』不是翠籬的備份檔，未還原!!";
    QTest::newRow("a database file") << "database"
                                     << "『%1』不是翠籬的備份檔，未還原!!";
    // The message names veskcc_db because that is the entry the test shortens.
    QTest::newRow("a damaged backup")
        << "damaged"
        << "備份檔『%1』已損壞（veskcc_db 的內容與校驗碼不符），未還原!!";
    // Both markers are filled here with the versions, so the file name the test passes later finds
    // no place in this text and leaves it unchanged.
    QTest::newRow("a backup of a newer program")
        << "newer"
        << QString(
               "備份的資料庫結構為第 %1 版，比本程式所用的第 %2 版新：請改用新版的翠籬程式還原!!")
               .arg(current_schema_version + 1)
               .arg(current_schema_version);
    QTest::newRow("no file") << "none"
                             << "找不到備份檔『%1』!!";
  }
  void restore_refuses_what_is_no_whole_backup() {
    if (TestDatabase::backend() != Backend::sqlite) QSKIP("the embedded database's own commands");
    QFETCH(QString, kind);
    QFETCH(QString, text);
    TestDatabase db(TestDatabase::Content::demo);
    QTemporaryDir work;
    QString file = work.filePath("office.cuili-backup");
    if (kind == "text") {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("[database]\nbackend=sqlite\n");
    } else if (kind == "database") {
      // This file opens well as an SQLite database, so the refusal has to rest on what a backup
      // holds and not on the file format.
      file = QDir(db.settings().path).filePath("vesk_dbase.db");
    } else if (kind != "none") {
      QCOMPARE(run_admin(db.settings(), {"backup", file}).code, 0);
      // Both changes leave a readable SQLite file. The first cuts the end off one content while
      // its stored checksum stays; the second touches only the version, so the contents still
      // match and the version alone is the reason to refuse.
      if (kind == "damaged")
        alter_backup(file,
                     "UPDATE backup_file SET content = substr(content, 1, length(content) - 1) "
                     "WHERE name = 'veskcc_db'");
      else
        alter_backup(file,
                     QString("UPDATE backup_info SET value = '%1' WHERE item = 'schema_version'")
                         .arg(current_schema_version + 1));
    }
    const Settings target = embedded_in(work.filePath("restored"));
    // With --force given, the refusal must hold even for a user who agreed to replace files.
    const AdminRun run = run_admin(target, {"restore", file, "--force"});
    QCOMPARE(run.err, "cuili-admin：" + text.arg(file) + "\n");
    QCOMPARE(run.out, QString());
    QCOMPARE(run.code, 1);
    // The backup is checked before anything is written: not even the target folder may have been
    // made.
    QVERIFY(!QDir(target.path).exists());
  }

  void older_backup_is_upgraded_after_restore() {
    if (TestDatabase::backend() != Backend::sqlite) QSKIP("the embedded database's own commands");
    TestDatabase db(TestDatabase::Content::empty);
    build_version_1(db);
    QTemporaryDir work;
    const QString file = work.filePath("v1.cuili-backup");
    QVERIFY(
        run_admin(db.settings(), {"backup", file}).out.startsWith("已把第 1 版的資料庫備份到 "));
    const Settings target = embedded_in(work.filePath("restored"));
    const AdminRun run = run_admin(target, {"restore", file});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // The restore's line, one per step, the client version, the end.
    const int steps = current_schema_version - 1;
    QCOMPARE(lines.size(), 3 + steps);
    for (int i = 0; i < steps; ++i)
      QVERIFY(lines[1 + i].startsWith(QString("第 %1 版：").arg(2 + i)) &&
              lines[1 + i].endsWith(" … 完成"));
    QCOMPARE(lines.mid(1 + steps),
             QStringList({"用戶端版本（翠籬版本）設為 1.0.2.6",
                          QString("資料庫結構已升級到第 %1 版").arg(current_schema_version)}));
    DataModule dm(target);
    // A sign-in after the upgrade shows that the result serves a client, beyond the steps
    // reporting themselves done.
    QVERIFY(dm.connect_server("deptuser", fixture::dept_pw));
  }

  // The round trip the README gives for PostgreSQL, into a server of its own:
  // roles with their passwords, then the database with its rights.
  void dump_and_restore_with_roles() {
    if (TestDatabase::backend() != Backend::postgres) QSKIP("the server's own tools");
    TestDatabase db(TestDatabase::Content::demo);
    const Settings& s = db.settings();
    QTemporaryDir work;
    const QStringList at{"-h", s.host, "-p", QString::number(s.port), "-U", "postgres"};
    // Roles belong to the whole server and pg_dump leaves them out, so they need a dump of their
    // own.
    QVERIFY(run_program(pg_bin("pg_dumpall"),
                        at + QStringList{"--roles-only", "-f", work.filePath("roles.sql")}) !=
            "<failed>");
    // The custom format -Fc is one that pg_restore reads; a plain SQL dump would have to go
    // through psql.
    QVERIFY(run_program(pg_bin("pg_dump"),
                        at + QStringList{"-Fc", "-f", work.filePath("cuili.dump"), s.name}) !=
            "<failed>");

    // Not inside `work`, which the server's own user may not enter.
    const QString cluster =
        QDir::temp().filePath("cuili-pg-restore-" + QUuid::createUuid().toString(QUuid::Id128));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The next port up keeps the second server clear of the one under test. The port used from
    // here on is the one the script prints.
    env.insert("PG_TEST_PORT", QString::number(s.port + 1));
    const QString port = run_program(CUILI_PG_CLUSTER_SCRIPT, {"start", cluster}, env).trimmed();
    // The guard stands before the first check, so the server is stopped on every way out of the
    // test, a failed check included.
    const auto stop = qScopeGuard([&] { run_program(CUILI_PG_CLUSTER_SCRIPT, {"stop", cluster}); });
    // "<failed>" converts to 0, so a start that went wrong ends here with that text.
    QVERIFY2(port.toInt() > 0, qPrintable(port));
    const QStringList there{"-h", "127.0.0.1", "-p", port, "-U", "postgres"};
    // The new server's own superuser is there already; that one line fails.
    QProcess psql;
    // Only the end of the run is checked. Without ON_ERROR_STOP psql goes on after a failed
    // statement, so the roles that follow are still made.
    psql.start(pg_bin("psql"),
               there + QStringList{"-q", "-d", "postgres", "-f", work.filePath("roles.sql")});
    QVERIFY(psql.waitForFinished(60000));
    // The order matters: the dump assigns owners and rights to roles, which must exist by now, and
    // pg_restore connects to a database that is already there.
    QVERIFY(run_program(pg_bin("createdb"), there + QStringList{"cuili"}) != "<failed>");
    QVERIFY(run_program(pg_bin("pg_restore"),
                        there + QStringList{"-d", "cuili", work.filePath("cuili.dump")}) !=
            "<failed>");

    Settings restored = s;
    restored.host = "127.0.0.1";
    restored.port = port.toInt();
    restored.name = "cuili";
    ScriptedDialogs dialogs;
    Client client(restored, dialogs);
    // Signing in through the form with the old password shows that the password came over with the
    // role.
    fixture::sign_in(client.f_mirado, "deptuser", fixture::dept_pw);
    QCOMPARE(dialogs.texts(), QStringList());
    QVERIFY(!client.f_mirado.is_tab_visible(ui(client.f_mirado).Tab_login));
    QCOMPARE(client.session.user_cname, QString("林志明"));
    // The rights must have come over as well as the tables: the department user is still refused a
    // row of another unit, with the program's own message.
    try {
      client.dm.execute("DELETE FROM vesk_dbase.rule_program_basic WHERE depyr_code = '114ET01'")
          .finish();
      QFAIL("a write outside the user's departments was accepted");
    } catch (const DbError& e) {
      QCOMPARE(e.message(), QString("您沒有維護此資料的權限，資料未存檔!!"));
    }
    client.dm.close_connection();
  }
};

// The client's windows need a full application object, which QTEST_MAIN creates. The include below
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestBackup)
#include "test_backup.moc"
