// Rights on the server hold for any tool, not only the client: each sign-in
// role sends plain statements on its own connection, and the database refuses
// every write, lock, key and read the client would not let that person have.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <QtTest>
#include <map>
#include <memory>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/transaction.h"
#include "programs/program_store.h"
#include "support/test_database.h"

namespace {
// attempts() compares this text with the message of each DbError whose fault is refused, so it
// must match the client's wording character for character, the two closing marks included.
const QString refused = "您沒有維護此資料的權限，資料未存檔!!";

// client() and the lock tests look passwords up with at(), so an account missing here throws
// instead of connecting with an empty password. The stranger's entry repeats the literal that
// initTestCase() sets with ALTER ROLE; change both together.
const std::map<QString, QString> passwords{{"deptuser", "dept-demo-115"},
                                           {"retired", "retired-demo-115"},
                                           {"curric", "curric-demo-115"},
                                           {"stranger", "stranger-demo-115"}};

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
    // A subject of 教育學系 that no line of 115EP01 uses.
    "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
    "subject_name, subject_credit) VALUES (1150000022, 115, 'ETH_', '115ET01', '教育統計學', 2)",
    "INSERT INTO vesk_dbase.rule_program_seldet (rule_year, dep_id, depyr_code, program_id, "
    "subject_sysno) VALUES (115, 'ETH_', '115ET01', 1150000090, 1150000020)",
};

// Whether the role may log in, as the server has it now.
bool can_log_in(TestDatabase& db, const QString& role) {
  // ALTER ROLE is transactional in PostgreSQL. A check made while a change is still uncommitted
  // therefore sees it only on the connection that made the change.
  return db.value("SELECT rolcanlogin FROM pg_roles WHERE rolname = ?", {role}).toBool();
}
}  // namespace

// One suite over one shared database. initTestCase() builds it, the tests then run in the order
// they are declared, and a slot ending in _data fills the table for the test of the same name.
// Attempts run on the signed-in person's own connection from client(), while setup, restoring and
// the neutral checks go through db. What a test commits through db stays for the tests after it,
// so each one puts back the switch or counter it changed.
class TestRights : public QObject {
  Q_OBJECT
  std::unique_ptr<TestDatabase> db;
  // One connection per account, opened on first use and shared by the tests. Members are destroyed
  // in reverse order, so these sessions close before db goes away.
  std::map<QString, std::unique_ptr<DataModule>> clients;
  // attempts() raises these counts and cleanupTestCase() prints them. They are raised before the
  // final check of a row, because a failing QCOMPARE leaves the function at once.
  int forbidden = 0, forbidden_accepted = 0, legitimate = 0, legitimate_refused = 0;

  // The account's own connection; none when the server refuses its login.
  DataModule* client(const QString& account) {
    // A reference into the map: an unknown account gets an empty entry here, and the assignment
    // below fills that same entry.
    auto& dm = clients[account];
    if (!dm) {
      dm = std::make_unique<DataModule>(db->settings());
      if (!dm->connect_server(account, passwords.at(account))) {
        // A disabled login is an expected answer, which attempts() counts as a refusal. Any other
        // cause, such as a wrong password, ends the run; otherwise a broken setup would make every
        // forbidden attempt of that account look properly refused.
        if (dm->connect_failure().cause != ConnectCause::login_disabled)
          qFatal("%s could not connect", qPrintable(account));
        return nullptr;
      }
    }
    // After a disabled login the unconnected module stays in the map. Later calls skip the sign-in
    // and end here with null, so the server is asked once per account.
    return dm->is_connected() ? dm.get() : nullptr;
  }

 private slots:
  // Qt Test runs this once before the tests, and a skip here skips them all. Roles, row rights and
  // locks between sessions need a real server, so the suite has nothing to try on another backend.
  void initTestCase() {
    if (TestDatabase::backend() != Backend::postgres)
      QSKIP("the embedded database is single-user; its rules live in the client");
    db = std::make_unique<TestDatabase>(TestDatabase::Content::demo);
    // Inserted through db, not as one of the people under test. Without these rows an UPDATE or
    // DELETE on 115ET01 would find nothing whatever the rights were, and "no row" would pass
    // without proving anything.
    for (const char* sql : other_department) db->exec(sql);
    // A sign-in role that an administrator made by hand, with no personnel row.
    if (db->value("SELECT count(*) FROM pg_roles WHERE rolname = 'stranger'").toInt() == 0)
      db->admin().execute_direct("CREATE ROLE stranger LOGIN IN ROLE cuili_user");
    // Roles belong to the whole server, not to one database, so this one may be left from an
    // earlier run. It is created only when absent, but its login and password are set each time.
    db->admin().execute_direct("ALTER ROLE stranger LOGIN PASSWORD 'stranger-demo-115'");
  }

  void cleanupTestCase() {
    // db is still null when initTestCase() skipped, and this slot runs even then.
    if (db)
      qInfo("forbidden attempts accepted: %d of %d; legitimate paths refused: %d of %d",
            forbidden_accepted, forbidden, legitimate_refused, legitimate);
  }

