// Schema versions: a version-1 database is upgraded with every row kept, a
// failing step changes nothing, and a database of another version is refused
// by the client and the tool alike without a write.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/schema_version.h"
#include "datamodule/session_state.h"
#include "mainform/client.h"
#include "mainform/main_window.h"
#include "schema/database_backup.h"
#include "schema/schema_upgrade.h"
#include "support/admin_run.h"
#include "support/schema_catalogue.h"
#include "support/schema_v1_fixture.h"
#include "support/screen_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/test_database.h"
#include "support/window_controls.h"
#include "tools/admin_commands.h"
#include "yearcopy/year_copy_store.h"

namespace {
// Asks the database again on each call, so a check made after an upgrade sees what was written and
// not a remembered number.
int stored_version(TestDatabase& db) {
  return db.value("SELECT version FROM vesk_dbase.schema_info").toInt();
}

// Each step's line as the upgrade prints it, from version 1 on.
QStringList step_lines(const QString& ending) {
  QStringList lines;
  // The expected lines come from the step list itself, so a new step needs no change here. Title
  // and ending go into one arg call, so a percent sign in a title cannot be taken for the place of
  // the ending.
  for (const UpgradeStep& step : SchemaUpgrade::steps_from(TestDatabase::backend(), 1))
    lines << QString("第 %1 版：%2%3").arg(step.version).arg(step.title, ending);
  return lines;
}

// The three embedded files byte for byte; empty on the server.
QByteArray embedded_files(const Settings& s) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // On the server both readings are empty and compare equal, so there the row comparison has to
  // show that nothing was written.
  if (s.backend != Backend::sqlite) return {};
  for (const char* name : {"vesk_dbase.db", "veskcc_db.db", "academic.db"}) {
    QFile f(QDir(s.path).filePath(name));
    // Seven characters can't equal a 32-byte digest, so a file that disappears between two
    // readings shows up as a difference.
    if (!f.open(QIODevice::ReadOnly)) return "missing";
    hash.addData(f.readAll());
  }
  return hash.result();
}

const int current = current_schema_version;
const QString older_text = QString(
                               "資料庫結構為第 1 版，本程式需要第 %1 "
                               "版：請系統管理者以『cuili-admin upgrade』升級資料庫後再使用!!")
                               .arg(current);
// Each arg call fills the lowest placeholder left, so the order counts: if current were 3, the
// text would name version 4 first and then 3.
const QString newer_text =
    QString("資料庫結構為第 %1 版，比本程式所用的第 %2 版新：請改用新版的翠籬程式!!")
        .arg(current + 1)
        .arg(current);

// The upgrade command is a case of its own because it accepts an older database and refuses a
// newer one, while sign-in and copy-year refuse both.
enum class Who { client, tool_copy_year, tool_upgrade };
}  // namespace

// Lets the test table hold a Who in a column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Who)

class TestSchemaUpgrade : public QObject {
  Q_OBJECT

