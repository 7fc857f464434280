#pragma once

#include <QStringList>
#include <QTextStream>

#include "datamodule/settings.h"

// `diff --from Y1 --to Y2 --dep D --depyr CODE [--from-dep D1] [--from-depyr C1]
// [--pdf F] [--html F] [--rtf F] [--json F]`: the comparison of a scope with the
// same unit's rule of an earlier year (or the one named), written without a
// display; without an output file the changes are listed. Returns the exit
// code: 0 done, 1 a scope without rule or a failure, 2 a usage error.
int run_diff_command(const Settings& settings, const QStringList& args, QTextStream& out,
                     QTextStream& err);
