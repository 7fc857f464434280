/*
 * Signs in through DataModule against real servers and files, and checks what the user, the caller
 * and the log get to know of each outcome. A test takes working settings, spoils one thing, calls
 * connect_server and then compares the connection state, the recorded failure cause and, where it
 * matters, the lines caught by LogCapture. One test database is made before the first test and
 * shared by them all. The TLS server is costlier, so the first TLS row that needs it starts it,
 * later rows reuse its port, and the final cleanup stops it. Cases that belong to the other
 * backend skip themselves.
 */
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QUuid>
#include <QtTest>

#include "datamodule/connect_failure.h"
#include "schema/schema_installer.h"
#include "support/test_database.h"

namespace {
// The lines logged in the programs' own categories while one is alive.
class LogCapture {
 public:
  // The list is shared by all captures, so it is emptied here; lines of an earlier test would
  // otherwise upset the checks that expect exactly one line.
  LogCapture() : previous_(qInstallMessageHandler(&LogCapture::handle)) { lines().clear(); }
  // Puts back the handler found at the start, so nested captures would have to end in reverse
  // order.
  ~LogCapture() { qInstallMessageHandler(previous_); }
  // The lines are static because a Qt message handler is a plain function and has no object to
  // store them in.
  static QStringList& lines() {
    static QStringList captured;
    return captured;
  }
  // The lines of `category` that hold every one of `parts`.
  static QStringList matching(const QString& category, const QStringList& parts) {
    // A line must begin with the full category and a colon, so the text of one category cannot
    // pass for another's; the parts may stand anywhere in the line and in any order.
    QStringList found;
    for (const QString& line : lines())
      if (line.startsWith(category + ": ") &&
          std::all_of(parts.begin(), parts.end(),
                      [&](const QString& p) { return line.contains(p); }))
        found << line;
    return found;
  }

 private:
  // Messages outside the "cuili." categories are dropped, and nothing is handed on to the previous
  // handler, so output logged during a capture does not show in the test log. A failing check
  // therefore prints the captured lines itself.
  static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (QByteArray(context.category).startsWith("cuili."))
      lines() << QString::fromUtf8(context.category) + ": " + text;
  }
  QtMessageHandler previous_;
};

// Without a port given, listen() has the system pick a free one. The number is read before the
// server object is destroyed, and that closes the port.
quint16 closed_port() {
  QTcpServer taken;  // free a moment ago, closed again
  taken.listen(QHostAddress::LocalHost);
  return taken.serverPort();
}

// Names the one thing that refusals() spoils in settings that would otherwise work.
enum class Setup { wrong_password, missing_database, connection_limit_zero, closed_port, no_files };
}  // namespace

// Qt Test can carry these enums as data columns only once they are known to its meta-type system;
// the declarations must stand outside any namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(ConnectCause)

