#include <QtTest>
#include <memory>

#include "datamodule/data_module.h"
#include "datamodule/session_state.h"
#include "groups/group_store.h"
#include "history/history_store.h"
#include "subjects/subject_line_store.h"
#include "support/test_database.h"

// The history the database writes, read back through the store: one row per
// changed row with the account that changed it and the fields it changed,
// and only the scopes the reader may read.
namespace {
const Scope ep01{"115", "EP__", "115EP01"};
const qlonglong program = 1150000001, subject = 1150000005;  // 教育史, not yet in the program

struct Person {
  const char* account;
  const char* password;
  const char* ident;
  bool office;
};
const Person dept{"deptuser", "dept-demo-115", "1002", false};
const Person office{"curric", "curric-demo-115", "1001", true};

SessionState session_of(const Person& p) {
  SessionState s;
  s.user_ident = p.ident;
  s.user_is_admin = p.office;
  return s;
}

// "欄位：舊 → 新" for every field of an entry.
QStringList changes(const HistoryEntry& e) {
  QStringList out;
  for (const HistoryEntry::Field& f : e.fields)
    out << f.caption + "：" + f.old_value + " → " + f.new_value;
  return out;
}
}  // namespace

class TestHistory : public QObject {
  Q_OBJECT
  std::unique_ptr<TestDatabase> db;
  std::map<QString, std::unique_ptr<DataModule>> clients;

  DataModule& client(const Person& p) {
    auto& dm = clients[p.account];
    if (!dm) {
      dm = std::make_unique<DataModule>(db->settings());
      if (!dm->connect_server(p.account, p.password)) qFatal("%s could not sign in", p.account);
    }
    return *dm;
  }
  qint64 last_history_row() {
    return db->value("SELECT coalesce(max(ident), 0) FROM vesk_dbase.rule_history").toLongLong();
  }

 private slots:
  void init() {
    clients.clear();
    db = std::make_unique<TestDatabase>(TestDatabase::Content::demo);
  }

  void a_line_added_changed_twice_and_deleted_leaves_four_rows() {
    const qint64 start = last_history_row();
    SubjectLineStore by_dept(client(dept), ep01), by_office(client(office), ep01);
    const QString p = QString::number(program), s = QString::number(subject);
    const QString subj_ident =
        db->value("SELECT ident FROM vesk_dbase.rule_subject WHERE subject_sysno = ?", {subject})
            .toString();
    SubjectLineStore::Entry entry{"", "教育史", "History of Education", "2", "選", "", "隔年"};
    const QString rel = QString::number(by_dept.add_line(p, s, entry));
    entry.note = "每年";
    by_dept.change(p, rel, s, subj_ident, SubjectLineStore::SubjectWrite::nothing, entry);
    // Saving the same values again changes no row and records nothing.
    by_dept.change(p, rel, s, subj_ident, SubjectLineStore::SubjectWrite::nothing, entry);
    entry.must = "必";
    by_office.change(p, rel, s, subj_ident, SubjectLineStore::SubjectWrite::nothing, entry);
    by_office.delete_line(p, s, rel, subj_ident, false);

    QCOMPARE(db->value("SELECT count(*) FROM vesk_dbase.rule_history WHERE ident > ?", {start})
                 .toInt(),
             4);
    const SessionState reader = session_of(office);
    const HistoryList list = HistoryStore(client(office), reader).line(program, subject);
    QList<HistoryEntry> line;
    for (const HistoryEntry& e : list.entries)
      if (e.table_name == "rule_program_relation") line << e;
    QCOMPARE(line.size(), 4);
    using A = HistoryEntry::Action;
    const struct {
      A action;
      const char* account;
    } expected[] = {{A::deleted, "curric"}, {A::changed, "curric"}, {A::changed, "deptuser"},
                    {A::added, "deptuser"}};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(line[i].action, expected[i].action);
      QCOMPARE(line[i].account, QString(expected[i].account));
      QCOMPARE(line[i].row_ident, rel.toLongLong());
      QCOMPARE(line[i].depyr_code, QString("115EP01"));
      QVERIFY(line[i].changed_at.isValid());
      QVERIFY(qAbs(line[i].changed_at.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    }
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

  void readers_see_only_their_scopes_data() {
    QTest::addColumn<bool>("office_reader");
    QTest::addColumn<QString>("depyr_code");  // empty: the whole year
    QTest::addColumn<QStringList>("codes");   // the codes the rows read belong to
    QTest::newRow("dept: own scope") << false << "115EP01" << QStringList{"115EP01"};
    QTest::newRow("dept: another department") << false << "115ET01" << QStringList{};
    // 115EP02 has no rows; 115TC01 uses a program of 115EP01 (its own row).
    QTest::newRow("dept: the year") << false << "" << QStringList{"115EP01"};
    QTest::newRow("office: another department") << true << "115ET01" << QStringList{"115ET01"};
    QTest::newRow("office: the year")
        << true << "" << QStringList{"115EP01", "115ET01", "115TC01"};
  }
  void readers_see_only_their_scopes() {
    QFETCH(bool, office_reader);
    QFETCH(QString, depyr_code);
    QFETCH(QStringList, codes);
    const Person& who = office_reader ? office : dept;
    const SessionState reader = session_of(who);
    HistoryStore store(client(who), reader);
    const HistoryList list = depyr_code.isEmpty() ? store.year(115) : store.scope(115, depyr_code);
    QStringList seen;
    for (const HistoryEntry& e : list.entries)
      if (!seen.contains(e.depyr_code)) seen << e.depyr_code;
    seen.sort();
    for (const QString& code : codes)
      QVERIFY2(seen.contains(code), qPrintable(code));
    for (const QString& code : seen) QVERIFY2(codes.contains(code), qPrintable(code));
  }

  // The group goes before its members: their rows still name its scope.
  void a_group_deleted_with_its_members_keeps_its_scope() {
    const qint64 start = last_history_row();
    GroupStore groups(client(dept));
    QVERIFY(groups.remove(ep01, "1150000002", "1150000001",
                          {"1150000005:教育史", "1150000006:比較教育", "1150000007:教育人類學"}));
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
    QCOMPARE(deleted, QStringList({"rule_subject_seldet 1150000007", "rule_subject_seldet 1150000006",
                                   "rule_subject_seldet 1150000005", "rule_subject_selmas 0"}));
  }

  void a_date_range_narrows_the_list_data() {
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
    const HistoryRange range{since == 99 ? QDate() : today.addDays(since),
                             until == 99 ? QDate() : today.addDays(until)};
    const SessionState reader = session_of(office);
    QCOMPARE(!HistoryStore(client(office), reader).scope(115, "115EP01", range).entries.isEmpty(),
             found);
  }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
