/*
 * Describes the schemas of a SQLite or PostgreSQL database as lists of text facts, and reads their
 * rows as text, so that two databases can be compared line by line. read_catalogue picks the
 * reader for the backend and sorts what it returns; both readers bring column types, keys and
 * indexes to one wording, which makes those facts comparable across engines. Every query goes
 * through query_rows. table_columns takes the column names back out of the column facts, so the
 * wording of those facts is also a format that gets parsed.
 */
#include "support/schema_catalogue.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include "datamodule/data_module.h"

namespace {
const QStringList schemas{"vesk_dbase", "veskcc_db", "academic"};
// The same schemas as the list above, as SQL text for the PostgreSQL queries; a schema added to
// one must be added to the other, or the two readers cover different ground.
const QString in_schemas = "('vesk_dbase', 'veskcc_db', 'academic')";

// The kind of value a column holds, in terms both engines share. A STRICT
// SQLite table knows one integer type and keeps times as ISO text, so
// PostgreSQL's integer types all read as integer and its times as text.
QString sqlite_kind(const QString& declared) {
  const QString t = declared.toLower();
  if (t == "integer" || t == "int") return "integer";
  if (t == "real") return "real";
  if (t == "text") return "text";
  if (t == "blob") return "blob";
  // An unknown type keeps its own name, so it shows up as a difference instead of passing for one
  // of the shared kinds.
  return "other(" + t + ")";
}

QString postgres_kind(const QString& data_type) {
  const QString t = data_type.toLower();
  if (t == "smallint" || t == "integer" || t == "bigint") return "integer";
  if (t == "real" || t == "double precision" || t == "numeric") return "real";
  // The prefix test takes in both "character" and "character varying".
  if (t == "text" || t.startsWith("character")) return "text";
  if (t.startsWith("timestamp") || t == "date" || t.startsWith("time")) return "text";
  if (t == "bytea") return "blob";
  return "other(" + t + ")";
}

QString column_fact(const QString& table, const QString& column, const QString& kind,
                    bool not_null) {
  // table comes with its schema, giving for example "academic.t.c: integer not null".
  // table_columns splits this at the first colon and at the dots, so a change here must be made
  // there too.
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
    // The underscore is escaped because a bare one in LIKE matches any character; only names that
    // really begin with "sqlite_" are left out. The schema is part of the SQL text since an
    // identifier cannot be bound.
    const auto tables = query_rows(dm, "SELECT name FROM " + schema +
                                           ".sqlite_master WHERE type = 'table' "
                                           "AND name NOT LIKE 'sqlite!_%' ESCAPE '!'");
    for (const QVariantList& t : tables) {
      const QString name = t[0].toString();
      const QString table = schema + "." + name.toLower();
      c.tables << table;
      // Keyed by the column's position within the primary key, which SQLite counts from 1 (0 means
      // not in the key). A table with columns a (pk 2) and b (pk 1) therefore gives "(b, a)", the
      // order of the key and not of the declaration.
      QMap<int, QString> key;
      for (const QVariantList& col :
           query_rows(dm, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?, ?)",
                      {name, schema})) {
        const int pk = col[3].toInt();
        // Key columns of a STRICT table are NOT NULL whether declared or not.
        c.columns << column_fact(table, col[0].toString().toLower(), sqlite_kind(col[1].toString()),
                                 col[2].toInt() != 0 || pk > 0);
        if (pk > 0) key[pk] = col[0].toString().toLower();
      }
      if (!key.isEmpty()) c.primary_keys << table + " (" + key.values().join(", ") + ")";
      for (const QVariantList& ix :
           query_rows(dm, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?, ?)",
                      {name, schema})) {
        const QString origin = ix[2].toString();
        if (origin == "pk") continue;  // read from the columns above
        // A unique constraint is recorded by its columns alone, because SQLite makes up the name
        // of the index behind it. An index from CREATE INDEX keeps its name.
        QStringList columns;
        // The name is null where the index holds an expression; the placeholder is the one
        // read_postgres uses, so such indexes still compare.
        for (const QVariantList& col :
             query_rows(dm, "SELECT name FROM pragma_index_info(?, ?) ORDER BY seqno",
                        {ix[0].toString(), schema}))
          columns << (col[0].isNull() ? "<expression>" : col[0].toString().toLower());
        if (origin == "u")
          c.unique_constraints << table + " (" + columns.join(", ") + ")";
        else
          c.indexes << index_fact(schema, ix[0].toString().toLower(), name.toLower(), columns,
                                  ix[1].toInt() != 0, ix[3].toInt() != 0);
      }
    }
    // The trigger's SQL has its whitespace collapsed, so a different line layout is no difference.
    for (const QVariantList& tr :
         query_rows(dm, "SELECT name, tbl_name, sql FROM " + schema +
                            ".sqlite_master WHERE type = 'trigger'"))
      c.triggers << schema + "." + tr[0].toString().toLower() + " on " +
                        tr[1].toString().toLower() + ": " +
                        tr[2].toString().simplified();
  }
  return c;
}

