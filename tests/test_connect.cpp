#include <QTcpServer>
#include <QtTest>

#include "support/test_database.h"

// Connecting with the user's own credentials: accepted, refused at once, or no
// answer within the two-second wait.
class TestConnect : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    db_ = std::make_unique<TestDatabase>();
    db_->add_account("lin.ta", "s3cret 'pw\"");
  }
  void cleanupTestCase() { db_.reset(); }

  void outcomes_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("connected");
    QTest::newRow("good credentials") << "lin.ta"
                                      << "s3cret 'pw\"" << true;
    QTest::newRow("wrong password") << "lin.ta"
                                    << "s3cret" << false;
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
    QCOMPARE(dm.login_verified, connected);
    QVERIFY2(timer.elapsed() < 1500, "a refusal must not wait out the connect time");
    if (connected) {
      // A fresh schema holds one configuration row: the client version.
      dm.run_select(DatasetName::q_tmp, "SELECT count(*) AS n FROM vesk_dbase.SUBJSELE_CONFIG");
      QCOMPARE(dm.field_int(DatasetName::q_tmp, "n"), 1);
    }
  }

  void reconnect_closes_the_previous_connection() {
    DataModule dm(db_->settings());
    QVERIFY(dm.connect_server("lin.ta", "s3cret 'pw\""));
    QVERIFY(!dm.connect_server("lin.ta", "wrong"));
    QVERIFY(!dm.is_connected());
    QVERIFY(dm.connect_server("lin.ta", "s3cret 'pw\""));
    dm.close_connection();
    QVERIFY(!dm.is_connected());
  }

  void silent_server_gives_up_after_two_seconds() {
    if (TestDatabase::backend() != Backend::postgres) QSKIP("the embedded database always answers");
    QTcpServer silent;  // accepts the connection and never says a word
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    Settings s = db_->settings();
    s.host = "127.0.0.1";
    s.port = silent.serverPort();
    DataModule dm(s);
    QElapsedTimer timer;
    timer.start();
    int ticks = 0;  // the window keeps processing events meanwhile
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    QVERIFY(!dm.connect_server("lin.ta", "s3cret 'pw\""));
    const qint64 waited = timer.elapsed();
    QVERIFY2(waited >= 1900 && waited < 3000, qPrintable(QString::number(waited)));
    QVERIFY(ticks >= 10);
    QVERIFY(!dm.is_connected());
  }

  void closed_port_is_not_a_refusal() {
    if (TestDatabase::backend() != Backend::postgres) QSKIP("the embedded database has no port");
    quint16 closed = 0;
    {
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
    QCOMPARE(DataModule::missing_embedded_files(s).size(), 3);
    QVERIFY(DataModule::missing_embedded_files(db_->settings()).isEmpty());
    DataModule dm(s);
    QVERIFY(!dm.connect_server("lin.ta", "s3cret 'pw\""));
    QVERIFY(dm.login_verified);             // not a refusal: there is no database to ask
    QVERIFY(QDir(empty.path()).isEmpty());  // nothing created by a failed sign-in
  }

 private:
  std::unique_ptr<TestDatabase> db_;
};

QTEST_GUILESS_MAIN(TestConnect)
#include "test_connect.moc"
