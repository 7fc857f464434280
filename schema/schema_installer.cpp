#include "schema/schema_installer.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QThread>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/password_hash.h"
#include "datamodule/schema_version.h"
#include "datamodule/transaction.h"
#include "schema/schema_names.h"
#include "schema/sql_script.h"

namespace {
const QStringList schemas{"vesk_dbase", "veskcc_db", "academic"};
// Server role that holds the client's rights; every login role is a member.
const QString user_group = "cuili_user";

// Roles belong to the whole server, so two tools setting up different databases
// may race to create the same role. Every role step is idempotent: on a clash,
// look again and retry.
template <typename Step>
void retry_role_change(Step step) {
  for (int attempt = 1;; ++attempt) {
    try {
      step();
      return;
    } catch (const DbError&) {
      if (attempt == 5) throw;
      QThread::msleep(50 * attempt);
    }
  }
}
}  // namespace

SchemaInstaller::SchemaInstaller(DataModule& dm) : dm_(dm) {}

const QList<DemoAccount>& SchemaInstaller::demo_accounts() {
  static const QList<DemoAccount> accounts{
      {"curric", "curric-demo-115", "課務組 (office administrator)"},
      {"deptuser", "dept-demo-115", "課務系統使用人員 (department user)"},
      {"retired", "retired-demo-115", "has left (sign-in refused by status)"},
  };
  return accounts;
}

bool SchemaInstaller::schema_exists() {
  QSqlQuery q = dm_.settings().backend == Backend::sqlite
                    ? dm_.execute(
                          "SELECT count(*) FROM vesk_dbase.sqlite_master WHERE type = 'table' "
                          "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
                    : dm_.execute(
                          "SELECT count(*) FROM information_schema.schemata "
                          "WHERE schema_name IN ('vesk_dbase', 'veskcc_db', 'academic')");
  return q.next() && q.value(0).toLongLong() > 0;
}

void SchemaInstaller::drop_schema() {
  if (dm_.settings().backend == Backend::postgres) {
    for (const QString& s : schemas) dm_.execute_direct("DROP SCHEMA IF EXISTS " + s + " CASCADE");
    return;
  }
  for (const QString& s : schemas) {
    QStringList tables;
    QSqlQuery q = dm_.execute("SELECT name FROM " + s +
                              ".sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'");
    while (q.next()) tables << q.value(0).toString();
    q.finish();
    for (const QString& t : tables) dm_.execute_direct("DROP TABLE " + s + "." + t);
  }
}

void SchemaInstaller::ensure_user_group() {
  QSqlQuery q = dm_.execute("SELECT count(*) FROM pg_roles WHERE rolname = ?", {user_group});
  const bool exists = q.next() && q.value(0).toLongLong() > 0;
  q.finish();
  if (!exists) dm_.execute_direct("CREATE ROLE " + user_group + " NOLOGIN");
}

void SchemaInstaller::create_schema(bool replace) {
  const bool postgres = dm_.settings().backend == Backend::postgres;
  if (schema_exists() && !replace) throw DbError("資料庫已有翠籬的資料表；要取代請加上 --force");
  if (postgres) retry_role_change([this] { ensure_user_group(); });
  const QStringList ddl =
      load_sql_script(postgres ? ":/schema/sql/postgres/ddl.sql" : ":/schema/sql/sqlite/ddl.sql");
  QStringList grants;
  if (postgres)
    grants = load_sql_script(":/schema/sql/postgres/grants.sql") +
             load_sql_script(":/schema/sql/postgres/rights.sql");
  dm_.run_transaction([&](Transaction&) {
    if (replace) drop_schema();
    for (const QString& statement : ddl) dm_.execute_direct(statement);
    for (const QString& statement : grants) dm_.execute_direct(statement);
    dm_.execute("INSERT INTO vesk_dbase.schema_info (version) VALUES (?)", {current_schema_version})
        .finish();
    write_client_version();
  });
  // The embedded engine plans without statistics poorly even on small tables.
  if (!postgres) dm_.update_statistics();
}

bool SchemaInstaller::write_client_version() {
  const QString item = QString::fromUtf8(codes::config_version);
  const QString version = QStringLiteral(CUILI_VERSION);
  QSqlQuery q =
      dm_.execute("SELECT ITEM_VALUE FROM vesk_dbase.SUBJSELE_CONFIG WHERE ITEM_NAME = ?", {item});
  const bool same = q.next() && q.value(0).toString() == version;
  q.finish();
  if (same) return false;
  dm_.execute(
         "INSERT INTO vesk_dbase.SUBJSELE_CONFIG (ITEM_NAME, ITEM_VALUE) VALUES (?, ?) "
         "ON CONFLICT (ITEM_NAME) DO UPDATE SET ITEM_VALUE = excluded.ITEM_VALUE",
         {item, version})
      .finish();
  return true;
}

void SchemaInstaller::load_demo() {
  const QStringList demo = load_sql_script(":/schema/sql/demo.sql");
  dm_.run_transaction([&](Transaction&) {
    for (const QString& statement : demo) dm_.execute_direct(statement);
  });
  for (const DemoAccount& account : demo_accounts()) set_password(account.u_id, account.password);
  dm_.update_statistics();
}

bool SchemaInstaller::has_person(const QString& account) {
  QSqlQuery q = dm_.execute("SELECT count(*) FROM veskcc_db.user_data WHERE u_id = ?", {account});
  const bool found = q.next() && q.value(0).toLongLong() > 0;
  q.finish();
  return found;
}

void SchemaInstaller::set_password(const QString& account, const QString& password) {
  if (account.isEmpty()) throw DbError("帳號名稱是空的");
  if (password.isEmpty()) throw DbError("密碼是空的");
  if (dm_.settings().backend == Backend::sqlite) {
    dm_.execute(
        "INSERT INTO veskcc_db.signin_account (u_id, password_hash) VALUES (?, ?) "
        "ON CONFLICT (u_id) DO UPDATE SET password_hash = excluded.password_hash",
        {account, hash_password(password)});
    return;
  }
  // Role statements take no parameters: quote the name as an identifier, and
  // send a SCRAM verifier rather than the password, as a literal quoted by the
  // driver.
  QSqlDriver* driver = dm_.connection().driver();
  // (The driver's own identifier escaping splits names at dots.)
  const QString role = '"' + QString(account).replace('"', "\"\"") + '"';
  QSqlField field("password", QMetaType(QMetaType::QString));
  field.setValue(scram_sha256_verifier(password));
  const QString literal = driver->formatValue(field);
  retry_role_change([&] {
    ensure_user_group();
    QSqlQuery q = dm_.execute("SELECT count(*) FROM pg_roles WHERE rolname = ?", {account});
    const bool exists = q.next() && q.value(0).toLongLong() > 0;
    q.finish();
    // An existing role keeps its login, which follows the personnel row below.
    dm_.execute_direct((exists ? "ALTER ROLE " + role : "CREATE ROLE " + role + " LOGIN") +
                       " PASSWORD " + literal);
    dm_.execute_direct("GRANT " + user_group + " TO " + role);
    // The login follows the personnel row: none while the person has left
    // (a database without the schema yet has no rows to follow).
    QSqlQuery sync = dm_.execute(
        "SELECT to_regprocedure('veskcc_db.sync_sign_in_login(text, boolean)') IS NOT NULL");
    const bool follows = sync.next() && sync.value(0).toBool();
    sync.finish();
    if (follows)
      dm_.execute("SELECT veskcc_db.sync_sign_in_login(CAST(? AS text))", {account}).finish();
  });
}
