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
  void refuses_unusable_values() {
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Settings::load(write(text)));
  }
};

QTEST_APPLESS_MAIN(TestSettings)
#include "test_settings.moc"
