#include "tools/admin_commands.h"

#include <exception>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/session_state.h"
#include "schema/schema_installer.h"
#include "tools/history_command.h"
#include "tools/schema_commands.h"
#include "yearcopy/year_copy_store.h"

namespace {

const char* const usage =
    "usage: cuili-admin [--settings FILE] COMMAND\n"
    "  init [--force]    create an empty database (--force replaces an existing one)\n"
    "  demo [--force]    create the database and load the demo data\n"
    "  passwd ACCOUNT    set ACCOUNT's sign-in password (asked twice on a terminal,\n"
    "                    else one line of standard input); ACCOUNT needs a personnel row\n"
    "  copy-year --from Y1 --to Y2 [--depyr CODE] [--dry-run]\n"
    "                    open rule year Y2 from Y1: every scope of Y1, or the one of\n"
    "                    department-year code CODE; --dry-run only lists the plan\n"
    "  report --year Y --dep D --depyr C --pdf FILE | --html FILE | --rtf FILE\n"
    "                    write the rule summary of a scope, without a display\n";

QString full_usage() {
  return usage + schema_commands_usage() + history_command_usage();
}

int fail(QTextStream& err, const QString& text) {
  err << "cuili-admin: " << text << "\n";
  err.flush();
  return 1;
}

// On a terminal (echo off meanwhile) the prompt goes first and the line end
// the typing did not show after it.
QString read_password(QTextStream& in, QTextStream& err, bool terminal, const char* prompt) {
  if (terminal) {
    err << prompt;
    err.flush();
  }
  const QString line = in.readLine();
  if (terminal) {
    err << "\n";
    err.flush();
  }
  return line;
}

QString where(const Settings& s) {
  return s.backend == Backend::sqlite
             ? "embedded database in " + s.path
             : QString("PostgreSQL database %1 on %2:%3").arg(s.name, s.host).arg(s.port);
}

// copy-year: lists the plan (--dry-run) or what the copy did; 1 when a scope failed.
int copy_year(DataModule& dm, const QStringList& rest, QTextStream& out, QTextStream& err) {
  QString from, to, depyr;
  bool dry_run = false;
  for (qsizetype i = 0; i < rest.size(); ++i) {
    const QString& a = rest.at(i);
    if (a == "--dry-run") {
      dry_run = true;
      continue;
    }
    QString* value = a == "--from" ? &from : a == "--to" ? &to : a == "--depyr" ? &depyr : nullptr;
    if (!value || i + 1 >= rest.size()) return fail(err, "unexpected argument " + a + "\n" + usage);
    *value = rest.at(++i);
  }
  if (from.isEmpty() || to.isEmpty())
    return fail(err, QString("copy-year needs --from and --to\n") + usage);
  dm.open_for_admin(false);
  // The tool runs with the database owner's rights, which are the office's.
  SessionState office;
  office.user_is_admin = true;
  YearCopyStore store(dm, office);
  const YearCopyPlan plan = store.plan(from, to, depyr);
  if (dry_run) {
    for (const QString& line : plan.lines()) out << line << "\n";
    out << QString("%1 個範圍將複製，%2 個略過\n")
               .arg(plan.copy_count())
               .arg(plan.scopes.size() - plan.copy_count());
    return 0;
  }
  const YearCopyResult result = store.copy(plan);
  int copied = 0, failed = 0;
  for (const YearCopyOutcome& o : result.outcomes) {
    out << o.line() << "\n";
    copied += o.status == YearCopyOutcome::Status::copied;
    failed += o.status == YearCopyOutcome::Status::failed;
  }
  out << QString("%1 個範圍已複製，%2 個失敗，%3 個略過\n")
             .arg(copied)
             .arg(failed)
             .arg(result.outcomes.size() - copied - failed);
  out.flush();
  return result.any_failed() ? 1 : 0;
}

}  // namespace

QString admin_usage() {
  return full_usage();
}

int run_admin_command(const Settings& settings, const QStringList& args, QTextStream& in,
                      QTextStream& out, QTextStream& err, bool terminal) {
  if (args.isEmpty()) return fail(err, "no command given\n" + full_usage());
  const QString command = args.first();
  const QStringList rest = args.mid(1);
  const bool force = rest.contains("--force");

  try {
    DataModule dm(settings);
    if (command == "init" || command == "demo") {
      if (rest.size() != (force ? 1 : 0))
        return fail(err, QString("unexpected arguments\n") + usage);
      dm.open_for_admin(true);
      SchemaInstaller installer(dm);
      if (installer.schema_exists() && !force)
        return fail(err, "the " + where(settings) +
                             " already holds a Cuili schema; add --force to replace it");
      installer.create_schema(force);
      if (command == "demo") installer.load_demo();
      out << (command == "demo" ? "demo data loaded into the " : "created the ") << where(settings)
          << "\n";
      return 0;
    }
    if (command == "passwd") {
      if (rest.size() != 1) return fail(err, QString("passwd takes one account name\n") + usage);
      const QString& account = rest.first();
      dm.open_for_admin(false);
      SchemaInstaller installer(dm);
      // A password alone lets nobody in: the sign-in also needs the person.
      if (!installer.has_person(account))
        return fail(err, account +
                             " has no personnel row (veskcc_db.user_data) and could not sign in; "
                             "add the person first");
      const QString password = read_password(in, err, terminal, "Password: ");
      if (password.isEmpty()) return fail(err, "no password given on standard input");
      if (terminal && read_password(in, err, terminal, "Retype password: ") != password)
        return fail(err, "the passwords do not match; nothing changed");
      installer.set_password(account, password);
      out << "password set for " << rest.first() << "\n";
      return 0;
    }
    if (command == "copy-year") return copy_year(dm, rest, out, err);
    if (command == "history") return run_history_command(settings, rest, out, err);
    if (auto code = run_schema_command(settings, command, rest, out, err)) return *code;
    return fail(err, "unknown command " + command + "\n" + full_usage());
  } catch (const DbError& e) {
    return fail(err, e.message());
  } catch (const std::exception& e) {
    return fail(err, QString::fromUtf8(e.what()));
  }
}
