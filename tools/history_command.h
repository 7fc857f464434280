#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "datamodule/settings.h"

// `history --year Y [--depyr CODE] [--since DATE] [--csv FILE]`: the change
// history of a year or of one scope, newest first, on standard output or as
// a CSV file. Returns the exit code (0 done, 1 the work failed, 2 a usage error).
int run_history_command(const Settings& settings, const QStringList& args, QTextStream& out,
                        QTextStream& err);
