/*
 * Turns the INI file into a checked Settings value and derives the connection parameters from it.
 * Loading keeps a strict order: the raw lines are checked first, then QSettings parses the file,
 * then its keys are compared with the known ones, and only then are the values read and tested.
 * The first problem throws, so a caller gets a complete object or an exception.
 */
#include "datamodule/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <stdexcept>

QString Settings::default_file() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath("cuili/cuili.ini");
}

QString Settings::default_database_folder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath("cuili");
}

QString backend_name(Backend backend) {
  return backend == Backend::postgres ? "postgres" : "sqlite";
}

namespace {
// Being [[noreturn]], this serves as a guard: callers need no return or else after it.
[[noreturn]] void refuse(const QString& text) {
  throw std::runtime_error(text.toStdString());
}

// QSettings reads almost anything as INI; a line that is no section, key or
// comment means the file is not what it should be.
// Every key the file may hold, as section/key.
const QStringList known_keys{
    "database/backend",      "database/path",
    "database/host",         "database/port",
    "database/name",         "database/sslmode",
    "database/sslrootcert",  "database/sslcert",
    "database/sslkey",       "database/connect_timeout",
    "database/lock_timeout", "database/statement_timeout",
    "signin/mail_domain",
};

// A misspelt key would otherwise be ignored silently, and with it, say, the
// root certificate the site meant to trust.
void check_known_keys(const QString& file, const QSettings& ini) {
  // Derived from the key list, so a key in a new section needs only its entry there:
  // "database/host" yields "database".
  QStringList sections;
  for (const QString& key : known_keys) sections << key.section('/', 0, 0);
  for (const QString& key : ini.allKeys()) {
    if (known_keys.contains(key)) continue;
    // QSettings lists a key that stands before the first section header without a slash, which
    // leaves the section empty here.
    const QString section = key.contains('/') ? key.section('/', 0, 0) : QString();
    if (section.isEmpty())
      refuse(QString("設定檔 %1 的設定 %2 不在任何區段中（應在 [database] 或 [signin]）")
                 .arg(file, key));
    if (!sections.contains(section))
      refuse(QString("設定檔 %1 有不認得的區段 [%2]").arg(file, section));
    // Everything after the first slash, so a key that contains a slash itself is shown whole.
    refuse(QString("設定檔 %1 的區段 [%2] 沒有設定 %3").arg(file, section, key.section('/', 1)));
  }
}

// A file setting: relative to the settings file's own folder.
QString file_setting(const QSettings& ini, const QString& key, const QString& file) {
  // With the settings in /etc/cuili/cuili.ini, "certs/root.crt" becomes /etc/cuili/certs/root.crt;
  // an absolute name is kept as it is.
  const QString value = ini.value(key).toString();
  // Returned before the path is joined, since an empty name would otherwise turn into the folder
  // itself and no longer count as unset.
  if (value.isEmpty()) return value;
  // Qt hands connect options to libpq joined by ";", which a value cannot hold.
  if (value.contains(';')) refuse("設定 " + key + " 的檔名不可含有分號：" + value);
  return QFileInfo(value).isRelative() ? QFileInfo(file).absoluteDir().filePath(value) : value;
}

// Reads the file once as plain text before QSettings sees it, so that a refusal can name the line.
// "port=5433" passes with its "=" at index 4; "=5433" (index 0) and "[]" (two characters) are
// refused.
void check_ini_lines(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) refuse("無法讀取設定檔 " + file + "：" + f.errorString());
  const QString text = QString::fromUtf8(f.readAll());
  // readAll returns what it got when a read fails; only the error state tells that the text is cut
  // short.
  if (f.error() != QFileDevice::NoError) refuse("無法讀取設定檔 " + file + "：" + f.errorString());
  int number = 0;
  for (const QString& raw : text.split('\n')) {
    // Counted before blank lines and comments are skipped, so that the number agrees with the one
    // an editor shows.
    ++number;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
    const bool section = line.startsWith('[') && line.endsWith(']') && line.size() > 2;
    const bool key = line.indexOf('=') > 0;
    if (!section && !key)
      refuse(QString("設定檔 %1 第 %2 行格式錯誤：%3").arg(file).arg(number).arg(line));
  }
}
}  // namespace

