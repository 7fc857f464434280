// Rights on the server hold for any tool, not only the client: each sign-in
// role sends plain statements on its own connection, and the database refuses
// every write the client would not let that person make.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>
#include <map>
#include <memory>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/transaction.h"
#include "support/test_database.h"

namespace {
const QString refused = "您沒有維護此資料的權限，資料未存檔!!";

const std::map<QString, QString> passwords{
    {"deptuser", "dept-demo-115"}, {"retired", "retired-demo-115"}, {"curric", "curric-demo-115"}};

// Rows of a department the demo user is not assigned to (教育學系, 115ET01),
// beside the demo data of 115EP01 (assigned, planning year) and 114EP01
// (assigned, an earlier year).
const char* const other_department[] = {
    "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
    "program_seq, program_name, program_must_sele) "
    "VALUES (115, 'ETH_', '115ET01', 1150000090, 10, '教育學系課程', '必')",
    "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, program_id, "
    "subject_sysno, subject_must_sele, subject_seq) "
    "VALUES (115, 'ETH_', '115ET01', 1150000090, 1150000020, '必', 10)",
    "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
    "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) "
    "VALUES (115, 'ETH_', '115ET01', 10, 10, 20, '')",
    "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, program_id, "
    "subject_sysno, pre_type, pre_subject_sysno) "
    "VALUES (115, 'ETH_', '115ET01', 1150000090, 1150000020, '*', 1150000021)",
    "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
    "depyr_code, program_id, subject_n, subject_m, least_credit) "
    "VALUES (1150000090, 115, 'ETH_', '115ET01', 1150000090, 2, 1, 3)",
    "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, subject_sysno) "
    "VALUES (1150000090, 115, 1150000020)",
    "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, subject_sysno) "
    "VALUES (1150000099, 115, 1150000020)",
};
}  // namespace

class TestRights : public QObject {
  Q_OBJECT
  std::unique_ptr<TestDatabase> db;
  std::map<QString, std::unique_ptr<DataModule>> clients;
  int forbidden = 0, forbidden_accepted = 0;

  DataModule& client(const QString& account) {
    auto& dm = clients[account];
    if (!dm) {
      dm = std::make_unique<DataModule>(db->settings());
      if (!dm->connect_server(account, passwords.at(account)))
        qFatal("%s could not connect", qPrintable(account));
    }
    return *dm;
  }

 private slots:
  void initTestCase() {
    if (TestDatabase::backend() != Backend::postgres)
      QSKIP("the embedded database is single-user; its rules live in the client");
    db = std::make_unique<TestDatabase>(TestDatabase::Content::demo);
    for (const char* sql : other_department) db->exec(sql);
  }

  void cleanupTestCase() {
    if (db) qInfo("forbidden writes accepted: %d of %d", forbidden_accepted, forbidden);
  }

