#pragma once

#include <QStringList>
#include <QTextStream>

#include "datamodule/settings.h"

// `check --year Y [--dep D --depyr CODE] [--json FILE]`: the rule checks of
// every scope of a year, or of one scope, printed per scope. Returns 0 when
// no error is found, 1 when one is (or the work failed), 2 for a usage error.
int run_check_command(const Settings& settings, const QStringList& args, QTextStream& out,
                      QTextStream& err);
