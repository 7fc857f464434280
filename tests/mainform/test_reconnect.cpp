// A signed-in session outlives a database that goes away and comes back: the
// next action opens the connection again with the session's credentials, once
// per action; while the database stays away the connection's message stands;
// and after logout no copy of the password is left in the process.
#include <string.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QUuid>
#include <QtTest>

#include "mainform_fixture.h"
#include "support/process_memory.h"
#include "support/screen_controls.h"

namespace {
const QString lost = "與資料庫的連線已中斷，請登出後重新登入";
const char* const embedded_files[] = {"vesk_dbase.db", "veskcc_db.db", "academic.db"};

// A password made at run time, so that no literal of the test holds it, with
// its UTF-8 and UTF-16 forms kept masked for the search.
struct TestPassword {
  QString text;
  MaskedSecret utf8{{}};
  MaskedSecret utf16{{}};
  // The test's own copy goes before the search.
  void wipe_own_copy() { explicit_bzero(text.data(), static_cast<size_t>(text.size()) * 2); }
};

TestPassword make_password() {
  static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  constexpr int length = 24;
  TestPassword p;
  p.text = QString(length, Qt::Uninitialized);
  QByteArray utf8(length, 0), utf16(2 * length, 0);
  for (int i = 0; i < length; ++i) {
    const char c = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    p.text[i] = QChar(c);
    utf8[i] = char(c ^ MaskedSecret::mask);
    utf16[2 * i] = char(c ^ MaskedSecret::mask);
    utf16[2 * i + 1] = char(0 ^ MaskedSecret::mask);
  }
  p.utf8 = MaskedSecret(utf8);
  p.utf16 = MaskedSecret(utf16);
  return p;
}

// On PostgreSQL a server of the test's own, which it may stop and start as an
// administrator would; the test database is made on it. Nothing on the
// embedded backend.
class OwnServer {
 public:
  OwnServer() {
    if (TestDatabase::backend() != Backend::postgres) return;
    dir_ = QDir::temp().filePath("cuili-reconnect-" + QUuid::createUuid().toString(QUuid::Id128));
    QProcess start;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Clear of the ports the other tests' servers take.
    env.insert("PG_TEST_PORT", QString::number(env.value("PG_TEST_PORT", "55432").toInt() + 50));
    start.setProcessEnvironment(env);
    start.start("bash", {CUILI_PG_CLUSTER_SCRIPT, "start", dir_});
    if (!start.waitForFinished(120000) || start.exitCode() != 0)
      qFatal("no server of its own: %s", start.readAllStandardError().constData());
    saved_host_ = qgetenv("CUILI_TEST_PGHOST");
    saved_port_ = qgetenv("CUILI_TEST_PGPORT");
    qputenv("CUILI_TEST_PGHOST", "127.0.0.1");
    qputenv("CUILI_TEST_PGPORT", start.readAllStandardOutput().trimmed());
  }
  ~OwnServer() {
    if (dir_.isEmpty()) return;
    QProcess::execute("bash", {CUILI_PG_CLUSTER_SCRIPT, "stop", dir_});
    qputenv("CUILI_TEST_PGHOST", saved_host_);
    qputenv("CUILI_TEST_PGPORT", saved_port_);
  }
  void run(const char* action) {
    QCOMPARE(QProcess::execute("bash", {CUILI_PG_CLUSTER_SCRIPT, action, dir_}), 0);
  }

 private:
  QString dir_;
  QByteArray saved_host_, saved_port_;
};

// A signed-in office user on the fetched unit of 中等學校教育學程, through the
// screens; the database can be taken away and given back.
struct ReconnectFixture {
  OwnServer server;
  ScreenFixture f;
  TestPassword password = make_password();

  ReconnectFixture() {
    f.db.add_account("curric", password.text);
    SignInControls panel = ui(f.w).sign_in;
    panel->e_account->setText("curric");
    panel->type_password(password.text);
    panel->edVerifyCode->setText(panel->Captchar->code());
    panel->ColorButton9->click();
    f.query_year("115");
    f.fetch_unit("中等學校教育學程");
  }

  // The server stops (its sessions ended); the embedded files move elsewhere.
  void take_away() {
    if (TestDatabase::backend() == Backend::postgres) return server.run("halt");
    const QDir dir(f.db.settings().path);
    for (const char* name : embedded_files)
      QVERIFY(QFile::rename(dir.filePath(name), dir.filePath(QString(name) + ".away")));
  }
  void give_back() {
    if (TestDatabase::backend() == Backend::postgres) {
      server.run("resume");
      f.db.admin().open_for_admin(false);  // its own session ended with the server
      return;
    }
    const QDir dir(f.db.settings().path);
    for (const char* name : embedded_files)
      QVERIFY(QFile::rename(dir.filePath(QString(name) + ".away"), dir.filePath(name)));
  }