Settings Settings::load(const QString& file, bool required) {
  Settings s;
  // Set before the early return below: the struct itself has no default for the folder, and a
  // missing file must still yield one.
  s.path = default_database_folder();
  if (!QFileInfo::exists(file)) {
    if (required) refuse("找不到設定檔 " + file);
    return s;
  }
  check_ini_lines(file);

  QSettings ini(file, QSettings::IniFormat);
  if (ini.status() != QSettings::NoError) refuse("設定檔 " + file + " 格式錯誤，無法讀取");
  check_known_keys(file, ini);

  // Compared exactly after trimming, so "Postgres" with a capital is refused rather than taken for
  // the default.
  const QString backend = ini.value("database/backend", "sqlite").toString().trimmed();
  if (backend == "sqlite")
    s.backend = Backend::sqlite;
  else if (backend == "postgres")
    s.backend = Backend::postgres;
  else
    refuse("設定 database/backend 只能是 sqlite 或 postgres，不能是 " + backend);

  const QString path = ini.value("database/path").toString();
  if (!path.isEmpty()) {
    // A relative folder is taken from the settings file's own folder.
    s.path = QFileInfo(path).isRelative() ? QFileInfo(file).absoluteDir().filePath(path) : path;
  }
  s.host = ini.value("database/host", s.host).toString();
  bool ok = true;
  // toInt sets `ok` anew at each call, so it has to be tested before the next conversion
  // overwrites it. The text "54x2" gives false, as does a number too large for an int.
  s.port = ini.value("database/port", s.port).toInt(&ok);
  if (!ok || s.port <= 0 || s.port > 65535) refuse("設定 database/port 必須是連接埠號碼");
  s.name = ini.value("database/name", s.name).toString();
  s.sslmode = ini.value("database/sslmode", s.sslmode).toString();
  static const QStringList modes{"disable", "allow",     "prefer",
                                 "require", "verify-ca", "verify-full"};
  // An empty mode passes and stays empty; effective_sslmode picks one from the host later.
  if (!s.sslmode.isEmpty() && !modes.contains(s.sslmode))
    refuse("設定 database/sslmode 不是可用的 TLS 模式：" + s.sslmode);
  s.sslrootcert = file_setting(ini, "database/sslrootcert", file);
  s.sslcert = file_setting(ini, "database/sslcert", file);
  s.sslkey = file_setting(ini, "database/sslkey", file);
  s.connect_timeout = ini.value("database/connect_timeout", s.connect_timeout).toInt(&ok);
  // libpq takes less than two seconds as two.
  if (!ok || s.connect_timeout < 2 || s.connect_timeout > 600)
    refuse("設定 database/connect_timeout 必須是 2 到 600 之間的秒數");
  s.mail_domain = ini.value("signin/mail_domain").toString();
  // Here 0 is allowed, unlike for the connect time-out. The upper bound of both limits is one day:
  // 24 × 3600 = 86400 seconds.
  s.lock_timeout = ini.value("database/lock_timeout", s.lock_timeout).toInt(&ok);
  if (!ok || s.lock_timeout < 0 || s.lock_timeout > 86400)
    refuse("設定 database/lock_timeout 必須是 0 到 86400 之間的秒數");
  s.statement_timeout = ini.value("database/statement_timeout", s.statement_timeout).toInt(&ok);
  if (!ok || s.statement_timeout < 0 || s.statement_timeout > 86400)
    refuse("設定 database/statement_timeout 必須是 0 到 86400 之間的秒數");
  return s;
}

QString Settings::effective_sslmode() const {
  if (!sslmode.isEmpty()) return sslmode;
  // A socket folder, or this machine: nothing travels over the network.
  const bool local = host.isEmpty() || host.startsWith('/') || host == "localhost" ||
                     host.startsWith("127.") || host == "::1";
  return local ? QStringLiteral("prefer") : QStringLiteral("verify-full");
}

// The lock and statement time-outs are not among these options; a caller that needs them must
// apply them separately.
QList<QPair<QString, QString>> Settings::connection_options() const {
  QList<QPair<QString, QString>> options{
      {"connect_timeout", QString::number(connect_timeout)},
      {"sslmode", effective_sslmode()},
  };
  // An unset file is left out of the list instead of being passed on as an empty value.
  if (!sslrootcert.isEmpty())
    options.append(qMakePair(QStringLiteral("sslrootcert"), QString(sslrootcert)));
  if (!sslcert.isEmpty()) options.append(qMakePair(QStringLiteral("sslcert"), QString(sslcert)));
  if (!sslkey.isEmpty()) options.append(qMakePair(QStringLiteral("sslkey"), QString(sslkey)));
  options.append(qMakePair(QStringLiteral("application_name"), QString("cuili")));
  return options;
}
