#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

#include "support/test_database.h"

// The two DDL files are written by hand; this reads back what each engine made
// of its file and requires the same tables, columns, keys and indexes.
namespace {
const QStringList schemas{"vesk_dbase", "veskcc_db", "academic"};
// Sign-in hashes: on PostgreSQL the server checks the connection's own credentials.
const QStringList embedded_only_tables{"veskcc_db.signin_account"};

// One line per fact, every name in lower case (PostgreSQL folds unquoted names).
struct Catalogue {
  QStringList tables, columns, primary_keys, unique_constraints, indexes;
};

// The kind of value a column holds, in terms both engines share. A STRICT
// SQLite table knows one integer type and keeps times as ISO text, so
// PostgreSQL's integer types all read as integer and its times as text.
QString sqlite_kind(const QString& declared) {
  const QString t = declared.toLower();
  if (t == "integer" || t == "int") return "integer";
  if (t == "real") return "real";
  if (t == "text") return "text";
  if (t == "blob") return "blob";
  return "other(" + t + ")";
}

QString postgres_kind(const QString& data_type) {
  const QString t = data_type.toLower();
  if (t == "smallint" || t == "integer" || t == "bigint") return "integer";
  if (t == "real" || t == "double precision" || t == "numeric") return "real";
  if (t == "text" || t.startsWith("character")) return "text";
  if (t.startsWith("timestamp") || t == "date" || t.startsWith("time")) return "text";
  if (t == "bytea") return "blob";
  return "other(" + t + ")";
}

QList<QVariantList> rows(DataModule& dm, const QString& sql, const QVariantList& params = {}) {
  QSqlQuery q = dm.execute(sql, params);
  QList<QVariantList> out;
  while (q.next()) {
    QVariantList row;
    for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
    out << row;
  }
  q.finish();
  return out;
}

QString column_fact(const QString& table, const QString& column, const QString& kind,
                    bool not_null) {
  return table + "." + column + ": " + kind + (not_null ? " not null" : "");
}

QString index_fact(const QString& schema, const QString& name, const QString& table,
                   const QStringList& columns, bool unique, bool partial) {
  return schema + "." + name + " on " + table + " (" + columns.join(", ") + ")" +
         (unique ? " unique" : "") + (partial ? " partial" : "");
}

Catalogue read_sqlite(DataModule& dm) {
  Catalogue c;
  for (const QString& schema : schemas) {
    const auto tables = rows(dm, "SELECT name FROM " + schema +
                                     ".sqlite_master WHERE type = 'table' "
                                     "AND name NOT LIKE 'sqlite!_%' ESCAPE '!'");
    for (const QVariantList& t : tables) {
      const QString name = t[0].toString();
      const QString table = schema + "." + name.toLower();
      if (embedded_only_tables.contains(table)) continue;
      c.tables << table;
      QMap<int, QString> key;
      for (const QVariantList& col :
           rows(dm, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?, ?)",
                {name, schema})) {
        const int pk = col[3].toInt();
        // Key columns of a STRICT table are NOT NULL whether declared or not.
        c.columns << column_fact(table, col[0].toString().toLower(), sqlite_kind(col[1].toString()),
                                 col[2].toInt() != 0 || pk > 0);
        if (pk > 0) key[pk] = col[0].toString().toLower();
      }
      if (!key.isEmpty()) c.primary_keys << table + " (" + key.values().join(", ") + ")";
      for (const QVariantList& ix :
           rows(dm, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?, ?)",
                {name, schema})) {
        const QString origin = ix[2].toString();
        if (origin == "pk") continue;  // read from the columns above
        QStringList columns;
        for (const QVariantList& col :
             rows(dm, "SELECT name FROM pragma_index_info(?, ?) ORDER BY seqno",
                  {ix[0].toString(), schema}))
          columns << (col[0].isNull() ? "<expression>" : col[0].toString().toLower());
        if (origin == "u")
          c.unique_constraints << table + " (" + columns.join(", ") + ")";
        else
          c.indexes << index_fact(schema, ix[0].toString().toLower(), name.toLower(), columns,
                                  ix[1].toInt() != 0, ix[3].toInt() != 0);
      }
    }
  }
  return c;
}

