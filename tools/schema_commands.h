#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

#include "datamodule/settings.h"

// The commands that look after the schema and the data as a whole: upgrade,
// backup and restore. Returns the exit code (0 done, 1 the work failed, 2 a
// usage error), or nothing when `command` is none of them.
std::optional<int> run_schema_command(const Settings& settings, const QString& command,
                                      const QStringList& args, QTextStream& out,
                                      QTextStream& err);

