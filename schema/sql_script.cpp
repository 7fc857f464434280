/*
 * Reads SQL scripts compiled into the program and cuts them into single statements. It goes line
 * by line with two flags instead of parsing SQL, so scripts must keep its layout: a closing
 * semicolon ends its line, a trigger's BEGIN ends a line and its END; stands alone on one.
 */
#include "schema/sql_script.h"

#include <QFile>
#include <stdexcept>

QStringList split_sql_script(const QString& script) {
  QStringList statements;
  QString current;
  bool in_body = false;     // inside a $$-quoted function body
  bool in_trigger = false;  // inside an SQLite trigger's BEGIN … END
  for (const QString& line : script.split('\n')) {
    const QString trimmed = line.trimmed();
    // Blank and comment lines are dropped only between statements; within one they stay in its
    // text.
    if (current.isEmpty() && (trimmed.isEmpty() || trimmed.startsWith("--"))) continue;
    current += line;
    current += '\n';
    // A line that both opens and closes a body holds two marks and leaves the flag as it was.
    if (line.count("$$") % 2 == 1) in_body = !in_body;
    if (!in_trigger && trimmed.endsWith("BEGIN", Qt::CaseInsensitive) &&
        current.trimmed().startsWith("CREATE TRIGGER", Qt::CaseInsensitive))
      in_trigger = true;
    else if (in_trigger && trimmed.compare("END;", Qt::CaseInsensitive) == 0)
      in_trigger = false;
    if (!in_body && !in_trigger && trimmed.endsWith(';')) {
      current = current.trimmed();
      current.chop(1);
      statements << current;
      current.clear();
    }
  }
  // A last statement without a semicolon is kept too.
  if (!current.trimmed().isEmpty()) statements << current.trimmed();
  return statements;
}

// The scripts are compiled into this static library; register them once.
static void init_schema_resources() {
  Q_INIT_RESOURCE(schema);
}

QString read_sql_resource(const QString& resource) {
  // The local static makes the registration run once, before the first file is opened.
  static const bool registered = (init_schema_resources(), true);
  Q_UNUSED(registered);
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QStringList load_sql_script(const QString& resource) {
  const QString text = read_sql_resource(resource);
  if (text.isEmpty())
    throw std::runtime_error(("missing built-in script " + resource).toStdString());
  return split_sql_script(text);
}