Catalogue read_postgres(DataModule& dm) {
  Catalogue c;
  const QString in_schemas = "('vesk_dbase', 'veskcc_db', 'academic')";
  for (const QVariantList& t :
       rows(dm,
            "SELECT table_schema, table_name FROM information_schema.tables "
            "WHERE table_type = 'BASE TABLE' AND table_schema IN " +
                in_schemas))
    c.tables << t[0].toString() + "." + t[1].toString();
  for (const QVariantList& col :
       rows(dm,
            "SELECT c.table_schema, c.table_name, c.column_name, c.data_type, "
            "c.is_nullable FROM information_schema.columns c "
            "JOIN information_schema.tables t ON t.table_schema = c.table_schema "
            "AND t.table_name = c.table_name "
            "WHERE t.table_type = 'BASE TABLE' AND c.table_schema IN " +
                in_schemas))
    c.columns << column_fact(col[0].toString() + "." + col[1].toString(), col[2].toString(),
                             postgres_kind(col[3].toString()), col[4].toString() == "NO");
  // Every index with its key columns in order; the constraint it backs, if any.
  const auto indexes =
      rows(dm,
           "SELECT n.nspname, t.relname, i.relname, x.indisunique, x.indpred IS NOT NULL, "
           "coalesce(k.contype, ''), "
           "array_to_string(ARRAY(SELECT coalesce(a.attname, '<expression>') "
           "FROM unnest(x.indkey::int2[]) WITH ORDINALITY AS u(attnum, ord) "
           "LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = u.attnum "
           "WHERE u.ord <= x.indnkeyatts ORDER BY u.ord), ', ') "
           "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
           "JOIN pg_class t ON t.oid = x.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
           "LEFT JOIN pg_constraint k ON k.conindid = x.indexrelid AND k.contype IN ('p', 'u') "
           "WHERE n.nspname IN " +
               in_schemas);
  for (const QVariantList& ix : indexes) {
    const QString schema = ix[0].toString();
    const QString table = schema + "." + ix[1].toString();
    const QString contype = ix[5].toString();
    const QStringList columns = ix[6].toString().split(", ");
    if (contype == "p")
      c.primary_keys << table + " (" + columns.join(", ") + ")";
    else if (contype == "u")
      c.unique_constraints << table + " (" + columns.join(", ") + ")";
    else
      c.indexes << index_fact(schema, ix[2].toString(), ix[1].toString(), columns, ix[3].toBool(),
                              ix[4].toBool());
  }
  return c;
}

// Names each fact that only one engine has; empty when both agree.
QString differences(QStringList sqlite, QStringList postgres) {
  QStringList lines;
  for (const QString& fact : sqlite)
    if (!postgres.contains(fact)) lines << "  only in sqlite/ddl.sql:   " + fact;
  for (const QString& fact : postgres)
    if (!sqlite.contains(fact)) lines << "  only in postgres/ddl.sql: " + fact;
  // A fact listed twice on one side only (two equal indexes) is a difference too.
  sqlite.sort();
  postgres.sort();
  if (lines.isEmpty() && sqlite != postgres) lines << "  the same facts, in different numbers";
  return lines.join('\n');
}
}  // namespace

class TestSchemaParity : public QObject {
  Q_OBJECT

  std::unique_ptr<TestDatabase> sqlite_db_, postgres_db_;
  Catalogue sqlite_, postgres_;

 private slots:
  void initTestCase() {
    sqlite_db_ = std::make_unique<TestDatabase>(TestDatabase::Content::schema, Backend::sqlite);
    postgres_db_ = std::make_unique<TestDatabase>(TestDatabase::Content::schema, Backend::postgres);
    sqlite_ = read_sqlite(sqlite_db_->admin());
    postgres_ = read_postgres(postgres_db_->admin());
  }
  void cleanupTestCase() {
    sqlite_db_.reset();
    postgres_db_.reset();
  }

  void same_facts_data() {
    QTest::addColumn<QStringList>("sqlite");
    QTest::addColumn<QStringList>("postgres");
    QTest::newRow("tables") << sqlite_.tables << postgres_.tables;
    QTest::newRow("columns, kinds and NOT NULL") << sqlite_.columns << postgres_.columns;
    QTest::newRow("primary keys") << sqlite_.primary_keys << postgres_.primary_keys;
    QTest::newRow("unique constraints")
        << sqlite_.unique_constraints << postgres_.unique_constraints;
    QTest::newRow("indexes") << sqlite_.indexes << postgres_.indexes;
  }
  void same_facts() {
    QFETCH(QStringList, sqlite);
    QFETCH(QStringList, postgres);
    // An empty reading would agree with anything.
    QVERIFY(!sqlite.isEmpty());
    const QString diff = differences(sqlite, postgres);
    QVERIFY2(diff.isEmpty(), qPrintable("\n" + diff));
  }
};

QTEST_MAIN(TestSchemaParity)
#include "test_schema_parity.moc"
