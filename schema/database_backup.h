#pragma once

#include <QString>

#include "datamodule/settings.h"

// What a backup file says about itself.
struct BackupInfo {
  int schema_version = 0;
  QString program_version;
  QString taken_at;  // UTC, ISO 8601
  qint64 bytes = 0;  // of the three database files together
};

// Backups of the embedded database: one file that holds the three database
// files of one moment, with their checksums and the schema version.
namespace database_backup {

// Writes the snapshot into `file`, which must not exist yet. Clients may stay
// signed in: their reads go on, a write of theirs waits until the snapshot is
// taken (well within their lock wait on a database of an office's size).
// Throws DbError.
BackupInfo write(const Settings& settings, const QString& file);

// Reads and checks a backup: a Cuili backup whose files are whole and whose
// schema version this program knows (the current one or an older one).
// Throws DbError with a plain text otherwise.
BackupInfo check(const QString& file);

// Puts a checked backup back into the settings' database folder. A folder that
// holds database files already is refused unless `replace` is set; those files
// then move into a new folder beside them, whose path `moved_to` receives.
// Refused while a client has the database open. Throws DbError.
BackupInfo restore(const Settings& settings, const QString& file, bool replace,
                   QString* moved_to = nullptr);

// Where the upgrade keeps its backup before the first step.
QString upgrade_backup_file(const Settings& settings, int schema_version);

}  // namespace database_backup