// Takes names as the server stores them, without lowering their case, and so relies on their
// having been created unquoted. Columns, keys and indexes are worded as in read_sqlite; triggers,
// functions, rights, owners and checks are PostgreSQL's own definitions and compare only with
// another PostgreSQL database.
Catalogue read_postgres(DataModule& dm) {
  Catalogue c;
  for (const QVariantList& t :
       query_rows(dm,
                  "SELECT table_schema, table_name FROM information_schema.tables "
                  "WHERE table_type = 'BASE TABLE' AND table_schema IN " +
                      in_schemas))
    c.tables << t[0].toString() + "." + t[1].toString();
  for (const QVariantList& col :
       query_rows(dm,
                  "SELECT c.table_schema, c.table_name, c.column_name, c.data_type, "
                  "c.is_nullable FROM information_schema.columns c "
                  "JOIN information_schema.tables t ON t.table_schema = c.table_schema "
                  "AND t.table_name = c.table_name "
                  "WHERE t.table_type = 'BASE TABLE' AND c.table_schema IN " +
                      in_schemas))
    c.columns << column_fact(col[0].toString() + "." + col[1].toString(), col[2].toString(),
                             postgres_kind(col[3].toString()), col[4].toString() == "NO");
  // Every index with its key columns in order; the constraint it backs, if any.
  const auto indexes = query_rows(
      dm,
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
  // One row per index; contype is empty when the index backs neither a primary key nor a unique
  // constraint. Constraints go without the index name, as in read_sqlite. The query stops at
  // indnkeyatts, so INCLUDE columns are not listed.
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
  // Internal triggers are left out: the server makes them itself, for instance to enforce foreign
  // keys.
  for (const QVariantList& tr :
       query_rows(dm,
                  "SELECT pg_get_triggerdef(g.oid) FROM pg_trigger g "
                  "JOIN pg_class t ON t.oid = g.tgrelid "
                  "JOIN pg_namespace n ON n.oid = t.relnamespace "
                  "WHERE NOT g.tgisinternal AND n.nspname IN " +
                      in_schemas))
    c.triggers << tr[0].toString();
  for (const QVariantList& f :
       query_rows(dm,
                  "SELECT n.nspname || '.' || p.proname || '(' || "
                  "pg_get_function_identity_arguments(p.oid) || ')', pg_get_functiondef(p.oid), "
                  "coalesce(array_to_string(p.proacl, ' '), 'default rights'), "
                  "p.proowner = n.nspowner "
                  "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                  "WHERE n.nspname IN " +
                      in_schemas)) {
    // The fact holds the whole definition, so a change in the body alone counts as a difference.
    // Ownership is a separate fact that only says whether the owner is the schema's, so databases
    // whose owner roles have different names can still agree.
    c.functions << f[0].toString() + ": " + f[1].toString() + "\n  rights: " + f[2].toString();
    c.owners << f[0].toString() + (f[3].toBool() ? " owned as its schema" : " owned by another");
  }
  // Rights granted on tables and sequences (the owner's own are implied).
  for (const QVariantList& g :
       query_rows(dm,
                  "SELECT n.nspname || '.' || c.relname, c.relkind::text, "
                  "CASE WHEN a.grantee = 0 THEN 'public' ELSE pg_get_userbyid(a.grantee) END, "
                  "a.privilege_type FROM pg_class c "
                  "JOIN pg_namespace n ON n.oid = c.relnamespace "
                  "CROSS JOIN LATERAL aclexplode(c.relacl) a "
                  "WHERE c.relkind IN ('r', 'S') AND a.grantee <> c.relowner "
                  "AND n.nspname IN " +
                      in_schemas))
    c.grants << g[0].toString() + " (" + g[1].toString() + "): " + g[3].toString() + " to " +
                    g[2].toString();
  // Tables, sequences and indexes join the functions in the owners list, in the same wording.
  for (const QVariantList& o :
       query_rows(dm,
                  "SELECT n.nspname || '.' || c.relname, c.relowner = n.nspowner FROM pg_class c "
                  "JOIN pg_namespace n ON n.oid = c.relnamespace "
                  "WHERE c.relkind IN ('r', 'S', 'i') AND n.nspname IN " +
                      in_schemas))
    c.owners << o[0].toString() + (o[1].toBool() ? " owned as its schema" : " owned by another");
  // Only CHECK constraints; primary keys and unique constraints were already read with the
  // indexes.
  for (const QVariantList& k :
       query_rows(dm,
                  "SELECT n.nspname || '.' || t.relname, k.conname, pg_get_constraintdef(k.oid) "
                  "FROM pg_constraint k JOIN pg_class t ON t.oid = k.conrelid "
                  "JOIN pg_namespace n ON n.oid = t.relnamespace "
                  "WHERE k.contype = 'c' AND n.nspname IN " +
                      in_schemas))
    c.checks << k[0].toString() + " " + k[1].toString() + ": " + k[2].toString();
  return c;
}

// A null converts to an empty string, so without the explicit word a NULL and an empty text would
// look alike in a row.
QString row_value(const QVariant& v) {
  if (v.isNull()) return "NULL";
  return v.toString();
}
}  // namespace

