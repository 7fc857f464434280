// Times the client's actions on a generated university and prints each beside
// a baseline measured in the same run. Not a test: run it with bench/run.sh.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <time.h>

#include "bench/university.h"
#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "mainform/client.h"
#include "prerequisites/prerequisite_store.h"
#include "schema/schema_installer.h"
#include "scope/department_tree.h"
#include "signin/picture_code.h"
#include "signin/sign_in_panel.h"
#include "subjects/subject_line_screen.h"
#include "subjects/subject_line_store.h"
#include "support/screen_controls.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/grid.h"
#include "ui/window_state.h"

namespace {

// Records every box instead of showing it; questions are answered Yes.
class BenchDialogs : public Dialogs {
 public:
  // The four plain boxes only append their text, so an action that would stop at a modal box runs
  // on; expect_quiet() reads the list afterwards and turns an unexpected text into an error.
  void message(const QString& text) override { texts << text; }
  void information(const QString& text) override { texts << text; }
  void warning(const QString& text) override { texts << text; }
  void error(const QString& text) override { texts << text; }
  bool question(const QString& text) override {
    texts << text;
    return true;
  }
  // Answers discard, so an action never waits for a decision. The question is recorded as well, so
  // expect_quiet() fails if one came up during a measurement.
  Unsaved ask_unsaved(const QString& text) override {
    texts << text;
    return Unsaved::discard;
  }
  QStringList texts;
};

// Timed repetitions behind each figure, set by --runs in main(). It must be at least 1, because
// measure() takes the middle and the first element of a vector of this many times.
int runs = 5;
QTextStream out(stdout);

// One row of the table. A statement count of -1 means that none was taken, and print_row() shows
// it as "-".
struct Timing {
  double median_ms = 0, min_ms = 0;
  qint64 statements = -1;
};

// Runs what an action left for the event loop (its repaint, queued fills and
// what they post in turn) until nothing is ready.
void settle() {
  // processEvents() is called without waiting for more events and returns false once nothing was
  // ready, which ends the loop. The limit of 100 rounds keeps a widget that posts itself new
  // events from holding the bench here for good.
  QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
  for (int round = 0; round < 100 && events->processEvents(QEventLoop::AllEvents); ++round) {
  }
}

// Lets the window finish what showing and filling it started (layouts run
// in several rounds, zero-length animations on the animation timer), so
// that none of it is timed with the first action.
void settle_window() {
  // Runs for a fixed 300 ms rather than until the first idle round as settle() does: a timer that
  // is not yet due looks like idleness there, and its work would then fall into the first timed
  // action.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs `action` `runs` times after one warm-up run; a screen action's time
// includes the repaint it causes, its statements are those of the first timed run.
Timing measure(DataModule* dm, const std::function<void()>& action, bool warm_up = true) {
  // A null dm marks a bare statement: no event loop is run and no statements are counted. With the
  // warm-up the action is called runs + 1 times, so an action with a counter of its own, such as
  // adding a line, moves it one further than the timed runs.
  if (warm_up) {
    action();
    if (dm) settle();
  }
  Timing t;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    if (dm) dm->reset_statement_count();
    QElapsedTimer timer;
    timer.start();
    action();
    // Inside the timed span on purpose, as the repaint and the queued fills belong to what the
    // user waits for.
    if (dm) settle();
    ms.push_back(timer.nsecsElapsed() / 1e6);
    // Read after settle(), so statements run by queued fills are counted too.
    if (dm && i == 0) t.statements = dm->statement_count();
  }
  // The median is the element at size / 2 of the sorted times: index 2 of 5 runs. For an even
  // number it is the upper of the two middle ones, again index 2 of 4.
  std::sort(ms.begin(), ms.end());
  t.median_ms = ms[ms.size() / 2];
  t.min_ms = ms.front();
  return t;
}

// The widths must stay equal to those in print_row(), or the columns no longer line up. A negative
// width aligns to the left.
void print_header() {
  out << QString("%1 %2 %3 %4 %5 %6\n")
             .arg("action", -58)
             .arg("stmts", 6)
             .arg("median ms", 10)
             .arg("min ms", 9)
             .arg("baseline ms", 12)
             .arg("ratio", 7);
}

// The ratio compares medians: 12 ms beside a baseline of 8 ms prints "1.50x". Without a base both
// last columns show "-".
void print_row(const QString& what, const Timing& t, const Timing* base = nullptr) {
  out << QString("%1 %2 %3 %4 %5 %6\n")
             .arg(what, -58)
             .arg(t.statements < 0 ? QString("-") : QString::number(t.statements), 6)
             .arg(t.median_ms, 10, 'f', 1)
             .arg(t.min_ms, 9, 'f', 1)
             .arg(base ? QString::number(base->median_ms, 'f', 1) : QString("-"), 12)
             .arg(base ? QString::number(t.median_ms / base->median_ms, 'f', 2) + "x" : "-", 7);
  // Flushed row by row, so each figure appears as soon as it is measured rather than when the
  // stream's buffer is full.
  out.flush();
}

// A bare select on the client's own connection: prepared once, every row read.
Timing bare_select(DataModule& dm, const QString& sql, const QVariantList& params) {
  // Forward-only has to be set before prepare(). It spares the driver from keeping rows for
  // scrolling back, so the baseline holds little beyond running the statement and reading its
  // values.
  QSqlQuery q(dm.connection());
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw DbError(q.lastError().text());
  // Preparing stays outside the timing, while binding, executing and reading are inside. The null
  // dm leaves the statement column at "-".
  return measure(nullptr, [&] {
    // Bound by position, so params must be in the order of the placeholders in sql.
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params[i]);
    if (!q.exec()) throw DbError(q.lastError().text());
    const int columns = q.record().count();
    while (q.next())
      for (int c = 0; c < columns; ++c) q.value(c);
    // Ends the result, so the next run can execute the same prepared statement and no open read
    // stays on the connection that the client goes on using.
    q.finish();
  });
}