  // One user action: 新增, a program's kind and name, 確定; what it showed.
  QStringList add_program(const QString& name) {
    ProgramScreen& p = *ui(f.w).programs;
    // A failed addition leaves the editor open: cancelled first, an action
    // of its own.
    if (!ui(p).btn_add->isEnabled()) ui(p).btn_cls->click();
    // The window's events run between two user actions.
    QCoreApplication::processEvents();
    f.dialogs.shown.clear();
    ui(p).btn_add->click();
    ui(p).e_program_must_sele->setEditText("選");
    ui(p).e_program_name->setText(name);
    ui(p).btn_sure->click();
    return f.dialogs.texts();
  }
  int programs_named(const QString& name) {
    return f.db
        .value("SELECT count(*) FROM vesk_dbase.rule_program_basic WHERE program_name = ?", {name})
        .toInt();
  }
  bool signed_in() { return !f.w.is_tab_visible(ui(f.w).Tab_login); }
};
}  // namespace

class TestReconnect : public QObject {
  Q_OBJECT
 private slots:
  void a_server_stopped_and_started_between_two_actions() {
    if (TestDatabase::backend() != Backend::postgres)
      QSKIP("the embedded files have no server to restart; their loss is the next case");
    ReconnectFixture r;
    QVERIFY(r.signed_in());
    QCOMPARE(r.add_program("停機前新增"), QStringList{"新增完成!!"});
    r.take_away();
    r.give_back();
    QCOMPARE(r.add_program("重啟後新增"), QStringList{"新增完成!!"});
    QVERIFY(r.signed_in());
    QCOMPARE(r.programs_named("重啟後新增"), 1);
  }

  void while_the_database_stays_away_the_message_stands() {
    ReconnectFixture r;
    QCOMPARE(r.add_program("離線前新增"), QStringList{"新增完成!!"});
    r.take_away();
    QCOMPARE(r.add_program("離線時新增"), QStringList{lost});
    // The next action tries once more, and says the same.
    QCOMPARE(r.add_program("仍離線時新增"), QStringList{lost});
    r.give_back();
    QCOMPARE(r.add_program("恢復後新增"), QStringList{"新增完成!!"});
    QVERIFY(r.signed_in());
    QCOMPARE(r.programs_named("離線時新增") + r.programs_named("仍離線時新增"), 0);
    QCOMPARE(r.programs_named("恢復後新增"), 1);
  }

  // Within one action (until the window's events run again) a failed try is
  // not repeated: further statements fail at once, without a round trip.
  void one_try_per_action() {
    if (TestDatabase::backend() != Backend::postgres)
      QSKIP("a try on the embedded files sends nothing to count");
    ReconnectFixture r;
    DataModule& dm = r.f.client.dm;
    const auto select = [&dm] {
      try {
        dm.run_select(DatasetName::q_tmp, "SELECT 1 AS one");
        return QString();
      } catch (const DbError& e) {
        return e.message();
      }
    };
    r.take_away();
    dm.reset_statement_count();
    QCOMPARE(select(), lost);
    QCOMPARE(dm.statement_count(), 1);  // the try
    QCOMPARE(select(), lost);
    QCOMPARE(dm.statement_count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(select(), lost);
    QCOMPARE(dm.statement_count(), 2);
    r.give_back();
    QCoreApplication::processEvents();
    QCOMPARE(select(), QString());
  }

  // Credentials that the database refuses on the way back are not tried again:
  // the user signs in anew, as the message says.
  void a_refused_reconnect_is_the_last_try() {
    ReconnectFixture r;
    r.take_away();
    QCOMPARE(r.add_program("離線時新增"), QStringList{lost});
    r.give_back();
    r.f.db.add_account("curric", "changed-meanwhile-1");
    QCOMPARE(r.add_program("改密碼後新增"), QStringList{lost});
    r.f.db.add_account("curric", r.password.text);
    QCOMPARE(r.add_program("改回密碼後新增"), QStringList{lost});
    QCOMPARE(r.programs_named("改回密碼後新增"), 0);
  }

  void no_copy_of_the_password_after_logout() {
    ReconnectFixture r;
    r.take_away();
    if (TestDatabase::backend() == Backend::sqlite)
      QCOMPARE(r.add_program("離線時新增"), QStringList{lost});
    r.give_back();
    QCOMPARE(r.add_program("重新連線後新增"), QStringList{"新增完成!!"});  // reconnected
    ui(r.f.w).btn_out->click();
    QVERIFY(!r.f.client.dm.is_connected());
    r.password.wipe_own_copy();
    const QList<MemoryHit> utf8 = find_in_memory(r.password.utf8);
    const QList<MemoryHit> utf16 = find_in_memory(r.password.utf16);
    QVERIFY2(utf8.isEmpty(), qPrintable("UTF-8: " + describe(utf8)));
    QVERIFY2(utf16.isEmpty(), qPrintable("UTF-16: " + describe(utf16)));
  }
};

QTEST_MAIN(TestReconnect)
#include "test_reconnect.moc"
