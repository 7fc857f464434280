#include <sys/prctl.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "datamodule/settings.h"
#include "mainform/client.h"
#include "ui/dialogs.h"
#include "ui/window_state.h"

namespace {
const char* const help_text =
    "用法：cuili [--settings 檔案]\n"
    "      cuili --help | --version\n"
    "\n"
    "翠籬：師資培育學程課規的維護與學程總表列印。\n"
    "\n"
    "選項：\n"
    "  --settings 檔案   讀取這個設定檔（也可寫成 --settings=檔案）；預設為\n"
    "                    ~/.config/cuili/cuili.ini\n"
    "  -h, --help        顯示這份說明\n"
    "  -v, --version     顯示版本\n"
    "  --quit-after-start\n"
    "                    視窗第一次畫好就結束（量測啟動時間用）\n";

// Ends the run once the window has painted itself: how long a start takes to
// what the user sees.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    return QObject::eventFilter(watched, event);
  }
};
}  // namespace

int main(int argc, char* argv[]) {
  // The sign-in password passes through this process's memory: no core dump
  // of it, and no other process of the same account may read it.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);

  // Read before the window system is asked for, so that --help and --version
  // work without a display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "顯示說明");
  const QCommandLineOption version({"v", "version"}, "顯示版本");
  const QCommandLineOption settings_option("settings", "讀取這個設定檔", "檔案");
  const QCommandLineOption quit_option("quit-after-start", "視窗第一次畫好就結束");
  parser.addOptions({help, version, settings_option, quit_option});
  if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
    const QStringList unknown = parser.unknownOptionNames();
    const QString error =
        !unknown.isEmpty()                        ? "無法識別的選項：" + unknown.join("、")
        : parser.errorText().contains("settings") ? QString("--settings 需要一個檔名")
        : parser.errorText().isEmpty() ? "無法識別的引數：" + parser.positionalArguments().join(' ')
                                       : parser.errorText();
    fprintf(stderr, "cuili：%s\n用法請見 cuili --help\n", qPrintable(error));
    return 2;
  }
  if (parser.isSet(help)) {
    fputs(help_text, stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    printf("cuili %s\n", CUILI_VERSION);
    return 0;
  }

  QApplication app(argc, argv);
  // libpq's own texts, which tell a certificate problem from other failures,
  // stay untranslated (Qt reads the locale from the environment, not from here).
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  // Before the first message box, which would otherwise show in a fallback face.
  prepare_application();

  const QString settings_file =
      parser.isSet(settings_option) ? parser.value(settings_option) : Settings::default_file();
  Settings settings;
  try {
    // A file named on the command line must be there; the default one may not.
    settings = Settings::load(settings_file, parser.isSet(settings_option));
  } catch (const std::exception& e) {
    fprintf(stderr, "cuili：%s\n", e.what());
    QMessageBox::critical(nullptr, dialog_caption, QString::fromUtf8(e.what()));
    return 1;
  }

  // A sign-in cannot say why it fails, so a missing embedded database is told now.
  const QStringList missing = DataModule::missing_embedded_files(settings);
  if (!missing.isEmpty()) {
    const QString text = missing_database_text(settings_file, missing);
    fprintf(stderr, "cuili：%s\n", qPrintable(text));
    QMessageBox::critical(nullptr, dialog_caption, text);
    return 1;
  }

  MessageBoxDialogs dialogs;
  Client client(settings, dialogs);
  dialogs.set_parent(&client.f_mirado);
  window_state::restore(client.f_mirado);
  QObject::connect(&app, &QCoreApplication::aboutToQuit,
                   [&client] { window_state::save(client.f_mirado); });
  client.f_mirado.show();
  FirstPaint first_paint;
  if (parser.isSet(quit_option)) client.f_mirado.installEventFilter(&first_paint);
  return app.exec();
}
