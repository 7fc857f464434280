// Copies a generated rule year (30 scopes of 200 lines each) into the next
// year and prints the time beside a baseline measured in the same run: the
// bare INSERT … SELECTs of the year's headers, programs, subjects, lines and
// prerequisites in one transaction, the least any copy has to do. Each run
// copies, then takes the copy away again; the figures are the median and the
// fastest of the runs.
//   year_copy_bench --backend sqlite|postgres [--scopes N] [--lines N] [--runs N]
// PostgreSQL: CUILI_BENCH_PGHOST / CUILI_BENCH_PGPORT name a server on which
// PGUSER may create a database.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "datamodule/data_module.h"
#include "datamodule/session_state.h"
#include "datamodule/transaction.h"
#include "schema/schema_installer.h"
#include "yearcopy/year_copy_store.h"

namespace {

void fail(const QString& text) {
  fprintf(stderr, "year_copy_bench: %s\n", qPrintable(text));
  exit(1);
}

void create_server_database(const Settings& s) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench_make_db");
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setDatabaseName("postgres");
    db.setUserName(qEnvironmentVariable("PGUSER", "postgres"));
    if (!db.open()) fail(db.lastError().text());
    QSqlQuery q(db);
    q.exec("DROP DATABASE IF EXISTS " + s.name);
    if (!q.exec("CREATE DATABASE " + s.name)) fail(q.lastError().text());
  }
  QSqlDatabase::removeDatabase("bench_make_db");
}

// Year 114: `scopes` units with header, 5 programs, `lines` lines (every
// tenth in a subject of a shared department), a prerequisite on every fifth
// line and 5 groups of 4 members; the units exist in 115 too.
void generate(DataModule& dm, int scopes, int lines) {
  dm.execute(
        "INSERT INTO academic.unique_key (key_series, key_kind, last_key) "
        "VALUES (700, 0, 100000), (710, 4, 100000), (710, 7, 100000)")
      .finish();
  dm.run_transaction([&](Transaction&) {
    auto run = [&dm](const QString& sql, const QVariantList& p) { dm.execute(sql, p).finish(); };
    const qlonglong shared = 1140090000;
    for (int i = 1; i <= 20; ++i)
      run("INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
          "subject_name, subject_engname, subject_credit) VALUES (?, 114, 'ETH_', '114ET01', ?, "
          "?, 2)",
          {shared + i, QString("共同科目%1").arg(i), QString("Common %1").arg(i)});
    for (int s = 1; s <= scopes; ++s) {
      const QString code = QString("EP%1").arg(s, 2, 10, QChar('0'));
      for (int year : {114, 115})
        run("INSERT INTO academic.tbZT_DEPYEAR (depyr_id, year, dep_name, d_type, dep_level, "
            "dorder, parent, depyr_code, dep_code) VALUES (?, ?, ?, 'B', 4, ?, 0, ?, 'EP__')",
            {year * 1000 + s, year, "學程" + code, s, QString::number(year) + code});
      const QString c114 = "114" + code;
      run("INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
          "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) "
          "VALUES (114, 'EP__', ?, 20, 20, 40, '說明')",
          {c114});
      const qlonglong program0 = 1140000000LL + s * 10, subject0 = 1140000000LL + s * 1000,
                      group0 = 1140000000LL + s * 10;
      for (int p = 1; p <= 5; ++p)
        run("INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, "
            "program_id, program_seq, program_name, program_must_sele) "
            "VALUES (114, 'EP__', ?, ?, ?, ?, '必')",
            {c114, program0 + p, p * 10, QString("課群%1").arg(p)});
      for (int l = 1; l <= lines; ++l) {
        const qlonglong program = program0 + 1 + l % 5;
        qlonglong sysno = subject0 + l;
        if (l % 10 == 0) {
          sysno = shared + l / 10 % 20 + 1;
        } else {
          run("INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, "
              "depyr_code, subject_name, subject_engname, subject_credit) "
              "VALUES (?, 114, 'EP__', ?, ?, ?, 2)",
              {sysno, c114, QString("科目%1").arg(l), QString("Subject %1").arg(l)});
        }
        run("INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
            "program_id, subject_sysno, subject_must_sele, subject_seq) "
            "VALUES (114, 'EP__', ?, ?, ?, '必', ?)",
            {c114, program, sysno, l * 10});
        if (l % 5 == 0 && l % 10 != 0)
          run("INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
              "program_id, subject_sysno, pre_type, pre_subject_sysno) "
              "VALUES (114, 'EP__', ?, ?, ?, '*', ?)",
              {c114, program, sysno, subject0 + l - 4});
      }
      for (int g = 1; g <= 5; ++g) {
        run("INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
            "depyr_code, program_id, subject_n, subject_m, least_credit) "
            "VALUES (?, 114, 'EP__', ?, ?, 4, 2, 4)",
            {group0 + g, c114, program0 + g});
        for (int m = 0; m < 4; ++m)
          run("INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
              "subject_sysno) VALUES (?, 114, ?)",
              {group0 + g, subject0 + g + 5 * m + (g == 5 ? 1 : 0)});
      }
    }
  });
  // Statistics of the source year as a maintained database has them; the
  // target year is empty in them.
  dm.execute_direct("ANALYZE");
}