// Copies the whole result before returning and finishes the query, so no statement stays open on
// the connection. read_sqlite depends on this when it runs further queries while looping over the
// rows of an earlier one.
QList<QVariantList> query_rows(DataModule& dm, const QString& sql, const QVariantList& params) {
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

// On SQLite the lists for functions, grants, owners and checks stay empty, as read_sqlite does not
// fill them.
Catalogue read_catalogue(DataModule& dm) {
  Catalogue c = dm.settings().backend == Backend::sqlite ? read_sqlite(dm) : read_postgres(dm);
  // The catalogues come in no promised order (a rolled-back step leaves dead
  // catalogue rows behind, and plans change): compare them sorted.
  for (QStringList* facts :
       {&c.tables, &c.columns, &c.primary_keys, &c.unique_constraints, &c.indexes, &c.triggers,
        &c.functions, &c.grants, &c.owners, &c.checks})
    facts->sort();
  return c;
}

// Takes the lists by value because it sorts them. The order of the facts does not matter, but
// their number does: {a, a} against {a} passes both loops without a line, and only the comparison
// of the sorted lists reports it. That last line appears only when no other difference was found.
QString catalogue_differences(QStringList left, QStringList right, const QString& left_name,
                              const QString& right_name) {
  QStringList lines;
  for (const QString& fact : left)
    if (!right.contains(fact)) lines << "  only in " + left_name + ": " + fact;
  for (const QString& fact : right)
    if (!left.contains(fact)) lines << "  only in " + right_name + ": " + fact;
  // A fact listed twice on one side only (two equal indexes) is a difference too.
  left.sort();
  right.sort();
  if (lines.isEmpty() && left != right) lines << "  the same facts, in different numbers";
  return lines.join('\n');
}

QMap<QString, QStringList> table_columns(DataModule& dm) {
  QMap<QString, QStringList> columns;
  for (const QString& fact : read_catalogue(dm).columns) {
    // "academic.t.c: text" is cut to "academic.t.c"; its first two parts become the key
    // "academic.t" and the rest the column "c". The facts arrive sorted, so the column order does
    // not depend on how the table was declared.
    const QString name = fact.section(':', 0, 0);
    columns[name.section('.', 0, 1)] << name.section('.', 2);
  }
  return columns;
}

// An empty map means all present columns; otherwise only the tables in the map are read. Each row
// becomes one line such as "1 | NULL | x", with values in the order of the column list. The lines
// are sorted here and not by the engine, so neither its plan nor its collation affects the result.
// A table without rows still gets an entry, with an empty list.
TableRows read_table_rows(DataModule& dm, const QMap<QString, QStringList>& columns) {
  const QMap<QString, QStringList> all = columns.isEmpty() ? table_columns(dm) : columns;
  TableRows rows;
  for (auto it = all.begin(); it != all.end(); ++it) {
    QStringList list;
    for (const QVariantList& row :
         query_rows(dm, "SELECT " + it.value().join(", ") + " FROM " + it.key())) {
      QStringList values;
      for (const QVariant& v : row) values << row_value(v);
      list << values.join(" | ");
    }
    list.sort();
    rows.insert(it.key(), list);
  }
  return rows;
}
