#include "tools/admin_commands.h"

#include <exception>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "schema/schema_installer.h"

namespace {

const char* const usage =
    "usage: cuili-admin [--settings FILE] COMMAND\n"
    "  init [--force]    create an empty database (--force replaces an existing one)\n"
    "  demo [--force]    create the database and load the demo data\n"
    "  passwd ACCOUNT    set ACCOUNT's sign-in password, read from standard input\n";

int fail(QTextStream& err, const QString& text) {
  err << "cuili-admin: " << text << "\n";
  err.flush();
  return 1;
}

QString where(const Settings& s) {
  return s.backend == Backend::sqlite
             ? "embedded database in " + s.path
             : QString("PostgreSQL database %1 on %2:%3").arg(s.name, s.host).arg(s.port);
}

}  // namespace

QString admin_usage() {
  return usage;
}

int run_admin_command(const Settings& settings, const QStringList& args, QTextStream& in,
                      QTextStream& out, QTextStream& err) {
  if (args.isEmpty()) return fail(err, QString("no command given\n") + usage);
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
      dm.open_for_admin(false);
      const QString password = in.readLine();
      if (password.isEmpty()) return fail(err, "no password given on standard input");
      SchemaInstaller(dm).set_password(rest.first(), password);
      out << "password set for " << rest.first() << "\n";
      return 0;
    }
    return fail(err, "unknown command " + command + "\n" + usage);
  } catch (const DbError& e) {
    return fail(err, e.message());
  } catch (const std::exception& e) {
    return fail(err, QString::fromUtf8(e.what()));
  }
}