// Connecting with the user's own credentials: accepted, refused at once, or no
// answer within the two-second wait.
class TestConnect : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    db_ = std::make_unique<TestDatabase>();
    // The password holds a space, a single and a double quote, so the sign-in succeeds only if all
    // three survive the way to the database.
    db_->add_account("lin.ta", "s3cret 'pw\"");
    if (TestDatabase::backend() == Backend::postgres) {
      db_->add_account("tc.limit0", "limit-0-pw");
      // The dot in the role name calls for the double quotes. A limit of 0 makes the server turn
      // the role away although its password is right.
      db_->admin().execute_direct("ALTER ROLE \"tc.limit0\" CONNECTION LIMIT 0");
    }
  }
  // Qt Test calls this after the last test even when some have failed, so the TLS server does not
  // outlive the run.
  void cleanupTestCase() {
    db_.reset();
    cleanup_tls_server();
  }

  void outcomes_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("connected");
    QTest::newRow("good credentials") << "lin.ta"
                                      << "s3cret 'pw\"" << true;
    // This is the right password up to its space; a sign-in that cut it there must not pass.
    QTest::newRow("wrong password") << "lin.ta"
                                    << "s3cret" << false;
    // The password counts exactly as typed: trimming the outer space would turn this row into a
    // success.
    QTest::newRow("password with outer space") << "lin.ta"
                                               << " s3cret 'pw\"" << false;
    QTest::newRow("unknown account") << "nobody"
                                     << "s3cret 'pw\"" << false;
  }
  void outcomes() {
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, connected);
    DataModule dm(db_->settings());
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(dm.connect_server(account, password), connected);
    QCOMPARE(dm.is_connected(), connected);
    // In these rows every failure is a refusal of the credentials, so the flag follows the result.
    // Failures of other kinds leave it true, as the later tests show.
    QCOMPARE(dm.login_verified, connected);
    // The limit lies below the two-second wait, so a refusal noticed only by timing out would fail
    // here.
    QVERIFY2(timer.elapsed() < 1500, "a refusal must not wait out the connect time");
    if (connected) {
      // A fresh schema holds one configuration row: the client version.
      dm.run_select(DatasetName::q_tmp, "SELECT count(*) AS n FROM vesk_dbase.SUBJSELE_CONFIG");
      QCOMPARE(dm.field_int(DatasetName::q_tmp, "n"), 1);
    }
  }

  // Each refusal says its own cause, shows the server's text as details and
  // logs the account and the cause, never the password.
  void refusals_data() {
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<ConnectCause>("cause");
    QTest::addColumn<QString>("message");
    // Holds just a part of the expected text: "3D000" is enough for the missing database, and an
    // empty string is contained in any detail, so that row checks none.
    QTest::addColumn<QString>("detail");
    const Backend pg = Backend::postgres, lite = Backend::sqlite;
    QTest::newRow("wrong password")
        << pg << Setup::wrong_password << ConnectCause::credentials << "帳號或密碼不正確，請確認!!"
        << "28P01: password authentication failed";
    QTest::newRow("missing database")
        << pg << Setup::missing_database << ConnectCause::database_missing
        << "資料庫伺服器上沒有設定的資料庫，請洽系統管理者!!"
        << "3D000";
    QTest::newRow("role with connection limit 0")
        << pg << Setup::connection_limit_zero << ConnectCause::too_many_connections
        << "資料庫的連線數已達上限，請稍後再試!!"
        << "53300: too many connections for role";
    QTest::newRow("closed port") << pg << Setup::closed_port << ConnectCause::unreachable
                                 << "無法連線到資料庫伺服器，請稍後再試或洽系統管理者!!"
                                 << "Connection refused";
    QTest::newRow("embedded: wrong password")
        << lite << Setup::wrong_password << ConnectCause::credentials
        << "帳號或密碼不正確，請確認!!"
        << "";
    QTest::newRow("embedded: no database files")
        << lite << Setup::no_files << ConnectCause::unreachable
        << "無法連線到資料庫伺服器，請稍後再試或洽系統管理者!!"
        << "找不到資料庫檔案";
  }
  void refusals() {
    QFETCH(Backend, backend);
    QFETCH(Setup, setup);
    QFETCH(ConnectCause, cause);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    if (backend != TestDatabase::backend()) QSKIP("a case of the other backend");
    Settings s = db_->settings();
    // These sign in successfully as they are, so whatever failure follows comes from the one case
    // chosen below.
    QString account = "lin.ta", password = "s3cret 'pw\"";
    QTemporaryDir empty;
    switch (setup) {
      case Setup::wrong_password:
        password = "wrong-pw-1";
        break;
      case Setup::missing_database:
        s.name = "cuili_no_such_database";
        break;
      // The account and its password are both right; only the limit is left as a reason to refuse.
      case Setup::connection_limit_zero:
        account = "tc.limit0";
        password = "limit-0-pw";
        break;
      case Setup::closed_port:
        s.host = "127.0.0.1";
        s.port = closed_port();
        break;
      case Setup::no_files:
        s.path = empty.path();
        break;
    }
    LogCapture log;
    DataModule dm(s);
    QVERIFY(!dm.connect_server(account, password));
    QVERIFY(!dm.is_connected());
    QCOMPARE(dm.connect_failure().cause, cause);
    QCOMPARE(connect_failure_text(dm.connect_failure().cause), message);
    QVERIFY2(dm.connect_failure().detail.contains(detail), qPrintable(dm.connect_failure().detail));
    // Only a refusal of the credentials clears the flag. With a missing database or a closed port
    // nothing was said against the password, and it stays true.
    QCOMPARE(dm.login_verified, cause != ConnectCause::credentials);
    const QStringList lines = LogCapture::matching(
        "cuili.signin", {"帳號 " + account, "原因 " + connect_cause_name(cause)});
    // Exactly one line: a failure that is logged twice is as wrong as one not logged.
    QVERIFY2(lines.size() == 1, qPrintable(LogCapture::lines().join('\n')));
    // Looks through everything captured, not just the matching line, since the password could slip
    // into any message.
    for (const QString& line : LogCapture::lines()) QVERIFY(!line.contains(password));
  }

  // A server with TLS, its certificate made here: signs in only when the
  // certificate is from the configured root and for the host connected to.
  void tls_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<ConnectCause>("cause");
    QTest::addColumn<QString>("message");
    // The cause and message of this row only fill the columns; the test returns before it reads
    // them.
    QTest::newRow("right root, right host") << "localhost"
                                            << "ca.crt" << true << ConnectCause::other << "";
    // The address reaches the same server, but the certificate is made out to the name localhost
    // alone, so only the host check can fail.
    QTest::newRow("certificate for another host")
        << "127.0.0.1"
        << "ca.crt" << false << ConnectCause::certificate_host
        << "資料庫伺服器的憑證不屬於設定的主機名稱，為了安全沒有連線，請洽系統管理者!!";
    // This root is a valid certificate that did not sign the server's, so the host name matches
    // and the chain does not.
    QTest::newRow("certificate of an untrusted authority")
        << "localhost"
        << "other-ca.crt" << false << ConnectCause::untrusted_certificate
        << "資料庫伺服器的憑證不是受信任的憑證機構所簽發，為了安全沒有連線，請洽系統管理者!!";
    QTest::newRow("root certificate file missing")
        << "localhost"
        << "none.crt" << false << ConnectCause::tls_settings
        << "本機的安全連線設定（根憑證、用戶端憑證或金鑰）無法使用，請洽系統管理者!!";
  }
  void tls() {
    QFETCH(QString, host);
    QFETCH(QString, root);
    QFETCH(bool, connected);
    QFETCH(ConnectCause, cause);
    QFETCH(QString, message);
    if (TestDatabase::backend() != Backend::postgres) QSKIP("a server connection");
    // A port other than 0 means that an earlier row has started the server already.
    if (!tls_port_) start_tls_server();
    // A check that fails inside start_tls_server() returns from that method only, so the outcome
    // is checked again here through the port.
    QVERIFY(tls_port_);
    Settings s;
    s.backend = Backend::postgres;
    s.host = host;
    s.port = tls_port_;
    s.name = "postgres";
    // The strictest mode of libpq: it checks the chain up to the root as well as the host name,
    // and the rows below depend on both.
    s.sslmode = "verify-full";
    s.sslrootcert = tls_dir_.filePath(root);
    LogCapture log;
    DataModule dm(s);
    QCOMPARE(dm.connect_server("tls.user", "tls-pw-1"), connected);
    QCOMPARE(dm.is_connected(), connected);
    if (connected) {
      // Asks the server about this very connection, so the proof of encryption does not rest on
      // the client's own settings. The cast gives field_int a number to read.
      dm.run_select(DatasetName::q_tmp,
                    "SELECT CAST(ssl AS integer) AS tls FROM pg_stat_ssl "
                    "WHERE pid = pg_backend_pid()");
      QCOMPARE(dm.field_int(DatasetName::q_tmp, "tls"), 1);
      // One connection of this client on the server: the first try closed again.
      dm.run_select(DatasetName::q_tmp,
                    "SELECT count(*) AS n FROM pg_stat_activity WHERE usename = 'tls.user'");
      QCOMPARE(dm.field_int(DatasetName::q_tmp, "n"), 1);
      QCOMPARE(LogCapture::matching("cuili.signin", {"登入：帳號 tls.user"}).size(), 1);
      return;
    }
    QCOMPARE(dm.connect_failure().cause, cause);
    QCOMPARE(connect_failure_text(cause), message);
    // The root certificate named in the settings is the one libpq looked for.
    QVERIFY2(dm.connect_failure().detail.contains(root == "none.crt" ? root : "certificate"),
             qPrintable(dm.connect_failure().detail));
    QCOMPARE(
        LogCapture::matching("cuili.signin", {"帳號 tls.user", "原因 " + connect_cause_name(cause)})
            .size(),
        1);
  }

  void reconnect_closes_the_previous_connection() {
    DataModule dm(db_->settings());
    QVERIFY(dm.connect_server("lin.ta", "s3cret 'pw\""));
    // A failed second try must not leave the module on its first connection: that would keep a
    // user signed in after a refusal. The third try shows that the same object can still connect.
    QVERIFY(!dm.connect_server("lin.ta", "wrong"));
    QVERIFY(!dm.is_connected());
    QVERIFY(dm.connect_server("lin.ta", "s3cret 'pw\""));
    dm.close_connection();
    QVERIFY(!dm.is_connected());
  }

  // The configured time-out, two seconds unless set, is how long the sign-in waits.
  void silent_server_gives_up_after_the_time_out_data() {
    QTest::addColumn<int>("timeout");
    // 0 leaves the time-out of the settings as it is.
    QTest::newRow("default") << 0;
    QTest::newRow("configured") << 3;
  }
  void silent_server_gives_up_after_the_time_out() {
    QFETCH(int, timeout);
    if (TestDatabase::backend() != Backend::postgres) QSKIP("the embedded database always answers");
    // The system completes the connection for a listening socket by itself, so the client gets
    // through and then waits for an answer that never comes.
    QTcpServer silent;  // accepts the connection and never says a word
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    Settings s = db_->settings();
    s.host = "127.0.0.1";
    s.port = silent.serverPort();
    if (timeout) s.connect_timeout = timeout;
    const qint64 wait_ms = s.connect_timeout * 1000;
    DataModule dm(s);
    QElapsedTimer timer;
    timer.start();
    int ticks = 0;  // the window keeps processing events meanwhile
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    QVERIFY(!dm.connect_server("lin.ta", "s3cret 'pw\""));
    const qint64 waited = timer.elapsed();
    // For a time-out of 2 seconds the wait must be at least 1900 ms and under 3000 ms, for 3
    // seconds at least 2900 and under 4000. The lower bound shows that the client did not give up
    // early.
    QVERIFY2(waited >= wait_ms - 100 && waited < wait_ms + 1000,
             qPrintable(QString::number(waited)));
    QCOMPARE(dm.connect_failure().cause, ConnectCause::unreachable);
    // The timer fires only while events are processed. Two seconds have room for about 20 ticks at
    // 100 ms; half of that allows for a slow machine, while a blocking wait would give next to
    // none.
    QVERIFY(ticks >= 10);
    QVERIFY(!dm.is_connected());
  }

  void closed_port_is_not_a_refusal() {
    if (TestDatabase::backend() != Backend::postgres) QSKIP("the embedded database has no port");
    quint16 closed = 0;
    {
      // The block closes the port before the sign-in is tried.
      QTcpServer taken;  // a port that was free a moment ago and is closed again
      QVERIFY(taken.listen(QHostAddress::LocalHost));
      closed = taken.serverPort();
    }
    Settings s = db_->settings();
    s.host = "127.0.0.1";
    s.port = closed;
    DataModule dm(s);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!dm.connect_server("lin.ta", "s3cret 'pw\""));
    QVERIFY2(timer.elapsed() < 1500, "a closed port answers at once");
    QVERIFY(dm.login_verified);  // nothing refused the credentials
    QVERIFY(!dm.is_connected());
  }

  void missing_embedded_files_refuse() {
    if (TestDatabase::backend() != Backend::sqlite) QSKIP("embedded files only");
    QTemporaryDir empty;
    Settings s = db_->settings();
    s.path = empty.path();
    // The empty folder lacks all three database files, and the working settings on the next line
    // lack none, so the check is seen to answer both ways.
    QCOMPARE(DataModule::missing_embedded_files(s).size(), 3);
    QVERIFY(DataModule::missing_embedded_files(db_->settings()).isEmpty());
    DataModule dm(s);
    QVERIFY(!dm.connect_server("lin.ta", "s3cret 'pw\""));
    QVERIFY(dm.login_verified);             // not a refusal: there is no database to ask
    // By default SQLite creates a file that is missing when it is opened, so the absence has to be
    // noticed before any opening.
    QVERIFY(QDir(empty.path()).isEmpty());  // nothing created by a failed sign-in
  }

 private:
  // Certificates for "localhost" from a root made here, a second root that
  // signed nothing of the server's, and a server that presents the first.
  void start_tls_server() {
    const QString ext = tls_dir_.filePath("ext.cnf");
    QFile f(ext);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("subjectAltName=DNS:localhost\n");
    // Closing writes the buffered line to the disk; openssl reads the file in the last step.
    f.close();
    const QString ec = "ec_paramgen_curve:prime256v1";
    // The order is fixed: the last step signs the request from the third with the root from the
    // first. -nodes leaves the keys without a passphrase, which nobody would be there to type.
    const QList<QStringList> steps{
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-days", "2", "-subj",
         "/CN=Cuili test root", "-keyout", "ca.key", "-out", "ca.crt"},
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-days", "2", "-subj",
         "/CN=Another root", "-keyout", "other-ca.key", "-out", "other-ca.crt"},
        {"req", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-subj", "/CN=localhost", "-keyout",
         "server.key", "-out", "server.csr"},
        {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
         "-CAcreateserial", "-days", "2", "-extfile", ext, "-out", "server.crt"},
    };
    for (const QStringList& args : steps) {
      QProcess openssl;
      // The file names in the steps are relative, so this is what puts the keys and certificates
      // into the temporary folder.
      openssl.setWorkingDirectory(tls_dir_.path());
      openssl.start("openssl", args);
      QVERIFY(openssl.waitForFinished(30000));
      QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());
    }
    QProcess cluster;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PG_TEST_TLS", tls_dir_.path());
    cluster.setProcessEnvironment(env);
    // Not inside the certificates' folder, which the server's account may not enter.
    cluster_dir_ = QDir::temp().filePath("cuili-tls-" + QUuid::createUuid().toString(QUuid::Id128));
    // The folder name is stored before the start, so the cleanup also runs the stop for a server
    // whose start failed halfway.
    cluster.start("bash", {CUILI_PG_CLUSTER_SCRIPT, "start", cluster_dir_});
    QVERIFY(cluster.waitForFinished(120000));
    QVERIFY2(cluster.exitCode() == 0, cluster.readAllStandardError().constData());
    const quint16 port = cluster.readAllStandardOutput().trimmed().toUShort();
    {
      // The role is made over a plain Qt connection as the superuser. The block ends the handle
      // and the query before the connection is removed.
      QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "tls_setup");
      db.setHostName("127.0.0.1");
      db.setPort(port);
      db.setDatabaseName("postgres");
      db.setUserName("postgres");
      QVERIFY2(db.open(), qPrintable(db.lastError().text()));
      QSqlQuery q(db);
      QVERIFY2(q.exec("CREATE ROLE \"tls.user\" LOGIN PASSWORD 'tls-pw-1'"),
               qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase("tls_setup");
    {
      // A signed-in client needs the schema at this program's version.
      Settings owner;
      owner.backend = Backend::postgres;
      owner.host = "127.0.0.1";
      owner.port = port;
      owner.name = "postgres";
      owner.sslmode = "disable";
      DataModule dm(owner);
      dm.open_for_admin(true);
      SchemaInstaller(dm).create_schema(false);
      // tls.user gets its rights as a member of cuili_user, granted once the schema is in place.
      dm.execute_direct("GRANT cuili_user TO \"tls.user\"");
    }
    // Set last, so that a port other than 0 tells tls() that every step before it succeeded.
    tls_port_ = port;
  }
  void cleanup_tls_server() {
    // An empty name means that no TLS server was ever tried, as on the embedded database.
    if (cluster_dir_.isEmpty()) return;
    QProcess::execute("bash", {CUILI_PG_CLUSTER_SCRIPT, "stop", cluster_dir_});
  }

  std::unique_ptr<TestDatabase> db_;
  // Lives as long as the test object, so the certificates are there for every row.
  QTemporaryDir tls_dir_;
  QString cluster_dir_;
  quint16 tls_port_ = 0;
};

// No window is opened here, so an application object without a GUI is enough for the sockets and
// timers.
QTEST_GUILESS_MAIN(TestConnect)
#include "test_connect.moc"
