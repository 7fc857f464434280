#pragma once

#include <QString>

// Why a sign-in's connection was not made, as the database server or its
// client library reported it.
enum class ConnectCause {
  credentials,            // the server refused the account or password
  login_disabled,         // the password was right, the role may not log in (the person has left)
  unreachable,            // no server answered at the address, or not in time
  untrusted_certificate,  // the server's certificate is not from the trusted root
  certificate_host,       // the server's certificate is for another host name
  tls_settings,           // this client's root or client certificate or key cannot be used
  database_missing,       // the server has no database of the configured name
  too_many_connections,   // the server, the database or the role takes no more connections
  other,
};

// What a failed connect step tells the user and the log.
struct ConnectFailure {
  ConnectCause cause = ConnectCause::other;
  QString detail;  // the server's or the client library's own text
};

// The SQLSTATE of the first server error in a report of libpq written with
// verbose errors ("...failed: FATAL:  28P01: password authentication failed
// ..."); empty when no server error is in it.
QString server_sqlstate(const QString& report);

// Tells the cause from libpq's report: a server error by its SQLSTATE, a
// failure of the client library (which carries no code) by its untranslated
// text, and a failure without either by whether a server listens at all.
ConnectCause classify_connect_failure(const QString& report, bool server_listens);

// The sign-in's message for a cause, in the user's language.
QString connect_failure_text(ConnectCause cause);
// The cause as the log names it.
QString connect_cause_name(ConnectCause cause);
