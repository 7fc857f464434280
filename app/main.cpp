#include <sys/prctl.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <cstdio>

#include "datamodule/settings.h"
#include "mainform/client.h"
#include "ui/dialogs.h"

int main(int argc, char* argv[]) {
  // The sign-in password passes through this process's memory: no core dump
  // of it, and no other process of the same account may read it.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName("cuili");
  QApplication::setApplicationVersion(CUILI_VERSION);
  // Before the first message box, which would otherwise show in a fallback face.
  prepare_application();

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"settings", "Read the settings from FILE.", "FILE", Settings::default_file()});
  parser.process(app);

  Settings settings;
  try {
    // A file named on the command line must be there; the default one may not.
    settings = Settings::load(parser.value("settings"), parser.isSet("settings"));
  } catch (const std::exception& e) {
    fprintf(stderr, "cuili: %s\n", e.what());
    QMessageBox::critical(nullptr, dialog_caption, QString::fromUtf8(e.what()));
    return 1;
  }

  // A sign-in cannot say why it fails, so a missing embedded database is told now.
  const QStringList missing = DataModule::missing_embedded_files(settings);
  if (!missing.isEmpty()) {
    QMessageBox::critical(nullptr, dialog_caption,
                          "找不到資料庫檔案：\n" + missing.join("\n") +
                              "\n請先以 cuili-admin init（或 demo）建立資料庫。");
    return 1;
  }

  MessageBoxDialogs dialogs;
  Client client(settings, dialogs);
  dialogs.set_parent(&client.f_mirado);
  client.f_mirado.show();
  return app.exec();
}
