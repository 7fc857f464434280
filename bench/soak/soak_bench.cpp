// Keeps one client busy for thousands of mixed actions, as a client left open
// for weeks is, and prints after every 1,000 actions what it holds: resident
// memory, address space, threads, and on PostgreSQL the prepared statements
// the server keeps for its connection. Not a test: run it with bench/soak/run.sh.
//   soak_bench --backend sqlite|postgres [--actions N]
// A round of ten actions: a program choice of 1,000 lines, a click on one of
// its lines, a choice of the second program of 200, a click, a new line in
// it (so that its number of lines is new every round), the order of its
// lines saved, the scope's rule summary prepared, a sign-in of a second
// session of the same user, two more clicks. The client's own session stays
// open throughout, as a client left open does; the second program grows by
// 100 lines every 1,000 actions.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <memory>

#include "bench/university.h"
#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "mainform/client.h"
#include "report/rule_summary_screen.h"
#include "schema/schema_installer.h"
#include "scope/department_tree.h"
#include "signin/picture_code.h"
#include "signin/sign_in_panel.h"
#include "subjects/subject_line_screen.h"
#include "support/screen_controls.h"
#include "support/window_controls.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/grid.h"

namespace {

const QString account = QStringLiteral("curric");
const QString password = QStringLiteral("curric-demo-115");

// Records every box instead of showing it; questions are answered Yes.
class SoakDialogs : public Dialogs {
 public:
  void message(const QString& text) override { texts << text; }
  void information(const QString& text) override { texts << text; }
  void warning(const QString& text) override { texts << text; }
  void error(const QString& text) override { texts << text; }
  bool question(const QString& text) override {
    texts << text;
    return true;
  }
  Unsaved ask_unsaved(const QString& text) override {
    texts << text;
    return Unsaved::discard;
  }
  QStringList texts;
};

// Runs what an action left for the event loop, and deletes what it gave up
// (deleteLater), as the running event loop of the client does.
void settle() {
  QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
  for (int round = 0; round < 100 && events->processEvents(QEventLoop::AllEvents); ++round) {
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Fields of /proc/self/status in kB (or a count), -1 when missing.
long status_field(const QByteArray& name) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(name + ':'))
      return line.mid(name.size() + 1).trimmed().split(' ').first().toLong();
  return -1;
}

void must(QSqlQuery& q, const QString& sql) {
  if (!q.exec(sql)) throw DbError(sql + ": " + q.lastError().text());
}

Settings make_settings(const QString& backend, const QTemporaryDir& folder) {
  Settings s;
  s.mail_domain = "@mail.example.edu.tw";
  if (backend != "postgres") {
    s.backend = Backend::sqlite;
    s.path = folder.path();
    return s;
  }
  s.backend = Backend::postgres;
  s.host = qEnvironmentVariable("CUILI_BENCH_PGHOST", "127.0.0.1");
  s.port = qEnvironmentVariable("CUILI_BENCH_PGPORT", "5432").toInt();
  s.sslmode = "disable";
  s.name = "cuili_soak";
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "soak_super");
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setDatabaseName("postgres");
    db.setUserName(qEnvironmentVariable("PGUSER", "postgres"));
    if (!db.open()) throw DbError(db.lastError().text());
    QSqlQuery q(db);
    must(q, "DROP DATABASE IF EXISTS cuili_soak");
    must(q, "CREATE DATABASE cuili_soak");
  }
  QSqlDatabase::removeDatabase("soak_super");
  return s;
}

void sign_in(Tf_mirado& w) {
  ui(w).sign_in->e_account->setText(account);
  ui(w).sign_in->e_pwd->setText(password);
  ui(w).sign_in->edVerifyCode->setText(ui(w).sign_in->Captchar->code());
  ui(w).sign_in->ColorButton9->click();
  if (w.is_tab_visible(ui(w).Tab_login)) throw DbError("the soak could not sign in");
}

void open_scope(Tf_mirado& w, const BenchScope& scope) {
  ui(w).e_rule_year->setCurrentText(QString::number(scope.rule_year));
  w.btn_supperClick();
  for (QTreeWidgetItemIterator it(ui(w).tr_); *it; ++it) {
    if ((*it)->text(0) == scope.caption) {
      ui(w).tr_->setCurrentItem(*it);
      ui(w).tr_->trClick();
      ui(w).Page_bs->setCurrentWidget(ui(w).Tab_bs);
      ui(w).desg_bs_page->setCurrentWidget(ui(w).tab_bs_det);
      return;
    }
  }
  throw DbError("the soak scope is not in the tree");
}

void choose(SubjectLineScreen& s, qlonglong program) {
  const QString prefix = QString::number(program) + ":";
  for (int i = 0; i < ui(s).cmb_program_id->count(); ++i) {
    if (ui(s).cmb_program_id->itemText(i).startsWith(prefix)) {
      ui(s).cmb_program_id->setCurrentIndex(i);
      emit ui(s).cmb_program_id->activated(i);
      return;
    }
  }
  throw DbError("the chooser lacks program " + prefix);
}

