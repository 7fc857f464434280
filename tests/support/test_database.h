#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <optional>

#include "datamodule/data_module.h"
#include "datamodule/settings.h"

// A fresh, empty database of the backend under test (CUILI_TEST_BACKEND): a
// temporary folder for the embedded backend, a new database in the test
// cluster for PostgreSQL. Created with the schema; the demo data on request.
class TestDatabase {
 public:
  enum class Content { empty, schema, demo };
  explicit TestDatabase(Content content = Content::schema);
  // The same on a backend of the caller's choice, for tests that need both at once.
  TestDatabase(Content content, Backend backend);
  ~TestDatabase();

  static Backend backend();
  const Settings& settings() const { return settings_; }
  // An administration connection on the database, for fixtures and checks.
  DataModule& admin() { return *admin_; }
  // Runs a fixture statement as the administrator.
  void exec(const QString& sql, const QVariantList& params = {});
  // The same for a row as it may stand from before the schema's value limits
  // (a name too long, a line its own prerequisite): their checks are lifted
  // for this statement only.
  void exec_unchecked(const QString& sql, const QVariantList& params = {});
  // The first column of the first row of a select, as the administrator sees it.
  QVariant value(const QString& sql, const QVariantList& params = {});
  // A sign-in account with that password (and, on PostgreSQL, a login role).
  void add_account(const QString& u_id, const QString& password);

 private:
  Settings settings_;
  QTemporaryDir folder_;
  std::unique_ptr<DataModule> admin_;
};

// The administrator flag of the session as the role rows give it: "true",
// "false" or empty; the tables of cases keep these texts.
std::optional<bool> admin_flag(const QString& text);
QString admin_text(std::optional<bool> flag);
