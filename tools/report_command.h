#pragma once

#include <QStringList>
#include <QTextStream>

#include "datamodule/settings.h"

// `report --year Y --dep D --depyr C --pdf FILE | --html FILE | --rtf FILE`:
// the rule summary of one scope written without a display. Returns the exit code.
int run_report_command(const Settings& settings, const QStringList& args, QTextStream& out,
                       QTextStream& err);
