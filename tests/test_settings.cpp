/*
 * Checks how Settings::load turns an ini file into a backend, paths, time-outs and TLS options,
 * and which files it refuses. A case with its own text writes it to one file in a temporary folder
 * shared by the whole test object, loads it, and compares either the fields or the text of the
 * std::runtime_error. Qt pairs the slots by name: the one ending in _data fills the table, then
 * its partner runs once for each row. That pairing is the only link between them, so a renamed
 * slot loses its rows.
 */
#include <QtTest>

#include "datamodule/settings.h"

class TestSettings : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

  // Each call truncates and rewrites the same cuili.ini, so a text lasts only until the next call
  // and has to be loaded before then. The QFile is closed when it goes out of scope, which puts
  // the text on disk before the caller reads it.
  QString write(const QByteArray& text) {
    const QString file = dir.filePath("cuili.ini");
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return file;
  }

 private slots:
  // No test writes none.ini. Without the second argument a missing file is no error and load falls
  // back to defaults; with true, as further down, the same case is refused.
  void missing_file_gives_embedded_defaults() {
    const Settings s = Settings::load(dir.filePath("none.ini"));
    QCOMPARE(s.backend, Backend::sqlite);
    QVERIFY(!s.path.isEmpty());
    QCOMPARE(s.lock_timeout, 10);
    QCOMPARE(s.statement_timeout, 120);
  }
  void reads_every_key() {
    const Settings s =
        Settings::load(write("[database]\nbackend=postgres\nhost=db.example\n"
                             "port=6432\nname=rules\nsslmode=verify-full\n"
                             "path=data\nlock_timeout=3\nstatement_timeout=0\n"
                             "[signin]\nmail_domain=@mail.example\n"));
    QCOMPARE(s.backend, Backend::postgres);
    QCOMPARE(s.host, QString("db.example"));
    QCOMPARE(s.port, 6432);
    QCOMPARE(s.name, QString("rules"));
    QCOMPARE(s.sslmode, QString("verify-full"));
    QCOMPARE(s.mail_domain, QString("@mail.example"));
    QCOMPARE(s.path, dir.filePath("data"));  // relative to the settings file
    QCOMPARE(s.lock_timeout, 3);
    QCOMPARE(s.statement_timeout, 0);  // no limit
  }
  // Each row sets one bad value, so a failing row names the value that got through.
  void refuses_unusable_values_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("backend") << QByteArray("[database]\nbackend=mssql\n");
    QTest::newRow("port") << QByteArray("[database]\nport=http\n");
    QTest::newRow("sslmode") << QByteArray("[database]\nsslmode=aes\n");
    QTest::newRow("time-out not a number") << QByteArray("[database]\nconnect_timeout=soon\n");
    QTest::newRow("time-out below libpq's least") << QByteArray("[database]\nconnect_timeout=1\n");
    QTest::newRow("lock_timeout") << QByteArray("[database]\nlock_timeout=soon\n");
    // Zero is accepted in reads_every_key, so -1 is the first whole number below the range.
    QTest::newRow("statement_timeout") << QByteArray("[database]\nstatement_timeout=-1\n");
    // Qt joins the connect options with ";": it would start another option.
    QTest::newRow("semicolon in a file name")
        << QByteArray("[database]\nsslrootcert=\"a;sslmode=disable\"\n");
  }

  // A misspelt key or section would leave, say, the root certificate unset.
  void refuses_unknown_keys_naming_them_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("key") << QByteArray("[database]\nbackend=sqlite\nsslrootcrt=/etc/ca.crt\n")
                         << "區段 [database] 沒有設定 sslrootcrt";
    // host is a known key of [database], so a key has to be looked up in its own section and not
    // in one common list.
    QTest::newRow("key of the other section")
        << QByteArray("[signin]\nhost=db.example\n") << "區段 [signin] 沒有設定 host";
    QTest::newRow("section") << QByteArray("[databse]\nbackend=postgres\n")
                             << "不認得的區段 [databse]";
    QTest::newRow("key outside a section")
        << QByteArray("backend=postgres\n") << "設定 backend 不在任何區段中";
  }
  void refuses_unknown_keys_naming_them() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
      Settings::load(write(text));
      QFAIL("the file was accepted");
    } catch (const std::runtime_error& e) {
      QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
  }

  // The TLS files (relative ones from the settings file's folder) and the
  // time-out are what the connection hands to libpq.
  void tls_files_and_time_out_reach_the_connection() {
    const Settings s = Settings::load(
        write("[database]\nbackend=postgres\nhost=db.example\nsslrootcert=tls/root.crt\n"
              "sslcert=/etc/cuili/client.crt\nsslkey=/etc/cuili/client.key\n"
              "connect_timeout=7\n"));
    // The lists are compared in order, so the order of the options counts as well. The text gives
    // no sslmode: verify-full follows from the host db.example. The relative tls/root.crt gains
    // the folder of the settings file, while the two absolute paths stay as given.
    const QList<QPair<QString, QString>> expected{{"connect_timeout", "7"},
                                                  {"sslmode", "verify-full"},
                                                  {"sslrootcert", dir.filePath("tls/root.crt")},
                                                  {"sslcert", "/etc/cuili/client.crt"},
                                                  {"sslkey", "/etc/cuili/client.key"},
                                                  {"application_name", "cuili"}};
    QCOMPARE(s.connection_options(), expected);
    // Unset, libpq's defaults hold and the time-out is the sign-in's two seconds.
    const QList<QPair<QString, QString>> defaults{
        {"connect_timeout", "2"}, {"sslmode", "prefer"}, {"application_name", "cuili"}};
    // With no host the mode is prefer, and unset certificate files add no entry at all: three
    // pairs here against six above.
    QCOMPARE(Settings::load(write("[database]\nbackend=postgres\n")).connection_options(),
             defaults);
  }
  void refuses_a_named_file_it_cannot_use_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << dir.filePath("typo.ini") << "找不到設定檔";
    // A folder exists, so it passes the test for a missing file and fails only when read.
    QTest::newRow("unreadable") << dir.path() << "無法讀取設定檔";
    QTest::newRow("malformed") << write("[database]\nbackend=sqlite\nthis is no setting\n")
                               << "第 3 行格式錯誤";
  }
  void refuses_a_named_file_it_cannot_use() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    try {
      Settings::load(file, true);
      QFAIL("the file was accepted");
    } catch (const std::runtime_error& e) {
      QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
  }

  void tls_by_default_unless_the_server_is_this_machine_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("mode");
    QTest::newRow("remote host") << QByteArray("[database]\nhost=db.example.edu.tw\n")
                                 << "verify-full";
    // An address from a private range still counts as another machine.
    QTest::newRow("remote address") << QByteArray("[database]\nhost=10.1.2.3\n") << "verify-full";
    QTest::newRow("loopback") << QByteArray("[database]\nhost=127.0.0.1\n") << "prefer";
    QTest::newRow("socket folder") << QByteArray("[database]\nhost=/run/postgresql\n") << "prefer";
    // A given mode wins: the host alone would lead to verify-full.
    QTest::newRow("given") << QByteArray("[database]\nhost=db.example\nsslmode=require\n")
                           << "require";
  }
  void tls_by_default_unless_the_server_is_this_machine() {
    QFETCH(QByteArray, text);
    QFETCH(QString, mode);
    QCOMPARE(Settings::load(write(text)).effective_sslmode(), mode);
  }

  void refuses_unusable_values() {
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Settings::load(write(text)));
  }
};

// No application object exists in this test, so loading settings must not depend on one.
QTEST_APPLESS_MAIN(TestSettings)
#include "test_settings.moc"
