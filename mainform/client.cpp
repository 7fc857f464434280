#include "mainform/client.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include "ui/dialogs.h"
#include "ui/frame_cache_style.h"

Client::Client(const Settings& settings, Dialogs& dialogs)
    : dm(settings), f_mirado(dm, dialogs, session) {}

void install_fonts() {
  QFont::insertSubstitution("細明體", "Noto Serif CJK TC");
  QFont::insertSubstitution("新細明體", "Noto Serif CJK TC");
  QFont::insertSubstitution("標楷體", "AR PL UKai TW");
  QFont::insertSubstitution("Arial Black", "DejaVu Sans");
  QFont font("Noto Sans CJK TC");
  font.setPointSize(10);
  QApplication::setFont(font);
}

QString missing_database_text(const QString& settings_file, const QStringList& missing) {
  QString command = "cuili-admin";
  if (settings_file != Settings::default_file()) {
    // Quoted as a shell word, so the command can be pasted as it stands.
    static const QRegularExpression plain("^[A-Za-z0-9_./+-]+$");
    QString file = QFileInfo(settings_file).absoluteFilePath();
    if (!plain.match(file).hasMatch()) file = "'" + file.replace("'", "'\\''") + "'";
    command += " --settings " + file;
  }
  return "找不到資料庫檔案：\n" + missing.join("\n") +
         "\n\n請先在終端機執行下列指令之一建立資料庫，再開啟翠籬：\n" + command +
         " init（空白資料庫）\n" + command + " demo（示範資料與示範帳號）";
}

bool install_translations() {
  // Owned by the application for the whole run.
  auto* translator = new QTranslator(qApp);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::Taiwan), "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

void prepare_application() {
  QApplication::setApplicationName("cuili");
  QApplication::setApplicationVersion(CUILI_VERSION);
  // Lets the desktop match the windows to the installed menu entry, cuili.desktop.
  QApplication::setDesktopFileName("cuili");
  // Compiled into the programs that show windows. Every size is decoded at
  // start-up, so the largest (256, nearly half of that work) is left to the
  // installed menu icon.
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128})
    icon.addFile(QString(":/icons/cuili-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);
  QApplication::setStyle(new FrameCacheStyle);
  install_fonts();
  install_translations();
}
