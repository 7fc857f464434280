#include "schema/database_backup.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/schema_version.h"

namespace {

const QStringList databases{"vesk_dbase", "veskcc_db", "academic"};
// Marks a backup file in the SQLite header ("CUIB"), beside its format item.
constexpr qint64 application_id = 0x43554942;
const QString format = QStringLiteral("cuili-backup 1");
constexpr QFile::Permissions owner_only_file = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions owner_only_folder =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QString sha256(const QByteArray& data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString file_name(const QString& database) {
  return database + ".db";
}

void require_embedded(const Settings& settings) {
  if (settings.backend != Backend::sqlite)
    throw DbError(
        "備份與還原指令只用於內建資料庫；PostgreSQL 資料庫請以 pg_dumpall --roles-only、"
        "pg_dump -Fc 與 pg_restore 備份及還原（見 README）!!");
}

// A connection of its own on one SQLite file (a backup), closed when it goes.
class BackupFile {
 public:
  BackupFile(const QString& path, bool read_only) {
    static std::atomic<int> number{0};
    name_ = QString("cuili_backup_%1").arg(++number);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
    db.setDatabaseName(path);
    if (read_only) db.setConnectOptions("QSQLITE_OPEN_READONLY");
    if (!db.open()) throw DbError(db.lastError().text());
  }
  ~BackupFile() {
    {
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
  QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
  // Runs one statement; false (and the engine's text in `error`) when refused.
  bool run(QSqlQuery& q, const QString& sql, const QVariantList& params = {}) {
    q = QSqlQuery(db());
    if (!q.prepare(sql)) return false;
    for (const QVariant& p : params) q.addBindValue(p);
    return q.exec();
  }
  void exec(const QString& sql, const QVariantList& params = {}) {
    QSqlQuery q;
    if (!run(q, sql, params)) throw DbError(q.lastError().text());
  }

 private:
  QString name_;
};

struct BackupContent {
  BackupInfo info;
  QMap<QString, QByteArray> files;  // database name → file content
};

BackupContent read_backup(const QString& file) {
  if (!QFileInfo(file).isFile()) throw DbError(QString("找不到備份檔『%1』!!").arg(file));
  const QString not_backup = QString("『%1』不是翠籬的備份檔，未還原!!").arg(file);
  BackupContent content;
  BackupFile backup(file, true);
  QSqlQuery q;
  // A file that is no SQLite database fails its first statement.
  if (!backup.run(q, "PRAGMA application_id") || !q.next() ||
      q.value(0).toLongLong() != application_id)
    throw DbError(not_backup);
  QMap<QString, QString> items;
  if (!backup.run(q, "SELECT item, value FROM backup_info")) throw DbError(not_backup);
  while (q.next()) items.insert(q.value(0).toString(), q.value(1).toString());
  if (items.value("format") != format) throw DbError(not_backup);
  bool numeric = false;
  content.info.schema_version = items.value("schema_version").toInt(&numeric);
  content.info.program_version = items.value("program_version");
  content.info.taken_at = items.value("taken_at");
  if (!numeric) throw DbError(not_backup);
  if (!backup.run(q, "SELECT name, sha256, content FROM backup_file")) throw DbError(not_backup);
  while (q.next()) {
    const QString name = q.value(0).toString();
    const QByteArray data = q.value(2).toByteArray();
    if (!databases.contains(name) || !data.startsWith(QByteArray("SQLite format 3\0", 16)) ||
        sha256(data) != q.value(1).toString())
      throw DbError(
          QString("備份檔『%1』已損壞（%2 的內容與校驗碼不符），未還原!!").arg(file, name));
    content.files.insert(name, data);
    content.info.bytes += data.size();
  }
  for (const QString& name : databases)
    if (!content.files.contains(name))
      throw DbError(QString("備份檔『%1』不完整（缺少 %2），未還原!!").arg(file, name));
  const int version = content.info.schema_version;
  if (version > current_schema_version)
    throw DbError(
        QString("備份的資料庫結構為第 %1 版，比本程式所用的第 %2 版新：請改用新版的翠籬程式還原!!")
            .arg(version)
            .arg(current_schema_version));
  if (version < first_schema_version)
    throw DbError(QString("備份的資料庫結構為第 %1 版，本程式不認得這一版，未還原!!").arg(version));
  return content;
}

// Writes a file whole and onto the disk before it is given its name.
void write_durably(const QString& path, const QByteArray& data) {
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    throw DbError(QString("無法寫入『%1』：%2").arg(path, out.errorString()));
  out.setPermissions(owner_only_file);
  if (out.write(data) != data.size() || !out.flush() || ::fsync(out.handle()) != 0)
    throw DbError(QString("無法寫入『%1』：%2").arg(path, out.errorString()));
}

QString timestamp() {
  return QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss");
}

}  // namespace

namespace database_backup {

BackupInfo write(const Settings& settings, const QString& file) {
  require_embedded(settings);
  const QFileInfo target(file);
  if (target.exists()) throw DbError(QString("『%1』已存在，未備份!!").arg(file));
  if (!target.absoluteDir().exists())
    throw DbError(QString("找不到資料夾『%1』，未備份!!").arg(target.absolutePath()));

  // The copier is opened first: opening may write statistics, which the lock
  // below would make it wait for.
  DataModule copier(settings);
  copier.open_for_admin(false, SchemaCheck::any);
  QTemporaryDir work(target.absolutePath() + "/.cuili-backup-XXXXXX");
  if (!work.isValid())
    throw DbError(QString("無法在『%1』建立暫存資料夾，未備份!!").arg(target.absolutePath()));
  QFile::setPermissions(work.path(), owner_only_folder);
  BackupContent content;
  // One connection holds the write lock of all three files at once
  // (BEGIN IMMEDIATE takes it on every attached database) and writes nothing:
  // from then on no commit can reach any of them, in rollback-journal or WAL
  // mode alike, and a transaction spanning several files is either wholly in
  // the copies or not at all. Readers go on meanwhile. The copies themselves
  // are made by the other connection, because VACUUM INTO does not run inside
  // a transaction.
  {
    DataModule lock(settings);
    lock.open_for_admin(false, SchemaCheck::any);
    lock.execute_direct("BEGIN IMMEDIATE");
    const auto release = qScopeGuard([&lock] {
      try {
        lock.execute_direct("ROLLBACK");
      } catch (const DbError&) {
        // closing the connection ends the transaction as well
      }
    });
    content.info.schema_version = lock.stored_schema_version();
    content.info.program_version = QStringLiteral(CUILI_VERSION);
    content.info.taken_at = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);

    for (const QString& name : databases) {
      const QString copy = work.filePath(file_name(name));
      copier.execute("VACUUM " + name + " INTO ?", {copy}).finish();
      QFile in(copy);
      if (!in.open(QIODevice::ReadOnly)) throw DbError(QString("無法讀取『%1』").arg(copy));
      content.files.insert(name, in.readAll());
      content.info.bytes += content.files.value(name).size();
    }
  }  // the copies are taken: writers may go on

  const QString packed = work.filePath("backup");
  {
    BackupFile backup(packed, false);
    backup.exec(QString("PRAGMA application_id = %1").arg(application_id));
    backup.exec("CREATE TABLE backup_info (item TEXT PRIMARY KEY, value TEXT NOT NULL) STRICT");
    backup.exec(
        "CREATE TABLE backup_file (name TEXT PRIMARY KEY, sha256 TEXT NOT NULL, "
        "content BLOB NOT NULL) STRICT");
    if (!backup.db().transaction()) throw DbError(backup.db().lastError().text());
    const QList<QPair<QString, QString>> items{
        {"format", format},
        {"schema_version", QString::number(content.info.schema_version)},
        {"program_version", content.info.program_version},
        {"taken_at", content.info.taken_at}};
    for (const auto& [item, value] : items)
      backup.exec("INSERT INTO backup_info (item, value) VALUES (?, ?)", {item, value});
    for (const QString& name : databases)
      backup.exec("INSERT INTO backup_file (name, sha256, content) VALUES (?, ?, ?)",
                  {name, sha256(content.files.value(name)), content.files.value(name)});
    if (!backup.db().commit()) throw DbError(backup.db().lastError().text());
  }
  QFile::setPermissions(packed, owner_only_file);
  // The name appears only once the file is whole; an existing file is never replaced.
  if (!QFile::rename(packed, file)) throw DbError(QString("無法寫入『%1』，未備份!!").arg(file));
  return content.info;
}

BackupInfo check(const QString& file) {
  return read_backup(file).info;
}

BackupInfo restore(const Settings& settings, const QString& file, bool replace, QString* moved_to) {
  require_embedded(settings);
  const BackupContent content = read_backup(file);
  const QDir folder(settings.path);
  if (!folder.exists()) {
    if (!QDir().mkpath(settings.path))
      throw DbError(QString("無法建立資料庫資料夾『%1』，未還原!!").arg(settings.path));
    QFile::setPermissions(settings.path, owner_only_folder);
  }
  // A database file travels with its journal: both move aside, or neither.
  QStringList present;
  for (const QString& name : databases)
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      if (QFileInfo::exists(folder.filePath(file_name(name) + suffix)))
        present << file_name(name) + suffix;
  if (!present.isEmpty()) {
    if (!replace)
      throw DbError(QString("資料庫資料夾『%1』已有資料庫檔案，未還原；要以備份取代它們請加上 "
                            "--force（原有檔案會移到一旁保留）!!")
                        .arg(settings.path));
    if (DataModule::missing_embedded_files(settings).isEmpty()) {
      // No client may be in the middle of its work (no lock while it is idle:
      // the README asks to close every client first).
      DataModule probe(settings);
      probe.open_for_admin(false, SchemaCheck::any);
      try {
        probe.execute_direct("BEGIN EXCLUSIVE");
        probe.execute_direct("ROLLBACK");
      } catch (const DbError&) {
        throw DbError("資料庫正由用戶端使用中，請先關閉所有翠籬程式再還原!!");
      }
    }
    const QString aside = folder.filePath("replaced-" + timestamp());
    if (!QDir().mkpath(aside)) throw DbError(QString("無法建立資料夾『%1』，未還原!!").arg(aside));
    QFile::setPermissions(aside, owner_only_folder);
    for (const QString& name : present)
      if (!QFile::rename(folder.filePath(name), QDir(aside).filePath(name)))
        throw DbError(QString("無法把『%1』移到『%2』，未還原!!").arg(name, aside));
    if (moved_to) *moved_to = aside;
  }
  // Each file is written whole under a passing name first, then named.
  for (const QString& name : databases) {
    const QString passing = folder.filePath("." + file_name(name) + ".restoring");
    QFile::remove(passing);
    write_durably(passing, content.files.value(name));
  }
  for (const QString& name : databases)
    if (!QFile::rename(folder.filePath("." + file_name(name) + ".restoring"),
                       folder.filePath(file_name(name))))
      throw DbError(QString("無法寫入『%1』，還原未完成!!").arg(folder.filePath(file_name(name))));

  DataModule dm(settings);
  dm.open_for_admin(false, SchemaCheck::any);
  if (dm.stored_schema_version() != content.info.schema_version)
    throw DbError(QString("還原後的資料庫結構版本與備份檔所記不符!!"));
  return content.info;
}

QString upgrade_backup_file(const Settings& settings, int schema_version) {
  const QString folder = QDir(settings.path).filePath("backups");
  if (!QDir(folder).exists()) {
    if (!QDir().mkpath(folder)) throw DbError(QString("無法建立資料夾『%1』!!").arg(folder));
    QFile::setPermissions(folder, owner_only_folder);
  }
  return QDir(folder).filePath(
      QString("cuili-v%1-%2.cuili-backup").arg(schema_version).arg(timestamp()));
}

}  // namespace database_backup