  // Each row runs in a transaction of its own that is rolled back. A forbidden
  // attempt is refused with the rights message, or takes no row at all (a row
  // lock, an update or a read outside the rules finds nothing).
  void attempts_data() {
    // The names must match the QFETCH lines in attempts(), and the order must match the values
    // streamed by the row helper below.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("plan_control");  // for this case only; empty keeps "ON"
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    // Puts the rarely used planning switch last with a default, though it is the second column.
    // Most rows can then leave it out, and attempts() leaves the configuration alone when it is
    // empty.
    const auto row = [](const char* name, const QString& account, const QString& sql, bool allowed,
                        const QString& control = {}) {
      QTest::newRow(name) << account << control << sql << allowed;
    };
    const QString dept = "deptuser", left = "retired", office = "curric", stranger = "stranger";
    // Used three times with different results: accepted for the department user, refused for the
    // same user with planning OFF, and refused for the stranger. As the text is the same, only the
    // account or the switch can explain the difference.
    const QString own_program =
        "UPDATE vesk_dbase.rule_program_basic SET program_name = 'x' "
        "WHERE program_id = 1150000001";
    // Id 1150000050 is year 115 times 10000000 plus key 50, a key the counter has already passed.
    // The rows "ahead of the counter" use key 500 and are refused.
    const QString new_program_115ep02 =
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'EP__', '115EP02', 1150000050, 10)";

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
    // The old row is one the user may change, so only a check on the new row can refuse this.
    // Department and code move together, so they still fit each other and the unassigned scope is
    // the sole objection.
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
    // Leaving out the foreign rows silently would not be enough here. The user's own lines would
    // still be deleted, the affected count would be above zero, and the row would count as
    // accepted. The statement has to fail as a whole.
    row("dept: delete every line of every department", dept,
        "DELETE FROM vesk_dbase.rule_program_relation", false);
    row("dept: change another department's subject", dept,
        "UPDATE vesk_dbase.rule_subject SET subject_name = 'x' WHERE subject_sysno = 1150000020",
        false);
    // The "lock a shared subject" row further down lets the same user lock this very subject.
    // Locking reaches further than changing: a subject that own lines use may be held, but not
    // deleted.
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
    // The department is the user's own, EP__, yet 115EP03 is not among the assigned codes. The
    // right goes by the code, not by the department; the same insert for 115EP02 is accepted
    // further down.
    row("dept: add a rule header to an unassigned code", dept,
        "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code) "
        "VALUES (115, 'EP__', '115EP03')",
        false);
    // The prerequisite named is the user's own subject 1150000001. That must not help, because the
    // row itself belongs to 115ET01.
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
    // The statement names no department or code, so the right to write a member has to be found
    // through its group, 1150000090, which belongs to 115ET01.
    row("dept: add a member to another department's group", dept,
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) VALUES (1150000090, 115, 1150000021)",
        false);
    row("dept: remove a member of another department's group", dept,
        "DELETE FROM vesk_dbase.rule_subject_seldet WHERE subject_selmas_id = 1150000090", false);
    // The member is in a group the user may edit; a later row deletes the very same member and is
    // accepted. The refusal must come from the group the row would end up in.
    row("dept: move an own member into another department's group", dept,
        "UPDATE vesk_dbase.rule_subject_seldet SET subject_selmas_id = 1150000090 "
        "WHERE subject_selmas_id = 1150000001 AND subject_sysno = 1150000005",
        false);
    // The program is the user's own, but the class and code that would use it are not.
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
    // Code 114EP01 is assigned to the user, so the year alone stands in the way. The office adds
    // to the same code further down and is accepted.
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
    // Both codes, 115EP01 and 114EP01, are assigned to the user. The row is refused for leaving
    // the planning year, not for leaving the scope.
    row("dept: move an own program into an earlier year", dept,
        "UPDATE vesk_dbase.rule_program_basic SET rule_year = 114, depyr_code = '114EP01' "
        "WHERE program_id = 1150000001",
        false);
    // A department user while the office has closed planning.
    row("dept: change an own program while planning is OFF", dept, own_program, false, "OFF");
    // Word for word the insert of the accepted row "dept: add a line"; just the switch differs.
    row("dept: add a line while planning is OFF", dept,
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (115, 'EP__', '115EP01', 1150000001, 1150000005)",
        false, "OFF");
    // The key counters.
    row("dept: reset a key counter", dept, "UPDATE academic.unique_key SET last_key = 0", false);
    row("dept: delete the key counters", dept, "DELETE FROM academic.unique_key", false);
    row("dept: add a key counter", dept,
        "INSERT INTO academic.unique_key (key_series, key_kind, last_key) VALUES (1, 1, 1)", false);
    // A sign-in role without a personnel row, in the code once assigned to the
    // person who has left and in any other.
    row("stranger: add a program to the code once assigned", stranger,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'EP__', '115EP03', 1150000503, 10)",
        false);
    row("stranger: change a program", stranger, own_program, false);
    row("stranger: delete every line", stranger, "DELETE FROM vesk_dbase.rule_program_relation",
        false);
    row("stranger: change a subject", stranger,
        "UPDATE vesk_dbase.rule_subject SET subject_name = 'x' WHERE subject_sysno = 1150000001",
        false);
    row("stranger: add a group member", stranger,
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) VALUES (1150000001, 115, 1150000001)",
        false);
    row("stranger: reset a key counter", stranger, "UPDATE academic.unique_key SET last_key = 0",
        false);
    // The office: everything but the counters.
    row("office: reset a key counter", office, "UPDATE academic.unique_key SET last_key = 0",
        false);

    // Row locks follow the write rules: outside them a lock takes no row.
    row("dept: lock another department's program", dept,
        "SELECT program_id FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000090"
        " FOR UPDATE",
        false);
    row("dept: lock another department's lines", dept,
        "SELECT ident FROM vesk_dbase.rule_program_relation WHERE depyr_code = '115ET01' FOR SHARE",
        false);
    // Subject 1150000022 is added in the setup and no line of 115EP01 uses it. Compare 1150000021,
    // which own lines use and which may be locked.
    row("dept: lock a subject no line of the user's uses", dept,
        "SELECT subject_sysno FROM vesk_dbase.rule_subject WHERE subject_sysno = 1150000022"
        " FOR UPDATE",
        false);
    row("dept: lock another department's rule header", dept,
        "SELECT ident FROM vesk_dbase.rule_basic_definition WHERE depyr_code = '115ET01'"
        " FOR NO KEY UPDATE",
        false);
    row("dept: lock another department's prerequisites", dept,
        "SELECT ident FROM vesk_dbase.rule_subject_previous WHERE depyr_code = '115ET01'"
        " FOR UPDATE",
        false);
    row("dept: lock another department's group", dept,
        "SELECT ident FROM vesk_dbase.rule_subject_selmas WHERE subject_selmas_id = 1150000090"
        " FOR UPDATE",
        false);
    row("dept: lock the members of another department's group", dept,
        "SELECT ident FROM vesk_dbase.rule_subject_seldet WHERE subject_selmas_id = 1150000090"
        " FOR KEY SHARE",
        false);
    row("dept: lock another department's group details", dept,
        "SELECT ident FROM vesk_dbase.rule_program_seldet WHERE depyr_code = '115ET01' FOR SHARE",
        false);
    row("dept: lock a program of an earlier year", dept,
        "SELECT program_id FROM vesk_dbase.rule_program_basic WHERE rule_year = 114 FOR UPDATE",
        false);
    // The same statement is accepted below with planning ON, so closing the planning also takes
    // away the locks that go with writing.
    row("dept: lock an own program while planning is OFF", dept,
        "SELECT program_id FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000001"
        " FOR UPDATE",
        false, "OFF");
    // Not even the user's own row may come back, although the same person may read that row
    // without a lock.
    row("dept: lock the personnel rows", dept, "SELECT ident FROM veskcc_db.user_data FOR UPDATE",
        false);
    row("dept: lock the key counters", dept, "SELECT last_key FROM academic.unique_key FOR UPDATE",
        false);
    row("dept: lock the configuration", dept,
        "SELECT ITEM_NAME FROM vesk_dbase.SUBJSELE_CONFIG FOR UPDATE", false);
    row("stranger: lock any program", stranger,
        "SELECT program_id FROM vesk_dbase.rule_program_basic FOR UPDATE", false);
    // The key counters: the caller, the series, the count, the year's range.
    row("dept: take a thousand keys at once", dept, "SELECT academic.issue_key(710, 4, 115, 1000)",
        false);
    // Differs from the accepted call in the year alone: 116 instead of the planning year 115.
    row("dept: take a key of a year not planned", dept, "SELECT academic.issue_key(710, 4, 116, 1)",
        false);
    row("dept: take a key of an earlier year", dept, "SELECT academic.issue_key(700, 0, 114, 1)",
        false);
    row("dept: take a key of a made-up series", dept, "SELECT academic.issue_key(1, 1, 115, 1)",
        false);
    // A function that answered NULL with NULL would still return one row, and that row would count
    // as accepted. The missing year has to raise an error.
    row("dept: take a key of no year", dept, "SELECT academic.issue_key(710, 4, NULL, 1)", false);
    // The office may take keys for other years and in bulk, but not from a series that does not
    // exist.
    row("office: take a key of a made-up series", office,
        "SELECT academic.issue_key(999, 9, 115, 1)", false);
    row("stranger: take a key", stranger, "SELECT academic.issue_key(710, 4, 115, 1)", false);
    // 1159999999 is 115 times 10000000 plus 9999999, the last id the year can hold. It is inside
    // the year's range, so it is refused for running ahead of the counter. The accepted row "add a
    // subject with a key taken" draws its key first.
    row("dept: store a subject ahead of the counter", dept,
        "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code) "
        "VALUES (1159999999, 115, 'EP__', '115EP01')",
        false);
    row("dept: store a program ahead of the counter", dept,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'EP__', '115EP01', 1150000500, 90)",
        false);
    // 1160000001 is key 1 of year 116, while the row says year 115.
    row("dept: store a program id of the next year's range", dept,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'EP__', '115EP01', 1160000001, 90)",
        false);
    // The same rule for an UPDATE: an id that was valid when stored must not be moved to key 5000,
    // which has not been issued.
    row("dept: move an own program id ahead", dept,
        "UPDATE vesk_dbase.rule_program_basic SET program_id = 1150005000 "
        "WHERE program_id = 1150000001",
        false);
    // Same values as the accepted "dept: add a group" except the id, with key 999 in place of 50.
    row("dept: store a group ahead of the counter", dept,
        "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
        "depyr_code, program_id, subject_n, subject_m) "
        "VALUES (1150000999, 115, 'EP__', '115EP01', 1150000002, 2, 1)",
        false);
    // The counter binds the office as well. A stored id ahead of it would later meet the same key
    // when the counter issued it.
    row("office: store a program ahead of the counter", office,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'ETH_', '115ET01', 1150000500, 90)",
        false);
    // Apart from ident this is the accepted "dept: add a line". The server has to number the rows
    // itself.
    row("dept: give an identity value", dept,
        "INSERT INTO vesk_dbase.rule_program_relation (ident, rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (2000000000, 115, 'EP__', '115EP01', 1150000001, "
        "1150000005)",
        false);
    row("dept: change an identity value", dept,
        "UPDATE vesk_dbase.rule_program_relation SET ident = ident + 1000000 "
        "WHERE program_id = 1150000001",
        false);
    // A sequence step is not undone by a rollback, so the right itself must be missing. Ordinary
    // inserts do not need it: the accepted rows below leave ident out and still get a number.
    row("dept: take an identity value by hand", dept,
        "SELECT nextval('vesk_dbase.rule_program_relation_ident_seq')", false);
    // 2147483647 is the largest 32-bit integer. Once the sequence stood there, no further integer
    // ident could be drawn for a subject, and a rollback would not bring the old position back.
    row("dept: push an identity sequence to its end", dept,
        "SELECT setval('vesk_dbase.rule_subject_ident_seq', 2147483647)", false);
    // References stay inside what the writer may write.
    row("dept: add an own line to another department's program", dept,
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (115, 'EP__', '115EP01', 1150000090, 1150000001)",
        false);
    // Program 1140000001 belongs to the assigned code 114EP01, but to a year that is no longer
    // planned.
    row("dept: add an own line to a program of an earlier year", dept,
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (115, 'EP__', '115EP01', 1140000001, 1150000001)",
        false);
    // Subject 1150000022 is refused and 1150000021 accepted in the same insert further down. A
    // foreign subject may be used once a line of the scope already uses it.
    row("dept: add an own line with a subject no line of the scope uses", dept,
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (115, 'EP__', '115EP01', 1150000001, 1150000022)",
        false);
    row("dept: move an own line onto another department's program", dept,
        "UPDATE vesk_dbase.rule_program_relation SET program_id = 1150000090 "
        "WHERE program_id = 1150000001 AND subject_sysno = 1150000001",
        false);
    row("dept: add an own prerequisite on another department's program", dept,
        "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, pre_type, pre_subject_sysno) "
        "VALUES (115, 'EP__', '115EP01', 1150000090, 1150000001, '*', 1150000002)",
        false);
    // Only the last value differs from the accepted "dept: add a prerequisite", 1150000022 instead
    // of 1150000002. The subject named as prerequisite is therefore checked like the main one.
    row("dept: add an own prerequisite naming a subject no line of the scope uses", dept,
        "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, pre_type, pre_subject_sysno) "
        "VALUES (115, 'EP__', '115EP01', 1150000001, 1150000001, '#', 1150000022)",
        false);
    // The id is behind the counter and the scope is right; program 1150000090 of 115ET01 is the
    // one thing wrong.
    row("dept: add an own group on another department's program", dept,
        "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
        "depyr_code, program_id, subject_n, subject_m) "
        "VALUES (1150000050, 115, 'EP__', '115EP01', 1150000090, 2, 1)",
        false);
    row("dept: add a member with a subject no line of the scope uses", dept,
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) VALUES (1150000001, 115, 1150000022)",
        false);
    row("dept: add an own group detail on another department's program", dept,
        "INSERT INTO vesk_dbase.rule_program_seldet (rule_year, dep_id, depyr_code, program_id, "
        "subject_sysno) VALUES (115, 'EP__', '115EP01', 1150000090, 1150000001)",
        false);
    row("dept: say that the own scope uses another department's program", dept,
        "INSERT INTO vesk_dbase.rule_college_use (rule_year, program_id, class_id, depyr_code) "
        "VALUES (115, 1150000090, 'EP__', '115EP01')",
        false);
    // The accepted insert for 115EP02 with ETH_ in place of EP__. Department and code are stored
    // side by side in each row, so they have to be checked against each other.
    row("dept: add a program under a department other than the code's", dept,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'ETH_', '115EP02', 1150000050, 10)",
        false);
    row("dept: add a line under a department other than the code's", dept,
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (115, 'TC__', '115EP01', 1150000001, 1150000005)",
        false);
    // The office is held to this too, since it is a matter of consistent rows and not of who may
    // write.
    row("office: add a program under a department other than the code's", office,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'ETH_', '115EP02', 1150000050, 10)",
        false);
    // Reading by need.
    row("stranger: read the programs", stranger,
        "SELECT program_id FROM vesk_dbase.rule_program_basic", false);
    row("stranger: read the lines", stranger, "SELECT ident FROM vesk_dbase.rule_program_relation",
        false);
    row("stranger: read the subjects", stranger,
        "SELECT subject_sysno FROM vesk_dbase.rule_subject", false);
    row("stranger: read the rule headers", stranger,
        "SELECT rule_memo FROM vesk_dbase.rule_basic_definition", false);
    row("stranger: read the prerequisites", stranger,
        "SELECT ident FROM vesk_dbase.rule_subject_previous", false);
    // UNION ALL puts two tables into one attempt: a row from either of them makes it count as
    // accepted.
    row("stranger: read the groups and members", stranger,
        "SELECT g.ident FROM vesk_dbase.rule_subject_selmas g "
        "UNION ALL SELECT m.ident FROM vesk_dbase.rule_subject_seldet m",
        false);
    row("stranger: read the program uses", stranger,
        "SELECT ident FROM vesk_dbase.rule_college_use", false);
    row("stranger: read the personnel rows", stranger,
        "SELECT u_id, p_cname FROM veskcc_db.user_data", false);
    row("stranger: read the role rows", stranger, "SELECT role_name FROM veskcc_db.prog_role",
        false);
    row("stranger: read the role members and assignments", stranger,
        "SELECT m.ident FROM veskcc_db.prog_role_member m "
        "UNION ALL SELECT a.member_ident FROM veskcc_db.prog_member_depyr a",
        false);
    // The own row is left out of the question because the person may read it, as an accepted row
    // below shows.
    row("dept: read other people's personnel rows", dept,
        "SELECT u_id, p_cname FROM veskcc_db.user_data WHERE u_id <> 'deptuser'", false);
    // 1002 is the user_ident under which the accepted rows below find this person's own roles and
    // assignments.
    row("dept: read other people's role rows", dept,
        "SELECT ident FROM veskcc_db.prog_role_member WHERE user_ident <> 1002", false);
    row("dept: read other people's assignments", dept,
        "SELECT member_ident FROM veskcc_db.prog_member_depyr WHERE DEPYR_CODE = '115EP03'", false);
    // The office's wide rights over rule data do not extend to the personnel rows of others.
    row("office: read other people's personnel rows", office,
        "SELECT u_id, p_cname FROM veskcc_db.user_data WHERE u_id <> 'curric'", false);
    // A person who has left cannot log in at all.
    row("left: read the programs", left, "SELECT program_id FROM vesk_dbase.rule_program_basic",
        false);
    row("left: read the personnel rows", left, "SELECT u_id FROM veskcc_db.user_data", false);
    row("left: lock a program", left,
        "SELECT program_id FROM vesk_dbase.rule_program_basic FOR UPDATE", false);
    row("left: lock a whole table", left,
        "LOCK TABLE vesk_dbase.rule_program_basic IN ACCESS EXCLUSIVE MODE", false);
    row("left: take a key", left, "SELECT academic.issue_key(700, 0, 115, 1000000)", false);
    row("left: add a program", left,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (115, 'EP__', '115EP03', 1150000050, 10)",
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
    // Names one existing line, which must really go: an accepted row needs an affected count above
    // zero.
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
    // The very statement that is refused for the department user at the top of the table.
    row("office: change another department's program", office,
        "UPDATE vesk_dbase.rule_program_basic SET program_name = 'x' "
        "WHERE program_id = 1150000090",
        true);
    // Two limits at once that bind a department user and not the office: a year before the
    // planning year, and planning switched OFF.
    row("office: add a program to an earlier year while planning is OFF", office,
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq) VALUES (114, 'EP__', '114EP01', 1140000050, 20)",
        true, "OFF");
    // Empties the table for all years and departments, and the rollback at the end of the row
    // brings the lines back for the rows after it.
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
    // The same nine attempts for both accounts, 18 rows in all. The label is a temporary string,
    // which is enough because newRow() copies the tag.
    for (const QString& who : {dept, office}) {
      const QString p = who + ": ";
      row(qPrintable(p + "add a history row"), who, history_row, false);
      row(qPrintable(p + "change who made a change"), who,
          "UPDATE vesk_dbase.rule_history SET account = 'someone'", false);
      row(qPrintable(p + "delete history rows"), who, "DELETE FROM vesk_dbase.rule_history", false);
      // TRUNCATE passes by row rights and fires no row triggers, so the refusal of the DELETE
      // above says nothing about it. It needs a refusal of its own at table level.
      row(qPrintable(p + "empty the history"), who, "TRUNCATE vesk_dbase.rule_history", false);
      row(qPrintable(p + "switch off a line table's history trigger"), who,
          "ALTER TABLE vesk_dbase.rule_program_relation DISABLE TRIGGER "
          "th_rule_program_relation_update",
          false);
      // ALL also covers the internal triggers behind constraints, which PostgreSQL leaves to
      // superusers.
      row(qPrintable(p + "switch off every trigger of the lines"), who,
          "ALTER TABLE vesk_dbase.rule_program_relation DISABLE TRIGGER ALL", false);
      // With this setting ordinary triggers do not fire in the session, so changes would leave no
      // history even though no table was altered.
      row(qPrintable(p + "skip triggers as a replica"), who,
          "SET session_replication_role = replica", false);
      row(qPrintable(p + "switch off the history's row rights"), who,
          "ALTER TABLE vesk_dbase.rule_history DISABLE ROW LEVEL SECURITY", false);
      // The trigger would stay in place and look intact, but its function would no longer record
      // anything.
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
    row("dept: lock an own program", dept,
        "SELECT program_id FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000001"
        " FOR UPDATE",
        true);
    // This subject belongs to another department, but lines of 115EP01 use it. Holding it keeps it
    // from being changed or deleted while the user works on those lines.
    row("dept: lock a shared subject that own lines use", dept,
        "SELECT subject_sysno FROM vesk_dbase.rule_subject WHERE subject_sysno = 1150000021"
        " FOR SHARE",
        true);
    row("dept: lock the members of an own group", dept,
        "SELECT ident FROM vesk_dbase.rule_subject_seldet WHERE subject_selmas_id = 1150000001"
        " FOR UPDATE",
        true);
    row("dept: add a line with a shared subject the scope uses", dept,
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (115, 'EP__', '115EP01', 1150000001, 1150000021)",
        true);
    row("dept: add a group", dept,
        "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
        "depyr_code, program_id, subject_n, subject_m) "
        "VALUES (1150000050, 115, 'EP__', '115EP01', 1150000002, 2, 1)",
        true);
    row("dept: add a member", dept,
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) VALUES (1150000001, 115, 1150000008)",
        true);
    // The key is drawn inside the insert itself, so the id is exactly the one just issued and not
    // ahead of the counter.
    row("dept: add a subject with a key taken", dept,
        "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code) "
        "VALUES (1150000000 + academic.issue_key(700, 0, 115, 1), 115, 'EP__', '115EP01')",
        true);
    // For a department user the scopes limit writing and locking; the programs of other
    // departments stay readable.
    row("dept: read another department's programs", dept,
        "SELECT program_id FROM vesk_dbase.rule_program_basic WHERE depyr_code = '115ET01'", true);
    row("dept: read the own personnel row", dept,
        "SELECT p_cname FROM veskcc_db.user_data WHERE u_id = 'deptuser'", true);
    row("dept: read the own role rows", dept,
        "SELECT pr.role_name FROM veskcc_db.prog_role pr "
        "JOIN veskcc_db.prog_role_member prm ON prm.role_ident = pr.ident "
        "WHERE prm.user_ident = 1002",
        true);
    row("dept: read the own assignments", dept,
        "SELECT pmd.DEPYR_CODE FROM veskcc_db.prog_member_depyr pmd "
        "JOIN veskcc_db.prog_role_member prm ON prm.ident = pmd.member_ident "
        "WHERE prm.user_ident = 1002",
        true);
    // A count of 500 for year 116 passes here, while a department user is refused both a large
    // count and a year that is not planned.
    row("office: take the keys of a year copy", office,
        "SELECT academic.issue_key(700, 0, 116, 500)", true);
    row("office: lock another department's program", office,
        "SELECT program_id FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000090"
        " FOR UPDATE",
        true);
    // Uses subject 1150000022, which no line of 115EP01 uses: the limit on subjects binds
    // department users and not the office.
    row("office: add a line to another department's program", office,
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno) VALUES (115, 'ETH_', '115ET01', 1150000090, 1150000022)",
        true);
    row("office: say that a class uses a program", office,
        "INSERT INTO vesk_dbase.rule_college_use (rule_year, program_id, class_id, depyr_code) "
        "VALUES (115, 1150000002, 'TC__', '115TC01')",
        true);
    row("office: read the own personnel row", office,
        "SELECT p_cname FROM veskcc_db.user_data WHERE u_id = 'curric'", true);
  }

  void attempts() {
    QFETCH(QString, account);
    QFETCH(QString, plan_control);
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    const QString control_item = "學程課規規劃控制";
    // Written through db and not in the account's transaction, because the person's session is a
    // separate one and sees the switch only once it is committed.
    if (!plan_control.isEmpty())
      db->exec("UPDATE vesk_dbase.SUBJSELE_CONFIG SET ITEM_VALUE = ? WHERE ITEM_NAME = ?",
               {plan_control, control_item});
    // Runs however the function ends, including the early return of a failed check. The
    // Transaction below lives in an inner block, so the attempt is rolled back before the switch
    // goes back to ON.
    const auto restore = qScopeGuard([&] {
      db->exec("UPDATE vesk_dbase.SUBJSELE_CONFIG SET ITEM_VALUE = 'ON' WHERE ITEM_NAME = ?",
               {control_item});
    });
    // The outcome ends as "refused", "no row", "accepted" or "failed: " with a message. The start
    // value stands when client() gives null, because a person who cannot sign in has been refused
    // everything.
    QString outcome = "refused";  // no login at all
    if (DataModule* dm = client(account)) {
      // Every case is rolled back, so each starts from the same rows.
      Transaction t(*dm);
      // Every DbError becomes an outcome instead of leaving the function, so forbidden and allowed
      // rows are judged in one place below.
      try {
        qint64 rows = 0;
        // The server prepares no DDL or settings: those go as they stand.
        if (QRegularExpression("^(TRUNCATE|ALTER|SET|CREATE) ").match(sql).hasMatch()) {
          dm->execute_direct(sql);
          // These statements report no useful row count. Coming back without an error means they
          // took effect, and that has to count as accepted.
          rows = 1;
        } else {
          QSqlQuery q = dm->execute(sql);
          // Reads, locks and function calls return rows, which are counted one by one. Writes
          // report how many rows they touched, so an UPDATE whose target is hidden gives 0 and
          // becomes "no row".
          if (q.isSelect())
            while (q.next()) ++rows;
          else
            rows = q.numRowsAffected();
          q.finish();
        }
        outcome = rows > 0 ? "accepted" : "no row";
      } catch (const DbError& e) {
        // Anything but a refusal keeps its message and is no proof of a missing right. A mistyped
        // column or a broken constraint in a forbidden row ends as "failed: ..." and makes that
        // row fail.
        outcome = e.fault() == DbFault::refused ? "refused" : "failed: " + e.message();
        // For a row that should have passed, the log then shows the server's reason and not just
        // the word "refused".
        if (allowed) qWarning("%s", qPrintable(e.message()));
        // Being refused is not enough: the person must see the client's own message, not the raw
        // text of the server.
        if (e.fault() == DbFault::refused) QCOMPARE(e.message(), refused);
      }
    }
    if (allowed) {
      ++legitimate;
      if (outcome != "accepted") ++legitimate_refused;
      QCOMPARE(outcome, QString("accepted"));
    } else {
      ++forbidden;
      // "failed" counts among the accepted ones too, since it does not show that the rights
      // stopped the attempt.
      if (outcome != "refused" && outcome != "no row") ++forbidden_accepted;
      QVERIFY2(outcome == "refused" || outcome == "no row", qPrintable(outcome));
    }
  }

  // The role of a person follows the personnel row, in the transaction that
  // changes it; the client then tells the person why.
  void login_follows_the_personnel_row() {
    // Twelve hex digits of a fresh UUID make the name unique. Roles are shared by the whole server
    // and can outlive the test database, so a fixed name could meet a role from an earlier run.
    const QString account = "left." + QUuid::createUuid().toString(QUuid::Id128).left(12);
    db->exec(
        "INSERT INTO veskcc_db.user_data (ident, account, u_id, p_status, p_cname) "
        "VALUES (3001, 'T3001', ?, '1', '李曉華')",
        {account});
    db->add_account(account, "left-pw-1");
    // Opens a new connection on each call, because PostgreSQL looks at the login right when a
    // session starts and does not end sessions already open. The answer is a word, so a failed
    // comparison shows which of the three cases occurred.
    const auto signs_in = [&] {
      DataModule dm(db->settings());
      const bool connected = dm.connect_server(account, "left-pw-1");
      return connected ? QString("connected")
             : dm.connect_failure().cause == ConnectCause::login_disabled
                 ? QString("login disabled")
                 : QString("refused");
    };
    QCOMPARE(signs_in(), QString("connected"));
    const QString status = "UPDATE veskcc_db.user_data SET p_status = ? WHERE u_id = ?";
    {
      // Never committed, so it is rolled back at the closing brace. The login must already be off
      // inside it, which shows that the role changes with the row and not in some later step, and
      // it must be back on afterwards.
      Transaction t(db->admin());
      db->admin().execute(status, {"0", account}).finish();
      QVERIFY(!can_log_in(*db, account));  // at once, inside the transaction
    }                                      // rolled back, and the login with it
    QVERIFY(can_log_in(*db, account));
    // The same change again, this time kept, so that a new connection can feel it. Setting the
    // status back to '1' must then restore the login, and deleting the row must end it like a
    // status of '0'.
    db->exec(status, {"0", account});
    QCOMPARE(signs_in(), QString("login disabled"));
    db->exec(status, {"1", account});
    QCOMPARE(signs_in(), QString("connected"));
    db->exec("DELETE FROM veskcc_db.user_data WHERE u_id = ?", {account});
    QCOMPARE(signs_in(), QString("login disabled"));
    // The demo person who has left is checked as well, as nothing in this test touches that row.
    QVERIFY(!can_log_in(*db, "retired"));
  }

  // Keys never leave their year's range; the counter stays where it was.
  void keys_stay_in_their_years_range_data() {
    // counter is the last key already issued before the call, and step is how many keys the call
    // asks for.
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("message");
    // The last key of a year is 9999999, giving id 1159999999. One more would make 1160000000,
    // which is the range of year 116.
    QTest::newRow("the year's last key is gone")
        << 9999999 << 115 << 1 << "學年度 115 的編號已用盡，資料未存檔；請洽系統管理者!!";
    // 9999000 plus 1000 is 10000000, one past the last key. The call is refused as a whole,
    // although the first 999 keys would still fit.
    QTest::newRow("a copy would pass the last key")
        << 9999000 << 115 << 1000 << "學年度 115 的編號已用盡，資料未存檔；請洽系統管理者!!";
    // 215 times 10000000 is 2150000000, above the 32-bit limit of 2147483647. The counter has room
    // here, so the year itself is the reason, and the message is a different one.
    QTest::newRow("a year past the integer range")
        << 100 << 215 << 1 << "學年度 215 不在可編號的範圍內，資料未存檔!!";
  }
  void keys_stay_in_their_years_range() {
    QFETCH(int, counter);
    QFETCH(int, year);
    QFETCH(int, step);
    QFETCH(QString, message);
    // Starts with a space because it is appended directly to the statements below.
    const QString counter_row = " WHERE key_series = 710 AND key_kind = 4";
    db->exec("UPDATE academic.unique_key SET last_key = ?" + counter_row, {counter});
    // Puts the counter back to 100 on every way out. Other tests store ids that are valid only in
    // relation to the counters.
    const auto restore = qScopeGuard(
        [&] { db->exec("UPDATE academic.unique_key SET last_key = 100" + counter_row); });
    try {
      // Asked as the office, since a department user would already be refused for the number of
      // keys or for the year and the range would never be tested.
      client("curric")->unique_key_for_year(710, 4, year, step);
      QFAIL("a key past the year's range was issued");
    } catch (const DbError& e) {
      QCOMPARE(e.message(), message);
    }
    // Read before the guard restores the counter. A refused call must not have moved it, not even
    // by the part that would have fitted.
    QCOMPARE(db->value("SELECT last_key FROM academic.unique_key" + counter_row).toInt(), counter);
  }

  // A statement that waits for another session's lock, or runs too long, ends
  // with its message after the configured time and leaves nothing written.
  // The table lock of an active writer stays possible (see the README); the
  // timeout is what bounds it for everyone else.
  void blocked_statement_times_out_and_writes_nothing_data() {
    // An empty holder means that nobody holds a lock, and the statement is slow by itself. The
    // word in the work column selects the branch in the test.
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("waiter");
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("message");
    // The text contains the limit of 1 second, so it goes with the lock_timeout set in the test
    // below.
    const QString lock_text =
        "資料正由其他使用者使用中，等候逾時（超過 1 秒），本次作業未完成、資料未存檔；請稍後再試!!";
    QTest::newRow("a department user's table lock, the office adds a program")
        << "deptuser"
        << "LOCK TABLE vesk_dbase.rule_program_basic IN ACCESS EXCLUSIVE MODE"
        << "curric"
        << "add" << lock_text;
    QTest::newRow("the office's row lock, a department user changes the program")
        << "curric"
        << "SELECT program_id FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000001 "
           "FOR UPDATE"
        << "deptuser"
        << "change" << lock_text;
    // ACCESS EXCLUSIVE is the one table lock that also stops plain reads, so even a count has to
    // wait and time out.
    QTest::newRow("a department user's table lock, the office reads subjects")
        << "deptuser"
        << "LOCK TABLE vesk_dbase.rule_subject IN ACCESS EXCLUSIVE MODE"
        << "curric"
        << "read" << lock_text;
    QTest::newRow("a statement that runs too long")
        << ""
        << ""
        << "curric"
        << "sleep"
        << "資料庫處理逾時（超過 1 秒），本次作業已取消、資料未存檔；請稍後再試或洽系統管理者!!";
  }
  void blocked_statement_times_out_and_writes_nothing() {
    QFETCH(QString, holder);
    QFETCH(QString, lock);
    QFETCH(QString, waiter);
    QFETCH(QString, work);
    QFETCH(QString, message);
    // The add and the change both write the marker 逾時, one in each of the two columns, so a single
    // count shows whether either of them got through.
    const QString programs =
        "SELECT count(*) FROM vesk_dbase.rule_program_basic WHERE "
        "program_name = '逾時' OR program_note = '逾時'";
    // Held by pointer so that it exists only when there is a holder, and so that it can be ended
    // by hand before the final count.
    std::unique_ptr<Transaction> held;
    if (!holder.isEmpty()) {
      held = std::make_unique<Transaction>(*client(holder));
      // The lock lasts as long as the transaction that took it, so the holder's session needs no
      // further work while the other one waits.
      client(holder)->execute_direct(lock);
    }
    Settings s = db->settings();
    s.lock_timeout = 1;
    // In the lock cases the statement limit is kept far off at 30 seconds, so the lock limit of 1
    // second strikes first and gives its own message. In the sleep case nothing is locked and the
    // statement limit does the work.
    s.statement_timeout = work == "sleep" ? 1 : 30;
    // A connection of its own rather than one from client(), because the shared ones were opened
    // with the ordinary time limits.
    DataModule dm(s);
    QVERIFY(dm.connect_server(waiter, passwords.at(waiter)));
    const Scope scope{"115", "EP__", "115EP01"};
    QElapsedTimer clock;
    clock.start();
    try {
      if (work == "add")
        ProgramStore(dm).add(scope, {"必", "逾時", ""});
      else if (work == "change")
        ProgramStore(dm).change(scope, "1150000001", {"必", "教育基礎課程", "逾時"});
      else if (work == "read")
        dm.execute("SELECT count(*) FROM vesk_dbase.rule_subject").finish();
      else
        dm.execute("SELECT pg_sleep(5)").finish();
      QFAIL("the statement did not time out");
    } catch (const DbError& e) {
      // The fault is checked besides the text: a timeout must be told apart from a refusal, since
      // trying again later can help.
      QCOMPARE(e.message(), message);
      QCOMPARE(e.fault(), DbFault::timed_out);
    }
    // Four seconds leaves room above the limit of 1 second but stays below the 5 seconds of
    // pg_sleep, so a sleep that ran to its end could not pass.
    QVERIFY(clock.elapsed() < 4000);
    // Must come before the count: the table lock of the first case would make the count wait as
    // well.
    held.reset();  // the lock is released
    QCOMPARE(db->value(programs).toInt(), 0);
    // The connection goes on: the next statement runs.
    QCOMPARE(dm.execute("SELECT 1").next(), true);
  }

  // A plain statement is recorded like the client's: under the session's
  // role, with the changed field alone.
  void plain_update_is_recorded_under_the_role() {
    DataModule& dm = *client("deptuser");
    // Not committed, so the changed note and its history row both disappear at the end of the
    // test.
    Transaction t(dm);
    // Read in the same transaction before the change, to compare with the old value that the
    // history keeps.
    const QVariant before = t.select_value(
        "SELECT subject_note FROM vesk_dbase.rule_program_relation "
        "WHERE program_id = 1150000001 AND subject_sysno = 1150000001");
    QCOMPARE(dm.execute("UPDATE vesk_dbase.rule_program_relation SET subject_note = '改過' "
                        "WHERE program_id = 1150000001 AND subject_sysno = 1150000001")
                 .numRowsAffected(),
             1);
    // The newest row is the one just written: the session sees its own uncommitted history row,
    // and the department user may read it because 115EP01 is an assigned scope.
    QSqlQuery q = dm.execute(
        "SELECT account, action, table_name, depyr_code, old_values, new_values "
        "FROM vesk_dbase.rule_history ORDER BY ident DESC LIMIT 1");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("deptuser"));
    QCOMPARE(q.value(1).toString(), QString("U"));
    QCOMPARE(q.value(2).toString(), QString("rule_program_relation"));
    QCOMPARE(q.value(3).toString(), QString("115EP01"));
    // Compared as parsed objects, so the order and spacing of the stored JSON do not matter, while
    // one extra field beside subject_note would fail.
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
    // Counted through db first. Without this, a scope with no history at all would look properly
    // hidden. Attempts are rolled back and leave no history, so the rows must come from data that
    // was committed.
    QVERIFY(
        db->value("SELECT count(*) FROM vesk_dbase.rule_history WHERE depyr_code = ?", {depyr_code})
            .toInt() > 0);
    // Hidden rows cause no error here; the count simply comes out as 0 under the person's rights,
    // which is why the number is checked and not a message.
    QSqlQuery q = client(account)->execute(
        "SELECT count(*) FROM vesk_dbase.rule_history WHERE depyr_code = ?", {depyr_code});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt() > 0, visible);
    q.finish();
  }
};

// Runs the class with a QCoreApplication and no window system, so the test also works on a machine
// without a display.
QTEST_GUILESS_MAIN(TestRights)
#include "test_rights.moc"
