#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "datamodule/settings.h"

class DataModule;

// One numbered change of the schema: what it brings the schema to, its title
// (the first comment line of its file) and its statements.
struct UpgradeStep {
  int version = 0;
  QString title;
  QStringList statements;
};

// Brings a database from the version it stores to this program's, one step at
// a time, each step and its version bump in one transaction. Runs on a
// connection opened for administration (on PostgreSQL, as the owner of the
// schema or a role that may act as it).
class SchemaUpgrade {
 public:
  explicit SchemaUpgrade(DataModule& dm);

  // The built-in steps of the engine that lead from `from` to the current
  // version, in order; DbError for a version no step starts from.
  static QList<UpgradeStep> steps_from(Backend backend, int from);
  QList<UpgradeStep> pending();

  // Applies one step: its statements and the version bump, or, when anything
  // fails, nothing at all (DbError). The database must be at the version just
  // before the step.
  void apply(const UpgradeStep& step);

 private:
  void act_as_owner();
  void run_statement(const QString& statement);

  DataModule& dm_;
};
