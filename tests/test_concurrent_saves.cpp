// Two users saving at the same moment on the server: each save ends in a
// result or a plain message, never in a deadlock, and no row is left without
// the row it belongs to.
#include <QtTest>
#include <atomic>
#include <barrier>
#include <functional>
#include <thread>
#include <vector>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/transaction.h"
#include "programs/program_store.h"
#include "subjects/subject_line_store.h"
#include "support/test_database.h"

namespace {
const Scope scope{"115", "EP__", "115EP01"};
constexpr int rounds = 50;

// Runs `first` and `second` on two clients of their own, signed in as the
// office, once per round and both at once; `setup` prepares each round
// before either starts. Returns every message a user would have seen.
QStringList race(TestDatabase& db, const std::function<void(int)>& setup,
                 const std::function<void(DataModule&, int)>& first,
                 const std::function<void(DataModule&, int)>& second) {
  QStringList messages;
  QMutex mutex;
  std::barrier sync(3);
  auto client = [&](const std::function<void(DataModule&, int)>& work) {
    DataModule dm(db.settings());
    const bool connected = dm.connect_server("curric", "curric-demo-115");
    for (int round = 0; round < rounds; ++round) {
      sync.arrive_and_wait();  // the round is set up
      try {
        if (!connected) throw DbError("not connected");
        work(dm, round);
      } catch (const DbError& e) {
        QMutexLocker lock(&mutex);
        messages << e.message();
      }
      sync.arrive_and_wait();  // both are done
    }
  };
  std::thread a(client, first), b(client, second);
  for (int round = 0; round < rounds; ++round) {
    setup(round);
    sync.arrive_and_wait();
    sync.arrive_and_wait();
  }
  a.join();
  b.join();
  return messages;
}
}  // namespace

