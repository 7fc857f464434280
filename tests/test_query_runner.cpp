/*
 * Runs a DataModule against a real test database and checks what callers rely on: values read back
 * as text and numbers, row loops, transactions, reuse of prepared statements, and key numbering.
 * Tests that need data make their own TestDatabase, so no rows pass from one test to the next.
 * Most write a row through one dataset with run_exec, load another with run_select, then read its
 * current row through the field calls. A few steps hold for one backend only and are skipped or
 * left out on the other.
 */
#include <QtTest>
#include <limits>
#include <set>
#include <thread>

#include "datamodule/dataset.h"
#include "datamodule/db_error.h"
#include "datamodule/transaction.h"
#include "support/test_database.h"

using D = DatasetName;

namespace {
// Seven placeholders, bound by position: every value list below must keep this column order, with
// the year first and the memo last.
const QString header_insert =
    "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
    "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) VALUES (?, ?, ?, ?, ?, ?, ?)";
// The ORDER BY makes the row order predictable, so a test can insert codes in any order and still
// compare against a sorted list.
const QString header_select =
    "SELECT depyr_code, ep_must_credit, ep_sele_credit, graduate_credit, rule_memo "
    "FROM vesk_dbase.rule_basic_definition WHERE rule_year = ? ORDER BY depyr_code";
}  // namespace

class TestQueryRunner : public QObject {
  Q_OBJECT
 private slots:
  // One row holds a whole number, a fraction, a text and a NULL, so each reading rule is checked
  // on a value that really went through the database.
  void reads_values_as_the_screens_expect() {
    TestDatabase db;
    DataModule& dm = db.admin();
    // The memo is a null variant that still carries the string type, so a typed NULL is bound
    // rather than an empty text.
    dm.run_exec(D::q_tmp, header_insert,
                {115, "EP__", "115EP01", 28.0, 2.5, 30.5, QVariant(QMetaType(QMetaType::QString))});
    dm.run_select(D::q_title, header_select, {115});
    QCOMPARE(dm.record_count(D::q_title), 1);
    QVERIFY(!dm.at_end(D::q_title));
    QCOMPARE(dm.field_text(D::q_title, "depyr_code"), QString("115EP01"));
    // Stored as 28.0 and shown without a decimal part, while 2.5 below keeps its fraction.
    QCOMPARE(dm.field_text(D::q_title, "ep_must_credit"), QString("28"));
    QCOMPARE(dm.field_text(D::q_title, "EP_SELE_CREDIT"), QString("2.5"));  // any letter case
    QCOMPARE(dm.field_float(D::q_title, "graduate_credit"), 30.5);
    QCOMPARE(dm.field_int(D::q_title, "ep_must_credit"), 28);
    // NULL reads as empty text and zero.
    QCOMPARE(dm.field_text(D::q_title, "rule_memo"), QString());
    QCOMPARE(dm.field_int(D::q_title, "rule_memo"), 0);
    QCOMPARE(dm.field_float(D::q_title, "rule_memo"), 0.0);
    // A column the row set lacks raises; so does a text that is no number.
    QVERIFY_THROWS_EXCEPTION(DbError, dm.field_text(D::q_title, "no_column"));
    // The code begins with digits, yet 115 must not be taken from "115EP01": the whole text has to
    // be a number.
    QVERIFY_THROWS_EXCEPTION(DbError, dm.field_int(D::q_title, "depyr_code"));
  }

