// The cost of keeping the rule checks live: a save of a subject line and of
// the rule header, each timed alone (the baseline) and followed by the check
// refresh of its scope, as the client runs them one after the other. The
// scope is the generated university's largest (1,200 lines, 6,000
// prerequisite rows, groups); the whole year's check is timed beside it.
//   check_bench --backend sqlite|postgres [--runs N]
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
#include <functional>
#include <vector>

#include "bench/university.h"
#include "checks/rule_check_store.h"
#include "checks/where_used_store.h"
#include "datamodule/data_module.h"
#include "programs/rule_header_store.h"
#include "schema/schema_installer.h"
#include "subjects/subject_line_store.h"

namespace {

// Does not return, so code after a call may take it that the step succeeded.
void fail(const QString& text) {
  fprintf(stderr, "check_bench: %s\n", qPrintable(text));
  exit(1);
}

void create_server_database(const Settings& s) {
  {
    // Connects to "postgres", since a session cannot drop its own database. The block ends the
    // query and the connection object before removeDatabase(), which needs both gone.
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench_make_db");
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setDatabaseName("postgres");
    db.setUserName(qEnvironmentVariable("PGUSER", "postgres"));
    if (!db.open()) fail(db.lastError().text());
    QSqlQuery q(db);
    // The result is not looked at: if an old database could not be dropped, the CREATE below fails
    // on the taken name and reports it.
    q.exec("DROP DATABASE IF EXISTS " + s.name);
    if (!q.exec("CREATE DATABASE " + s.name)) fail(q.lastError().text());
  }
  QSqlDatabase::removeDatabase("bench_make_db");
}

double ms(const QElapsedTimer& t) {
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Sorts its own copy, so the caller's order is kept. The vector must not be empty; with the
// default 21 values it returns the one at index 10.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Medians of the times, but the statement counts of the last round only, since measure()
// overwrites them each time.
struct Figure {
  double save_ms, both_ms;
  qint64 save_statements, both_statements;
};

// Runs `save` alone and `save` then `refresh`, alternately `runs` times each.
Figure measure(DataModule& dm, int runs, const std::function<void(int)>& save,
               const std::function<void()>& refresh) {
  std::vector<double> alone, both;
  Figure f{};
  // Taking turns spreads a slow drift, such as growing tables or a busy machine, evenly over both
  // series. There is no warm-up; a slow first round moves the median little.
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    dm.reset_statement_count();
    t.start();
    // The saves get the numbers 0, 1, 2, 3 and so on across both series, so a save can write
    // something different from the one before it.
    save(2 * i);
    alone.push_back(ms(t));
    f.save_statements = dm.statement_count();
    dm.reset_statement_count();
    t.restart();
    save(2 * i + 1);
    refresh();
    both.push_back(ms(t));
    f.both_statements = dm.statement_count();
  }
  f.save_ms = median(alone);
  f.both_ms = median(both);
  return f;
}

// The lower limit of 0.001 ms keeps the division defined when a save measures as zero. A save of 2
// ms and 6 ms with the check give a ratio of 3.0.
void print(const char* what, const Figure& f) {
  printf(
      "  %-12s save %8.2f ms (%lld statements)   save + check %8.2f ms (%lld statements)"
      "   ratio %.1f\n",
      what, f.save_ms, static_cast<long long>(f.save_statements), f.both_ms,
      static_cast<long long>(f.both_statements), f.both_ms / std::max(f.save_ms, 0.001));
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  // Gives the fallback both when the name is absent and when it is the last argument with no value
  // after it.
  auto option = [&args](const QString& name, const QString& fallback) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
  };
  const QString backend = option("--backend", "sqlite");
  // Text that is no number becomes 0 and is raised to 1, as median() needs at least one value.
  const int runs = std::max(1, option("--runs", "21").toInt());

  QTemporaryDir folder;
  Settings settings;
  if (backend == "postgres") {
    settings.backend = Backend::postgres;
    settings.host = qEnvironmentVariable("CUILI_BENCH_PGHOST", "127.0.0.1");
    settings.port = qEnvironmentVariable("CUILI_BENCH_PGPORT", "5432").toInt();
    settings.sslmode = "disable";
    settings.name = "cuili_check_bench";
    create_server_database(settings);
  } else {
    settings.backend = Backend::sqlite;
    settings.path = folder.path();
  }

