#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "datamodule/settings.h"

// Exit codes of cuili-admin.
namespace admin_exit {
constexpr int ok = 0;
constexpr int failed = 1;  // the work failed
constexpr int usage = 2;   // the command line was wrong
}  // namespace admin_exit

// What a command works with: the settings, and standard input, output (results)
// and error (messages).
struct AdminContext {
  const Settings& settings;
  QTextStream& in;
  QTextStream& out;
  QTextStream& err;
  bool terminal = false;  // standard input is a terminal (echo is off)
};

// One command of the tool: its name, its lines of the usage text (the first
// starts with the name) and what runs it with the arguments after the name.
// A command is one entry of the table in admin_commands.cpp; its code lives in
// a source file of its own.
struct AdminCommand {
  QString name;
  QString usage;
  int (*run)(AdminContext& context, const QStringList& args);
  bool lays_out_text = false;  // needs fonts: the tool starts as a GUI application
};
const QList<AdminCommand>& admin_commands();
const AdminCommand* find_admin_command(const QString& name);

// Prints "cuili-admin：" and `text` on standard error; returns admin_exit::failed.
int admin_failed(QTextStream& err, const QString& text);
// The same for a usage error, with a pointer to --help; returns admin_exit::usage.
int admin_usage_error(QTextStream& err, const QString& text);
// Why a file cannot be written at `path`, or empty.
QString unwritable(const QString& path);

// Runs `args` (the command and its arguments). The password of `passwd` is
// read from `in`: one line, or, when `in` is a terminal, asked for on `err`
// twice and taken when both match.
int run_admin_command(const Settings& settings, const QStringList& args, QTextStream& in,
                      QTextStream& out, QTextStream& err, bool terminal = false);

// The usage text that --help prints.
QString admin_usage();
