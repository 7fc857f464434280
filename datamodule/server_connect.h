#pragma once

#include <QByteArrayView>
#include <QString>

#include "datamodule/settings.h"

// One try to connect to the configured PostgreSQL server with libpq itself and
// to run one statement, closed again at once: unlike a Qt connection it may run
// on any thread, gives up after `limit_ms` however silent the server (or a
// pooler in front of it) is, and reports failures in libpq's verbose form,
// which carries the server's SQLSTATE.
struct ServerConnectTry {
  bool opened = false;
  bool timed_out = false;  // no answer (to the connect or the statement) within the limit
  QString report;          // libpq's text when not opened
};
ServerConnectTry try_server_connect(const Settings& settings, const QString& account,
                                    QByteArrayView password_utf8, int limit_ms);
