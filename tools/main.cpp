#include <termios.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <clocale>
#include <cstdio>
#include <memory>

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
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  // The tool's own options come before the command; what follows the command
  // is the command's.
  QCommandLineParser parser;
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  const QCommandLineOption help({"h", "help"}, "顯示說明");
  const QCommandLineOption version({"v", "version"}, "顯示版本");
  const QCommandLineOption settings_option("settings", "讀取這個設定檔", "檔案");
  parser.addOptions({help, version, settings_option});
  QTextStream out(stdout), err(stderr);
  if (!parser.parse(arguments)) {
    // Qt's texts for the two usual slips, in the tool's language.
    const QStringList unknown = parser.unknownOptionNames();
    return admin_usage_error(err, !unknown.isEmpty() ? "無法識別的選項：" + unknown.join("、")
                                  : parser.errorText().contains("settings")
                                      ? "--settings 需要一個檔名"
                                      : parser.errorText());
  }
  if (parser.isSet(help)) {
    out << admin_usage();
    return admin_exit::ok;
  }
  if (parser.isSet(version)) {
    out << "cuili-admin " << CUILI_VERSION << "\n";
    return admin_exit::ok;
  }
  const QStringList args = parser.positionalArguments();
  if (args.isEmpty()) return admin_usage_error(err, "沒有指定指令");
  const AdminCommand* command = find_admin_command(args.first());
  if (!command) return admin_usage_error(err, "沒有這個指令：" + args.first());

  // Laying out a report needs real fonts, so a GUI application; without a
  // display it draws offscreen.
  if (command->lays_out_text && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> app(command->lays_out_text ? new QGuiApplication(argc, argv)
                                                               : new QCoreApplication(argc, argv));
  // libpq's own texts, which tell a certificate problem from other failures,
  // stay untranslated (Qt reads the locale from the environment, not from here).
  std::setlocale(LC_MESSAGES, "C.UTF-8");

  Settings settings;
  try {
    // A file named on the command line must be there; the default one may not.
    settings = Settings::load(
        parser.isSet(settings_option) ? parser.value(settings_option) : Settings::default_file(),
        parser.isSet(settings_option));
  } catch (const std::exception& e) {
    return admin_failed(err, QString::fromUtf8(e.what()));
  }
  QTextStream in(stdin);
  NoEcho no_echo;  // only has an effect on a terminal
  return run_admin_command(settings, args, in, out, err, no_echo.active);
}
