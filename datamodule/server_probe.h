#pragma once

#include <QString>

// Whether a database server takes connections at `host` and `port`, read as
// libpq reads them: an empty host is the default socket folder, a host that
// starts with "/" a socket folder, anything else one or more names or
// addresses separated by commas. Only the connection is made; nothing is sent.
// Waits at most `timeout_ms` for each address.
bool server_listens(const QString& host, int port, int timeout_ms);
