#include <QtTest>
#include <memory>

#include "schema/schema_upgrade.h"
#include "support/schema_catalogue.h"
#include "support/schema_v1_fixture.h"
#include "support/test_database.h"

// The DDL files are written by hand, and so are the upgrade steps. This reads
// back what each engine made of them: both engines' fresh schemas have the
// same tables, columns, keys and indexes, and on each engine the version-1
// schema brought up by every step equals the fresh one, rights and triggers
// included.
namespace {
// Sign-in hashes: on PostgreSQL the server checks the connection's own credentials.
const QStringList embedded_only_tables{"veskcc_db.signin_account"};

QStringList shared_columns(const QStringList& columns) {
  QStringList out;
  for (const QString& fact : columns)
    if (!embedded_only_tables.contains(fact.section('.', 0, 1))) out << fact;
  return out;
}

QStringList without_embedded_only(QStringList facts) {
  facts.removeIf([](const QString& fact) {
    for (const QString& table : embedded_only_tables)
      if (fact == table || fact.startsWith(table + " ") || fact.startsWith(table + "."))
        return true;
    return false;
  });
  return facts;
}

enum class Start { version_1, unversioned_today };

// Version 1 with every step. The builds before versions were read made
// today's tables and recorded version 1; the steps must bring those along too.
Catalogue upgraded_catalogue(Backend backend, Start start = Start::version_1) {
  TestDatabase db(start == Start::version_1 ? TestDatabase::Content::empty
                                            : TestDatabase::Content::schema,
                  backend);
  if (start == Start::version_1)
    build_version_1(db);
  else
    db.exec("UPDATE vesk_dbase.schema_info SET version = 1");
  SchemaUpgrade upgrade(db.admin());
  for (const UpgradeStep& step : upgrade.pending()) upgrade.apply(step);
  return read_catalogue(db.admin());
}

Catalogue fresh_catalogue(Backend backend) {
  TestDatabase db(TestDatabase::Content::schema, backend);
  return read_catalogue(db.admin());
}

enum class Facts { shared, with_triggers, all };

// Rows of facts to compare; every reading of the shared facts must hold some.
void add_rows(const QString& prefix, const Catalogue& a, const Catalogue& b, Facts facts) {
  auto row = [&](const char* name, const QStringList& left, const QStringList& right,
                 bool may_be_empty) {
    QTest::newRow(qPrintable(prefix + name)) << left << right << may_be_empty;
  };
  row("tables", a.tables, b.tables, false);
  row("columns, kinds and NOT NULL", a.columns, b.columns, false);
  row("primary keys", a.primary_keys, b.primary_keys, false);
  row("unique constraints", a.unique_constraints, b.unique_constraints, false);
  row("indexes", a.indexes, b.indexes, false);
  if (facts == Facts::shared) return;
  row("triggers", a.triggers, b.triggers, facts == Facts::with_triggers);
  if (facts == Facts::with_triggers) return;
  row("functions and their rights", a.functions, b.functions, false);
  row("rights on tables and sequences", a.grants, b.grants, false);
  row("owners", a.owners, b.owners, false);
  row("check constraints", a.checks, b.checks, false);
}
}  // namespace

class TestSchemaParity : public QObject {
  Q_OBJECT

  Catalogue sqlite_, postgres_, sqlite_upgraded_, postgres_upgraded_, sqlite_recorded_1_,
      postgres_recorded_1_;

 private slots:
  void initTestCase() {
    sqlite_ = fresh_catalogue(Backend::sqlite);
    postgres_ = fresh_catalogue(Backend::postgres);
    sqlite_upgraded_ = upgraded_catalogue(Backend::sqlite);
    postgres_upgraded_ = upgraded_catalogue(Backend::postgres);
    sqlite_recorded_1_ = upgraded_catalogue(Backend::sqlite, Start::unversioned_today);
    postgres_recorded_1_ = upgraded_catalogue(Backend::postgres, Start::unversioned_today);
    for (Catalogue* c : {&sqlite_, &sqlite_upgraded_, &sqlite_recorded_1_}) {
      c->tables = without_embedded_only(c->tables);
      c->columns = shared_columns(c->columns);
      c->primary_keys = without_embedded_only(c->primary_keys);
      c->unique_constraints = without_embedded_only(c->unique_constraints);
      c->indexes = without_embedded_only(c->indexes);
    }
  }

  void same_facts_data() {
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("right");
    QTest::addColumn<bool>("may_be_empty");
    add_rows("sqlite/ddl.sql and postgres/ddl.sql: ", sqlite_, postgres_, Facts::shared);
    add_rows("sqlite: init and version 1 with every step: ", sqlite_, sqlite_upgraded_,
             Facts::with_triggers);
    add_rows("postgres: init and version 1 with every step: ", postgres_, postgres_upgraded_,
             Facts::all);
    add_rows("sqlite: init and today's tables recorded as version 1, with every step: ", sqlite_,
             sqlite_recorded_1_, Facts::with_triggers);
    add_rows("postgres: init and today's tables recorded as version 1, with every step: ",
             postgres_, postgres_recorded_1_, Facts::all);
  }
  void same_facts() {
    QFETCH(QStringList, left);
    QFETCH(QStringList, right);
    QFETCH(bool, may_be_empty);
    // An empty reading would agree with anything.
    if (!may_be_empty) QVERIFY(!left.isEmpty());
    const QString diff = catalogue_differences(left, right, "the first", "the second");
    QVERIFY2(diff.isEmpty(), qPrintable("\n" + diff));
  }
};

QTEST_MAIN(TestSchemaParity)
#include "test_schema_parity.moc"