// Its four placeholders are year, department, department-year code and program, in this order; the
// parameter lists in measure_actions() are built to match.
const QString bare_grid_sql = QStringLiteral(
    "SELECT c.ident, c.subject_sysno, c.subject_seq, c.subject_must_sele, c.subject_note, "
    "d.ident, d.subject_id, d.subject_name, d.subject_engname, d.subject_credit, "
    "d.subject_eptype FROM vesk_dbase.rule_program_relation c "
    "JOIN vesk_dbase.rule_subject d ON d.rule_year = c.rule_year "
    "AND d.subject_sysno = c.subject_sysno "
    "WHERE c.rule_year = ? AND c.dep_id = ? AND c.depyr_code = ? AND c.program_id = ? "
    "ORDER BY c.subject_seq, c.ident");

// --- databases ---------------------------------------------------------------

struct BenchDatabase {
  // The same connection details are held twice: `settings` for this process and `settings_file`
  // for the child processes, which are given only a path. `folder` owns the temporary directory
  // with that file and, for SQLite, the database, and deletes it when destroyed, so it must
  // outlive every user of them.
  Settings settings;
  std::unique_ptr<QTemporaryDir> folder;
  QString settings_file;
};

// Runs `work` on a separate connection under the name in PGUSER. The default database is
// "postgres", because PostgreSQL cannot drop a database that the session itself is connected to.
void server_superuser(const Settings& s, const std::function<void(QSqlQuery&)>& work,
                      const QString& database = "postgres") {
  const QString name = "cuili_bench_super";
  {
    // The inner block destroys the query and the connection object before removeDatabase() is
    // called; Qt warns that the connection is still in use if either is alive then.
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setDatabaseName(database);
    db.setUserName(qEnvironmentVariable("PGUSER", "postgres"));
    if (!db.open()) throw DbError(db.lastError().text());
    QSqlQuery q(db);
    work(q);
  }
  QSqlDatabase::removeDatabase(name);
}

// exec() reports failure only by its return value. This turns it into an exception that carries
// the statement, so a failed setup step stops the bench.
void must_run(QSqlQuery& q, const QString& sql) {
  if (!q.exec(sql)) throw DbError(sql + ": " + q.lastError().text());
}

// Creates an empty place for the database and writes the settings file for the children. The
// tables and their rows come later, in bench().
BenchDatabase make_database(Backend backend) {
  BenchDatabase b;
  b.folder = std::make_unique<QTemporaryDir>();
  b.settings.backend = backend;
  b.settings.mail_domain = "@mail.example.edu.tw";
  if (backend == Backend::sqlite) {
    b.settings.path = b.folder->path();
  } else {
    b.settings.host = qEnvironmentVariable("CUILI_BENCH_PGHOST", "127.0.0.1");
    b.settings.port = qEnvironmentVariable("CUILI_BENCH_PGPORT", "5432").toInt();
    b.settings.sslmode = "disable";
    b.settings.name = "cuili_bench";
    server_superuser(b.settings, [](QSqlQuery& q) {
      // A database left by an earlier run is dropped first, as CREATE DATABASE fails when the name
      // is taken.
      must_run(q, "DROP DATABASE IF EXISTS cuili_bench");
      must_run(q, "CREATE DATABASE cuili_bench");
    });
  }
  // Has to describe the same database as b.settings, or the start-up and memory figures would come
  // from another one than the action figures.
  b.settings_file = b.folder->filePath("cuili.ini");
  QSettings ini(b.settings_file, QSettings::IniFormat);
  ini.setValue("database/backend", backend_name(backend));
  if (backend == Backend::sqlite) {
    ini.setValue("database/path", b.settings.path);
  } else {
    ini.setValue("database/host", b.settings.host);
    ini.setValue("database/port", b.settings.port);
    ini.setValue("database/name", b.settings.name);
    ini.setValue("database/sslmode", b.settings.sslmode);
  }
  ini.setValue("signin/mail_domain", b.settings.mail_domain);
  // Writes the file at once instead of leaving it to the destructor.
  ini.sync();
  return b;
}

