#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "datamodule/settings.h"
#include "tools/admin_commands.h"

// A cuili-admin command run in the test's own process, as the tool dispatches
// it, with nothing on standard input.
struct AdminRun {
  int code = 0;
  QString out, err;
};

inline AdminRun run_admin(const Settings& settings, const QStringList& args) {
  QString none;
  AdminRun r;
  QTextStream in(&none), out(&r.out), err(&r.err);
  r.code = run_admin_command(settings, args, in, out, err);
  out.flush();
  err.flush();
  return r;
}