 private slots:
  void version_1_upgrades_keeping_every_row() {
    TestDatabase db(TestDatabase::Content::empty);
    build_version_1(db);
    // The column list is taken before the upgrade and used again for the reading after it, so
    // columns added by the steps do not make old rows look changed.
    const QMap<QString, QStringList> v1_columns = table_columns(db.admin());
    const TableRows before = read_table_rows(db.admin(), v1_columns);

    AdminRun dry = run_admin(db.settings(), {"upgrade", "--dry-run"});
    QCOMPARE(dry.err, QString());
    QCOMPARE(dry.out,
             QString("資料庫結構為第 1 版，本程式為第 %1 版；將套用以下步驟：\n").arg(current) +
                 step_lines("").join('\n') + "\n");
    QCOMPARE(dry.code, 0);
    // The dry run lists the steps but must leave the recorded version alone; the real run below
    // starts from it.
    QCOMPARE(stored_version(db), 1);

    AdminRun run = run_admin(db.settings(), {"upgrade"});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0),
             QString("資料庫結構為第 1 版，本程式為第 %1 版；套用以下步驟：").arg(current));
    lines.removeFirst();
    if (TestDatabase::backend() == Backend::sqlite) {
      // The embedded database is backed up first, and says where.
      const QRegularExpressionMatch m =
          QRegularExpression(
              "^升級前已備份到 (.*/backups/cuili-v1-[0-9-]+\\.cuili-backup)（[0-9]+ KB）$")
              .match(lines.value(0));
      QVERIFY2(m.hasMatch(), qPrintable(lines.value(0)));
      // The backup must itself read as version 1, which shows it was taken before the steps ran.
      QCOMPARE(database_backup::check(m.captured(1)).schema_version, 1);
      lines.removeFirst();
    }
    // With the backup line removed, both engines must print the same remainder: one line for each
    // step, then the client version, then the closing line.
    const QStringList done =
        step_lines(" … 完成") + QStringList{"用戶端版本（翠籬版本）設為 1.0.2.6",
                                            QString("資料庫結構已升級到第 %1 版").arg(current)};
    QCOMPARE(lines, done);
    QCOMPARE(stored_version(db), current);

    // Every row with its values; the version and the client version row are
    // the only changes.
    TableRows expected = before;
    QCOMPARE(expected["vesk_dbase.schema_info"], QStringList{"1"});
    expected["vesk_dbase.schema_info"] = QStringList{QString::number(current)};
    expected["vesk_dbase.subjsele_config"] << "翠籬版本 | 1.0.2.6";
    // Lists compare in order, and the new row was appended at the end, so it has to be sorted into
    // place first.
    expected["vesk_dbase.subjsele_config"].sort();
    const TableRows after = read_table_rows(db.admin(), v1_columns);
    for (auto it = expected.begin(); it != expected.end(); ++it)
      QCOMPARE(after.value(it.key()), it.value());
    // The loop above reads a table that is gone as an empty list, which would match a table that
    // had no rows. Comparing the keys tells the two apart.
    QCOMPARE(after.keys(), expected.keys());
    // Rows carried over from version 1 must not look like copies: the count of null copied_from
    // has to equal the number of rows before the upgrade.
    for (const char* table : {"rule_program_basic", "rule_subject", "rule_subject_selmas"})
      QCOMPARE(
          db.value(
                QString("SELECT count(*) FROM vesk_dbase.%1 WHERE copied_from IS NULL").arg(table))
              .toInt(),
          before.value(QString("vesk_dbase.") + table).size());

    AdminRun again = run_admin(db.settings(), {"upgrade"});
    QCOMPARE(again.out, QString("資料庫結構已是第 %1 版，不需升級\n").arg(current));
    // The history starts empty: the upgrade itself is no change to the rules.
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_history").toInt(), 0);
    QCOMPARE(again.code, 0);

    // The year copy that failed on version 1 works, shared subject included.
    SessionState office;
    // The session is filled in by hand, with no sign-in, to give the copy an administrator's
    // standing.
    office.user_is_admin = true;
    YearCopyStore store(db.admin(), office);
    const YearCopyResult copied = store.copy(store.plan("114", "115"));
    QVERIFY2(!copied.any_failed(), qPrintable(copied.lines().join('\n')));
    QCOMPARE(copied.outcomes.size(), 2);
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_program_relation WHERE rule_year = 115")
                 .toInt(),
             5);
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_subject WHERE rule_year = 115").toInt(),
             4);
    // ... and its rows are recorded, one history row each (the copy's report
    // counts every row it added).
    int copied_rows = 0;
    for (const YearCopyOutcome& o : copied.outcomes) {
      const YearCopyCounts& c = o.copied;
      copied_rows += c.header + c.programs + c.college_uses + c.subjects + c.lines +
                     c.prerequisites + c.groups + c.members + c.group_details;
    }
    // The history was empty before the copy, so the inserts recorded for year 115 must match the
    // sum of the reported counts exactly.
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_history WHERE action = 'I' "
                      "AND rule_year = 115")
                 .toInt(),
             copied_rows);

    // The department user signs in, and on the server its rights still hold.
    DataModule dept(db.settings());
    QVERIFY(dept.connect_server("deptuser", fixture::dept_pw));
    if (TestDatabase::backend() == Backend::postgres) {
      dept.execute(
              "UPDATE vesk_dbase.rule_program_basic SET program_note = 'x' "
              "WHERE depyr_code = ?",
              {"115EP01"})
          .finish();  // assigned, planning year
      // QFAIL records the failure and returns, so the test passes here just when the server
      // rejects the delete and the error carries the text meant for the user.
      try {
        dept.execute("DELETE FROM vesk_dbase.rule_program_basic WHERE depyr_code = ?", {"115ET01"})
            .finish();
        QFAIL("a write outside the user's departments was accepted");
      } catch (const DbError& e) {
        QCOMPARE(e.message(), QString("您沒有維護此資料的權限，資料未存檔!!"));
      }
    }
  }

  void failing_step_changes_nothing() {
    TestDatabase db(TestDatabase::Content::empty);
    build_version_1(db);
    const Catalogue schema = read_catalogue(db.admin());
    const TableRows rows = read_table_rows(db.admin());
    // This is a copy of the first step, so breaking it leaves the steps that pending() returns
    // further down intact.
    UpgradeStep broken = SchemaUpgrade::steps_from(TestDatabase::backend(), 1).value(0);
    // Half-way: after the columns and some of the indexes.
    broken.statements.insert(broken.statements.size() / 2,
                             "UPDATE vesk_dbase.no_such_table SET x = 1");
    SchemaUpgrade upgrade(db.admin());
    // With ten statements the bad one would sit at index 5, so five real ones have run when it
    // throws. The checks below need those five undone.
    QVERIFY_THROWS_EXCEPTION(DbError, upgrade.apply(broken));
    QCOMPARE(stored_version(db), 1);
    const Catalogue after = read_catalogue(db.admin());
    QCOMPARE(after.columns, schema.columns);
    QCOMPARE(after.indexes, schema.indexes);
    QCOMPARE(after.triggers, schema.triggers);
    QCOMPARE(after.functions, schema.functions);
    QCOMPARE(after.grants, schema.grants);
    QCOMPARE(read_table_rows(db.admin()), rows);
    // Nothing is left half-done: the real step applies afterwards.
    for (const UpgradeStep& step : upgrade.pending()) upgrade.apply(step);
    // The same SchemaUpgrade object is used after the failure, so a failed apply must not spoil it
    // for the next one.
    QCOMPARE(stored_version(db), current);
  }

  // There is no row for an older database with the upgrade command, since that is the case it
  // exists to handle.
  void other_versions_are_refused_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<Who>("who");
    QTest::addColumn<QString>("text");
    QTest::newRow("older, at sign-in") << 1 << Who::client << older_text;
    QTest::newRow("newer, at sign-in") << current + 1 << Who::client << newer_text;
    QTest::newRow("older, by the tool") << 1 << Who::tool_copy_year << older_text;
    QTest::newRow("newer, by the tool") << current + 1 << Who::tool_copy_year << newer_text;
    QTest::newRow("newer, by upgrade") << current + 1 << Who::tool_upgrade << newer_text;
  }
  void other_versions_are_refused() {
    QFETCH(int, version);
    QFETCH(Who, who);
    QFETCH(QString, text);
    TestDatabase db(TestDatabase::Content::demo);
    // Just the recorded number changes and the tables stay as they were, so a refusal can come
    // from nothing but the version check.
    db.exec("UPDATE vesk_dbase.schema_info SET version = ?", {version});
    const TableRows rows = read_table_rows(db.admin());
    // The test's own connection is closed before the files are hashed and stays closed until the
    // second hash, so a difference between the two comes from the program under test.
    db.admin().close_connection();
    const QByteArray files = embedded_files(db.settings());

    if (who == Who::client) {
      ScriptedDialogs dialogs;
      Client client(db.settings(), dialogs);
      Tf_mirado& w = client.f_mirado;
      fixture::sign_in(w, "curric", fixture::curric_pw);
      // Exactly one dialog is expected; a second message after the refusal would fail here too.
      QCOMPARE(dialogs.texts(), QStringList{text});
      QCOMPARE(dialogs.shown.value(0).kind, Dialogs::Kind::error);
      // A refused sign-in must leave no trace: the connection is closed, the login tab still shows
      // and the session has no user.
      QVERIFY(!client.dm.is_connected());
      QVERIFY(w.is_tab_visible(ui(w).Tab_login));
      QVERIFY(client.session.user_ident.isEmpty());
    } else {
      const AdminRun run =
          run_admin(db.settings(), who == Who::tool_upgrade
                                       ? QStringList{"upgrade"}
                                       : QStringList{"copy-year", "--from", "114", "--to", "115"});
      QCOMPARE(run.err, "cuili-admin：" + text + "\n");
      QCOMPARE(run.out, QString());
      QCOMPARE(run.code, 1);
    }
    // Hash first, reopen after: opening the database again could itself touch the files.
    QCOMPARE(embedded_files(db.settings()), files);
    // The recorded version is still the wrong one, so the connection has to be opened with a check
    // that accepts any version before the rows can be read.
    db.admin().open_for_admin(false, SchemaCheck::any);
    QCOMPARE(read_table_rows(db.admin()), rows);
  }

  // init writes the client version row the sign-in compares with.
  void fresh_init_database_can_be_signed_in_to() {
    TestDatabase db(TestDatabase::Content::schema);
    // This database has no demo rows, so the user needs both a user_data row and an account,
    // joined by the name curric.
    db.exec(
        "INSERT INTO veskcc_db.user_data (ident, account, u_id, p_status, p_cname) "
        "VALUES (1001, 'T0001', 'curric', '1', '陳美玲')");
    db.add_account("curric", fixture::curric_pw);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    fixture::sign_in(w, "curric", fixture::curric_pw);
    QCOMPARE(dialogs.texts(), QStringList());
    QVERIFY(!w.is_tab_visible(ui(w).Tab_login));
    // The name comes from the row inserted above, which shows that the sign-in went on past the
    // version check and loaded the user.
    QCOMPARE(client.session.user_cname, QString("陳美玲"));
  }
};

// Each test builds its own database, and the table-driven one a new one for each row, so none
// depends on what another left behind.
QTEST_MAIN(TestSchemaUpgrade)
#include "test_schema_upgrade.moc"
