#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include "datamodule/settings.h"
#include "mainform/client.h"
#include "ui/dialogs.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("cuili");
  QApplication::setApplicationDisplayName("翠籬");
  QApplication::setApplicationVersion(CUILI_VERSION);

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"settings", "Read the settings from FILE.", "FILE", Settings::default_file()});
  parser.process(app);

  Settings settings;
  try {
    settings = Settings::load(parser.value("settings"));
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "翠籬", QString::fromUtf8(e.what()));
    return 1;
  }

  install_fonts();
  MessageBoxDialogs dialogs;
  Client client(settings, dialogs);
  dialogs.set_parent(&client.f_mirado);
  client.f_mirado.show();
  return app.exec();
}
