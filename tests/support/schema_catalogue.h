#pragma once

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantList>

class DataModule;

// What an engine made of a schema, one line per fact, every name in lower case
// (PostgreSQL folds unquoted names), so that two schemas compare fact by fact.
struct Catalogue {
  // Facts both engines have, in terms they share.
  QStringList tables, columns, primary_keys, unique_constraints, indexes;
  // Facts of one engine: triggers; on PostgreSQL also the functions (with
  // their text and rights), the rights on tables and sequences, whether
  // each object belongs to its schema's owner, and the CHECK constraints.
  QStringList triggers, functions, grants, owners, checks;
};

Catalogue read_catalogue(DataModule& dm);

// Names each fact that only one side has; empty when both agree.
QString catalogue_differences(QStringList left, QStringList right, const QString& left_name,
                              const QString& right_name);

// Every row of every table of the three databases, as text, in a fixed order:
// table name → rows. Only the columns in `columns` (table → names) when given,
// so that rows read before and after a column was added compare.
using TableRows = QMap<QString, QStringList>;
TableRows read_table_rows(DataModule& dm, const QMap<QString, QStringList>& columns = {});
// The columns of every table, as read_table_rows takes them.
QMap<QString, QStringList> table_columns(DataModule& dm);

QList<QVariantList> query_rows(DataModule& dm, const QString& sql, const QVariantList& params = {});
