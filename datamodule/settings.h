#pragma once

#include <QList>
#include <QPair>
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
  // Empty: verify-full for a remote host, prefer on the loopback or a socket.
  QString sslmode;
  // Files for TLS, passed to libpq as they are named there; empty: libpq's own
  // default (~/.postgresql/root.crt, postgresql.crt, postgresql.key).
  QString sslrootcert;
  QString sslcert;
  QString sslkey;
  int connect_timeout = 2;  // seconds the server has to answer a connect
  QString mail_domain;      // shown beside the account box
  // The server ends a sign-in's wait for another session's lock, and any one
  // statement, after these many seconds (0: never), so no client hangs.
  int lock_timeout = 10;
  int statement_timeout = 120;

  static QString default_file();
  static QString default_database_folder();
  // Reads `file`; a missing file gives the defaults unless it was asked for by
  // name (`required`). Throws std::runtime_error with a readable text for a
  // file that cannot be read or parsed, for a section or key it does not know
  // and for values that cannot be used.
  static Settings load(const QString& file, bool required = false);

  // The TLS mode to connect with: the configured one, else verify-full unless
  // the server is this machine.
  QString effective_sslmode() const;
  // The connection's libpq parameters besides host, port, database and
  // credentials: time-out, TLS mode and files, application name.
  QList<QPair<QString, QString>> connection_options() const;
};

QString backend_name(Backend backend);
