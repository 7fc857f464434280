#include <QtTest>

#include "datamodule/settings.h"

class TestSettings : public QObject {
  Q_OBJECT
  QTemporaryDir dir;

  QString write(const QByteArray& text) {
    const QString file = dir.filePath("cuili.ini");
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return file;
  }

 private slots:
  void missing_file_gives_embedded_defaults() {
    const Settings s = Settings::load(dir.filePath("none.ini"));
    QCOMPARE(s.backend, Backend::sqlite);
    QVERIFY(!s.path.isEmpty());
  }
  void reads_every_key() {
    const Settings s =
        Settings::load(write("[database]\nbackend=postgres\nhost=db.example\n"
                             "port=6432\nname=rules\nsslmode=verify-full\n"
                             "path=data\n[signin]\nmail_domain=@mail.example\n"));
    QCOMPARE(s.backend, Backend::postgres);
    QCOMPARE(s.host, QString("db.example"));
    QCOMPARE(s.port, 6432);
    QCOMPARE(s.name, QString("rules"));
    QCOMPARE(s.sslmode, QString("verify-full"));
    QCOMPARE(s.mail_domain, QString("@mail.example"));
    QCOMPARE(s.path, dir.filePath("data"));  // relative to the settings file
  }
  void refuses_unusable_values_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("backend") << QByteArray("[database]\nbackend=mssql\n");
    QTest::newRow("port") << QByteArray("[database]\nport=http\n");
    QTest::newRow("sslmode") << QByteArray("[database]\nsslmode=aes\n");
  }
  void refuses_a_named_file_it_cannot_use_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << dir.filePath("typo.ini") << "找不到設定檔";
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
    QTest::newRow("remote address") << QByteArray("[database]\nhost=10.1.2.3\n") << "verify-full";
    QTest::newRow("loopback") << QByteArray("[database]\nhost=127.0.0.1\n") << "prefer";
    QTest::newRow("socket folder") << QByteArray("[database]\nhost=/run/postgresql\n") << "prefer";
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

QTEST_APPLESS_MAIN(TestSettings)
#include "test_settings.moc"
