#pragma once

#include <QString>
#include <QStringList>

// Splits an SQL script into statements: a statement ends with ";" as the last
// character of a line (outside a $$-quoted function body); lines starting with
// "--" are comments.
QStringList split_sql_script(const QString& script);
// The statements of a script compiled into the program (":/schema/...").
QStringList load_sql_script(const QString& resource);
// The text of a script compiled into the program; empty when there is none.
QString read_sql_resource(const QString& resource);
