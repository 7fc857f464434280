#pragma once

#include <QString>

#include "datamodule/settings.h"

// One try to connect to the configured PostgreSQL server with libpq itself,
// closed again at once: unlike a Qt connection it may run on any thread, gives
// up after `limit_ms` however silent the server is, and reports failures in
// libpq's verbose form, which carries the server's SQLSTATE.
struct ServerConnectTry {
  bool opened = false;
  bool timed_out = false;  // no answer within the limit
  QString report;          // libpq's text when not opened
};
ServerConnectTry try_server_connect(const Settings& settings, const QString& account,
                                    const QString& password, int limit_ms);