  try {
    DataModule dm(settings);
    dm.open_for_admin(true);
    SchemaInstaller(dm).create_schema(false);
    const BenchScope b = generate_university(dm, 120, UniversitySize{});
    const Scope scope{"120", b.dep_id, b.depyr_code};
    // Saved once before the timing, so the header exists for the checks and the timed header saves
    // do not start from a scope without one.
    RuleHeaderStore(dm).save(scope, {40, 40, 80}, "說明");
    // Ten groups of four lines of the large program.
    for (int g = 0; g < 10; ++g) {
      const qlonglong id = 1209900000LL + g;
      dm.execute(
            "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, "
            "dep_id, depyr_code, program_id, subject_n, subject_m, least_credit) "
            "VALUES (?, 120, ?, ?, ?, 4, 2, 4)",
            {id, scope.dep_id, scope.depyr_code, b.big_program})
          .finish();
      // The offset 3 + 4 * g gives each group its own four lines in subject order: positions 3 to
      // 6 for the first and 39 to 42 for the tenth, counted from 0.
      dm.execute(
            "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
            "subject_sysno) SELECT ?, 120, subject_sysno FROM vesk_dbase.rule_program_relation "
            "WHERE program_id = ? ORDER BY subject_seq LIMIT 4 OFFSET ?",
            {id, b.big_program, 3 + 4 * g})
          .finish();
    }
    // Comes after the last bulk insert, so that the statistics describe the data as it is
    // measured.
    dm.update_statistics();

    RuleCheckStore checks(dm);
    // Used only for the sizes in the heading; the timed refreshes load the rule again themselves.
    const RuleCheckData rule = checks.load(scope);

    // A line's note saved, in a program of the scope.
    auto line_save_in = [&](const Scope& where, qlonglong program) {
      // Takes the first line of the program, so the program must have at least one. It is read
      // before the timing starts, and only the save itself is measured.
      const SubjectLineStore::Line line =
          SubjectLineStore(dm, where).lines(QString::number(program)).first();
      return measure(
          dm, runs,
          [&, line](int i) {
            // The note contains the running number, so each save stores a new text, while the
            // compulsory or elective value is passed back as it was read.
            SubjectLineStore(dm, where).change(
                QString::number(program), line.rel_ident, line.subject_sysno, line.subj_ident,
                SubjectLineStore::SubjectWrite::nothing,
                {{}, {}, {}, {}, line.subject_must_sele, {}, QString("備註%1").arg(i)});
          },
          [&] { checks.check(where); });
    };
    const Figure line_save = line_save_in(scope, b.big_program);
    // An ordinary scope: a department of one program of 88 lines.
    const qlonglong other_program = b.big_program + 2;
    QSqlQuery owner = dm.execute(
        "SELECT dep_id, depyr_code FROM vesk_dbase.rule_program_basic WHERE program_id = ?",
        {other_program});
    // The result stands before its first row until next() is called; only then can the two values
    // be read.
    owner.next();
    const Scope other{"120", owner.value(0).toString(), owner.value(1).toString()};
    owner.finish();
    const Figure other_save = line_save_in(other, other_program);
    const Figure header_save = measure(
        dm, runs,
        [&](int i) {
          // measure() passes even numbers to the save alone and odd ones to the save with check,
          // so the middle figure switches between 40 and 41 and from the second save on each one
          // changes the header.
          RuleHeaderStore(dm).save(scope, {40, 40.0 + i % 2, 80}, "說明");
        },
        [&] { checks.check(scope); });

    // Where a refresh's time goes: reading the rows, then the checks on them.
    QElapsedTimer t;
    std::vector<double> read_ms, check_ms;
    for (int i = 0; i < runs; ++i) {
      t.restart();
      const RuleCheckData again = checks.load(scope);
      read_ms.push_back(ms(t));
      t.restart();
      // The findings are dropped here, as only the time of the checks on rows already in memory is
      // wanted.
      check_rule(again);
      check_ms.push_back(ms(t));
    }
    // Where a subject of the large program is used, a prerequisite of others.
    const QString used_subject = checks.load(scope).lines.first().subject_sysno;
    std::vector<double> uses_ms;
    qint64 uses_statements = 0;
    int uses_found = 0;
    for (int i = 0; i < runs; ++i) {
      dm.reset_statement_count();
      t.restart();
      uses_found = WhereUsedStore(dm).uses(used_subject).size();
      uses_ms.push_back(ms(t));
      uses_statements = dm.statement_count();
    }
    std::vector<double> year_ms;
    qint64 year_statements = 0;
    int scopes = 0, findings = 0;
    // A quarter of the runs but at least three: 5 passes for the default of 21.
    for (int i = 0; i < std::max(3, runs / 4); ++i) {
      dm.reset_statement_count();
      t.restart();
      const QList<RuleCheckStore::YearScope> year = checks.load_year("120");
      // Set back for each pass, so the printed number is that of one pass over the year and not
      // the sum of all.
      findings = 0;
      for (const RuleCheckStore::YearScope& s : year) findings += check_rule(s.rule).size();
      year_ms.push_back(ms(t));
      year_statements = dm.statement_count();
      scopes = year.size();
    }

    // Counts the scope's stored rows, to be printed beside the number that the load actually took
    // into memory.
    QSqlQuery stored = dm.execute(
        "SELECT count(*) FROM vesk_dbase.rule_subject_previous WHERE " + Scope::condition,
        scope.params());
    stored.next();
    printf(
        "rule checks, %s: scope of %lld lines, %lld prerequisite rows (%lld of them read), "
        "%lld groups; median of %d\n",
        qPrintable(backend), static_cast<long long>(rule.lines.size()),
        stored.value(0).toLongLong(), static_cast<long long>(rule.prerequisites.size()),
        static_cast<long long>(rule.groups.size()), runs);
    stored.finish();
    print("line save", line_save);
    print("header save", header_save);
    // Loads this scope once more just for its line count, which is harmless to the figures because
    // all timing is over by now.
    printf("  an ordinary scope of %lld lines:\n",
           static_cast<long long>(checks.load(other).lines.size()));
    print("line save", other_save);
    printf("  refresh      reading %.2f ms, checking %.2f ms\n", median(read_ms), median(check_ms));
    printf("  where used   %d places of a subject in %.2f ms (%lld statement)\n", uses_found,
           median(uses_ms), static_cast<long long>(uses_statements));
    printf("  whole year   %d scopes checked in %.1f ms (%lld statements, %d findings)\n", scopes,
           median(year_ms), static_cast<long long>(year_statements), findings);
  } catch (const std::exception& e) {
    fail(QString::fromUtf8(e.what()));
  }
  return 0;
}
