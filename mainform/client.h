#pragma once

#include <memory>

#include "datamodule/data_module.h"
#include "datamodule/session_state.h"
#include "datamodule/settings.h"
#include "mainform/main_window.h"

class Dialogs;

// What start-up builds, in its order: the data module, then the main window.
// The application and the tests create it the same way; only the Dialogs differ.
class Client {
 public:
  Client(const Settings& settings, Dialogs& dialogs);

  DataModule dm;
  SessionState session;
  Tf_mirado f_mirado;
};

// Maps the Windows faces the screens and the report name to installed CJK fonts
// and sets the window font.
void install_fonts();
// Qt's own texts (dialog buttons, context menus) in Traditional Chinese; false
// when the translations are not installed.
bool install_translations();
// What start-up does before its first window or message box: the program's
// name, version and icon, the fonts, then Qt's translations.
void prepare_application();

// What start-up shows when the embedded database is missing: the missing files and
// the commands that create them, with the settings file in use when it is not the default.
QString missing_database_text(const QString& settings_file, const QStringList& missing);
