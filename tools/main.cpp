#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/admin_commands.h"
#include "tools/diff_command.h"
#include "tools/report_command.h"

namespace {
// Turns terminal echo off while the password is typed.
struct NoEcho {
  termios saved{};
  bool active = false;
  NoEcho() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~NoEcho() {
    if (active) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  }
};
}  // namespace

// The command word: the first argument that is not the settings option.
const char* command_of(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--settings") == 0)
      ++i;
    else
      return argv[i];
  }
  return "";
}

int main(int argc, char* argv[]) {
  // The report lays text out with real fonts, which needs a GUI application;
  // without a display it draws offscreen.
  const bool diff = std::strcmp(command_of(argc, argv), "diff") == 0;
  const bool report = std::strcmp(command_of(argc, argv), "report") == 0 || diff;
  if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> app(report ? new QGuiApplication(argc, argv)
                                               : new QCoreApplication(argc, argv));
  QStringList args = app->arguments().mid(1);
  if (args.contains("--help") || args.contains("-h")) {
    fputs(qPrintable(admin_usage()), stdout);
    return 0;
  }
  QString settings_file = Settings::default_file();
  const qsizetype at = args.indexOf("--settings");
  const bool named = at >= 0;  // a named file must exist; the default one may not
  if (named) {
    if (at + 1 >= args.size()) {
      fprintf(stderr, "cuili-admin: --settings needs a file name\n");
      return 1;
    }
    settings_file = args.at(at + 1);
    args.remove(at, 2);
  }

  QTextStream in(stdin), out(stdout), err(stderr);
  Settings settings;
  try {
    settings = Settings::load(settings_file, named);
  } catch (const std::exception& e) {
    err << "cuili-admin: " << e.what() << "\n";
    return 1;
  }
  if (diff) return run_diff_command(settings, args.mid(1), out, err);
  if (report) return run_report_command(settings, args.mid(1), out, err);
  NoEcho no_echo;  // only has an effect on a terminal
  return run_admin_command(settings, args, in, out, err, no_echo.active);
}
