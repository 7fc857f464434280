/*
 * Moves a stored database schema forward one numbered step at a time. The steps come from SQL
 * texts compiled into the program, one set per engine; they are split into statements and handed
 * out in ascending order. Applying a step runs its statements and raises the stored version in the
 * same transaction. Steps have to be applied in the order given, because each one demands a
 * database exactly one version below it.
 */
#include "schema/schema_upgrade.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/schema_version.h"
#include "datamodule/transaction.h"
#include "schema/sql_script.h"

namespace {
// Version 7 on SQLite gives ":/schema/sql/sqlite/upgrade/0007.sql"; the number is padded to four
// digits.
QString step_resource(Backend backend, int version) {
  return QString(":/schema/sql/%1/upgrade/%2.sql")
      .arg(backend == Backend::postgres ? "postgres" : "sqlite")
      .arg(version, 4, 10, QChar('0'));
}

// SET ROLE takes no bound parameter, so the name goes into the statement text; doubling inner
// quotes keeps it one identifier.
QString quoted_identifier(const QString& name) {
  return '"' + QString(name).replace('"', "\"\"") + '"';
}

// SQLite has no "ADD COLUMN IF NOT EXISTS"; the steps use PostgreSQL's form
// on both engines and this reads it for SQLite.
const QRegularExpression add_column_if_missing(
    R"(^\s*ALTER\s+TABLE\s+(\w+)\.(\w+)\s+ADD\s+COLUMN\s+IF\s+NOT\s+EXISTS\s+(\w+)\s+(.*)$)",
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}  // namespace

SchemaUpgrade::SchemaUpgrade(DataModule& dm) : dm_(dm) {}

QList<UpgradeStep> SchemaUpgrade::steps_from(Backend backend, int from) {
  // A database already at the current version passes this test and gets an empty list, not an
  // error.
  if (from < first_schema_version || from > current_schema_version) {
    throw DbError(from < first_schema_version
                      ? QString("資料庫結構為第 %1 版，沒有從這一版升級的步驟!!").arg(from)
                      : schema_version_refusal(from));
  }
  QList<UpgradeStep> steps;
  // From version 3 to a current version 5 this collects steps 4 and 5.
  for (int version = from + 1; version <= current_schema_version; ++version) {
    const QString text = read_sql_resource(step_resource(backend, version));
    // A missing text stops the whole list here, before a single step has been handed out.
    if (text.isEmpty())
      throw DbError(QString("程式缺少第 %1 版的升級步驟 %2")
                        .arg(version)
                        .arg(step_resource(backend, version)));
    UpgradeStep step;
    step.version = version;
    // mid(2) cuts off the two dashes, so the first line of a step must be its title comment.
    step.title = text.section('\n', 0, 0).mid(2).trimmed();  // "-- title"
    step.statements = split_sql_script(text);
    steps << step;
  }
  return steps;
}

QList<UpgradeStep> SchemaUpgrade::pending() {
  return steps_from(dm_.settings().backend, dm_.stored_schema_version());
}

// Must run inside the transaction: SET LOCAL ends with it, so the connection returns to its own
// role on commit and on rollback alike.
void SchemaUpgrade::act_as_owner() {
  QSqlQuery q = dm_.execute(
      "SELECT pg_get_userbyid(c.relowner), current_user, "
      "pg_has_role(current_user, c.relowner, 'MEMBER') "
      "FROM pg_class c WHERE c.oid = 'vesk_dbase.schema_info'::regclass");
  if (!q.next()) throw DbError(missing_schema_version_text());
  const QString owner = q.value(0).toString(), user = q.value(1).toString();
  const bool may = q.value(2).toBool();
  // The values are copied out above because finish() discards the row.
  q.finish();
  if (owner == user) return;
  if (!may)
    throw DbError(
        QString("升級須以資料表的擁有者 %1 執行（目前為 %2），未升級!!").arg(owner, user));
  // New tables, functions and triggers belong to the owner, as init made them,
  // so that the rights model's owner test still knows them.
  dm_.execute_direct("SET LOCAL ROLE " + quoted_identifier(owner));
}

void SchemaUpgrade::run_statement(const QString& statement) {
  const QRegularExpressionMatch m = add_column_if_missing.match(statement);
  // PostgreSQL understands the clause itself, so there the statement runs unchanged below.
  if (m.hasMatch() && dm_.settings().backend == Backend::sqlite) {
    QSqlQuery q = dm_.execute("SELECT count(*) FROM pragma_table_info(?, ?) WHERE name = ?",
                              {m.captured(2), m.captured(1), m.captured(3)});
    const bool present = q.next() && q.value(0).toLongLong() > 0;
    q.finish();
    if (!present)
      dm_.execute_direct(QString("ALTER TABLE %1.%2 ADD COLUMN %3 %4")
                             .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4)));
    return;
  }
  dm_.execute_direct(statement);
}

void SchemaUpgrade::apply(const UpgradeStep& step) {
  const bool postgres = dm_.settings().backend == Backend::postgres;
  dm_.run_transaction([&](Transaction& t) {
    if (postgres) {
      act_as_owner();
      // The steps' "IF EXISTS" notices are no news to the operator.
      dm_.execute_direct("SET LOCAL client_min_messages = warning");
    }
    // Read under a lock: two upgrades at once cannot both apply the step.
    const int stored = static_cast<int>(value_integer(
        t.select_value("SELECT version FROM vesk_dbase.schema_info" + dm_.row_lock())));
    // Step 5 needs a stored 4. An upgrade that waited for the lock while another applied step 5
    // reads 5 here and stops before running a statement.
    if (stored != step.version - 1)
      throw DbError(QString("資料庫結構為第 %1 版，不能套用升到第 %2 版的步驟；未升級!!")
                        .arg(stored)
                        .arg(step.version));
    for (const QString& statement : step.statements) run_statement(statement);
    t.exec("UPDATE vesk_dbase.schema_info SET version = ?", {step.version}, RowCheck::exactly_one);
  });
}