// The prepared statements the server keeps for the client's connection; -1
// on the embedded database, whose statements live in the client.
qint64 server_statements(DataModule& dm) {
  if (dm.settings().backend != Backend::postgres) return -1;
  QSqlQuery q(dm.connection());
  // Sent as it stands: a prepared count would count itself.
  must(q, "SELECT count(*) FROM pg_prepared_statements");
  return q.next() ? q.value(0).toLongLong() : -1;
}

int soak(const QString& backend, int actions, const QStringList& without) {
  QTemporaryDir folder;
  const Settings settings = make_settings(backend, folder);
  UniversitySize size;
  size.units = 300;
  size.programs = 20;
  BenchScope scope;
  {
    DataModule dm(settings);
    dm.open_for_admin(true);
    SchemaInstaller installer(dm);
    installer.create_schema(false);
    installer.load_demo();
    scope = generate_university(dm, 115, size);
    dm.update_statistics();
  }

  SoakDialogs dialogs;
  Client client(settings, dialogs);
  Tf_mirado& w = client.f_mirado;
  w.resize(1280, 900);
  w.show();
  settle();
  sign_in(w);
  open_scope(w, scope);
  settle();
  DataModule& dm = client.dm;
  SubjectLineScreen& s = *ui(w).subject_lines;
  DataModule second(settings);  // another session of the same user, signing in again and again

  QTextStream out(stdout);
  out << "soak, " << backend << ": " << actions << " actions, " << size.big_program << " and "
      << size.small_program << " lines\n"
      << QString("%1 %2 %3 %4 %5 %6\n")
             .arg("actions", 8)
             .arg("resident MB", 12)
             .arg("address MB", 11)
             .arg("threads", 8)
             .arg("prepared", 9)
             .arg("s/1000", 7);
  out.flush();
  auto report = [&](int done, double seconds) {
    out << QString("%1 %2 %3 %4 %5 %6\n")
               .arg(done, 8)
               .arg(status_field("VmRSS") / 1024.0, 12, 'f', 1)
               .arg(status_field("VmSize") / 1024.0, 11, 'f', 1)
               .arg(status_field("Threads"), 8)
               .arg(server_statements(dm), 9)
               .arg(seconds, 7, 'f', 1);
    out.flush();
  };
  report(0, 0);
  QElapsedTimer block;
  block.start();
  int done = 0, round = 0;
  const int line_row = 100;
  auto act = [&](const std::function<void()>& action, const char* kind) {
    if (!without.contains(kind)) action();
    settle();
    if (++done % 1000 == 0) {
      report(done, block.nsecsElapsed() / 1e9);
      block.restart();
    }
  };
  while (done < actions) {
    ++round;
    act([&] { choose(s, scope.big_program); }, "choice");
    act([&] { s.adg_bs_detClickCell(line_row + round % 2); }, "click");
    act([&] { choose(s, scope.small_program); }, "choice");
    act([&] { s.adg_bs_detClickCell(line_row + round % 2); }, "click");
    act(
        [&] {
          s.det_btn_addClick();
          ui(s).e_subject_name->setText(QString("浸泡%1").arg(round));
          ui(s).e_subject_engname->setText("Soak");
          ui(s).e_subject_credit->setText("2");
          ui(s).e_subject_must->setCurrentIndex(0);
          s.det_btn_sureClick();
        },
        "add");
    act(
        [&] {
          s.adg_bs_detClickCell(1);
          s.btn_det_downClick();
          s.btn_det_saveClick();
        },
        "order");
    act(
        [&] {
          ui(w).Page_bs->setCurrentWidget(ui(w).Tab_prt);
          ui(w).rule_summary->ColorButton14Click();
          ui(w).Page_bs->setCurrentWidget(ui(w).Tab_bs);
        },
        "report");
    act(
        [&] {
          if (!second.connect_server(account, password)) throw DbError("the second session failed");
          second.close_connection();
        },
        "signin");
    act([&] { s.adg_bs_detClickCell(line_row); }, "click");
    act([&] { s.adg_bs_detClickCell(line_row - 1); }, "click");
    for (const QString& text : dialogs.texts)
      if (text != "新增完成!!" && text != "存檔成功!!")
        throw DbError("unexpected message: " + text);
    dialogs.texts.clear();
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  prepare_application();
  const QStringList args = app.arguments();
  auto option = [&args](const QString& name, const QString& fallback) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
  };
  try {
    // --without choice,click,add,order,report,signin: leaves those actions out
    // (each still counts), to tell which kind holds what grows.
    return soak(option("--backend", "sqlite"), option("--actions", "5000").toInt(),
                option("--without", {}).split(',', Qt::SkipEmptyParts));
  } catch (const DbError& e) {
    fprintf(stderr, "soak_bench: %s\n", qPrintable(e.message()));
  } catch (const std::exception& e) {
    fprintf(stderr, "soak_bench: %s\n", e.what());
  }
  return 1;
}