// Forgets every statistic, as right after a bulk load that nobody analysed.
void forget_statistics(const BenchDatabase& b) {
  if (b.settings.backend == Backend::sqlite) {
    DataModule dm(b.settings);
    dm.open_for_admin(false);
    // Each attached SQLite schema has its own sqlite_stat1, which exists only after an ANALYZE. It
    // is looked up first because deleting from a table that is not there is an error.
    for (const char* schema : {"vesk_dbase", "veskcc_db", "academic"}) {
      QSqlQuery q = dm.execute(QString("SELECT count(*) FROM %1.sqlite_master WHERE name = "
                                       "'sqlite_stat1'")
                                   .arg(schema));
      const bool present = q.next() && q.value(0).toInt() > 0;
      // The read of sqlite_master is closed before the same schema is written to.
      q.finish();
      if (present) dm.execute_direct(QString("DELETE FROM %1.sqlite_stat1").arg(schema));
    }
    return;
  }
  // Writing to the system catalogs takes a superuser. The connection goes to the bench database
  // itself, since each PostgreSQL database has its own pg_class and pg_statistic.
  server_superuser(
      b.settings,
      [](QSqlQuery& q) {
        const QString ours =
            "(SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname IN ('vesk_dbase', 'veskcc_db', 'academic'))";
        must_run(q, "DELETE FROM pg_statistic WHERE starelid IN " + ours);
        // A reltuples of -1 is PostgreSQL's own mark for a table that was never vacuumed or
        // analysed; 0 would say that it is known to be empty.
        must_run(q, "UPDATE pg_class SET reltuples = -1, relpages = 0 WHERE oid IN " + ours);
      },
      b.settings.name);
}

// Uses a connection of its own that ends on return. The client of the next phase connects
// afterwards and so plans with the new statistics.
void analyze(const BenchDatabase& b) {
  DataModule dm(b.settings);
  dm.open_for_admin(false);
  dm.execute_direct("ANALYZE");
}

// --- the client -----------------------------------------------------------------

void sign_in(Tf_mirado& w) {
  ui(w).sign_in->e_account->setText("curric");
  ui(w).sign_in->e_pwd->setText("curric-demo-115");
  // Takes the expected code straight from the picture control, so that the sign-in passes without
  // anyone reading the picture.
  ui(w).sign_in->edVerifyCode->setText(ui(w).sign_in->Captchar->code());
  ui(w).sign_in->ColorButton9->click();
  // The click returns no result. A sign-in tab that is still visible is the sign of failure;
  // without this check the later steps would be timed on a client that is not signed in.
  if (w.is_tab_visible(ui(w).Tab_login)) throw DbError("the bench could not sign in");
}

// Calls the button's handler directly. The tree has to be filled by the time this returns, because
// open_scope() walks it without running the event loop in between.
void year_query(Tf_mirado& w, int year) {
  ui(w).e_rule_year->setCurrentText(QString::number(year));
  w.btn_supperClick();
}

void open_scope(Tf_mirado& w, const BenchScope& scope) {
  year_query(w, scope.rule_year);
  // Takes the first item whose first column equals the caption exactly. Running off the end means
  // the year's tree lacks the scope, and the throw below stops the bench.
  for (QTreeWidgetItemIterator it(ui(w).tr_); *it; ++it) {
    if ((*it)->text(0) == scope.caption) {
      ui(w).tr_->setCurrentItem(*it);
      ui(w).tr_->trClick();
      // Widgets on a hidden tab are not painted. Bringing these pages to the front makes the
      // repaint part of the times measured later.
      ui(w).Page_bs->setCurrentWidget(ui(w).Tab_bs);
      ui(w).desg_bs_page->setCurrentWidget(ui(w).tab_bs_det);
      return;
    }
  }
  throw DbError("the bench scope is not in the tree");
}

