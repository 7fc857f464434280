// One client of the sign-in run: waits for the common start time, signs in as
// the client does (the data module's connect step) and prints one line, tab
// separated: "ok" or the cause, the message the user would read, the
// milliseconds it took and the server's text. A client that got in holds its
// connection for a while, running a statement once a second as a signed-in
// user does, and prints on standard error how many of those failed.
//   signin_client --settings FILE --account NAME --start EPOCH_MS --hold SECONDS
// The password is the first line of standard input.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>
#include <clocale>
#include <cstdio>

#include "datamodule/connect_failure.h"
#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/settings.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  QCommandLineParser parser;
  parser.addOptions({{"settings", "settings file", "FILE"},
                     {"account", "account", "NAME"},
                     {"start", "start time", "EPOCH_MS"},
                     {"hold", "seconds to stay signed in", "SECONDS", "10"}});
  parser.process(app);
  const Settings settings = Settings::load(parser.value("settings"), true);
  const QString password = QTextStream(stdin).readLine();
  const qint64 start = parser.value("start").toLongLong();
  while (QDateTime::currentMSecsSinceEpoch() < start) QThread::msleep(1);

  DataModule dm(settings);
  QElapsedTimer timer;
  timer.start();
  const bool ok = dm.connect_server(parser.value("account"), password);
  const qint64 ms = timer.elapsed();
  const ConnectFailure& f = dm.connect_failure();
  printf("%s\t%s\t%lld\t%s\n", ok ? "ok" : qPrintable(connect_cause_name(f.cause)),
         ok ? "（登入）" : qPrintable(connect_failure_text(f.cause)), static_cast<long long>(ms),
         ok ? "" : qPrintable(f.detail.simplified()));
  fflush(stdout);
  if (!ok) return 1;
  // Signed in: the same statement once a second, as a user's work would run
  // statements, prepared once on the connection.
  int failed = 0;
  QString first_error;
  for (unsigned long i = 0; i < parser.value("hold").toULong(); ++i) {
    try {
      dm.run_select(DatasetName::q_tmp,
                    "SELECT ITEM_VALUE FROM vesk_dbase.SUBJSELE_CONFIG WHERE ITEM_NAME = ?",
                    {QStringLiteral("翠籬版本")});
    } catch (const DbError& e) {
      if (!failed++) first_error = e.message().simplified();
    }
    QThread::sleep(1);
  }
  fprintf(stderr, "statements\t%d\t%s\n", failed, qPrintable(first_error));
  return 0;
}
