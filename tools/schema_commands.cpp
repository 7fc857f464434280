/*
 * Upgrades, backs up and restores the database from the command line. run_schema_command picks the
 * function by command name and turns what it throws into a message and an exit code. Upgrade and
 * restore both end in apply_steps, which runs the steps in order and stops at the first failure;
 * restore goes there only when the backup's version differs from the program's.
 */
#include "tools/schema_commands.h"

#include <exception>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/schema_version.h"
#include "schema/database_backup.h"
#include "schema/schema_installer.h"
#include "schema/schema_upgrade.h"
#include "tools/admin_commands.h"

namespace {

// Rounds up, so a small file does not show as 0: 1 byte and 1024 bytes both give 1, and 1025 bytes
// give 2.
QString kilobytes(qint64 bytes) {
  return QString::number((bytes + 1023) / 1024);
}

// Applies the steps one by one, each line printed as it is done; 1 when one fails.
int apply_steps(DataModule& dm, const QList<UpgradeStep>& steps, QTextStream& out,
                QTextStream& err) {
  SchemaUpgrade upgrade(dm);
  for (const UpgradeStep& step : steps) {
    out << QString("第 %1 版：%2 … ").arg(step.version).arg(step.title);
    // Flushed before the work starts, so the step's title is visible while it runs.
    out.flush();
    try {
      upgrade.apply(step);
    } catch (const DbError& e) {
      out << "失敗\n";
      out.flush();
      // Steps done before the failing one are not undone here. The message takes the version just
      // below the failing step as the current one: a failure at step 5 reports version 4, which
      // relies on the steps rising by one.
      return admin_failed(err, QString("升到第 %1 版的步驟失敗，資料庫仍為第 %2 版：%3")
                                   .arg(step.version)
                                   .arg(step.version - 1)
                                   .arg(e.message()));
    }
    out << "完成\n";
    out.flush();
  }
  SchemaInstaller installer(dm);
  // Reached with an empty step list too, so the client version is handled even when the structure
  // is already current.
  if (installer.write_client_version())
    out << QString("用戶端版本（翠籬版本）設為 %1\n").arg(QStringLiteral(CUILI_VERSION));
  if (!steps.isEmpty()) {
    dm.update_statistics();
    out << QString("資料庫結構已升級到第 %1 版\n").arg(current_schema_version);
  }
  out.flush();
  return 0;
}

int upgrade(const Settings& settings, const QStringList& args, QTextStream& out, QTextStream& err) {
  bool dry_run = false;
  for (const QString& a : args) {
    if (a != "--dry-run") return admin_usage_error(err, "upgrade 不認得的參數 " + a);
    dry_run = true;
  }
  DataModule dm(settings);
  // The version check is relaxed because the database to be upgraded may have an older structure
  // than this program uses.
  dm.open_for_admin(false, SchemaCheck::any);
  const int stored = dm.stored_schema_version();
  const QList<UpgradeStep> steps = SchemaUpgrade::steps_from(settings.backend, stored);
  if (steps.isEmpty()) {
    out << QString("資料庫結構已是第 %1 版，不需升級\n").arg(stored);
  } else {
    out << QString("資料庫結構為第 %1 版，本程式為第 %2 版；%3以下步驟：\n")
               .arg(stored)
               .arg(current_schema_version)
               .arg(dry_run ? "將套用" : "套用");
    if (dry_run) {
      for (const UpgradeStep& step : steps)
        out << QString("第 %1 版：%2\n").arg(step.version).arg(step.title);
      out.flush();
      return 0;
    }
  }
  // A dry run without steps must also end here, or apply_steps would go on to write the client
  // version.
  if (dry_run) return 0;
  // The backup is made before the first step and only for SQLite. If writing it throws, the
  // exception leaves this function and no step is applied.
  if (!steps.isEmpty() && settings.backend == Backend::sqlite) {
    const QString file = database_backup::upgrade_backup_file(settings, stored);
    const BackupInfo info = database_backup::write(settings, file);
    out << QString("升級前已備份到 %1（%2 KB）\n").arg(file, kilobytes(info.bytes));
  }
  out.flush();
  return apply_steps(dm, steps, out, err);
}

int backup(const Settings& settings, const QStringList& args, QTextStream& out, QTextStream& err) {
  // Takes exactly one argument, and one that starts with -- is refused rather than used as a file
  // name.
  if (args.size() != 1 || args.first().startsWith("--"))
    return admin_usage_error(err, "backup 需要一個備份檔名");
  const BackupInfo info = database_backup::write(settings, args.first());
  out << QString("已把第 %1 版的資料庫備份到 %2（%3 KB）\n")
             .arg(info.schema_version)
             .arg(args.first(), kilobytes(info.bytes));
  return 0;
}

int restore(const Settings& settings, const QStringList& args, QTextStream& out, QTextStream& err) {
  // Arguments are sorted into files and the switch, so --force may stand before or after the file
  // name.
  QStringList files;
  bool force = false;
  for (const QString& a : args) {
    if (a == "--force")
      force = true;
    else if (a.startsWith("--"))
      return admin_usage_error(err, "restore 不認得的參數 " + a);
    else
      files << a;
  }
  if (files.size() != 1) return admin_usage_error(err, "restore 需要一個備份檔名");
  QString moved_to;
  const BackupInfo info = database_backup::restore(settings, files.first(), force, &moved_to);
  // Stays empty unless the restore moved an existing database file out of the way.
  if (!moved_to.isEmpty()) out << QString("原有的資料庫檔案已移到 %1\n").arg(moved_to);
  out << QString("已把 %1（%2 所備份的第 %3 版資料庫）還原到 %4\n")
             .arg(files.first(), info.taken_at)
             .arg(info.schema_version)
             .arg(settings.path);
  out.flush();
  if (info.schema_version == current_schema_version) return 0;
  // An older backup: the restored database is upgraded at once; the backup
  // file itself is the copy from before the upgrade.
  DataModule dm(settings);
  // The database is opened only after the restore has finished, so the steps work on the restored
  // data.
  dm.open_for_admin(false, SchemaCheck::any);
  return apply_steps(dm, SchemaUpgrade::steps_from(settings.backend, info.schema_version), out,
                     err);
}

}  // namespace

// An empty result means the command is not one of these three, which the caller can tell apart
// from an exit code.
std::optional<int> run_schema_command(const Settings& settings, const QString& command,
                                      const QStringList& args, QTextStream& out, QTextStream& err) {
  using Command = int (*)(const Settings&, const QStringList&, QTextStream&, QTextStream&);
  // The three functions share one signature, so one pointer can hold whichever is chosen; a new
  // command needs the same signature and a branch here.
  const Command run = command == "upgrade"   ? upgrade
                      : command == "backup"  ? backup
                      : command == "restore" ? restore
                                             : nullptr;
  if (!run) return std::nullopt;
  try {
    return run(settings, args, out, err);
  } catch (const DbError& e) {
    return admin_failed(err, e.message());
  } catch (const std::exception& e) {
    return admin_failed(err, QString::fromUtf8(e.what()));
  }
}