void choose(SubjectLineScreen& s, qlonglong program) {
  // The colon is part of the prefix, so that program 12 finds "12:" and not "123:".
  const QString prefix = QString::number(program) + ":";
  // Found once: looking up the screen's controls by name is the bench's
  // work, not the choice's.
  QComboBox* box = ui(s).cmb_program_id;
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemText(i).startsWith(prefix)) {
      box->setCurrentIndex(i);
      // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so it
      // is sent by hand. It also goes out when the program is already the current one, which is
      // what lets measure() repeat the same choice.
      emit box->activated(i);
      return;
    }
  }
  throw DbError("the chooser lacks program " + prefix);
}

// The boxes are not shown, so a failed action would otherwise be timed like a successful one. The
// message after adding a line is the one text let through. The list is emptied afterwards, so the
// next check covers only what follows.
void expect_quiet(BenchDialogs& dialogs) {
  QStringList texts = dialogs.texts;
  texts.removeAll("新增完成!!");
  if (!texts.isEmpty()) throw DbError("unexpected message: " + texts.join(" | "));
  dialogs.texts.clear();
}

void measure_actions(const BenchDatabase& b, const BenchScope& scope, const QString& phase) {
  BenchDialogs dialogs;
  // Each phase gets a new client with its own connection, so nothing the previous phase loaded or
  // prepared carries over.
  Client client(b.settings, dialogs);
  Tf_mirado& w = client.f_mirado;
  // A fixed size keeps the number of visible rows, and with it the painting, the same from phase
  // to phase.
  w.resize(1280, 900);
  w.show();
  settle();
  sign_in(w);
  open_scope(w, scope);
  settle_window();
  expect_quiet(dialogs);
  DataModule& dm = client.dm;
  SubjectLineScreen& s = *ui(w).subject_lines;
  const QVariantList big{scope.rule_year, scope.dep_id, scope.depyr_code, scope.big_program};
  const QVariantList small{scope.rule_year, scope.dep_id, scope.depyr_code, scope.small_program};

  out << "\n-- " << backend_name(b.settings.backend) << ", " << phase << "\n";
  print_header();
  // Baselines: the grid's own SELECT as the screen ran it, alone; and a plain
  // join of the program's lines and subjects.
  auto grid_statement = [&](qlonglong program) {
    choose(s, program);
    const DataModule::Statement st = dm.last_statement(DatasetName::q_bs_det);
    return bare_select(dm, st.sql, st.params);
  };
  // Prints how many times the plain join an action takes: 30 ms beside a join of 12 ms gives
  // "2.50x".
  auto plain = [&](const QString& what, const Timing& action, const Timing& join) {
    out << QString("  %1: %2x the plain join of lines and subjects (%3 ms)\n")
               .arg(what)
               .arg(action.median_ms / join.median_ms, 0, 'f', 2)
               .arg(join.median_ms, 0, 'f', 1);
  };
  // Choosing a program beside its bare grid SELECT and the plain join; gives both timings.
  auto choose_rows = [&](qlonglong program, const QVariantList& join_params, const QString& size) {
    const Timing join = bare_select(dm, bare_grid_sql, join_params);
    const Timing bare = grid_statement(program);
    print_row("bare grid SELECT, " + size + " lines", bare);
    const Timing chosen = measure(&dm, [&] { choose(s, program); });
    print_row("choose a program, " + size + " lines", chosen, &bare);
    plain("choosing " + size + " lines", chosen, join);
    return std::pair{chosen, bare};
  };
  // An unset or non-numeric variable reads as 0 and leaves this mode off. When it is on, the
  // return below skips the other figures of the phase.
  if (const int loop = qEnvironmentVariableIntValue("CUILI_BENCH_CHOOSE_LOOP"); loop > 0) {
    // Only choices of the 1,000-line program, as timed below, for a profiler
    // to look at; prints the process's CPU time per choice.
    timespec from{}, to{};
    // CPU time of all threads of this process. Waiting is not in it, nor is the work of a
    // PostgreSQL server, which is another process.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &from);
    for (int i = 0; i < loop; ++i) {
      choose(s, scope.big_program);
      settle();
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &to);
    // The nanosecond difference may be negative and still adds up: 2 s and -500,000,000 ns give
    // 2000 - 500 = 1500 ms, which over 100 choices is 15.00 ms each.
    out << QString("%1 choices: %2 ms of CPU each\n")
               .arg(loop)
               .arg(((to.tv_sec - from.tv_sec) * 1e3 + (to.tv_nsec - from.tv_nsec) / 1e6) / loop,
                    0, 'f', 2);
    out.flush();
    return;
  }
  const QVariantList tiny{scope.rule_year, scope.dep_id, scope.depyr_code, scope.tiny_program};
  // Only the bare timing is kept, as the baseline for the row further down that times the
  // statements of the 3-line program.
  const Timing bare_tiny = choose_rows(scope.tiny_program, tiny, "3").second;
  if (qEnvironmentVariableIsSet("CUILI_BENCH_PLANS")) {
    // The plan of the prerequisite column's statement, as the choice ran it.
    const DataModule::Statement st = dm.last_statement(DatasetName::q_tmp1);
    QSqlQuery q(dm.connection());
    // EXPLAIN ANALYZE really executes the statement on PostgreSQL, while SQLite's EXPLAIN QUERY
    // PLAN only describes it. In both the readable text is in the last column, which is the one
    // printed.
    q.prepare((b.settings.backend == Backend::sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ANALYZE ") +
              st.sql);
    for (int i = 0; i < st.params.size(); ++i) q.bindValue(i, st.params[i]);
    if (!q.exec()) throw DbError(q.lastError().text());
    while (q.next()) out << "  plan: " << q.value(q.record().count() - 1).toString() << "\n";
  }
  choose_rows(scope.small_program, small, "200");
  // Both timings are used again: the bare one under the statement rows, the choice as the baseline
  // for adding a line to this program.
  const auto [choose_big, bare_big] = choose_rows(scope.big_program, big, "1,000");
  // What of it the statements take, read into values without a screen.
  const Scope bench_scope{QString::number(scope.rule_year), scope.dep_id, scope.depyr_code};
  const QString big_id = QString::number(scope.big_program);
  // The lines, the newest of them, and the prerequisite texts of a screenful
  // at each end of the grid and of the newest line, as a load reads them.
  const int screen = ui(s).adg_bs_det->rows_per_screen();
  auto stores = [&](const QString& id) {
    return measure(&dm, [&] {
      SubjectLineStore lines(dm, bench_scope);
      const auto all = lines.lines(id);
      const QString newest = lines.newest_line(id);
      QStringList shown;
      // With 30 rows per screen and 1,000 lines this takes rows 0 to 29 and 970 to 999, plus the
      // newest line if it lies between them. When the two ends overlap, as with 3 lines, each line
      // is still taken once.
      for (int i = 0; i < all.size(); ++i)
        if (i < screen || i >= all.size() - screen || all[i].rel_ident == newest)
          shown << all[i].subject_sysno;
      PrerequisiteStore(dm).build_lines(bench_scope, id, shown);
    });
  };
  print_row("  of which its statements, 3 lines", stores(QString::number(scope.tiny_program)),
      &bare_tiny);
  const Timing stores_big = stores(big_id);
  print_row("  of which its statements, 1,000 lines", stores_big, &bare_big);
  // All prerequisite rows of the program's lines, which a load no longer reads.
  PrerequisiteStore(dm).build_program(bench_scope, big_id);
  // Must follow build_program() directly, as the other prerequisite reads use the same dataset and
  // would replace the statement.
  const DataModule::Statement pre_st = dm.last_statement(DatasetName::q_tmp1);
  print_row("  bare SELECT of every line's prerequisites",
            bare_select(dm, pre_st.sql, pre_st.params), &bare_big);
  expect_quiet(dialogs);

  // Two neighbouring lines in the middle of the 200-line program, clicked in
  // turn as a user moves from line to line: their rows and prerequisites.
  choose(s, scope.small_program);
  const int line_row = 100;
  // Column 10 of the grid holds the line's ident, which the queries below look up. Both are read
  // right after the choice, while the grid shows the 200-line program.
  const QString rels[] = {ui(s).adg_bs_det->cell(10, line_row),
                          ui(s).adg_bs_det->cell(10, line_row + 1)};
  // Shared by the three measurements below and not reset between them. Each call adds one and the
  // parity picks the line, so two calls in a row never ask for the same line.
  int turn = 0;
  QSqlQuery line_q(dm.connection()), pre_q(dm.connection());
  line_q.prepare(
      "SELECT c.*, d.* FROM vesk_dbase.rule_program_relation c "
      "JOIN vesk_dbase.rule_subject d ON d.rule_year = c.rule_year "
      "AND d.subject_sysno = c.subject_sysno WHERE c.ident = ?");
  // Starts from the line's ident alone and reaches the prerequisites through the line's year,
  // program and subject.
  pre_q.prepare(
      "SELECT p.pre_type, p.pre_subject_sysno, s.subject_name FROM "
      "vesk_dbase.rule_program_relation c JOIN vesk_dbase.rule_subject_previous p "
      "ON p.rule_year = c.rule_year AND p.program_id = c.program_id "
      "AND p.subject_sysno = c.subject_sysno "
      "JOIN vesk_dbase.rule_subject s ON s.rule_year = p.rule_year "
      "AND s.subject_sysno = p.pre_subject_sysno WHERE c.ident = ? ORDER BY p.pre_type, p.ident");
  const Timing bare_line = measure(nullptr, [&] {
    const QString& rel = rels[turn++ % 2];
    for (QSqlQuery* q : {&line_q, &pre_q}) {
      q->bindValue(0, rel.toLongLong());
      if (!q->exec()) throw DbError(q->lastError().text());
      // Every column, as the editor shows them all.
      const int columns = q->record().count();
      while (q->next())
        for (int c = 0; c < columns; ++c) q->value(c);
      q->finish();
    }
  });
  print_row("bare select of a line and its prerequisites", bare_line);
  // The remainder is taken before the addition, so the handler gets row 100 and row 101 in turn.
  const Timing click = measure(&dm, [&] { s.adg_bs_detClickCell(line_row + turn++ % 2); });
  print_row("click a grid line (200 lines + 10,000 others)", click, &bare_line);
  // What of it the statements take, read into values without a screen.
  const QString small_id = QString::number(scope.small_program);
  const Timing click_stores = measure(&dm, [&] {
    const auto line = SubjectLineStore(dm, bench_scope).line(rels[turn++ % 2]);
    // The lookup gives an empty result when the ident no longer exists; the throw keeps a miss
    // from being timed as a fast read.
    if (!line) throw DbError("the bench line is gone");
    PrerequisiteStore(dm).build_pre_name(bench_scope, small_id, line->subject_sysno);
  });
  print_row("  of which its statements", click_stores, &bare_line);
  expect_quiet(dialogs);

  choose(s, scope.big_program);
  int added = 0;
  // Every call really adds a line, the warm-up included, so with 5 runs the program ends 6 lines
  // longer than it began.
  const Timing add = measure(&dm, [&] {
    s.det_btn_addClick();
    // The name is made of the length of the phase text and a counter, so it differs from call to
    // call: the first one after ANALYZE, a text of 13 characters, ends in "131". The common
    // beginning is what the deletes below search for.
    ui(s).e_subject_name->setText(QString("新科目%1%2").arg(phase.size()).arg(++added));
    ui(s).e_subject_engname->setText("New subject");
    ui(s).e_subject_credit->setText("2");
    ui(s).e_subject_must->setCurrentIndex(0);
    s.det_btn_sureClick();
  });
  print_row("add a subject line, program of 1,000 lines", add, &choose_big);
  expect_quiet(dialogs);
  // Take the added lines out again so the next phase sees the same program.
  dm.execute(
        "DELETE FROM vesk_dbase.rule_program_relation WHERE program_id = ? AND subject_sysno "
        "IN (SELECT subject_sysno FROM vesk_dbase.rule_subject WHERE subject_name LIKE ?)",
        {scope.big_program, "新科目%"})
      .finish();
  // Has to come after the lines are deleted, because that statement finds them through the names
  // of these subjects.
  dm.execute("DELETE FROM vesk_dbase.rule_subject WHERE subject_name LIKE ?", {"新科目%"}).finish();

  // The three years have trees of about 500, 1,500 and 3,000 units, so the rows show how the cost
  // grows with the size of the tree.
  for (int year : {112, 113, scope.rule_year}) {
    // Run once untimed, so that the statement remembered for q1 is the one for this year.
    year_query(w, year);
    const DataModule::Statement st = dm.last_statement(DatasetName::q1);
    const Timing bare = bare_select(dm, st.sql, st.params);
    QSqlQuery count(dm.connection());
    count.prepare("SELECT count(*) FROM academic.tbZT_DEPYEAR WHERE year = ?");
    count.addBindValue(year);
    count.exec();
    count.next();
    const int n = count.value(0).toInt();
    count.finish();
    print_row(QString("bare tree SELECT, %1 units").arg(n), bare);
    const Timing tree = measure(&dm, [&] { year_query(w, year); });
    print_row(QString("year query (tree), %1 units").arg(n), tree, &bare);
  }
  expect_quiet(dialogs);
}

// --- start-up and memory, each in a process of its own ---------------------------

// A field of /proc/self/status in kB: VmRSS, RssAnon (the heap and stacks),
// RssFile (the pages of mapped files: libraries and fonts).
long status_kb(const QByteArray& name) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  // The colon is added so that the whole field name has to match. From "VmRSS:   51200 kB" the
  // part after the colon is trimmed and cut at the first space, which leaves 51200. A missing file
  // or field gives -1.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(name + ':'))
      return line.mid(name.size() + 1).trimmed().split(' ').first().toLong();
  return -1;
}