  // Rows for value_texts, which QtTest runs once for each; the name with _data ties the two
  // together.
  void value_texts_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("int") << QVariant(-42) << "-42";
    QTest::newRow("long long") << QVariant(qlonglong(1150000001)) << "1150000001";
    QTest::newRow("largest long long")
        << QVariant(std::numeric_limits<qlonglong>::max()) << "9223372036854775807";
    // This value is above the signed 64-bit maximum of the row before, so a conversion through
    // qlonglong would turn it into -1.
    QTest::newRow("largest unsigned")
        << QVariant(std::numeric_limits<qulonglong>::max()) << "18446744073709551615";
    // Above 2147483647, so passing through a signed 32-bit int would make it negative.
    QTest::newRow("unsigned int") << QVariant(4000000000u) << "4000000000";
    QTest::newRow("whole double") << QVariant(2.0) << "2";
    QTest::newRow("half") << QVariant(2.5) << "2.5";
    // A null variant has a type but no value; it must give empty text, not "0".
    QTest::newRow("null number") << QVariant(QMetaType(QMetaType::LongLong)) << "";
    QTest::newRow("text") << QVariant(QString("必")) << "必";
  }

  void value_texts() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(value_text(value), text);
    // As the variant's own conversion makes them.
    if (!value.isNull() && value.typeId() != QMetaType::Double)
      QCOMPARE(value_text(value), value.toString());
  }

  // No header exists for year 999. The row set is empty but its columns are still known, so a real
  // column reads as empty or zero while an unknown name raises.
  void empty_result_is_at_end_at_once() {
    TestDatabase db;
    DataModule& dm = db.admin();
    dm.run_select(D::q_tmp, header_select, {999});
    QCOMPARE(dm.record_count(D::q_tmp), 0);
    QVERIFY(dm.at_end(D::q_tmp));
    QCOMPARE(dm.field_text(D::q_tmp, "depyr_code"), QString());
    QCOMPARE(dm.field_int(D::q_tmp, "graduate_credit"), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, dm.field_text(D::q_tmp, "no_column"));
  }

  void both_loops_read_every_row_and_reuse_discards() {
    TestDatabase db;
    DataModule& dm = db.admin();
    // Inserted out of order, so the sorted list expected below can come only from the query's
    // ORDER BY.
    for (const char* code : {"115EP03", "115EP01", "115EP02"})
      dm.run_exec(D::q_tmp, header_insert, {115, "EP__", code, 1.0, 1.0, 2.0, "m"});

    QStringList counted;
    dm.run_select(D::q_title, header_select, {115});
    // The count is taken once before the loop. Stepping once per row must leave the dataset just
    // past its last row, which the at_end check after the loop confirms.
    for (int i = 0, n = dm.record_count(D::q_title); i < n; ++i) {
      counted << dm.field_text(D::q_title, "depyr_code");
      dm.next_row(D::q_title);
    }
    QVERIFY(dm.at_end(D::q_title));
    QStringList until_end;
    // The first loop left the dataset at its end; first_row brings it back to the start without
    // running the query again.
    for (dm.first_row(D::q_title); !dm.at_end(D::q_title); dm.next_row(D::q_title))
      until_end << dm.field_text(D::q_title, "depyr_code");
    const QStringList expected{"115EP01", "115EP02", "115EP03"};
    QCOMPARE(counted, expected);
    QCOMPARE(until_end, expected);

    // Reusing the dataset replaces its rows and columns.
    dm.run_select(D::q_title,
                  "SELECT ITEM_NAME FROM vesk_dbase.SUBJSELE_CONFIG WHERE ITEM_NAME = 'none'");
    QCOMPARE(dm.record_count(D::q_title), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, dm.field_text(D::q_title, "depyr_code"));
    // Another dataset keeps its own rows.
    dm.run_select(D::q_tmp, header_select, {115});
    // The delete goes through a third dataset after q_tmp was loaded. q_tmp must still count 3
    // rows, since it holds what its own select found, not the table's present content.
    dm.run_exec(D::q_tmp1, "DELETE FROM vesk_dbase.rule_basic_definition WHERE depyr_code = ?",
                {"115EP02"});
    QCOMPARE(dm.rows_affected(D::q_tmp1), 1);
    QCOMPARE(dm.record_count(D::q_tmp), 3);
  }

  void failing_statement_carries_the_engine_message() {
    TestDatabase db;
    DataModule& dm = db.admin();
    try {
      dm.run_select(D::q_tmp, "SELECT * FROM vesk_dbase.no_such_table");
      QFAIL("the statement should fail");
    } catch (const DbError& e) {
      QVERIFY2(e.message().contains("no_such_table"), qPrintable(e.message()));
    }
    QCOMPARE(dm.record_count(D::q_tmp), 0);  // the old rows are gone
  }

  void memo_round_trips_whole() {
    TestDatabase db;
    DataModule& dm = db.admin();
    // Starts with both kinds of quote and a CR LF pair, which careless quoting or newline handling
    // would alter. That line is 29 bytes in UTF-8 and each added one is 55, so the loop stops
    // after 164 additions at 9049 bytes.
    QString memo = "一、\"必修\" 與 '選修'\r\n";
    while (memo.toUtf8().size() <= 9000) memo += "學分數不得低於規定；請於學期初確認。\n";
    dm.run_exec(D::q_tmp, header_insert, {115, "EP__", "115EP01", 0.0, 0.0, 0.0, memo});
    dm.run_select(D::q_title, header_select, {115});
    QCOMPARE(dm.field_text(D::q_title, "rule_memo"), memo);
  }

  void transaction_is_all_or_nothing() {
    TestDatabase db;
    DataModule& dm = db.admin();
    const QVariantList row{115, "EP__", "115EP01", 1.0, 1.0, 2.0, "m"};
    // The second insert breaks the one-header-per-scope rule: neither stays.
    DbFault fault = DbFault::statement;
    // The fault starts as something other than duplicate, so a transaction that raised nothing
    // would also fail the comparison after the catch.
    try {
      dm.run_transaction([&](Transaction& t) {
        t.exec(header_insert, row, RowCheck::exactly_one);
        t.exec(header_insert, row, RowCheck::exactly_one);
      });
    } catch (const DbError& e) {
      fault = e.fault();
    }
    QCOMPARE(fault, DbFault::duplicate);  // which a save may take as "saved meanwhile"
    // The first insert succeeded on its own, so a count of 0 shows that it was undone with the
    // second.
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_basic_definition").toInt(), 0);

    // A step that must change one row and changes none rolls back too.
    QVERIFY_THROWS_EXCEPTION(DbError, dm.run_transaction([&](Transaction& t) {
      t.exec(header_insert, row, RowCheck::exactly_one);
      // The statement itself is valid and simply matches no row; only RowCheck::exactly_one turns
      // that into an error, which must take the insert before it back as well.
      t.exec("UPDATE vesk_dbase.rule_basic_definition SET rule_memo = ? WHERE depyr_code = ?",
             {"x", "none"}, RowCheck::exactly_one);
    }));
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_basic_definition").toInt(), 0);

    // The same row goes in now, so the two failed transactions left neither a row nor an open
    // transaction behind.
    dm.run_transaction([&](Transaction& t) { t.exec(header_insert, row, RowCheck::exactly_one); });
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_basic_definition").toInt(), 1);
  }

  void refuses_text_holding_nul() {
    TestDatabase db;
    DataModule& dm = db.admin();
    // QString keeps its length apart from its content, so the NUL sits in the middle of a
    // three-character text and does not end it.
    const QString memo = QString("前") + QChar(0) + "後";
    try {
      dm.run_exec(D::q_tmp, header_insert, {115, "EP__", "115EP01", 1.0, 1.0, 2.0, memo});
      QFAIL("the text was stored");
    } catch (const DbError& e) {
      QCOMPARE(e.message(),
               QString("輸入的文字含有無法存放的控制字元（U+0000），請刪除後再存檔!!"));
    }
    // Nothing may be stored, not even the part of the text before the NUL.
    QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_basic_definition").toInt(), 0);
  }

  void counts_statements() {
    TestDatabase db;
    DataModule& dm = db.admin();
    // Leaves out whatever was counted while the database was being set up; one select and one
    // insert then make 2.
    dm.reset_statement_count();
    dm.run_select(D::q_tmp, header_select, {115});
    dm.run_exec(D::q_tmp, header_insert, {115, "EP__", "115EP01", 1.0, 1.0, 2.0, "m"});
    QCOMPARE(dm.statement_count(), 2);
  }

  void a_statement_is_prepared_once_and_runs_again_with_new_values() {
    TestDatabase db;
    DataModule& dm = db.admin();
    for (int year : {114, 115, 116})
      dm.run_exec(D::q_tmp, header_insert,
                  {year, "EP__", QString("%1EP01").arg(year), 1.0, 1.0, 2.0, "m"});
    // A different order from the inserts: a run that kept the previous year's value or rows would
    // show the wrong code.
    for (int year : {116, 114, 115}) {
      dm.run_select(D::q_title, header_select, {year});
      QCOMPARE(dm.record_count(D::q_title), 1);
      QCOMPARE(dm.field_text(D::q_title, "depyr_code"), QString("%1EP01").arg(year));
    }
    // A run with values missing is refused, not given the last run's values.
    QVERIFY_THROWS_EXCEPTION(DbError, dm.run_select(D::q_title, header_select, {}));
    // The placeholder appears as $1 in the server's own list of statements. The search pattern is
    // bound as a value, so this query's text does not contain it and it does not count itself.
    if (TestDatabase::backend() == Backend::postgres) {
      // The server holds one prepared statement for the text, whatever the runs.
      dm.run_select(D::q_tmp,
                    "SELECT count(*) AS n FROM pg_prepared_statements WHERE statement LIKE "
                    "CAST(? AS text)",
                    {"%rule_basic_definition WHERE rule_year = $1%"});
      QCOMPARE(dm.field_int(D::q_tmp, "n"), 1);
    }
  }

  void prepared_texts_stay_bounded_and_a_text_let_go_runs_again() {
    TestDatabase db;
    DataModule& dm = db.admin();
    // Far more distinct texts than are kept, as weeks of use bring.
    const qsizetype texts = 3 * DataModule::prepared_limit;
    // Each i gives a different statement text, and the bound 1 plus i must give i + 1, so a result
    // from another text would be noticed.
    for (qsizetype i = 0; i < texts; ++i) {
      dm.run_select(D::q_tmp, QString("SELECT CAST(? AS integer) + %1 AS n").arg(i), {1});
      QCOMPARE(dm.field_int(D::q_tmp, "n"), i + 1);
    }
    // The first texts were let go long ago and are prepared anew.
    dm.run_select(D::q_tmp, "SELECT CAST(? AS integer) + 0 AS n", {5});
    QCOMPARE(dm.field_int(D::q_tmp, "n"), 5);
    // A text still being read keeps working while others push it out.
    RowReader reader = dm.read_rows(D::q_tmp, header_select, {115});
    // Negative numbers make texts that differ from the earlier loop's, apart from i = 0, so new
    // statements crowd the kept ones while the reader is still open.
    for (qsizetype i = 0; i < texts; ++i)
      dm.run_select(D::q_title, QString("SELECT CAST(? AS integer) + %1 AS n").arg(-i), {1});
    // No header was stored, so the reader must report a plain end of rows rather than an error
    // over its statement.
    QVERIFY(!reader.next());
    if (TestDatabase::backend() == Backend::postgres) {
      // Asked on the connection directly, past run_select, so that the measuring query does not go
      // through the keeping of statements it measures.
      QSqlQuery q(dm.connection());
      QVERIFY(q.exec("SELECT count(*) FROM pg_prepared_statements"));
      QVERIFY(q.next());
      QVERIFY2(q.value(0).toLongLong() <= DataModule::prepared_limit + 1,
               qPrintable(q.value(0).toString()));
    }
  }

  // Rows that arrived without anyone analysing them (a restore, an import)
  // have statistics from the next opening on; empty tables are left alone.
  void opening_the_embedded_database_analyses_tables_lacking_statistics() {
    if (TestDatabase::backend() != Backend::sqlite) QSKIP("the server gathers its own");
    TestDatabase db;
    DataModule& dm = db.admin();
    for (const char* code : {"115EP01", "115EP02", "115EP03"})
      dm.run_exec(D::q_tmp, header_insert, {115, "EP__", code, 1.0, 1.0, 2.0, "m"});
    // SQLite keeps the results of ANALYZE in sqlite_stat1; emptying it leaves the three rows in
    // the state of data that was never analysed.
    dm.execute_direct("DELETE FROM vesk_dbase.sqlite_stat1");
    auto analysed = [](DataModule& m, const QString& table) {
      QSqlQuery q = m.execute("SELECT count(*) FROM vesk_dbase.sqlite_stat1 WHERE tbl = ?", {table});
      return q.next() && q.value(0).toInt() > 0;
    };
    // A second module on the same settings stands for the next start of the program, as the check
    // belongs to opening.
    DataModule later(db.settings());
    later.open_for_admin(false);
    QVERIFY(analysed(later, "rule_basic_definition"));
    QVERIFY(!analysed(later, "rule_subject"));
    // Once they exist, opening reads the catalogue only.
    DataModule again(db.settings());
    // Reset before the opening, so that the count covers the opening's own statements; analysing
    // the tables once more would raise it above 8.
    again.reset_statement_count();
    again.open_for_admin(false);
    // The ATTACHes, the schema version, the limit, two selects, optimize.
    QCOMPARE(again.statement_count(), 3 + 1 + 4);
  }

  void keys_are_distinct_per_series() {
    TestDatabase db;
    DataModule& dm = db.admin();
    const qint64 a = dm.unique_key(700, 0);
    const qint64 b = dm.unique_key(700, 0);
    const qint64 other = dm.unique_key(710, 4);
    // Only the step between two calls matters here, while the other series must begin at 1,
    // untouched by the calls for 700.
    QCOMPARE(b, a + 1);
    QCOMPARE(other, 1);
  }

  // A counter left behind the identifiers stored for a year (restored data, a
  // reset) moves past them; other years' identifiers do not hold it back.
  void key_counter_behind_the_stored_keys_moves_past_them_data() {
    // The insert differs by table but always has a single placeholder for the identifier, so one
    // test body serves all three.
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("insert");
    QTest::newRow("subject") << 700 << 0
                             << "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, "
                                "dep_id, depyr_code) VALUES (?, 115, 'EP__', '115EP01')";
    QTest::newRow("program") << 710 << 4
                             << "INSERT INTO vesk_dbase.rule_program_basic (program_id, "
                                "rule_year, dep_id, depyr_code) VALUES (?, 115, 'EP__', '115EP01')";
    QTest::newRow("group") << 710 << 7
                           << "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, "
                              "rule_year, dep_id, depyr_code, program_id) VALUES (?, 115, 'EP__', "
                              "'115EP01', 1)";
  }
  // An identifier is the year followed by seven digits, so 1150000040 is number 40 of year 115.
  // The counter stands at 3, behind that, and the next key must be 41. Number 900 of year 116 must
  // not count, or the answer would be 901.
  void key_counter_behind_the_stored_keys_moves_past_them() {
    QFETCH(int, series);
    QFETCH(int, kind);
    QFETCH(QString, insert);
    TestDatabase db;
    db.exec(insert, {1150000040});
    db.exec(insert, {1160000900});
    db.exec("INSERT INTO academic.unique_key (key_series, key_kind, last_key) VALUES (?, ?, 3)",
            {series, kind});
    DataModule& dm = db.admin();
    QCOMPARE(dm.unique_key_for_year(series, kind, 115), 41);
    // Asking for three keys at once returns the last of them; the caller owns that one and the two
    // before it.
    QCOMPARE(dm.unique_key_for_year(series, kind, 115, 3), 44);  // 42 to 44
    QCOMPARE(dm.unique_key(series, kind), 45);
    // The stored counter must equal the last key handed out, or a later opening would give out
    // numbers already used.
    QCOMPARE(db.value("SELECT last_key FROM academic.unique_key WHERE key_series = ? AND "
                      "key_kind = ?",
                      {series, kind})
                 .toInt(),
             45);
  }

  void concurrent_callers_never_share_a_key() {
    if (TestDatabase::backend() != Backend::postgres)
      QSKIP("one writer at a time on the embedded database");
    TestDatabase db;
    constexpr int callers = 8, per_caller = 25;
    // Sized before the threads start and never resized, so each thread appends to its own inner
    // vector without a lock.
    std::vector<std::vector<qint64>> keys(callers);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int c = 0; c < callers; ++c) {
      // The index is captured by value because the loop changes it while the threads run. Each
      // thread opens its own module, as a Qt database connection belongs to the thread that made
      // it.
      threads.emplace_back([&, c] {
        try {
          DataModule dm(db.settings());
          dm.open_for_admin(false);
          for (int i = 0; i < per_caller; ++i) keys[c].push_back(dm.unique_key(710, 7));
        } catch (...) {
          // An exception leaving a std::thread would end the whole process, so it is counted here
          // and checked after the join.
          ++failures;
        }
      });
    }
    // Joining comes before any reading of the keys, and before the locals the threads refer to go
    // away.
    for (auto& t : threads) t.join();
    QCOMPARE(failures.load(), 0);
    std::set<qint64> all;
    for (const auto& k : keys) all.insert(k.begin(), k.end());
    // The set drops repeats, so 8 callers with 25 keys each give 200 entries only if no key was
    // handed out twice.
    QCOMPARE(static_cast<int>(all.size()), callers * per_caller);
  }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestQueryRunner)
#include "test_query_runner.moc"