  void writes_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("plan_control");  // for this case only; empty keeps "ON"
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    const auto row = [](const char* name, const QString& account, const QString& sql, bool allowed,
                        const QString& control = {}) {
      QTest::newRow(name) << account << control << sql << allowed;
    };
    const QString dept = "deptuser", left = "retired", office = "curric";
    const QString own_program =
        "UPDATE vesk_dbase.rule_program_basic SET program_name = 'x' "
        "WHERE program_id = 1150000001";
    const QString new_program_115ep02 =
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'EP__', '115EP02', 1150000500, 10)";

    // A department user, outside the assigned codes.
    row("dept: change another department's program", dept,
        "UPDATE vesk_dbase.rule_program_basic SET program_name = 'x' "
        "WHERE program_id = 1150000090",
        false);
    row("dept: delete another department's program", dept,
        "DELETE FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000090", false);
    row("dept: add a program to another department", dept,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'ETH_', '115ET01', 1150000501, 20)",
        false);
    row("dept: move an own program to another department", dept,
        "UPDATE vesk_dbase.rule_program_basic SET dep_id = 'ETH_', depyr_code = '115ET01' "
        "WHERE program_id = 1150000001",
        false);
    row("dept: change another department's line", dept,
        "UPDATE vesk_dbase.rule_program_relation SET subject_note = 'x' "
        "WHERE depyr_code = '115ET01'",
        false);
    row("dept: delete another department's line", dept,
        "DELETE FROM vesk_dbase.rule_program_relation WHERE depyr_code = '115ET01'", false);
    row("dept: add a line to another department", dept,
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (115, 'ETH_', '115ET01', 1150000090, 1150000021)",
        false);
    row("dept: delete every line of every department", dept,
        "DELETE FROM vesk_dbase.rule_program_relation", false);
    row("dept: change another department's subject", dept,
        "UPDATE vesk_dbase.rule_subject SET subject_name = 'x' WHERE subject_sysno = 1150000020",
        false);
    row("dept: delete another department's subject", dept,
        "DELETE FROM vesk_dbase.rule_subject WHERE subject_sysno = 1150000021", false);
    row("dept: add a subject to another department", dept,
        "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code) "
        "VALUES (1150000502, 115, 'ETH_', '115ET01')",
        false);
    row("dept: change another department's rule header", dept,
        "UPDATE vesk_dbase.rule_basic_definition SET graduate_credit = 1 "
        "WHERE depyr_code = '115ET01'",
        false);
    row("dept: delete another department's rule header", dept,
        "DELETE FROM vesk_dbase.rule_basic_definition WHERE depyr_code = '115ET01'", false);
    row("dept: add a rule header to an unassigned code", dept,
        "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code) "
        "VALUES (115, 'EP__', '115EP03')",
        false);
    row("dept: add a prerequisite to another department", dept,
        "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, pre_type, pre_subject_sysno) "
        "VALUES (115, 'ETH_', '115ET01', 1150000090, 1150000020, '#', 1150000001)",
        false);
    row("dept: delete another department's prerequisite", dept,
        "DELETE FROM vesk_dbase.rule_subject_previous WHERE depyr_code = '115ET01'", false);
    row("dept: change another department's group", dept,
        "UPDATE vesk_dbase.rule_subject_selmas SET subject_m = 2 "
        "WHERE subject_selmas_id = 1150000090",
        false);
    row("dept: delete another department's group", dept,
        "DELETE FROM vesk_dbase.rule_subject_selmas WHERE subject_selmas_id = 1150000090", false);
    row("dept: add a member to another department's group", dept,
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) VALUES (1150000090, 115, 1150000021)",
        false);
    row("dept: remove a member of another department's group", dept,
        "DELETE FROM vesk_dbase.rule_subject_seldet WHERE subject_selmas_id = 1150000090", false);
    row("dept: move an own member into another department's group", dept,
        "UPDATE vesk_dbase.rule_subject_seldet SET subject_selmas_id = 1150000090 "
        "WHERE subject_selmas_id = 1150000001 AND subject_sysno = 1150000005",
        false);
    row("dept: add a program use for another department", dept,
        "INSERT INTO vesk_dbase.rule_college_use (rule_year, program_id, class_id, depyr_code) "
        "VALUES (115, 1150000001, 'ETH_', '115ET01')",
        false);
    row("dept: add a group detail to another department", dept,
        "INSERT INTO vesk_dbase.rule_program_seldet (rule_year, dep_id, depyr_code, program_id) "
        "VALUES (115, 'ETH_', '115ET01', 1150000090)",
        false);
    // A department user, in an assigned code of a year that is not the planning year.
    row("dept: change a program of an earlier year", dept,
        "UPDATE vesk_dbase.rule_program_basic SET program_name = 'x' "
        "WHERE program_id = 1140000001",
        false);
    row("dept: add a program to an earlier year", dept,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (114, 'EP__', '114EP01', 1140000500, 20)",
        false);
    row("dept: delete a line of an earlier year", dept,
        "DELETE FROM vesk_dbase.rule_program_relation WHERE rule_year = 114", false);
    row("dept: change a subject of an earlier year", dept,
        "UPDATE vesk_dbase.rule_subject SET subject_name = 'x' WHERE subject_sysno = 1140000001",
        false);
    row("dept: change the rule header of an earlier year", dept,
        "UPDATE vesk_dbase.rule_basic_definition SET graduate_credit = 1 WHERE rule_year = 114",
        false);
    row("dept: move an own program into an earlier year", dept,
        "UPDATE vesk_dbase.rule_program_basic SET rule_year = 114, depyr_code = '114EP01' "
        "WHERE program_id = 1150000001",
        false);
    // A department user while the office has closed planning.
    row("dept: change an own program while planning is OFF", dept, own_program, false, "OFF");
    row("dept: add a line while planning is OFF", dept,
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (115, 'EP__', '115EP01', 1150000001, 1150000005)",
        false, "OFF");
    // The key counters.
    row("dept: reset a key counter", dept, "UPDATE academic.unique_key SET last_key = 0", false);
    row("dept: delete the key counters", dept, "DELETE FROM academic.unique_key", false);
    row("dept: add a key counter", dept,
        "INSERT INTO academic.unique_key (key_series, key_kind, last_key) VALUES (1, 1, 1)", false);
    // A person who has left, in the code once assigned and in any other.
    row("left: add a program to the code once assigned", left,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'EP__', '115EP03', 1150000503, 10)",
        false);
    row("left: change a program", left, own_program, false);
    row("left: delete every line", left, "DELETE FROM vesk_dbase.rule_program_relation", false);
    row("left: change a subject", left,
        "UPDATE vesk_dbase.rule_subject SET subject_name = 'x' WHERE subject_sysno = 1150000001",
        false);
    row("left: add a group member", left,
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) VALUES (1150000001, 115, 1150000001)",
        false);
    row("left: reset a key counter", left, "UPDATE academic.unique_key SET last_key = 0", false);
    // The office: everything but the counters.
    row("office: reset a key counter", office, "UPDATE academic.unique_key SET last_key = 0",
        false);

    // What each may do.
    row("dept: change an own program", dept, own_program, true);
    row("dept: add a program to an assigned code", dept, new_program_115ep02, true);
    row("dept: delete an own program", dept,
        "DELETE FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000004", true);
    row("dept: change an own line", dept,
        "UPDATE vesk_dbase.rule_program_relation SET subject_note = 'x' "
        "WHERE program_id = 1150000001 AND subject_sysno = 1150000001",
        true);
    row("dept: add a line", dept,
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (115, 'EP__', '115EP01', 1150000001, 1150000005)",
        true);
    row("dept: delete an own line", dept,
        "DELETE FROM vesk_dbase.rule_program_relation WHERE program_id = 1150000001 "
        "AND subject_sysno = 1150000004",
        true);
    row("dept: change an own subject", dept,
        "UPDATE vesk_dbase.rule_subject SET subject_name = 'x' WHERE subject_sysno = 1150000001",
        true);
    row("dept: add a rule header to an assigned code", dept,
        "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code) "
        "VALUES (115, 'EP__', '115EP02')",
        true);
    row("dept: add a prerequisite", dept,
        "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, pre_type, pre_subject_sysno) "
        "VALUES (115, 'EP__', '115EP01', 1150000001, 1150000001, '#', 1150000002)",
        true);
    row("dept: change an own group", dept,
        "UPDATE vesk_dbase.rule_subject_selmas SET subject_m = 1 "
        "WHERE subject_selmas_id = 1150000001",
        true);
    row("dept: remove a member of an own group", dept,
        "DELETE FROM vesk_dbase.rule_subject_seldet WHERE subject_selmas_id = 1150000001 "
        "AND subject_sysno = 1150000005",
        true);
    row("dept: delete an own group", dept,
        "DELETE FROM vesk_dbase.rule_subject_selmas WHERE subject_selmas_id = 1150000001", true);
    // The group deletion removes the group before its members.
    row("dept: remove a member whose group is gone", dept,
        "DELETE FROM vesk_dbase.rule_subject_seldet WHERE subject_selmas_id = 1150000099", true);
    row("dept: take a key", dept, "SELECT academic.issue_key(710, 4, 115, 1)", true);
    row("office: change another department's program", office,
        "UPDATE vesk_dbase.rule_program_basic SET program_name = 'x' "
        "WHERE program_id = 1150000090",
        true);
    row("office: add a program to an earlier year while planning is OFF", office,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (114, 'EP__', '114EP01', 1140000500, 20)",
        true, "OFF");
    row("office: delete every line", office, "DELETE FROM vesk_dbase.rule_program_relation", true);
    row("office: change a shared subject", office,
        "UPDATE vesk_dbase.rule_subject SET subject_name = 'x' WHERE subject_sysno = 1150000020",
        true);
    // The history: written by the triggers alone, for the office too;
    // nobody signed in may switch the triggers or its row rights off.
    const QString history_row =
        "INSERT INTO vesk_dbase.rule_history (table_name, row_ident, action, rule_year, dep_id, "
        "depyr_code, account, changed_at) VALUES ('rule_program_relation', 1, 'U', 115, 'EP__', "
        "'115EP01', 'someone', CURRENT_TIMESTAMP)";
    for (const QString& who : {dept, office}) {
      const QString p = who + ": ";
      row(qPrintable(p + "add a history row"), who, history_row, false);
      row(qPrintable(p + "change who made a change"), who,
          "UPDATE vesk_dbase.rule_history SET account = 'someone'", false);
      row(qPrintable(p + "delete history rows"), who, "DELETE FROM vesk_dbase.rule_history", false);
      row(qPrintable(p + "empty the history"), who, "TRUNCATE vesk_dbase.rule_history", false);
      row(qPrintable(p + "switch off a line table's history trigger"), who,
          "ALTER TABLE vesk_dbase.rule_program_relation DISABLE TRIGGER "
          "th_rule_program_relation_update",
          false);
      row(qPrintable(p + "switch off every trigger of the lines"), who,
          "ALTER TABLE vesk_dbase.rule_program_relation DISABLE TRIGGER ALL", false);
      row(qPrintable(p + "skip triggers as a replica"), who,
          "SET session_replication_role = replica", false);
      row(qPrintable(p + "switch off the history's row rights"), who,
          "ALTER TABLE vesk_dbase.rule_history DISABLE ROW LEVEL SECURITY", false);
      row(qPrintable(p + "replace the history's writer"), who,
          "CREATE OR REPLACE FUNCTION vesk_dbase.record_rule_program_relation_history() "
          "RETURNS trigger "
          "LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$",
          false);
    }
    row("office: add a member to any group", office,
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) VALUES (1150000090, 115, 1150000021)",
        true);
  }

  void writes() {
    QFETCH(QString, account);
    QFETCH(QString, plan_control);
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    const QString control_item = "學程課規規劃控制";
    if (!plan_control.isEmpty())
      db->exec("UPDATE vesk_dbase.SUBJSELE_CONFIG SET ITEM_VALUE = ? WHERE ITEM_NAME = ?",
               {plan_control, control_item});
    const auto restore = qScopeGuard([&] {
      db->exec("UPDATE vesk_dbase.SUBJSELE_CONFIG SET ITEM_VALUE = 'ON' WHERE ITEM_NAME = ?",
               {control_item});
    });
    DataModule& dm = client(account);
    // Every case is rolled back, so each starts from the same rows.
    Transaction t(dm);
    QString outcome;
    qint64 rows = 0;
    try {
      // The server prepares no DDL or settings: those go as they stand.
      if (QRegularExpression("^(TRUNCATE|ALTER|SET|CREATE) ").match(sql).hasMatch()) {
        dm.execute_direct(sql);
        rows = 1;
      } else {
        QSqlQuery q = dm.execute(sql);
        rows = q.isSelect() ? (q.next() ? 1 : 0) : q.numRowsAffected();
        q.finish();
      }
      outcome = "accepted";
    } catch (const DbError& e) {
      outcome = e.fault() == DbFault::refused ? "refused" : "failed: " + e.message();
      if (e.fault() == DbFault::refused) QCOMPARE(e.message(), refused);
    }
    if (!allowed) {
      ++forbidden;
      if (outcome == "accepted") ++forbidden_accepted;
    }
    QCOMPARE(outcome, allowed ? QString("accepted") : QString("refused"));
    if (allowed) QVERIFY2(rows > 0, "the allowed write changed nothing");
  }

  // A plain statement is recorded like the client's: under the session's
  // role, with the changed field alone.
  void plain_update_is_recorded_under_the_role() {
    DataModule& dm = client("deptuser");
    Transaction t(dm);
    const QVariant before = t.select_value(
        "SELECT subject_note FROM vesk_dbase.rule_program_relation "
        "WHERE program_id = 1150000001 AND subject_sysno = 1150000001");
    QCOMPARE(dm.execute("UPDATE vesk_dbase.rule_program_relation SET subject_note = '改過' "
                        "WHERE program_id = 1150000001 AND subject_sysno = 1150000001")
                 .numRowsAffected(),
             1);
    QSqlQuery q = dm.execute(
        "SELECT account, action, table_name, depyr_code, old_values, new_values "
        "FROM vesk_dbase.rule_history ORDER BY ident DESC LIMIT 1");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("deptuser"));
    QCOMPARE(q.value(1).toString(), QString("U"));
    QCOMPARE(q.value(2).toString(), QString("rule_program_relation"));
    QCOMPARE(q.value(3).toString(), QString("115EP01"));
    QCOMPARE(QJsonDocument::fromJson(q.value(4).toByteArray()).object(),
             QJsonObject({{"subject_note", QJsonValue::fromVariant(before)}}));
    QCOMPARE(QJsonDocument::fromJson(q.value(5).toByteArray()).object(),
             QJsonObject({{"subject_note", "改過"}}));
    q.finish();
  }

  // Read rights on the history follow the scopes: the office reads every
  // scope, a department user only the assigned ones.
  void history_of_other_scopes_is_hidden_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("depyr_code");
    QTest::addColumn<bool>("visible");
    QTest::newRow("dept: own scope") << "deptuser"
                                     << "115EP01" << true;
    QTest::newRow("dept: another department") << "deptuser"
                                              << "115ET01" << false;
    QTest::newRow("office: another department") << "curric"
                                                << "115ET01" << true;
  }
  void history_of_other_scopes_is_hidden() {
    QFETCH(QString, account);
    QFETCH(QString, depyr_code);
    QFETCH(bool, visible);
    QVERIFY(
        db->value("SELECT count(*) FROM vesk_dbase.rule_history WHERE depyr_code = ?", {depyr_code})
            .toInt() > 0);
    QSqlQuery q = client(account).execute(
        "SELECT count(*) FROM vesk_dbase.rule_history WHERE depyr_code = ?", {depyr_code});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt() > 0, visible);
    q.finish();
  }
};

QTEST_GUILESS_MAIN(TestRights)
#include "test_rights.moc"
