#include "datamodule/connect_failure.h"

#include <QRegularExpression>

QString server_sqlstate(const QString& report) {
  // libpq's verbose form: severity, a colon, two spaces, the code, a colon.
  static const QRegularExpression code(QStringLiteral(R"(\S:  ([0-9A-Z]{5}): )"));
  const QRegularExpressionMatch m = code.match(report);
  return m.hasMatch() ? m.captured(1) : QString();
}

ConnectCause classify_connect_failure(const QString& report, bool server_listens) {
  const QString state = server_sqlstate(report);
  if (!state.isEmpty()) {
    // 28P01: a wrong password; 28000: the server refused the authorization,
    // which is also what LDAP, PAM and pg_hba.conf refusals give.
    // A role without LOGIN is refused only after its password was checked: its
    // personnel row says the person has left.
    if (state == "28000" && report.contains("is not permitted to log in"))
      return ConnectCause::login_disabled;
    if (state == "28P01" || state == "28000") return ConnectCause::credentials;
    if (state == "3D000") return ConnectCause::database_missing;
    if (state == "53300") return ConnectCause::too_many_connections;
    if (state == "57P03") return ConnectCause::unreachable;  // starting up or shutting down
    return ConnectCause::other;
  }
  // The client library's own texts (kept untranslated in these programs).
  if (report.contains("does not match host name")) return ConnectCause::certificate_host;
  if (report.contains("certificate verify failed")) return ConnectCause::untrusted_certificate;
  if (report.contains("root certificate file") || report.contains("certificate file") ||
      report.contains("private key file") || report.contains("certificate revocation list"))
    return ConnectCause::tls_settings;
  if (report.contains("timeout expired") || !server_listens) return ConnectCause::unreachable;
  return ConnectCause::other;
}

QString connect_failure_text(ConnectCause cause) {
  switch (cause) {
    case ConnectCause::credentials:
      return QStringLiteral("帳號或密碼不正確，請確認!!");
    case ConnectCause::login_disabled:
      return QStringLiteral("已離職，未授權使用!!");
    case ConnectCause::unreachable:
      return QStringLiteral("無法連線到資料庫伺服器，請稍後再試或洽系統管理者!!");
    case ConnectCause::untrusted_certificate:
      return QStringLiteral(
          "資料庫伺服器的憑證不是受信任的憑證機構所簽發，為了安全沒有連線，請洽系統管理者!!");
    case ConnectCause::certificate_host:
      return QStringLiteral(
          "資料庫伺服器的憑證不屬於設定的主機名稱，為了安全沒有連線，請洽系統管理者!!");
    case ConnectCause::tls_settings:
      return QStringLiteral(
          "本機的安全連線設定（根憑證、用戶端憑證或金鑰）無法使用，請洽系統管理者!!");
    case ConnectCause::database_missing:
      return QStringLiteral("資料庫伺服器上沒有設定的資料庫，請洽系統管理者!!");
    case ConnectCause::too_many_connections:
      return QStringLiteral("資料庫的連線數已達上限，請稍後再試!!");
    case ConnectCause::other:
      break;
  }
  return QStringLiteral("資料庫伺服器拒絕連線，請洽系統管理者!!");
}

QString connect_cause_name(ConnectCause cause) {
  switch (cause) {
    case ConnectCause::credentials:
      return QStringLiteral("credentials");
    case ConnectCause::login_disabled:
      return QStringLiteral("login-disabled");
    case ConnectCause::unreachable:
      return QStringLiteral("unreachable");
    case ConnectCause::untrusted_certificate:
      return QStringLiteral("untrusted-certificate");
    case ConnectCause::certificate_host:
      return QStringLiteral("certificate-host");
    case ConnectCause::tls_settings:
      return QStringLiteral("tls-settings");
    case ConnectCause::database_missing:
      return QStringLiteral("database-missing");
    case ConnectCause::too_many_connections:
      return QStringLiteral("too-many-connections");
    case ConnectCause::other:
      break;
  }
  return QStringLiteral("other");
}
