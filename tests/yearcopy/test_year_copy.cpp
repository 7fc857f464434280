#include <QtTest>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/session_state.h"
#include "schema/schema_names.h"
#include "support/test_database.h"
#include "tools/admin_commands.h"
#include "year_copy_fixture.h"
#include "yearcopy/year_copy_store.h"

// Opening year 115 from 114: what is copied and skipped, that the copy shows
// what the source shows, and that nothing is ever half-written.
class TestYearCopy : public QObject {
  Q_OBJECT

  struct Env {
    TestDatabase db;
    SessionState office;
    YearCopyStore store{db.admin(), office};
    Env() {
      office.user_is_admin = true;
      yc::load_rules(db);
    }
  };

  static Scope scope(int year, const QString& dep, const QString& code) {
    return {QString::number(year), dep, code};
  }

  static QString copied_line(const YearCopyResult& r, const QString& code) {
    for (const YearCopyOutcome& o : r.outcomes)
      if (o.scope.from_code == code) return o.line();
    return {};
  }

  // Makes inserts of groups into 115EP01 fail, in the middle of that scope's copy.
  static void break_groups_of_115EP01(TestDatabase& db) {
    if (TestDatabase::backend() == Backend::sqlite) {
      db.admin().execute_direct(
          "CREATE TRIGGER vesk_dbase.fail_groups BEFORE INSERT ON rule_subject_selmas "
          "WHEN NEW.depyr_code = '115EP01' BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
      return;
    }
    db.admin().execute_direct(
        "CREATE FUNCTION vesk_dbase.fail_groups() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN IF NEW.depyr_code = '115EP01' THEN RAISE EXCEPTION 'injected failure'; END IF; "
        "RETURN NEW; END $$");
    db.admin().execute_direct(
        "CREATE TRIGGER fail_groups BEFORE INSERT ON vesk_dbase.rule_subject_selmas "
        "FOR EACH ROW EXECUTE FUNCTION vesk_dbase.fail_groups()");
  }

 private slots:
  void plan_lists_what_is_copied_and_skipped() {
    Env e;
    QCOMPARE(e.store.plan("114", "115").lines(),
             QStringList({"複製　中等學校教育學程 EP__ 114EP01 → 115EP01：課規基本定義 1、課程課群 "
                          "3、他系使用 1、科目明細 7、先修／背景科目 4、科目N選M 1、N選M科目 "
                          "3、學程N選M明細 1",
                          "複製　教育學系學士班 ETH_ 114ET01 → 115ET01：課規基本定義 1、課程課群 "
                          "1、科目明細 2、先修／背景科目 1",
                          "複製　特殊教育學程 TC__ 114TC01 → 115TC01：科目明細 1",
                          "略過　國民小學教育學程 EP__ 114EP02 → "
                          "115EP02：115年度的「115EP02」已有課規資料，不覆蓋",
                          "略過　舊學程 EP__ 114EP09 → 115EP09：115年度無對應單位「115EP09」"}));
    // A class's lines in another department's program wait for that program's copy.
    QCOMPARE(e.store.plan("114", "115", "114TC01").lines(),
             QStringList{"略過　特殊教育學程 TC__ 114TC01 → "
                         "115TC01：使用的課程課群「教育基礎課程」尚未複製到115年度"});
    QVERIFY_THROWS_EXCEPTION(DbError, e.store.plan("114", "115", "114XX01"));
  }

  void copy_shows_what_the_source_shows_with_keys_of_the_new_year() {
    Env e;
    const YearCopyResult r = e.store.copy(e.store.plan("114", "115"));
    QVERIFY(!r.any_failed());
    QCOMPARE(copied_line(r, "114EP01"),
             QString("完成　中等學校教育學程 EP__ 114EP01 → 115EP01：課規基本定義 1、課程課群 "
                     "3、他系使用 1、新科目 7、科目明細 7、先修／背景科目 4、科目N選M 1、N選M科目 "
                     "3、學程N選M明細 1"));
    // 教育研究法 came with 114EP01: ETH_ makes only its other subject.
    QCOMPARE(copied_line(r, "114ET01"),
             QString("完成　教育學系學士班 ETH_ 114ET01 → 115ET01：課規基本定義 1、課程課群 "
                     "1、新科目 1、科目明細 2、先修／背景科目 1"));

    DataModule& dm = e.db.admin();
    for (const auto& [dep, from, to] :
         {std::tuple{"EP__", "114EP01", "115EP01"}, std::tuple{"ETH_", "114ET01", "115ET01"},
          std::tuple{"TC__", "114TC01", "115TC01"}}) {
      const QStringList before = yc::screens(dm, scope(114, dep, from));
      QVERIFY(!before.isEmpty());
      QCOMPARE(yc::screens(dm, scope(115, dep, to)), before);
    }
    QCOMPARE(yc::dangling(e.db, 115), QStringList());

    // Every new key is 115's and lies below what the key issuer hands out next.
    const struct {
      const char* table;
      const char* key;
      key_series::Series series;
    } keys[] = {{"rule_program_basic", "program_id", key_series::program},
                {"rule_subject", "subject_sysno", key_series::subject},
                {"rule_subject_selmas", "subject_selmas_id", key_series::group}};
    for (const auto& k : keys) {
      const QString where = QString(
                                " FROM vesk_dbase.%1 WHERE rule_year = 115 AND copied_from "
                                "IS NOT NULL")
                                .arg(k.table);
      const qint64 low = e.db.value(QString("SELECT min(%1)").arg(k.key) + where).toLongLong();
      const qint64 high = e.db.value(QString("SELECT max(%1)").arg(k.key) + where).toLongLong();
      QVERIFY2(low > 1150000000 && high < 1160000000, k.table);
      QVERIFY2(1150000000 + dm.unique_key(k.series.series, k.series.kind) > high, k.table);
    }
    // The using class's program use moves with the program.
    QCOMPARE(e.db.value("SELECT depyr_code FROM vesk_dbase.rule_college_use WHERE rule_year = 115")
                 .toString(),
             QString("115TC01"));
    // Skipped scopes: the target's own header untouched, nothing for a unit without a match.
    QCOMPARE(yc::screens(dm, scope(115, "EP__", "115EP02")), QStringList{"header|1|2|3|已建立"});
    QCOMPARE(yc::rows_of(e.db, "115EP09"), 0);
  }

  void shared_subject_stays_shared_when_scopes_are_copied_one_at_a_time_data() {
    QTest::addColumn<QStringList>("order");
    QTest::newRow("owner last") << QStringList{"114EP01", "114ET01"};
    QTest::newRow("owner first") << QStringList{"114ET01", "114EP01"};
  }
  void shared_subject_stays_shared_when_scopes_are_copied_one_at_a_time() {
    QFETCH(QStringList, order);
    Env e;
    for (const QString& code : order) {
      const YearCopyResult r = e.store.copy(e.store.plan("114", "115", code));
      QCOMPARE(r.outcomes.size(), 1);
      QCOMPARE(r.outcomes.first().status, YearCopyOutcome::Status::copied);
    }
    QCOMPARE(e.db.value("SELECT count(*) FROM vesk_dbase.rule_subject "
                        "WHERE rule_year = 115 AND subject_name = '教育研究法'")
                 .toInt(),
             1);
    QCOMPARE(
        e.db.value("SELECT count(DISTINCT subject_sysno) FROM vesk_dbase.rule_program_relation r "
                   "WHERE rule_year = 115 AND subject_sysno IN (SELECT subject_sysno FROM "
                   "vesk_dbase.rule_subject WHERE rule_year = 115 AND subject_name = '教育研究法')")
            .toInt(),
        1);
    QCOMPARE(e.db.value("SELECT count(*) FROM vesk_dbase.rule_program_relation r "
                        "JOIN vesk_dbase.rule_subject s ON s.rule_year = r.rule_year "
                        "AND s.subject_sysno = r.subject_sysno "
                        "WHERE r.rule_year = 115 AND s.subject_name = '教育研究法'")
                 .toInt(),
             2);
    // The shared subject keeps its own department in the new year.
    QCOMPARE(e.db.value("SELECT dep_id || ' ' || depyr_code FROM vesk_dbase.rule_subject "
                        "WHERE rule_year = 115 AND subject_name = '教育研究法'")
                 .toString(),
             QString("ETH_ 115ET01"));
    QCOMPARE(yc::dangling(e.db, 115), QStringList());
    // The class waiting for 教育基礎課程 can follow now.
    QCOMPARE(e.store.plan("114", "115", "114TC01").copy_count(), 1);
  }

  void target_filled_after_the_plan_is_not_written() {
    Env e;
    const YearCopyPlan plan = e.store.plan("114", "115");
    e.db.exec(
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq, program_name) VALUES (115, 'ETH_', '115ET01', 1150000999, 10, '手動建立')");
    const YearCopyResult r = e.store.copy(plan);
    QVERIFY(r.any_failed());
    QCOMPARE(copied_line(r, "114ET01"),
             QString("失敗　教育學系學士班 ETH_ 114ET01 → "
                     "115ET01：115年度的「115ET01」已有課規資料，不覆蓋"));
    QCOMPARE(yc::screens(e.db.admin(), scope(115, "ETH_", "115ET01")),
             QStringList{"program|10|手動建立||"});
    QVERIFY(copied_line(r, "114EP01").startsWith("完成"));
  }

  // Through the tool: the failing scope is rolled back, the others are copied,
  // and the tool ends with status 1.
  void failure_rolls_back_its_scope_and_the_run_goes_on() {
    Env e;
    break_groups_of_115EP01(e.db);
    QString out_text, err_text, in_text;
    QTextStream in(&in_text), out(&out_text), err(&err_text);
    const int rc = run_admin_command(e.db.settings(), {"copy-year", "--from", "114", "--to", "115"},
                                     in, out, err);
    QCOMPARE(rc, 1);
    const QStringList lines = out_text.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.value(0).startsWith("失敗　中等學校教育學程 EP__ 114EP01 → 115EP01："),
             qPrintable(out_text));
    QVERIFY2(lines.value(0).contains("injected failure"), qPrintable(out_text));
    QVERIFY2(lines.value(1).startsWith("完成　教育學系學士班 ETH_ 114ET01 → 115ET01："),
             qPrintable(out_text));
    QCOMPARE(lines.value(2), QString("失敗　特殊教育學程 TC__ 114TC01 → "
                                     "115TC01：使用的課程課群「教育基礎課程」尚未複製到115年度"));
    QCOMPARE(lines.last(), QString("1 個範圍已複製，2 個失敗，2 個略過"));
    QCOMPARE(yc::rows_of(e.db, "115EP01"), 0);
    QCOMPARE(yc::rows_of(e.db, "115TC01"), 0);
    QCOMPARE(yc::screens(e.db.admin(), scope(115, "ETH_", "115ET01")),
             yc::screens(e.db.admin(), scope(114, "ETH_", "114ET01")));
    QCOMPARE(yc::dangling(e.db, 115), QStringList());
  }