class TestConcurrentSaves : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    if (TestDatabase::backend() != Backend::postgres)
      QSKIP("the embedded database has one user at a time");
  }

  // Two saves that lock two rows in opposite orders: the server ends one of
  // them, which runs once more and succeeds; neither user sees an error.
  void a_deadlock_victim_runs_again() {
    TestDatabase db(TestDatabase::Content::demo);
    std::barrier both_hold_one(2);
    std::atomic<int> failures{0}, attempts{0};
    const auto save = [&](qlonglong first, qlonglong second) {
      DataModule dm(db.settings());
      if (!dm.connect_server("curric", "curric-demo-115")) return ++failures, void();
      bool waited = false;
      try {
        dm.run_transaction([&](Transaction& t) {
          ++attempts;
          const QString update =
              "UPDATE vesk_dbase.rule_program_basic SET program_note = ? "
              "WHERE program_id = ?";
          t.exec(update, {"x", first}, RowCheck::exactly_one);
          if (!waited) {
            waited = true;
            both_hold_one.arrive_and_wait();
          }
          t.exec(update, {"x", second}, RowCheck::exactly_one);
        });
      } catch (const DbError&) {
        ++failures;
      }
    };
    std::thread a(save, 1150000001LL, 1150000002LL), b(save, 1150000002LL, 1150000001LL);
    a.join();
    b.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(attempts.load(), 3);
  }

  void deleting_a_line_while_another_user_changes_it() {
    TestDatabase db(TestDatabase::Content::demo);
    std::vector<qlonglong> lines(rounds), subject_idents(rounds);
    const auto sysno = [](int round) { return 1150001000LL + round; };
    const auto setup = [&](int round) {
      db.exec(
          "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
          "subject_id, subject_name, subject_engname, subject_credit, subject_eptype) "
          "VALUES (?, 115, 'EP__', '115EP01', '', ?, 'Topic', 2, '')",
          {sysno(round), QString("專題%1").arg(round)});
      subject_idents[round] =
          db.value("SELECT ident FROM vesk_dbase.rule_subject WHERE subject_sysno = ?",
                   {sysno(round)})
              .toLongLong();
      lines[round] = db.value(
                           "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, "
                           "depyr_code, program_id, subject_sysno, subject_must_sele, subject_seq) "
                           "VALUES (115, 'EP__', '115EP01', 1150000001, ?, '必', 500) "
                           "RETURNING ident",
                           {sysno(round)})
                         .toLongLong();
    };
    const auto change = [&](DataModule& dm, int round) {
      SubjectLineStore(dm, scope).change(
          "1150000001", QString::number(lines[round]), QString::number(sysno(round)),
          QString::number(subject_idents[round]), SubjectLineStore::SubjectWrite::everything,
          {"", "改名專題", "Topic", "3", "選", "", "改過"});
    };
    const auto remove = [&](DataModule& dm, int round) {
      SubjectLineStore(dm, scope).delete_line("1150000001", QString::number(sysno(round)),
                                              QString::number(lines[round]),
                                              QString::number(subject_idents[round]), true);
    };
    const QStringList messages = race(db, setup, change, remove);

    // The change may find the line deleted already; nothing else reaches the user.
    for (const QString& m : messages)
      QCOMPARE(m, QString("所選課程中已無此科目明細，無法修改，請重新取出資料!!"));
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_program_relation r WHERE NOT EXISTS "
                      "(SELECT 1 FROM vesk_dbase.rule_subject s "
                      "WHERE s.subject_sysno = r.subject_sysno)")
                 .toInt(),
             0);
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_subject WHERE subject_sysno >= ? "
                      "AND subject_sysno < ?",
                      {sysno(0), sysno(rounds)})
                 .toInt(),
             0);
  }

  void deleting_a_program_while_another_user_adds_a_line_to_it() {
    TestDatabase db(TestDatabase::Content::demo);
    const auto program = [](int round) { return 1150002000LL + round; };
    // One name and kind once in a unit: each round's program a name of its own.
    const auto name = [](int round) { return QString("暫設課群%1").arg(round); };
    std::vector<ProgramStore::Use> kept(rounds, ProgramStore::Use::none);
    const auto setup = [&](int round) {
      db.exec(
          "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
          "program_seq, program_name, program_must_sele) "
          "VALUES (115, 'EP__', '115EP01', ?, 900, ?, '選')",
          {program(round), name(round)});
    };
    const auto add = [&](DataModule& dm, int round) {
      SubjectLineStore(dm, scope).add_line(
          QString::number(program(round)), "1150000005",
          {"", "教育史", "History of Education", "2", "選", "", ""});
    };
    const auto remove = [&](DataModule& dm, int round) {
      kept[round] = ProgramStore(dm).remove(scope, QString::number(program(round)), name(round));
    };
    const QStringList messages = race(db, setup, add, remove);

    for (const QString& m : messages)
      QCOMPARE(m, QString("此課程課群已不存在，未存檔；請重新取出資料!!"));
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_program_relation r WHERE NOT EXISTS "
                      "(SELECT 1 FROM vesk_dbase.rule_program_basic p "
                      "WHERE p.program_id = r.program_id)")
                 .toInt(),
             0);
    // Each round either the line or the deletion came first.
    const int remaining = db.value(
                                "SELECT count(*) FROM vesk_dbase.rule_program_basic "
                                "WHERE program_id >= ? AND program_id < ?",
                                {program(0), program(rounds)})
                              .toInt();
    QCOMPARE(remaining + messages.size(), rounds);
    QCOMPARE(static_cast<int>(std::count(kept.begin(), kept.end(), ProgramStore::Use::lines)),
             remaining);
  }

  // Sixteen users adding programs to one scope at once, office and department
  // users alike: every program gets a sequence number of its own, in the order
  // the adds committed.
  void programs_added_at_once_to_one_scope_get_distinct_sequence_numbers() {
    TestDatabase db(TestDatabase::Content::demo);
    const Scope empty_scope{"115", "EP__", "115EP02"};
    constexpr int clients = 16, adds = 10;
    std::barrier start(clients);
    QMutex mutex;
    QStringList messages;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
      threads.emplace_back([&, c] {
        DataModule dm(db.settings());
        const bool office = c % 2 == 0;
        const bool connected = office ? dm.connect_server("curric", "curric-demo-115")
                                      : dm.connect_server("deptuser", "dept-demo-115");
        start.arrive_and_wait();
        for (int i = 0; i < adds && connected; ++i) {
          try {
            ProgramStore(dm).add(empty_scope, {"選", QString("課群 %1-%2").arg(c).arg(i), ""});
          } catch (const DbError& e) {
            QMutexLocker lock(&mutex);
            messages << e.message();
          }
        }
        if (!connected) {
          QMutexLocker lock(&mutex);
          messages << "not connected";
        }
      });
    for (std::thread& t : threads) t.join();
    QCOMPARE(messages, QStringList());
    const QString where = " FROM vesk_dbase.rule_program_basic WHERE depyr_code = '115EP02'";
    QCOMPARE(db.value("SELECT count(*)" + where).toInt(), clients * adds);
    QCOMPARE(db.value("SELECT count(DISTINCT program_seq)" + where).toInt(), clients * adds);
    QCOMPARE(db.value("SELECT max(program_seq)" + where).toInt(), clients * adds * 10);
  }
};

QTEST_GUILESS_MAIN(TestConcurrentSaves)
#include "test_concurrent_saves.moc"
