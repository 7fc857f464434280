#pragma once

#include <QString>

enum class Backend { sqlite, postgres };

// The client's read-only settings file (INI). It never holds a password or key:
// sign-in credentials are typed by the user, the administrator's come from libpq's
// own environment (PGUSER, PGPASSWORD, ~/.pgpass).
struct Settings {
  Backend backend = Backend::sqlite;
  QString path;  // folder of the embedded database files
  QString host = "localhost";
  int port = 5432;
  QString name = "cuili";
  QString sslmode = "prefer";
  QString mail_domain;  // shown beside the account box

  static QString default_file();
  static QString default_database_folder();
  // Reads `file`; a missing file gives the defaults. Throws std::runtime_error
  // with a readable text for values that cannot be used.
  static Settings load(const QString& file);
};

QString backend_name(Backend backend);