// The order total, heap and stacks, mapped files is what measure_process() relies on when it
// splits this line and picks values by index.
QByteArray resident_kb() {
  return QByteArray::number(status_kb("VmRSS")) + ' ' + QByteArray::number(status_kb("RssAnon")) +
         ' ' + QByteArray::number(status_kb("RssFile"));
}

// The client as app/main.cpp starts it, quitting once its window is on screen.
int child(const QString& mode, const QString& settings_file, qlonglong program,
          const QString& caption) {
  // QApplication keeps references to argc and argv, so these locals are declared before it and
  // live until it is gone.
  int argc = 1;
  char name[] = "cuili";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  if (mode == "start-bare" || mode == "rss-bare") {
    // As large as the client's window: a window's backing store grows with
    // its area, whatever it shows.
    QMainWindow window;
    window.resize(1280, 700);
    window.show();
    // Queued before exec(), so it runs once the event loop has started. For the memory figure the
    // window is first left to paint, since its backing store is part of what is measured.
    QTimer::singleShot(0, &app, [&] {
      if (mode == "rss-bare") {
        settle();
        printf("%s\n", resident_kb().constData());
      }
      app.quit();
    });
    return app.exec();
  }
  // As app/main.cpp starts the client (its window geometry is read, not saved).
  prepare_application();
  const Settings settings = Settings::load(settings_file);
  if (!DataModule::missing_embedded_files(settings).isEmpty()) return 1;
  std::unique_ptr<Dialogs> dialogs;
  // The timed start uses the real dialogs, as the application does. The memory run drives the
  // screens with nobody at the keyboard, so there a box must not wait for an answer.
  if (mode == "start-client")
    dialogs = std::make_unique<MessageBoxDialogs>();
  else
    dialogs = std::make_unique<BenchDialogs>();
  Client client(settings, *dialogs);
  window_state::restore(client.f_mirado);
  client.f_mirado.show();
  QTimer::singleShot(0, &app, [&] {
    if (mode == "rss-client") {
      // Only the year and the caption are filled in, as open_scope() reads nothing else. The year
      // must be the one for which bench() generated the scope.
      BenchScope scope;
      scope.rule_year = 115;
      scope.caption = caption;
      sign_in(client.f_mirado);
      open_scope(client.f_mirado, scope);
      choose(*ui(client.f_mirado).subject_lines, program);
      settle();
      printf("%s\n", resident_kb().constData());
    }
    app.quit();
  });
  return app.exec();
}

