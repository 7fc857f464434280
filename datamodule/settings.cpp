#include "datamodule/settings.h"

#include <QDir>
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

Settings Settings::load(const QString& file) {
  Settings s;
  s.path = default_database_folder();
  if (!QFileInfo::exists(file)) return s;

  QSettings ini(file, QSettings::IniFormat);
  if (ini.status() != QSettings::NoError)
    throw std::runtime_error(("cannot read settings file " + file).toStdString());

  const QString backend = ini.value("database/backend", "sqlite").toString().trimmed();
  if (backend == "sqlite")
    s.backend = Backend::sqlite;
  else if (backend == "postgres")
    s.backend = Backend::postgres;
  else
    throw std::runtime_error(
        ("database/backend must be sqlite or postgres, not " + backend).toStdString());

  const QString path = ini.value("database/path").toString();
  if (!path.isEmpty()) {
    // A relative folder is taken from the settings file's own folder.
    s.path = QFileInfo(path).isRelative() ? QFileInfo(file).absoluteDir().filePath(path) : path;
  }
  s.host = ini.value("database/host", s.host).toString();
  bool ok = true;
  s.port = ini.value("database/port", s.port).toInt(&ok);
  if (!ok || s.port <= 0 || s.port > 65535)
    throw std::runtime_error("database/port must be a port number");
  s.name = ini.value("database/name", s.name).toString();
  s.sslmode = ini.value("database/sslmode", s.sslmode).toString();
  static const QStringList modes{"disable", "allow",     "prefer",
                                 "require", "verify-ca", "verify-full"};
  if (!modes.contains(s.sslmode))
    throw std::runtime_error(
        ("database/sslmode is not a libpq sslmode: " + s.sslmode).toStdString());
  s.mail_domain = ini.value("signin/mail_domain").toString();
  return s;
}
