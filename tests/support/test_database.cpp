/*
 * Makes a database for one test and holds an administration connection to it, through which
 * fixture statements, checks and schema work run. The constructor fills settings_, creates the
 * database first when it is on PostgreSQL, opens the connection, and then installs as much as the
 * content asks for. Tests hand the same settings to the code under test, which so reaches the same
 * database over connections of its own.
 */
#include "support/test_database.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

#include "datamodule/db_error.h"
#include "schema/schema_installer.h"

namespace {
QString required_env(const char* name) {
  const QString value = qEnvironmentVariable(name);
  // A variable that is set but empty counts as missing too.
  if (value.isEmpty())
    throw std::runtime_error(std::string(name) +
                             " is not set: run the PostgreSQL tests through ./test.sh");
  return value;
}

void create_server_database(const Settings& s) {
  const QString name = "cuili_make_db";
  {
    // The block makes db and q go out of scope before removeDatabase, which must not be called
    // while objects still use the connection.
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
    db.setHostName(s.host);
    db.setPort(s.port);
    // CREATE DATABASE has to be sent from a database that already exists, and the new one does not
    // yet.
    db.setDatabaseName("postgres");
    db.setUserName(qEnvironmentVariable("PGUSER", "postgres"));
    if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery q(db);
    if (!q.exec("CREATE DATABASE " + s.name))
      throw std::runtime_error(q.lastError().text().toStdString());
  }
  QSqlDatabase::removeDatabase(name);
}
}  // namespace

Backend TestDatabase::backend() {
  // Any other value, and an unset variable, chooses the embedded backend.
  return qEnvironmentVariable("CUILI_TEST_BACKEND") == "postgres" ? Backend::postgres
                                                                  : Backend::sqlite;
}

TestDatabase::TestDatabase(Content content) : TestDatabase(content, backend()) {}

TestDatabase::TestDatabase(Content content, Backend backend) {
  settings_.backend = backend;
  settings_.mail_domain = "@mail.example.edu.tw";
  if (settings_.backend == Backend::sqlite) {
    settings_.path = folder_.path();
  } else {
    settings_.host = required_env("CUILI_TEST_PGHOST");
    settings_.port = required_env("CUILI_TEST_PGPORT").toInt();
    settings_.sslmode = "disable";
    // Id128 gives hex digits without braces or dashes, so the name can stand unquoted in CREATE
    // DATABASE. It is 8 + 16 = 24 characters long, well within PostgreSQL's 63 bytes.
    settings_.name = "cuili_t_" + QUuid::createUuid().toString(QUuid::Id128).left(16);
    create_server_database(settings_);
  }
  admin_ = std::make_unique<DataModule>(settings_);
  admin_->open_for_admin(true);
  // An empty database has no tables at all, which is what a test of init or demo starts from.
  if (content == Content::empty) return;
  SchemaInstaller installer(*admin_);
  installer.create_schema(false);
  if (content == Content::demo) installer.load_demo();
}

TestDatabase::~TestDatabase() {
  // The connection goes first, since folder_ deletes the embedded database's files when it is
  // destroyed afterwards.
  admin_.reset();
}

void TestDatabase::exec(const QString& sql, const QVariantList& params) {
  admin_->execute(sql, params).finish();
}

void TestDatabase::exec_unchecked(const QString& sql, const QVariantList& params) {
  // The checks are named ck_* (constraints) and tv_* (triggers); each is made
  // again as it was, also when the statement fails.
  QStringList lift, restore;
  if (settings_.backend == Backend::sqlite) {
    // In LIKE a bare underscore matches any character; escaped with ! it is literal, so tv_x is
    // taken and tvax is not.
    QSqlQuery q = admin_->execute(
        "SELECT name, sql FROM vesk_dbase.sqlite_master WHERE type = 'trigger' "
        "AND name LIKE 'tv!_%' ESCAPE '!'");
    while (q.next()) {
      lift << "DROP TRIGGER vesk_dbase." + q.value(0).toString();
      QString create = q.value(1).toString();
      // A stored text such as "CREATE TRIGGER tv_x ..." becomes "CREATE TRIGGER vesk_dbase.tv_x
      // ...", so that the trigger goes back into the schema it was dropped from and not into the
      // main database.
      if (!create.contains("vesk_dbase."))
        create.replace(QRegularExpression("^CREATE TRIGGER "), "CREATE TRIGGER vesk_dbase.");
      restore << create;
    }
    q.finish();
  } else {
    // pg_get_constraintdef returns the clause from CHECK on, with NOT VALID where the constraint
    // carries it, so it can follow the name in ADD CONSTRAINT unchanged.
    QSqlQuery q = admin_->execute(
        "SELECT n.nspname || '.' || t.relname, k.conname, pg_get_constraintdef(k.oid) "
        "FROM pg_constraint k JOIN pg_class t ON t.oid = k.conrelid "
        "JOIN pg_namespace n ON n.oid = t.relnamespace "
        "WHERE k.contype = 'c' AND k.conname LIKE 'ck!_%' ESCAPE '!'");
    while (q.next()) {
      lift << "ALTER TABLE " + q.value(0).toString() + " DROP CONSTRAINT " + q.value(1).toString();
      restore << "ALTER TABLE " + q.value(0).toString() + " ADD CONSTRAINT " +
                     q.value(1).toString() + " " + q.value(2).toString();
    }
    q.finish();
    // Triggers are only disabled here, so unlike the constraints their definitions need not be
    // read.
    QSqlQuery t = admin_->execute(
        "SELECT n.nspname || '.' || c.relname, g.tgname FROM pg_trigger g "
        "JOIN pg_class c ON c.oid = g.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE g.tgname LIKE 'tv!_%' ESCAPE '!'");
    while (t.next()) {
      lift << "ALTER TABLE " + t.value(0).toString() + " DISABLE TRIGGER " + t.value(1).toString();
      restore << "ALTER TABLE " + t.value(0).toString() + " ENABLE TRIGGER " +
                     t.value(1).toString();
    }
    t.finish();
  }
  for (const QString& statement : lift) admin_->execute_direct(statement);
  const auto put_back = qScopeGuard([&] {
    for (const QString& statement : restore) admin_->execute_direct(statement);
  });
  exec(sql, params);
}

QVariant TestDatabase::value(const QString& sql, const QVariantList& params) {
  QSqlQuery q = admin_->execute(sql, params);
  // Without a row the result is an invalid QVariant, whose toInt() is 0, the same as a count of 0.
  QVariant v = q.next() ? q.value(0) : QVariant();
  q.finish();
  return v;
}

void TestDatabase::add_account(const QString& u_id, const QString& password) {
  SchemaInstaller(*admin_).set_password(u_id, password);
}

// Only the exact lower-case words give a flag; "TRUE" or an empty text gives nullopt. admin_text
// goes the other way and writes nullopt as an empty text.
std::optional<bool> admin_flag(const QString& text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

QString admin_text(std::optional<bool> flag) {
  return flag ? (*flag ? "true" : "false") : "";
}
