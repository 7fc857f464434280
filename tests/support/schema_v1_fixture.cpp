#include "support/schema_v1_fixture.h"

#include <QFile>
#include <stdexcept>

#include "datamodule/data_module.h"
#include "datamodule/transaction.h"
#include "schema/schema_installer.h"
#include "schema/sql_script.h"
#include "support/test_database.h"

static void init_fixture_resources() {
  Q_INIT_RESOURCE(schema_v1);
}

namespace {
QStringList fixture_script(const QString& name) {
  static const bool registered = (init_fixture_resources(), true);
  Q_UNUSED(registered);
  QFile file(":/schema_v1/" + name);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(("missing fixture " + name).toStdString());
  return split_sql_script(QString::fromUtf8(file.readAll()));
}

void set_passwords(DataModule& dm) {
  SchemaInstaller installer(dm);
  installer.set_password("curric", "curric-demo-115");
  installer.set_password("deptuser", "dept-demo-115");
}
}  // namespace

void build_version_1(TestDatabase& db) {
  DataModule& dm = db.admin();
  const bool postgres = dm.settings().backend == Backend::postgres;
  // On the server the login roles (and the group role the old grants name)
  // belong to the cluster and come first; on the embedded database the
  // accounts are rows of the schema.
  if (postgres) set_passwords(dm);
  const QStringList ddl = fixture_script(postgres ? "postgres.sql" : "sqlite.sql");
  const QStringList rows = fixture_script("rows.sql");
  dm.run_transaction([&](Transaction&) {
    for (const QString& statement : ddl + rows) dm.execute_direct(statement);
  });
  if (!postgres) set_passwords(dm);
}
