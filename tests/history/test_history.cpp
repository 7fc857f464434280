/*
 * Changes rule data under different accounts and checks what the history then tells about it,
 * through HistoryStore and through the admin tool. Before each test init() builds a fresh demo
 * database, and client() signs an account in to it on first use. Tests then write through the
 * stores or plain SQL and read back entries, newest first. The account in an entry comes from the
 * connection that wrote, while what a reader sees depends on the SessionState given to the store,
 * so the two must be paired with care.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

#include "datamodule/data_module.h"
#include "datamodule/session_state.h"
#include "groups/group_store.h"
#include "history/history_store.h"
#include "subjects/subject_line_store.h"
#include "support/admin_run.h"
#include "support/test_database.h"
#include "tools/admin_commands.h"

// The history the database writes, read back through the store: one row per
// changed row with the account that changed it and the fields it changed,
// and only the scopes the reader may read.
namespace {
const Scope ep01{"115", "EP__", "115EP01"};
const qlonglong program = 1150000001, subject = 1150000005;  // 教育史, not yet in the program

// One sign-in together with the session that belongs to it. The account name is also what history
// entries are compared with.
struct Person {
  const char* account;
  const char* password;
  const char* ident;
  bool office;
};
const Person dept{"deptuser", "dept-demo-115", "1002", false};
const Person office{"curric", "curric-demo-115", "1001", true};

// Fills only the two session fields these tests set and signs nobody in. Pass the same person to
// client() and session_of(), or the connection and the reader's rights belong to different people.
SessionState session_of(const Person& p) {
  SessionState s;
  s.user_ident = p.ident;
  s.user_is_admin = p.office;
  return s;
}

// "欄位：舊 → 新" for every field of an entry.
QStringList changes(const HistoryEntry& e) {
  // An empty side stays visible: an added field reads "必選修： → 選" and a deleted one "必選修：必 → ".
  QStringList out;
  for (const HistoryEntry::Field& f : e.fields)
    out << f.caption + "：" + f.old_value + " → " + f.new_value;
  return out;
}
}  // namespace

class TestHistory : public QObject {
  Q_OBJECT
  std::unique_ptr<TestDatabase> db;
  // Declared after db, so it is destroyed first and the connections close while their database
  // still exists.
  std::map<QString, std::unique_ptr<DataModule>> clients;

  // Signs in once per account and hands out the same connection until init() clears the map. A
  // failed sign-in ends the whole run with qFatal, because QVERIFY cannot be used in a function
  // that returns a value.
  DataModule& client(const Person& p) {
    // The reference points into the map: operator[] adds an empty pointer for a new account, and
    // filling dm below fills that entry.
    auto& dm = clients[p.account];
    if (!dm) {
      dm = std::make_unique<DataModule>(db->settings());
      if (!dm->connect_server(p.account, p.password)) qFatal("%s could not sign in", p.account);
    }
    return *dm;
  }
  // Used as a mark: rows with a higher ident were written after the call. An empty table gives 0,
  // so the comparison still works.
  qint64 last_history_row() {
    return db->value("SELECT coalesce(max(ident), 0) FROM vesk_dbase.rule_history").toLongLong();
  }

 private slots:
  // Qt Test runs this before every test function and again before every data row. The clients go
  // first, since they are connected to the database that is about to be replaced.
  void init() {
    clients.clear();
    db = std::make_unique<TestDatabase>(TestDatabase::Content::demo);
  }

  void a_line_added_changed_twice_and_deleted_leaves_four_rows() {
    const qint64 start = last_history_row();
    // Two accounts write to the same scope, so the entries can show who made which change.
    SubjectLineStore by_dept(client(dept), ep01), by_office(client(office), ep01);
    const QString p = QString::number(program), s = QString::number(subject);
    const QString subj_ident =
        db->value("SELECT ident FROM vesk_dbase.rule_subject WHERE subject_sysno = ?", {subject})
            .toString();
    SubjectLineStore::Entry entry{"", "教育史", "History of Education", "2", "選", "", "隔年"};
    // Returns the ident of the new line, which each history entry of this line must later carry as
    // row_ident.
    const QString rel = QString::number(by_dept.add_line(p, s, entry));
    entry.note = "每年";
    by_dept.change(p, rel, s, subj_ident, SubjectLineStore::SubjectWrite::nothing, entry);
    // Saving the same values again changes no row and records nothing.
    by_dept.change(p, rel, s, subj_ident, SubjectLineStore::SubjectWrite::nothing, entry);
    entry.must = "必";
    by_office.change(p, rel, s, subj_ident, SubjectLineStore::SubjectWrite::nothing, entry);
    by_office.delete_line(p, s, rel, subj_ident, false);

    // Five store calls but four rows: the add, two real changes and the delete count, the repeated
    // change does not. The count spans all tables, so it also proves that nothing else was
    // recorded on the side.
    QCOMPARE(
        db->value("SELECT count(*) FROM vesk_dbase.rule_history WHERE ident > ?", {start}).toInt(),
        4);
    const SessionState reader = session_of(office);
    const HistoryList list = HistoryStore(client(office), reader).line(program, subject);
    QList<HistoryEntry> line;
    // The list may hold entries of other tables too, so only the program lines are kept. No start
    // mark is needed, because this subject had no line in the program before.
    for (const HistoryEntry& e : list.entries)
      if (e.table_name == "rule_program_relation") line << e;
    QCOMPARE(line.size(), 4);
    using A = HistoryEntry::Action;
    // Newest first, the reverse of the calls above: index 0 is the delete and index 3 the add.
    const struct {
      A action;
      const char* account;
    } expected[] = {{A::deleted, "curric"},
                    {A::changed, "curric"},
                    {A::changed, "deptuser"},
                    {A::added, "deptuser"}};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(line[i].action, expected[i].action);
      QCOMPARE(line[i].account, QString(expected[i].account));
      QCOMPARE(line[i].row_ident, rel.toLongLong());
      QCOMPARE(line[i].depyr_code, QString("115EP01"));
      QVERIFY(line[i].changed_at.isValid());
      // Ten minutes leave room for a slow run, yet a local time taken for UTC would fail as soon
      // as the zone is an hour or more away.
      QVERIFY(qAbs(line[i].changed_at.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    }
    // A change lists just the fields that differ, so exactly one is expected although the whole
    // entry was passed in.
    QCOMPARE(changes(line[1]), QStringList{"必選修：選 → 必"});
    QCOMPARE(changes(line[2]), QStringList{"科目備註：隔年 → 每年"});
    // Added and deleted rows carry their values (the deleted one its last);
    // the bookkeeping columns stay out.
    const QStringList added = changes(line[3]), deleted = changes(line[0]);
    QVERIFY2(added.contains("必選修： → 選") && added.contains("科目備註： → 隔年") &&
                 added.contains("科目系統號： → 1150000005"),
             qPrintable(added.join('|')));
    QVERIFY2(deleted.contains("必選修：必 → ") && deleted.contains("科目備註：每年 → "),
             qPrintable(deleted.join('|')));
    for (const HistoryEntry& e : line)
      for (const HistoryEntry::Field& f : e.fields)
        QVERIFY2(!QStringList({"ident", "create_date", "update_date"}).contains(f.column),
                 qPrintable(f.column));
  }

  // The triggers name each table's columns: a column added to a table but
  // not to its trigger would go unrecorded.
  void every_column_of_every_rule_table_is_recorded_data() {
    QTest::addColumn<QString>("table");
    // Kept by hand: a new rule table is not covered until its name is added here.
    for (const char* t : {"rule_basic_definition", "rule_program_basic", "rule_college_use",
                          "rule_program_relation", "rule_subject", "rule_subject_previous",
                          "rule_subject_selmas", "rule_subject_seldet", "rule_program_seldet"})
      QTest::newRow(t) << QString(t);
  }
  void every_column_of_every_rule_table_is_recorded() {
    QFETCH(QString, table);
    if (table == "rule_program_seldet")  // the demo has none
      db->exec(
          "INSERT INTO vesk_dbase.rule_program_seldet (rule_year, dep_id, depyr_code, program_id, "
          "subject_sysno) VALUES (115, 'EP__', '115EP01', 1150000002, 1150000005)");
    // The row's values do not matter, only the column names of the result. A column added to a
    // table later therefore joins the comparison by itself.
    QSqlQuery q = db->admin().execute("SELECT * FROM vesk_dbase." + table + " LIMIT 1");
    QStringList columns;
    for (int i = 0; i < q.record().count(); ++i) columns << q.record().fieldName(i).toLower();
    q.finish();
    for (const char* bookkeeping : {"ident", "create_date", "update_date"})
      columns.removeAll(bookkeeping);
    // Takes the latest insert of this table, so at least one must have been recorded. If there is
    // none, the text is empty, parses to an object without keys, and the comparison below fails
    // instead of passing unnoticed.
    const QString added = db->value(
                                "SELECT new_values FROM vesk_dbase.rule_history "
                                "WHERE table_name = ? AND action = 'I' ORDER BY ident DESC LIMIT 1",
                                {table})
                              .toString();
    QStringList recorded = QJsonDocument::fromJson(added.toUtf8()).object().keys();
    // The table lists its columns in their defined order and the JSON object its keys in another,
    // so both are sorted before comparing.
    columns.sort();
    recorded.sort();
    QCOMPARE(recorded, columns);
  }

  void readers_see_only_their_scopes_data() {
    QTest::addColumn<bool>("office_reader");
    QTest::addColumn<QString>("depyr_code");  // empty: the whole year
    QTest::addColumn<QStringList>("codes");   // the codes the rows read belong to
    QTest::newRow("dept: own scope") << false << "115EP01" << QStringList{"115EP01"};
    QTest::newRow("dept: another department") << false << "115ET01" << QStringList{};
    // 115EP02 has no rows; 115TC01 uses a program of 115EP01 (its own row).
    QTest::newRow("dept: the year") << false << "" << QStringList{"115EP01"};
    QTest::newRow("office: another department") << true << "115ET01" << QStringList{"115ET01"};
    QTest::newRow("office: the year") << true << "" << QStringList{"115EP01", "115ET01", "115TC01"};
  }
  // Reads as the department or the office and collects the scope codes of the entries returned. An
  // empty depyr_code selects year() instead of scope().
  void readers_see_only_their_scopes() {
    QFETCH(bool, office_reader);
    QFETCH(QString, depyr_code);
    QFETCH(QStringList, codes);
    const Person& who = office_reader ? office : dept;
    const SessionState reader = session_of(who);
    DataModule& dm = client(who);
    HistoryStore store(dm, reader);
    dm.reset_statement_count();
    const HistoryList list = depyr_code.isEmpty() ? store.year(115) : store.scope(115, depyr_code);
    QCOMPARE(dm.statement_count(), 1);  // however many rows it reads
    QStringList seen;
    for (const HistoryEntry& e : list.entries)
      if (!seen.contains(e.depyr_code)) seen << e.depyr_code;
    seen.sort();
    // Two loops instead of one comparison: the first finds codes that are missing, the second
    // those that should not be visible, and each names the code. For another department the
    // expected list is empty, so there the second loop does all the work.
    for (const QString& code : codes) QVERIFY2(seen.contains(code), qPrintable(code));
    for (const QString& code : seen) QVERIFY2(codes.contains(code), qPrintable(code));
  }

  // The group goes before its members: their rows still name its scope.
  void a_group_deleted_with_its_members_keeps_its_scope() {
    const qint64 start = last_history_row();
    GroupStore groups(client(dept));
    // The arguments are scope, program and group, in that order.
    QVERIFY(groups.remove(ep01, "1150000002", "1150000001"));
    const SessionState reader = session_of(dept);
    const HistoryList list = HistoryStore(client(dept), reader).group(1150000001);
    QStringList deleted;
    for (const HistoryEntry& e : list.entries)
      if (e.ident > start) {
        QCOMPARE(e.action, HistoryEntry::Action::deleted);
        QCOMPARE(e.depyr_code, QString("115EP01"));
        QCOMPARE(e.program_id, qint64(1150000002));
        QCOMPARE(e.account, QString("deptuser"));
        deleted << e.table_name + " " + QString::number(e.subject_sysno);
      }
    // Read from the end, this is the order of deletion: the group row first, then members 5, 6 and
    // 7. The group row has no subject, hence the 0.
    QCOMPARE(deleted,
             QStringList({"rule_subject_seldet 1150000007", "rule_subject_seldet 1150000006",
                          "rule_subject_seldet 1150000005", "rule_subject_selmas 0"}));
  }

  void a_date_range_narrows_the_list_data() {
    // The value 99 stands for an open end and is turned into a null QDate below; any other number
    // is added to today's date.
    QTest::addColumn<int>("since");  // days from today; 99: open
    QTest::addColumn<int>("until");
    QTest::addColumn<bool>("found");
    QTest::newRow("today") << 0 << 0 << true;
    QTest::newRow("open") << 99 << 99 << true;
    QTest::newRow("from tomorrow") << 1 << 99 << false;
    QTest::newRow("up to yesterday") << 99 << -1 << false;
  }
  void a_date_range_narrows_the_list() {
    QFETCH(int, since);
    QFETCH(int, until);
    QFETCH(bool, found);
    const QDate today = QDate::currentDate();
    // Both ends are inclusive: with since and until at today, the entries written today are found.
    // The demo rows carry today's date because init() has just created them.
    const HistoryRange range{since == 99 ? QDate() : today.addDays(since),
                             until == 99 ? QDate() : today.addDays(until)};
    const SessionState reader = session_of(office);
    QCOMPARE(!HistoryStore(client(office), reader).scope(115, "115EP01", range).entries.isEmpty(),
             found);
  }

  // The tool reads every scope and every page; a usage error exits 2.
  void the_tool_lists_a_scope_and_writes_csv() {
    // Plain SQL under the department's account, not through a store, and it is recorded all the
    // same. The value is chosen to look like a spreadsheet formula for the CSV check below.
    client(dept)
        .execute(
            "UPDATE vesk_dbase.rule_program_relation SET subject_note = '=1+1' "
            "WHERE program_id = 1150000001 AND subject_sysno = 1150000001")
        .finish();
    const AdminRun listed =
        run_admin(db->settings(), {"history", "--year", "115", "--depyr", "115EP01"});
    // Checked before the exit code, so that a failing run shows its message and not just a number.
    QCOMPARE(listed.err, QString());
    QCOMPARE(listed.code, 0);
    const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    const int rows = db->value(
                           "SELECT count(*) FROM vesk_dbase.rule_history WHERE rule_year = 115 "
                           "AND depyr_code = '115EP01'")
                         .toInt();
    QCOMPARE(lines.value(0), QString("115 學年度 115EP01 的異動紀錄：共 %1 筆").arg(rows));
    // One line per entry after the headline.
    QCOMPARE(lines.size(), rows + 1);
    // Cuts off the first column, the time, which differs on every run. The update is the newest
    // entry and so comes first; its empty old value is printed as （空白）.
    QCOMPARE(lines.value(1).section('\t', 1),
             QString("deptuser\t修改\t科目明細\t115EP01\t科目備註：（空白） → =1+1"));

    // Removes the folder and the file in it when the test ends.
    QTemporaryDir folder;
    const QString file = folder.filePath("history.csv");
    const AdminRun written =
        run_admin(db->settings(), {"history", "--year", "115", "--since",
                                   QDate::currentDate().toString("yyyy-MM-dd"), "--csv", file});
    QCOMPARE(written.code, 0);
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList records = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(records.value(0),
             QString("\uFEFF\"時間\",\"帳號\",\"動作\",\"項目\",\"系所代碼\",\"系所年度代碼\","
                     "\"流水號\",\"欄位\",\"舊值\",\"新值\""));
    // A value a spreadsheet would run as a formula stays text.
    QVERIFY2(
        records.value(1).endsWith(",\"deptuser\",\"修改\",\"科目明細\",\"EP__\",\"115EP01\",\"1\","
                                  "\"科目備註\",\"\",\"'=1+1\""),
        qPrintable(records.value(1)));
    // Every row was written today, so --since today leaves nothing out and the number equals the
    // count for the whole year.
    QCOMPARE(written.out, QString("115 學年度的異動紀錄（%1 起）共 %2 筆，已寫入 %3\n")
                              .arg(QDate::currentDate().toString("yyyy-MM-dd"))
                              .arg(db->value("SELECT count(*) FROM vesk_dbase.rule_history "
                                             "WHERE rule_year = 115")
                                       .toInt())
                              .arg(file));
  }

  // A list stops at a page; the tool reads on page by page and misses nothing.
  void a_year_longer_than_a_page() {
    // Just over one page, so the tool has to fetch a second one that is only partly filled.
    const int rows = history_row_limit + 5;
    // Counts from 1 to the wanted number in a recursive query and inserts all subjects with one
    // statement. Year 120 holds nothing else, so the totals below are exact.
    db->exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                     "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, "
                     "depyr_code, subject_name, subject_credit) "
                     "SELECT 1200000000 + i, 120, 'EP__', '120EP01', 'x', 2 FROM n")
                 .arg(rows));
    const SessionState reader = session_of(office);
    const HistoryList page = HistoryStore(db->admin(), reader).year(120);
    QVERIFY(page.truncated);
    QCOMPARE(page.entries.size(), history_row_limit);
    // Newest first: the page begins with the subject inserted last, and the five oldest entries
    // are the ones cut off.
    QCOMPARE(page.entries.first().subject_sysno, qint64(1200000000 + rows));
    const AdminRun listed = run_admin(db->settings(), {"history", "--year", "120"});
    QCOMPARE(listed.code, 0);
    const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QString("120 學年度的異動紀錄：共 %1 筆").arg(rows));
    // Skips the headline and drops duplicates. An entry lost or repeated where two pages meet
    // would make the set smaller than the number of rows.
    QSet<QString> distinct(lines.begin() + 1, lines.end());
    QCOMPARE(distinct.size(), rows);
  }

  // Each row gives the first line expected on the error output, without the program name that the
  // test puts in front.
  void the_tool_refuses_bad_arguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("first_line");
    QTest::newRow("no year") << QStringList{"history"} << "history 需要 --year 與正確的學年度";
    QTest::newRow("a year that is no number")
        << QStringList{"history", "--year", "一一五"} << "history 需要 --year 與正確的學年度";
    QTest::newRow("a date that is none")
        << QStringList{"history", "--year", "115", "--since", "2026/9/1"}
        << "--since 的日期不正確，請以 yyyy-mm-dd 輸入：2026/9/1";
    QTest::newRow("an unknown option")
        << QStringList{"history", "--year", "115", "--until", "2026-09-01"}
        << "history 不認得的參數 --until";
  }
  // A refused call exits with 2 and prints nothing to standard output. Only the first error line
  // is compared, so text after it may change freely.
  void the_tool_refuses_bad_arguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, first_line);
    const AdminRun r = run_admin(db->settings(), args);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err.section('\n', 0, 0), "cuili-admin：" + first_line);
  }
};

// Runs with a QCoreApplication only, so these tests need no display; code that creates widgets
// cannot be added here.
QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
