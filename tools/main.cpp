#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "tools/admin_commands.h"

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

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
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
  NoEcho no_echo;  // only has an effect on a terminal
  return run_admin_command(settings, args, in, out, err, no_echo.active);
}