  void dry_run_lists_the_plan_and_writes_nothing() {
    Env e;
    QString out_text, err_text, in_text;
    QTextStream in(&in_text), out(&out_text), err(&err_text);
    QCOMPARE(run_admin_command(
                 e.db.settings(),
                 {"copy-year", "--from", "114", "--to", "115", "--depyr", "114EP02", "--dry-run"},
                 in, out, err),
             0);
    QCOMPARE(out_text, QString("略過　國民小學教育學程 EP__ 114EP02 → 115EP02：115年度的「115EP02」"
                               "已有課規資料，不覆蓋\n"
                               "0 個範圍將複製，1 個略過\n"));
    QCOMPARE(
        run_admin_command(e.db.settings(),
                          {"copy-year", "--from", "114", "--to", "115", "--dry-run"}, in, out, err),
        0);
    QCOMPARE(e.db.value("SELECT count(*) FROM vesk_dbase.rule_program_basic WHERE rule_year = 115")
                 .toInt(),
             0);
    // Without --to the command line is wrong: a usage error.
    QCOMPARE(run_admin_command(e.db.settings(), {"copy-year", "--from", "114"}, in, out, err), 2);
  }

  // Years that leave nothing to copy are an error that says why; targets that
  // all hold rules already are a listed outcome of a run.
  void nothing_to_copy_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("out_has");
    QTest::addColumn<QString>("err");
    const QString no_units = "cuili-admin：130年度沒有對應的單位，無可複製；請先建立130年度的單位\n";
    QTest::newRow("source year without rules")
        << QStringList{"--from", "110", "--to", "115"} << 1 << "" << "cuili-admin：110年度沒有課規資料，無可複製\n";
    QTest::newRow("target year without units")
        << QStringList{"--from", "114", "--to", "130"} << 1
        << "略過　舊學程 EP__ 114EP09 → 130EP09：130年度無對應單位「130EP09」" << no_units;
    QTest::newRow("target year without units, dry run")
        << QStringList{"--from", "114", "--to", "130", "--dry-run"} << 1
        << "略過　舊學程 EP__ 114EP09 → 130EP09：130年度無對應單位「130EP09」" << no_units;
    QTest::newRow("the scope's unit missing in the target year")
        << QStringList{"--from", "114", "--to", "115", "--depyr", "114EP09"} << 1
        << "略過　舊學程 EP__ 114EP09 → 115EP09：115年度無對應單位「115EP09」"
        << "cuili-admin：115年度沒有對應的單位，無可複製；請先建立115年度的單位\n";
    QTest::newRow("every target holds rules")
        << QStringList{"--from", "114", "--to", "115", "--depyr", "114EP02"} << 0
        << "0 個範圍已複製，0 個失敗，1 個略過" << "";
  }
  void nothing_to_copy() {
    QFETCH(QStringList, args);
    QFETCH(int, rc);
    QFETCH(QString, out_has);
    QFETCH(QString, err);
    Env e;
    QString out_text, err_text, in_text;
    QTextStream in(&in_text), out(&out_text), err_stream(&err_text);
    QCOMPARE(run_admin_command(e.db.settings(), QStringList{"copy-year"} + args, in, out,
                               err_stream),
             rc);
    err_stream.flush();
    QVERIFY2(out_text.contains(out_has), qPrintable(out_text));
    QCOMPARE(err_text, err);
    QCOMPARE(e.db.value("SELECT count(*) FROM vesk_dbase.rule_program_basic WHERE rule_year > 114")
                 .toInt(),
             0);
  }

  void statements_do_not_grow_with_the_lines() {
    TestDatabase db;
    db.exec(
        "INSERT INTO academic.unique_key (key_series, key_kind, last_key) "
        "VALUES (700, 0, 100), (710, 4, 100), (710, 7, 100)");
    yc::load_sized_scope(db, "114EP01", 20);
    yc::load_sized_scope(db, "114EP02", 400);
    SessionState office;
    office.user_is_admin = true;
    YearCopyStore store(db.admin(), office);
    const YearCopyPlan plan = store.plan("114", "115");
    QCOMPARE(plan.copy_count(), 2);
    qint64 statements[2];
    for (int i = 0; i < 2; ++i) {
      db.admin().reset_statement_count();
      const YearCopyCounts c = store.copy_scope(plan, plan.scopes[i]);
      statements[i] = db.admin().statement_count();
      QCOMPARE(c.lines, i == 0 ? 20 : 400);
      QCOMPARE(c.members, 3);
      // Every row the copy wrote is in the history, added by the copying
      // account, in the target scope: the database writes it, so the count
      // of statements stays the same.
      const QString to = plan.scopes[i].to_code;
      QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_history WHERE rule_year = 115 "
                        "AND depyr_code = ? AND action = 'I' AND account = ?",
                        {to, db.admin().history_account()})
                   .toInt(),
               c.header + c.programs + c.college_uses + c.subjects + c.lines + c.prerequisites +
                   c.groups + c.members + c.group_details);
      QCOMPARE(db.value("SELECT count(*) FROM vesk_dbase.rule_history WHERE rule_year = 115 "
                        "AND depyr_code = ? AND action <> 'I'",
                        {to})
                   .toInt(),
               0);
    }
    QCOMPARE(statements[0], statements[1]);
    QCOMPARE(yc::screens(db.admin(), scope(115, "EP__", "115EP02")),
             yc::screens(db.admin(), scope(114, "EP__", "114EP02")));
  }

  void only_the_office_may_copy_data() {
    QTest::addColumn<QString>("role");
    QTest::newRow("department user") << "false";
    QTest::newRow("no known role") << "";
  }
  void only_the_office_may_copy() {
    QFETCH(QString, role);
    Env e;
    const YearCopyPlan plan = e.store.plan("114", "115");
    SessionState user;
    user.user_is_admin = admin_flag(role);
    YearCopyStore store(e.db.admin(), user);
    const QString refused = "僅課務組可由前一年度複製課規!!";
    try {
      store.plan("114", "115");
      QFAIL("planned for a user who is not of the office");
    } catch (const DbError& err) {
      QCOMPARE(err.message(), refused);
    }
    try {
      store.copy(plan);
      QFAIL("copied for a user who is not of the office");
    } catch (const DbError& err) {
      QCOMPARE(err.message(), refused);
    }
    QCOMPARE(e.db.value("SELECT count(*) FROM vesk_dbase.rule_program_basic WHERE rule_year = 115")
                 .toInt(),
             0);
  }

  void years_are_checked_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("problem");
    QTest::newRow("no source") << ""
                               << "115"
                               << "請填寫『來源年度』!!";
    QTest::newRow("no target") << "114"
                               << " "
                               << "請填寫『目標年度』!!";
    QTest::newRow("source no number") << "11a"
                                      << "115"
                                      << "『來源年度』須為 1 到 214 的整數!!";
    QTest::newRow("target too large") << "114"
                                      << "215"
                                      << "『目標年度』須為 1 到 214 的整數!!";
    QTest::newRow("same year") << "115"
                               << "115"
                               << "『目標年度』須晚於『來源年度』!!";
    QTest::newRow("backwards") << "115"
                               << "114"
                               << "『目標年度』須晚於『來源年度』!!";
    QTest::newRow("fine") << " 114"
                          << "116"
                          << "";
  }
  void years_are_checked() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, problem);
    QCOMPARE(YearCopyStore::year_problem(from, to), problem);
  }
};

QTEST_MAIN(TestYearCopy)
#include "test_year_copy.moc"
