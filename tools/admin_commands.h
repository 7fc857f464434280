#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "datamodule/settings.h"

// The database tool's commands. Returns the process exit code; messages go to
// `out` and `err`. The password of `passwd` is read from `in`: one line, or,
// when `in` is a terminal, asked for on `err` twice and taken when both match.
int run_admin_command(const Settings& settings, const QStringList& args, QTextStream& in,
                      QTextStream& out, QTextStream& err, bool terminal = false);

// The usage text that --help prints and usage errors repeat.
QString admin_usage();
