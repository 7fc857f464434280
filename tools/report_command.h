#pragma once

#include <QStringList>
#include <QTextStream>

#include "datamodule/settings.h"

// `report --year Y --dep D --depyr C --pdf F | --html F | --rtf F | --xlsx F`:
// the rule summary of one scope written without a display; `report --year Y
// --all --dir DIR [--pdf] [--html] [--rtf] [--xlsx] [--combined F]`: every
// scope of the year. Returns the exit code (0, 1 work failed, 2 usage).
int run_report_command(const Settings& settings, const QStringList& args, QTextStream& out,
                       QTextStream& err);