// Starts this same program again with other arguments and returns what it printed. The time runs
// from the launch to the exit, so it includes loading the libraries and shutting down. `ms` may be
// null when only the output matters.
QString run_child(const QStringList& args, double* ms) {
  QProcess p;
  // The child's error text goes straight to the bench's own stderr, while its stdout is still
  // captured as the result.
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer timer;
  timer.start();
  p.start(QCoreApplication::applicationFilePath(), args);
  // Also covers a child that could not be started, and one that is not finished after two minutes.
  if (!p.waitForFinished(120000) || p.exitCode() != 0)
    throw DbError("bench child failed: " + args.join(' '));
  if (ms) *ms = timer.nsecsElapsed() / 1e6;
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void measure_process(const BenchDatabase& b, const BenchScope& scope) {
  out << "\n-- " << backend_name(b.settings.backend) << ", process\n";
  print_header();
  // Does not use measure(), because each run is a whole process whose time run_child() takes. The
  // median is chosen in the same way.
  auto start = [&](const QStringList& args) {
    Timing t;
    std::vector<double> ms;
    run_child(args, nullptr);  // warm the file cache
    for (int i = 0; i < runs; ++i) {
      double one = 0;
      run_child(args, &one);
      ms.push_back(one);
    }
    std::sort(ms.begin(), ms.end());
    t.median_ms = ms[ms.size() / 2];
    t.min_ms = ms.front();
    return t;
  };
  const Timing bare = start({"--child", "start-bare"});
  print_row("start to a bare Qt window", bare);
  const Timing client = start({"--child", "start-client", b.settings_file});
  print_row("start to the sign-in window", client, &bare);
  const QStringList bare_kb = run_child({"--child", "rss-bare"}, nullptr).split(' ');
  const QStringList client_kb = run_child({"--child", "rss-client", b.settings_file,
                                           QString::number(scope.big_program), scope.caption},
                                          nullptr)
                                    .split(' ');
  // From kB to MB: 51200 becomes "50.0". A value missing from the child's line counts as 0.
  auto mb = [](const QStringList& kb, int i) {
    return QString::number(kb.value(i).toLong() / 1024.0, 'f', 1);
  };
  // An arg() call with several strings fills the lowest placeholders together: the first takes %1
  // and %2, the next %3, and the last %4 to %7.
  out << QString(
             "resident memory: bare window %1 MB, client with a 1,000-line program %2 MB "
             "(%3x)\n"
             "  of which heap and stacks: %4 MB and %5 MB; mapped files (libraries, fonts): "
             "%6 MB and %7 MB\n")
             .arg(mb(bare_kb, 0), mb(client_kb, 0))
             .arg(client_kb.value(0).toDouble() / bare_kb.value(0).toDouble(), 0, 'f', 2)
             .arg(mb(bare_kb, 1), mb(client_kb, 1), mb(bare_kb, 2), mb(client_kb, 2));
  out.flush();
}

int bench(Backend backend, const QString& keep, const QString& only) {
  BenchDatabase b = make_database(backend);
  if (!keep.isEmpty() && backend == Backend::sqlite) {
    // Deletes the temporary folder, including the settings file in it. That works because a run
    // with --keep returns before any child process would need the file.
    b.folder.reset();
    b.settings.path = keep;
  }
  BenchScope scope;
  {
    // The block closes the generating connection before the statistics are removed and the first
    // client connects.
    DataModule dm(b.settings);
    dm.open_for_admin(true);
    SchemaInstaller installer(dm);
    installer.create_schema(false);
    installer.load_demo();
    QElapsedTimer timer;
    timer.start();
    generate_university(dm, 114, UniversitySize{});
    // Only the scope of 115 is kept. The rows of 114 stay in the same tables, so the measured
    // statements have to pick their year out of more data.
    scope = generate_university(dm, 115, UniversitySize{});
    UniversitySize units_only;
    // These two years get units without rules, as they serve only to time the tree.
    units_only.with_rules = false;
    units_only.units = 500;
    generate_university(dm, 112, units_only);
    units_only.units = 1500;
    generate_university(dm, 113, units_only);
    out << "generated two years of 3,000 units, 100 programs, about 10,000 lines and 50,000 "
           "prerequisite rows each (and trees of 500 and 1,500 units) on "
        << backend_name(backend) << " in " << timer.elapsed() << " ms\n";
  }
  // Done before the return for --keep, so a kept database is also left without statistics.
  forget_statistics(b);
  if (!keep.isEmpty()) return 0;
  if (only.isEmpty() || only == "actions") {
    measure_actions(b, scope, "no statistics (as right after a bulk load)");
    // The order matters: the first phase needs the database without statistics, and they stay in
    // place once ANALYZE has run.
    analyze(b);
    measure_actions(b, scope, "after ANALYZE");
  }
  if (only.isEmpty() || only == "process") measure_process(b, scope);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  try {
    // Checked before the QApplication below is created, because child() makes its own and a
    // process may have only one. An exception in a child ends in the handlers below with status 1,
    // which run_child() reports as a failure.
    if (args.value(0) == "--child")
      return child(args.value(1), args.value(2), args.value(3).toLongLong(), args.value(4));
    QApplication app(argc, argv);
    prepare_application();
    const int r = args.indexOf("--runs");
    // A missing or non-numeric count reads as 0 and is raised to 1.
    if (r >= 0) runs = std::max(1, args.value(r + 1).toInt());
    const int k = args.indexOf("--backend");
    const QString backend = k >= 0 ? args.value(k + 1) : "sqlite";
    // --keep DIR: only generate, into DIR (embedded) or the bench database (server).
    const int keep = args.indexOf("--keep");
    // --only actions|process: one half of the figures.
    const int only = args.indexOf("--only");
    return bench(backend == "postgres" ? Backend::postgres : Backend::sqlite,
                 keep >= 0 ? args.value(keep + 1) : QString(),
                 only >= 0 ? args.value(only + 1) : QString());
  } catch (const DbError& e) {
    fprintf(stderr, "cuili_bench: %s\n", qPrintable(e.message()));
  } catch (const std::exception& e) {
    fprintf(stderr, "cuili_bench: %s\n", e.what());
  }
  return 1;
}