double ms(const QElapsedTimer& t) {
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The tables a copy writes, each with the year column its rows carry.
const char* const copied_tables[] = {
    "vesk_dbase.rule_subject_seldet",   "vesk_dbase.rule_program_seldet",
    "vesk_dbase.rule_subject_selmas",   "vesk_dbase.rule_subject_previous",
    "vesk_dbase.rule_program_relation", "vesk_dbase.rule_college_use",
    "vesk_dbase.rule_subject",          "vesk_dbase.rule_program_basic",
    "vesk_dbase.rule_basic_definition"};

void remove_year(DataModule& dm, int year) {
  dm.run_transaction([&](Transaction&) {
    for (const char* table : copied_tables)
      dm.execute(QString("DELETE FROM %1 WHERE rule_year = ?").arg(table), {year}).finish();
  });
  // The server keeps the removed rows in its tables and indexes until a
  // vacuum: without one, a later run may step over the dead rows of the runs
  // before it, as the background vacuum comes when it likes.
  if (dm.settings().backend == Backend::postgres) {
    QStringList tables;
    for (const char* table : copied_tables) tables << table;
    dm.execute_direct("VACUUM " + tables.join(", "));
  }
}

// The baseline: the five main tables of the year moved by one bare statement
// each, in one transaction, keys shifted into a year of their own.
void bare_copy(DataModule& dm) {
  const QString shift = QStringLiteral(" - 1140000000 + 1990000000");
  dm.run_transaction([&](Transaction&) {
    auto run = [&dm](const QString& sql) { dm.execute(sql).finish(); };
    run("INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
        "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) SELECT 199, dep_id, "
        "depyr_code, ep_must_credit, ep_sele_credit, graduate_credit, rule_memo "
        "FROM vesk_dbase.rule_basic_definition WHERE rule_year = 114");
    run("INSERT INTO vesk_dbase.rule_program_basic (program_id, rule_year, dep_id, depyr_code, "
        "program_seq, program_name, program_must_sele, program_note, program_credit, general_id, "
        "program_type_id, program_memo, unit_level, copied_from) SELECT program_id" +
        shift +
        ", 199, dep_id, depyr_code, program_seq, program_name, program_must_sele, program_note, "
        "program_credit, general_id, program_type_id, program_memo, unit_level, program_id "
        "FROM vesk_dbase.rule_program_basic WHERE rule_year = 114");
    run("INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
        "subject_id, subject_name, subject_engname, subject_credit, subject_eptype, copied_from) "
        "SELECT subject_sysno" +
        shift +
        ", 199, dep_id, depyr_code, subject_id, subject_name, subject_engname, subject_credit, "
        "subject_eptype, subject_sysno FROM vesk_dbase.rule_subject WHERE rule_year = 114");
    run("INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, subject_must_sele, subject_seq, subject_note) "
        "SELECT 199, dep_id, depyr_code, program_id" +
        shift + ", subject_sysno" + shift +
        ", subject_must_sele, subject_seq, subject_note "
        "FROM vesk_dbase.rule_program_relation WHERE rule_year = 114");
    run("INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, pre_type, pre_subject_sysno) SELECT 199, dep_id, "
        "depyr_code, program_id" +
        shift + ", subject_sysno" + shift + ", pre_type, pre_subject_sysno" + shift +
        " FROM vesk_dbase.rule_subject_previous WHERE rule_year = 114");
  });
}

struct Figures {
  std::vector<double> ms;
  void add(double one) { ms.push_back(one); }
  double median() {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  }
  double min() {
    std::sort(ms.begin(), ms.end());
    return ms.front();
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  auto option = [&args](const QString& name, const QString& fallback) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
  };
  const QString backend = option("--backend", "sqlite");
  const int scopes = option("--scopes", "30").toInt();
  const int lines = option("--lines", "200").toInt();
  const int runs = std::max(1, option("--runs", "5").toInt());

  QTemporaryDir folder;
  Settings settings;
  if (backend == "postgres") {
    settings.backend = Backend::postgres;
    settings.host = qEnvironmentVariable("CUILI_BENCH_PGHOST", "127.0.0.1");
    settings.port = qEnvironmentVariable("CUILI_BENCH_PGPORT", "5432").toInt();
    settings.sslmode = "disable";
    settings.name = "cuili_year_copy_bench";
    create_server_database(settings);
  } else {
    settings.backend = Backend::sqlite;
    settings.path = folder.path();
  }

  try {
    DataModule dm(settings);
    dm.open_for_admin(true);
    SchemaInstaller(dm).create_schema(false);
    generate(dm, scopes, lines);

    SessionState office;
    office.user_is_admin = true;
    YearCopyStore store(dm, office);

    Figures plan_ms, copy_ms, bare_ms;
    qint64 statements = 0;
    int copied = 0;
    for (int run = 0; run < runs; ++run) {
      QElapsedTimer t;
      t.start();
      const YearCopyPlan plan = store.plan("114", "115");
      plan_ms.add(ms(t));
      dm.reset_statement_count();
      t.restart();
      const YearCopyResult result = store.copy(plan);
      copy_ms.add(ms(t));
      statements = dm.statement_count();
      copied = plan.copy_count();
      if (result.any_failed()) fail(result.lines().join("\n"));
      // Each run starts alike: the target year empty, also in the statistics.
      remove_year(dm, 115);
      dm.update_statistics();

      t.restart();
      bare_copy(dm);
      bare_ms.add(ms(t));
      remove_year(dm, 199);
      dm.update_statistics();
    }

    printf("year copy, %s: %d scopes x %d lines (%d copied), %d runs\n", qPrintable(backend),
           scopes, lines, copied, runs);
    printf("  %-50s %9s %8s\n", "", "median ms", "min ms");
    printf("  %-50s %9.1f %8.1f\n", "plan", plan_ms.median(), plan_ms.min());
    printf("  %-50s %9.1f %8.1f  (%lld statements, %lld a scope)\n", "copy", copy_ms.median(),
           copy_ms.min(), static_cast<long long>(statements),
           static_cast<long long>(statements / std::max(1, copied)));
    printf("  %-50s %9.1f %8.1f\n", "baseline: 5 bare INSERT ... SELECT, 1 transaction",
           bare_ms.median(), bare_ms.min());
    printf("  copy / baseline: %.1fx (medians), %.1fx (fastest)\n",
           copy_ms.median() / std::max(bare_ms.median(), 0.001),
           copy_ms.min() / std::max(bare_ms.min(), 0.001));
  } catch (const std::exception& e) {
    fail(QString::fromUtf8(e.what()));
  }
  return 0;
}
