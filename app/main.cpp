#include <sys/prctl.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <cstdio>

#include "datamodule/settings.h"
#include "mainform/client.h"
#include "ui/dialogs.h"
#include "ui/window_state.h"

int main(int argc, char* argv[]) {
  // The sign-in password passes through this process's memory: no core dump
  // of it, and no other process of the same account may read it.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  QApplication app(argc, argv);
  // Before the first message box, which would otherwise show in a fallback face.
  prepare_application();

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addVersionOption();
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
                          missing_database_text(parser.value("settings"), missing));
    return 1;
  }

  MessageBoxDialogs dialogs;
  Client client(settings, dialogs);
  dialogs.set_parent(&client.f_mirado);
  window_state::restore(client.f_mirado);
  QObject::connect(&app, &QCoreApplication::aboutToQuit,
                   [&client] { window_state::save(client.f_mirado); });
  client.f_mirado.show();
  return app.exec();
}
