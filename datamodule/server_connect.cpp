#include "datamodule/server_connect.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QStringList>
#include <cerrno>
#include <vector>

#include "datamodule/secret.h"

namespace {
// Sends "SELECT 1" and waits at most `left_ms` for its result.
bool answers_statement(PGconn* conn, qint64 left_ms) {
  if (left_ms <= 0 || !PQsendQuery(conn, "SELECT 1")) return false;
  QElapsedTimer timer;
  timer.start();
  while (PQisBusy(conn)) {
    const qint64 left = left_ms - timer.elapsed();
    if (left <= 0) return false;
    pollfd p{PQsocket(conn), POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !PQconsumeInput(conn)) return false;
  }
  bool ok = false;
  while (PGresult* r = PQgetResult(conn)) {
    ok = ok || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
  }
  return ok;
}
}  // namespace

ServerConnectTry try_server_connect(const Settings& settings, const QString& account,
                                    QByteArrayView password_utf8, int limit_ms) {
  std::vector<QByteArray> keys, values;
  const auto add_bytes = [&](const char* key, QByteArrayView value) {
    if (value.isEmpty()) return;  // libpq's own default, as for a Qt connection
    keys.emplace_back(key);
    values.emplace_back(value.data(), value.size());
  };
  const auto add = [&](const char* key, const QString& value) { add_bytes(key, value.toUtf8()); };
  add("host", settings.host);
  add("port", QString::number(settings.port));
  add("dbname", settings.name);
  add("user", account);
  add_bytes("password", password_utf8);
  for (const auto& [key, value] : settings.connection_options()) add(qPrintable(key), value);
  std::vector<const char*> key_ptrs, value_ptrs;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    key_ptrs.push_back(keys[i].constData());
    value_ptrs.push_back(values[i].constData());
  }
  key_ptrs.push_back(nullptr);
  value_ptrs.push_back(nullptr);

  ServerConnectTry result;
  PGconn* conn = PQconnectStartParams(key_ptrs.data(), value_ptrs.data(), 0);
  for (QByteArray& v : values) wipe(v);  // libpq keeps its own copy of the password
  if (!conn) {
    result.report = QStringLiteral("out of memory");
    return result;
  }
  // Set before the server answers, so that its errors come with their code.
  PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
  QElapsedTimer timer;
  timer.start();
  PostgresPollingStatusType state =
      PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    const qint64 left = limit_ms - timer.elapsed();
    const int fd = PQsocket(conn);  // may change when libpq tries the next address
    if (left <= 0 || fd < 0) {
      result.timed_out = left <= 0;
      break;
    }
    pollfd p{fd, static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      result.timed_out = true;
      break;
    }
    state = PQconnectPoll(conn);
  }
  result.opened = state == PGRES_POLLING_OK;
  // A pooler (PgBouncer) lets a client in before it has a server connection
  // for it: only an answered statement shows that statements can run.
  if (result.opened && !answers_statement(conn, limit_ms - timer.elapsed())) {
    result.opened = false;
    result.timed_out = PQstatus(conn) == CONNECTION_OK;
  }
  if (!result.opened) {
    // The server's source location (verbose errors add it) says nothing to a reader.
    QStringList lines = QString::fromUtf8(PQerrorMessage(conn)).trimmed().split('\n');
    lines.removeIf([](const QString& l) { return l.startsWith("LOCATION:"); });
    result.report = lines.join('\n');
  }
  PQfinish(conn);
  return result;
}
