#include "datamodule/data_module.h"

#include <libpq-fe.h>
#include <poll.h>
#include <pwd.h>
#include <sodium.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimer>
#include <atomic>
#include <thread>

#include "datamodule/db_error.h"
#include "datamodule/log.h"
#include "datamodule/password_hash.h"
#include "datamodule/schema_version.h"
#include "datamodule/secret.h"
#include "datamodule/server_connect.h"
#include "datamodule/server_probe.h"
#include "datamodule/transaction.h"
#include "datamodule/value_refusal.h"

namespace {

// A sign-in whose connection is refused although the try before it got in
// (another client took the free slot meanwhile) opens its connection this often
// in all; one more try then tells why it could not.
constexpr int connect_tries = 3;

// A value in Qt's connect options: libpq's quoting, since Qt passes them on as
// they stand (a ";" cannot occur: the settings refuse it).
QString conninfo_value(QString value) {
  value.replace('\\', "\\\\");
  value.replace('\'', "\\'");
  return "'" + value + "'";
}

const char* const embedded_databases[] = {"vesk_dbase", "veskcc_db", "academic"};

// cuili_account(): the account the change history records, as the data
// module holds it for this connection; NULL (refused by the history's NOT
// NULL) while nobody is signed in.
void account_function(sqlite3_context* context, int, sqlite3_value**) {
  const auto* account = static_cast<const QByteArray*>(sqlite3_user_data(context));
  if (account->isEmpty())
    sqlite3_result_null(context);
  else
    sqlite3_result_text(context, account->constData(), static_cast<int>(account->size()),
                        SQLITE_TRANSIENT);
}

// The login of the person running the administration tool.
QString login_name() {
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
    return QString::fromLocal8Bit(pw->pw_name);
  return QString::number(geteuid());
}

QString error_text(const QSqlError& e) {
  const QString db = e.databaseText().trimmed();
  return db.isEmpty() ? e.text().trimmed() : db;
}

const QString refused_text = QStringLiteral("您沒有維護此資料的權限，資料未存檔!!");
const QString lost_text = QStringLiteral("與資料庫的連線已中斷，請登出後重新登入");
const QString conflict_text =
    QStringLiteral("資料正由其他使用者同時異動，未存檔；請重新取出資料後再試!!");
// A wait for another session's lock, or one statement, that ran out of time:
// the server has ended it, and the transaction is rolled back.
QString lock_timeout_text(int seconds) {
  return QString(
             "資料正由其他使用者使用中，等候逾時（超過 %1 秒），本次作業未完成、資料未存檔；"
             "請稍後再試!!")
      .arg(seconds);
}
QString statement_timeout_text(int seconds) {
  return QString(
             "資料庫處理逾時（超過 %1 秒），本次作業已取消、資料未存檔；請稍後再試或洽系統管理者!!")
      .arg(seconds);
}

const QString nul_text =
    QStringLiteral("輸入的文字含有無法存放的控制字元（U+0000），請刪除後再存檔!!");

// SQLite result codes (the primary code, without the extended bits) that mean
// the database files are gone, moved, unreadable or cannot be written.
bool sqlite_files_gone(int code) {
  switch (code & 0xff) {
    case 8:   // SQLITE_READONLY (also: the file was deleted or moved)
    case 10:  // SQLITE_IOERR
    case 11:  // SQLITE_CORRUPT
    case 14:  // SQLITE_CANTOPEN
    case 26:  // SQLITE_NOTADB
      return true;
    default:
      return false;
  }
}

// Keys issued for these series name the rows of one table each.
struct KeyedTable {
  int series;
  int kind;
  const char* table;
  const char* column;
};
constexpr KeyedTable keyed_tables[] = {
    {700, 0, "vesk_dbase.rule_subject", "subject_sysno"},
    {710, 4, "vesk_dbase.rule_program_basic", "program_id"},
    {710, 7, "vesk_dbase.rule_subject_selmas", "subject_selmas_id"},
};

template <std::size_t... I>
std::array<Dataset, dataset_count> make_datasets(std::index_sequence<I...>) {
  return {Dataset(static_cast<DatasetName>(I))...};
}

// Keeps processing window events for `ms`.
void pause_responsive(int ms, QEventLoop::ProcessEventsFlags events) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(events, 5);
}

// Runs `work` on a worker thread and keeps processing window events while it
// runs, for at most `limit_ms`. Returns whether it finished in time.
bool wait_responsive(const std::function<void()>& work, int limit_ms,
                     std::shared_ptr<PendingProbe>& keep, QEventLoop::ProcessEventsFlags events);

}  // namespace

// A connection attempt on its own thread; it may outlive the wait, so the data
// module keeps it and joins it on destruction.
struct PendingProbe {
  std::thread thread;
  std::atomic<bool> done{false};
};

namespace {
bool wait_responsive(const std::function<void()>& work, int limit_ms,
                     std::shared_ptr<PendingProbe>& keep, QEventLoop::ProcessEventsFlags events) {
  keep = std::make_shared<PendingProbe>();
  PendingProbe* probe = keep.get();
  probe->thread = std::thread([work, probe] {
    work();
    probe->done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!probe->done && timer.elapsed() < limit_ms) {
    QCoreApplication::processEvents(events, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return probe->done;
}
}  // namespace

DataModule::DataModule(Settings settings)
    : settings_(std::move(settings)),
      connection_name_(QString("cuili_%1").arg(reinterpret_cast<quintptr>(this))),
      datasets_(make_datasets(std::make_index_sequence<dataset_count>())),
      action_end_(std::make_unique<QObject>()) {}

DataModule::~DataModule() {
  close_connection();
  for (auto& probe : probes_)
    if (probe->thread.joinable()) probe->thread.join();
}

QSqlDatabase DataModule::connection() const {
  return QSqlDatabase::database(connection_name_, false);
}

bool DataModule::is_connected() const {
  return QSqlDatabase::contains(connection_name_) && connection().isOpen();
}

void DataModule::close_connection() {
  held_account_.clear();
  held_password_.clear();
  drop_connection();
}

void DataModule::drop_connection() {
  pg_handle_ = nullptr;
  if (!QSqlDatabase::contains(connection_name_)) return;
  prepared_.clear();
  if (settings_.backend == Backend::sqlite && optimize_on_close_ && connection().isOpen()) {
    // Statistics for the tables this connection's statements used.
    try {
      execute_direct("PRAGMA optimize");
    } catch (const DbError& e) {
      qCWarning(lc_db).noquote() << e.message();
    }
  }
  {
    // libpq frees what it kept of the password (its SCRAM state) unwiped.
    const FreedMemoryWipe freed;
    {
      QSqlDatabase db = connection();
      db.close();
    }
    QSqlDatabase::removeDatabase(connection_name_);
  }
  in_transaction_ = false;
  optimize_on_close_ = false;
  set_history_account({});
}

void DataModule::set_history_account(const QString& account) {
  history_account_ = account;
  history_account_utf8_ = account.toUtf8();
}

void DataModule::open_sqlite(bool create) {
  const QDir folder(settings_.path);
  // The files hold the sign-in password hashes: the folder and the files are
  // the owner's alone.
  constexpr QFile::Permissions owner_only_folder =
      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  constexpr QFile::Permissions owner_only_file = QFile::ReadOwner | QFile::WriteOwner;
  if (create && !folder.exists()) {
    if (!QDir().mkpath(settings_.path)) throw DbError("無法建立資料庫資料夾 " + settings_.path);
    QFile::setPermissions(settings_.path, owner_only_folder);
  }
  if (!create) {
    const QStringList missing = missing_embedded_files(settings_);
    if (!missing.isEmpty()) throw DbError("找不到資料庫檔案 " + missing.first());
  }
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection_name_);
  db.setDatabaseName(":memory:");
  db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
  if (!db.open()) throw DbError(error_text(db.lastError()));
  // The history's triggers live in the database files and ask the connection
  // who writes: a function of this connection, so that triggers in every
  // attached file can call it. A tool without it cannot change the rules
  // unrecorded: its writes fail on the unknown function.
  const QVariant handle = db.driver()->handle();
  sqlite3* sqlite = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                        ? *static_cast<sqlite3* const*>(handle.constData())
                        : nullptr;
  if (!sqlite ||
      sqlite3_create_function_v2(sqlite, "cuili_account", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS,
                                 &history_account_utf8_, account_function, nullptr, nullptr,
                                 nullptr) != SQLITE_OK)
    throw DbError("無法在內建資料庫的連線上設定異動紀錄的帳號函式");
  for (const char* name : embedded_databases) {
    ++statement_count_;
    QSqlQuery q(db);
    q.prepare(QString("ATTACH DATABASE ? AS %1").arg(name));
    q.addBindValue(folder.filePath(QString(name) + ".db"));
    if (!q.exec()) throw DbError(error_text(q.lastError()));
    if (create) QFile::setPermissions(folder.filePath(QString(name) + ".db"), owner_only_file);
  }
}

void DataModule::tune_sqlite(bool create) {
  // Any ANALYZE run on this connection stays short on large tables.
  execute_direct("PRAGMA analysis_limit = 1000");
  if (!create) analyse_tables_lacking_statistics();
  // Tables whose statistics no longer fit their size, used yet or not.
  execute_direct("PRAGMA optimize = 0x10002");
  optimize_on_close_ = true;
}

int DataModule::stored_schema_version() {
  std::optional<qint64> version;
  try {
    QSqlQuery q = execute("SELECT version FROM vesk_dbase.schema_info");
    if (q.next()) version = value_integer(q.value(0));
    if (q.next()) version.reset();  // one row or none
    q.finish();
  } catch (const DbError& e) {
    if (e.fault() == DbFault::connection_lost) throw;
    throw DbError(missing_schema_version_text() + "\n" + e.message());
  }
  if (!version) throw DbError(missing_schema_version_text());
  return static_cast<int>(*version);
}

void DataModule::require_current_schema() {
  QString refusal;
  try {
    refusal = schema_version_refusal(stored_schema_version());
  } catch (const DbError& e) {
    refusal = e.message();
  }
  if (refusal.isEmpty()) return;
  close_connection();
  throw DbError(refusal);
}

void DataModule::analyse_tables_lacking_statistics() {
  // The optimizer of SQLite 3.40 never analyses a table that has no
  // statistics at all, however large it has grown: after rows arrive by a
  // restore or an import, the first session would plan without any. Tables
  // with no rows get no statistics from ANALYZE and are left out.
  QStringList lacking;
  try {
    QStringList parts;
    for (const char* schema : embedded_databases)
      parts << QString(
                   "SELECT '%1.' || m.name FROM %1.sqlite_master m WHERE m.type = 'table' "
                   "AND EXISTS (SELECT 1 FROM %1.sqlite_master i WHERE i.type = 'index' "
                   "AND i.tbl_name = m.name) "
                   "AND NOT EXISTS (SELECT 1 FROM %1.sqlite_stat1 s WHERE s.tbl = m.name)")
                   .arg(schema);
    QSqlQuery q = execute(parts.join(" UNION ALL "));
    static const QRegularExpression plain_name("^[a-z_]+\\.[A-Za-z0-9_]+$");
    while (q.next())
      if (const QString name = q.value(0).toString(); plain_name.match(name).hasMatch())
        lacking << name;
  } catch (const DbError&) {
    // A file without a statistics table: nothing in it was ever analysed.
    execute_direct("ANALYZE");
    return;
  }
  if (lacking.isEmpty()) return;
  QStringList probes;
  for (const QString& table : lacking)
    probes << QString("SELECT '%1' WHERE EXISTS (SELECT 1 FROM %1)").arg(table);
  QStringList with_rows;
  {
    QSqlQuery q = execute(probes.join(" UNION ALL "));
    while (q.next()) with_rows << q.value(0).toString();
  }
  update_table_statistics(with_rows);
}

QStringList DataModule::missing_embedded_files(const Settings& settings) {
  QStringList missing;
  if (settings.backend != Backend::sqlite) return missing;
  const QDir folder(settings.path);
  for (const char* name : embedded_databases) {
    const QString file = folder.filePath(QString(name) + ".db");
    if (!QFileInfo::exists(file)) missing << file;
  }
  return missing;
}

QSqlDatabase DataModule::make_postgres(const QString& connection_name, const QString& account,
                                       bool signed_in) const {
  QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection_name);
  db.setHostName(settings_.host);
  db.setPort(settings_.port);
  db.setDatabaseName(settings_.name);
  if (!account.isEmpty()) db.setUserName(account);
  QStringList options;
  for (const auto& [key, value] : settings_.connection_options())
    options << key + "=" + conninfo_value(value);
  // A sign-in's session never waits or runs without end (milliseconds).
  if (signed_in)
    options << "options=" + conninfo_value(QString("-c lock_timeout=%1 -c statement_timeout=%2")
                                               .arg(settings_.lock_timeout * 1000)
                                               .arg(settings_.statement_timeout * 1000));
  db.setConnectOptions(options.join(';'));
  return db;
}

void DataModule::open_for_admin(bool create, SchemaCheck check) {
  close_connection();
  connection_lost_ = false;  // a new connection
  const bool checked = !create && check == SchemaCheck::current;
  if (settings_.backend == Backend::sqlite) {
    try {
      open_sqlite(create);
      set_history_account(login_name());
      if (checked) require_current_schema();
      tune_sqlite(create);
    } catch (...) {
      close_connection();
      throw;
    }
    return;
  }
  bool opened = false;
  QString refusal;
  {
    QSqlDatabase db = make_postgres(connection_name_, qEnvironmentVariable("PGUSER"), false);
    opened = db.open();
    if (!opened) refusal = error_text(db.lastError());
  }  // no handle may be left when a failed connection is removed
  if (!opened) {
    close_connection();
    qCWarning(lc_db).noquote() << QString("無法連線到資料庫伺服器 %1：%2").arg(where(), refusal);
    throw DbError("無法連線到資料庫伺服器 " + where() + "：" + refusal);
  }
  if (checked) require_current_schema();
  set_history_account(qEnvironmentVariable("PGUSER", login_name()));
}

QString DataModule::where() const {
  return settings_.host.startsWith('/') || settings_.host.isEmpty()
             ? QString("%1（%2）").arg(settings_.name, settings_.host)
             : QString("%1（%2:%3）").arg(settings_.name, settings_.host).arg(settings_.port);
}

void DataModule::refuse_sign_in(const QString& account, ConnectCause cause, const QString& detail) {
  failure_ = {cause, detail};
  login_verified = cause != ConnectCause::credentials;
  // The account and the server's text, never what was typed as the password.
  QString line = QString("登入失敗：帳號 %1，原因 %2，資料庫 %3")
                     .arg(account, connect_cause_name(cause), where());
  if (!detail.isEmpty()) line += "：" + detail.simplified();
  qCWarning(lc_signin).noquote() << line;
}

bool DataModule::connect_server(const QString& account, const QString& password) {
  close_connection();
  login_verified = true;
  failure_ = {};
  connection_lost_ = false;
  Secret secret(password);
  std::optional<ConnectFailure> failed = open_session(account, secret, QEventLoop::AllEvents);
  if (failed) {
    refuse_sign_in(account, failed->cause, failed->detail);
    return false;
  }
  // Held for the session, to reconnect after a lost connection; wiped at logout.
  held_account_ = account;
  held_password_ = std::move(secret);
  qCInfo(lc_signin).noquote() << QString("登入：帳號 %1，資料庫 %2").arg(account, where());
  return true;
}

void DataModule::forget_sign_in_password() {
  held_password_.clear();
}

std::optional<ConnectFailure> DataModule::open_session(const QString& account,
                                                       const Secret& password,
                                                       QEventLoop::ProcessEventsFlags events) {
  if (settings_.backend == Backend::postgres) {
    if (std::optional<ConnectFailure> failed = connect_postgres(account, password, events))
      return failed;
    require_current_schema();
    set_history_account(account);
    return std::nullopt;
  }
  return connect_embedded(account, password, events);
}

std::optional<ConnectFailure> DataModule::connect_embedded(const QString& account,
                                                           const Secret& password,
                                                           QEventLoop::ProcessEventsFlags events) {
  try {
    open_sqlite(false);
  } catch (const DbError& e) {
    drop_connection();
    return ConnectFailure{ConnectCause::unreachable, e.message()};
  }
  if (!verify_embedded_password(account, password, events)) {
    drop_connection();
    return ConnectFailure{ConnectCause::credentials, {}};
  }
  // Before the pragmas: a refused database is left exactly as it was.
  require_current_schema();
  set_history_account(account);
  tune_sqlite(false);
  return std::nullopt;
}

bool DataModule::verify_embedded_password(const QString& account, const Secret& password,
                                          QEventLoop::ProcessEventsFlags events) {
  QString stored;
  try {
    const StatementRun run = execute_prepared(
        "SELECT password_hash FROM veskcc_db.signin_account WHERE u_id = ?", {account});
    if (run.query().next()) stored = run.query().value(0).toString();
  } catch (const DbError& e) {
    qCWarning(lc_db).noquote() << e.message();
    return false;
  }
  if (stored.isEmpty()) return false;
  // Argon2id takes a noticeable moment: verify off the window's thread, which
  // waits for it (so the password may be lent).
  std::atomic<bool> ok{false};
  std::shared_ptr<PendingProbe> probe;
  const QScopedValueRollback waiting(waiting_, true);
  const bool finished =
      wait_responsive([&ok, stored, &password] { ok = verify_password(stored, password.utf8()); },
                      30000, probe, events);
  probe->thread.join();
  return finished && ok;
}

std::optional<ConnectFailure> DataModule::try_connect(const QString& account,
                                                      const Secret& password,
                                                      QEventLoop::ProcessEventsFlags events) {
  const int limit_ms = settings_.connect_timeout * 1000;
  auto tried = std::make_shared<ServerConnectTry>();
  auto listening = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<PendingProbe> probe;
  ++statement_count_;  // the try is a round trip of its own
  // The try may outlive the wait: it takes a copy of the password of its own,
  // wiped when it ends, and wipes what libpq freed on its thread.
  auto own = std::make_shared<Secret>(password);
  const QScopedValueRollback waiting(waiting_, true);
  const bool answered = wait_responsive(
      [tried, listening, account, own, limit_ms, settings = settings_] {
        {
          const FreedMemoryWipe freed;
          *tried = try_server_connect(settings, account, own->utf8(), limit_ms);
        }
        // Without the server's word, whether anything listens tells an
        // unreachable server from a refused handshake.
        if (!tried->opened && !tried->timed_out && server_sqlstate(tried->report).isEmpty())
          *listening = server_listens(settings.host, settings.port, limit_ms / 2);
      },
      limit_ms + limit_ms / 2 + 500, probe, events);
  own.reset();
  probes_.push_back(probe);
  join_finished_probes();
  if (!answered || tried->timed_out)
    return ConnectFailure{ConnectCause::unreachable,
                          QString("%1 秒內沒有回應").arg(settings_.connect_timeout)};
  if (!tried->opened)
    return ConnectFailure{classify_connect_failure(tried->report, *listening), tried->report};
  return std::nullopt;
}

bool DataModule::open_postgres_connection(const QString& account, const Secret& password,
                                          QString& refusal) {
  // The password goes to the driver for this open only (QSqlDatabase keeps
  // none); what Qt's driver and libpq copy of it on the way is wiped.
  const FreedMemoryWipe freed;
  QSqlDatabase db = make_postgres(connection_name_, account);
  QString text = password.to_qstring();
  const bool opened = db.open(account, text);
  wipe(text);
  if (!opened) {
    refusal = error_text(db.lastError());
    return false;
  }
  const QVariant handle = db.driver()->handle();
  // Qt names the type by the struct behind libpq's typedef.
  if (handle.isValid() &&
      (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0)) {
    pg_handle_ = *static_cast<PGconn* const*>(handle.constData());
    // The server's notices (also its farewell, read while the connection was
    // idle) go to the log, not bare to standard error.
    PQsetNoticeProcessor(
        static_cast<PGconn*>(pg_handle_),
        [](void*, const char* message) {
          qCInfo(lc_db).noquote() << "資料庫伺服器：" + QString::fromUtf8(message).trimmed();
        },
        nullptr);
    // libpq keeps the password in the connection for a reset that Qt never
    // asks for: the open connection needs it no more.
    if (char* kept = PQpass(static_cast<PGconn*>(pg_handle_))) sodium_memzero(kept, strlen(kept));
  }
  return true;
}

std::optional<ConnectFailure> DataModule::connect_postgres(const QString& account,
                                                           const Secret& password,
                                                           QEventLoop::ProcessEventsFlags events) {
  // libpq blocks while it connects, and a Qt connection must stay on the thread
  // that opened it: a worker thread tries first with libpq alone (closed again
  // at once) and says why it failed; ours opens only once the server let that
  // try in, and is then the one connection this client holds.
  if (std::optional<ConnectFailure> failed = try_connect(account, password, events)) return failed;
  QString refusal;
  for (int open = 1;; ++open) {
    if (open_postgres_connection(account, password, refusal)) return std::nullopt;
    drop_connection();
    if (open == connect_tries) break;
    // Near the server's limit the try's own slot may not be free yet (its
    // server process is still ending), or another client took it.
    qCInfo(lc_signin).noquote()
        << QString("登入：帳號 %1 的連線被拒，再試一次：%2").arg(account, refusal.simplified());
    const QScopedValueRollback waiting(waiting_, true);
    pause_responsive(100 * open, events);
  }
  // Qt's report carries no code: one more try tells why.
  if (std::optional<ConnectFailure> failed = try_connect(account, password, events)) return failed;
  return ConnectFailure{classify_connect_failure(refusal, true), refusal};
}

void DataModule::join_finished_probes() {
  // A finished probe's thread still holds its stack until it is joined; only
  // one that did not answer in time is left running, to be joined later.
  std::erase_if(probes_, [](const std::shared_ptr<PendingProbe>& p) {
    if (!p->done) return false;
    p->thread.join();
    return true;
  });
}

bool DataModule::connection_alive() {
  QSqlQuery probe(connection());
  if (probe.exec("SELECT 1")) return true;
  // Inside a failed transaction the server still answers, with a code.
  return !probe.lastError().nativeErrorCode().isEmpty();
}

DbError DataModule::failure(const QSqlError& e) {
  const QString code = e.nativeErrorCode();
  // A value outside the schema's limits (check_violation; on SQLite a CHECK or
  // a trigger's RAISE): the user reads which value.
  if (code == "23514" || code == "275" || code == "1811") {
    const QString refusal = value_refusal_text(error_text(e));
    if (!refusal.isEmpty()) return DbError(refusal);
  }
  bool lost = false;
  if (settings_.backend == Backend::postgres) {
    if (code == "42501") {
      qCWarning(lc_db).noquote() << "權限不足，陳述式被拒（42501）：" + error_text(e).simplified();
      return DbError(refused_text, DbFault::refused);
    }
    if (code == "40P01" || code == "40001") {
      qCInfo(lc_db).noquote()
          << QString("交易衝突（%1），未存檔：%2").arg(code, error_text(e).simplified());
      return DbError(conflict_text, DbFault::conflict);
    }
    if (code == "23505") return DbError(error_text(e), DbFault::duplicate);
    // A message of the database's own functions, for the user as it stands.
    if (code == "P0001") {
      QString text = e.databaseText().trimmed();
      if (text.startsWith("ERROR:")) text = text.mid(6).trimmed();
      return DbError(text.section('\n', 0, 0).trimmed());
    }
    if (code == "55P03")
      return DbError(lock_timeout_text(settings_.lock_timeout), DbFault::timed_out);
    if (code == "57014")
      return DbError(statement_timeout_text(settings_.statement_timeout), DbFault::timed_out);
    // Class 08 is a connection exception, 57P01-57P03 a server shutting down;
    // an error without a code comes from the client library, which has then
    // mostly lost the server: ask it once.
    lost = code.startsWith("08") || code == "57P01" || code == "57P02" || code == "57P03" ||
           (code.isEmpty() && !connection_alive());
  } else {
    bool numeric = false;
    const int sqlite_code = code.toInt(&numeric);
    // SQLITE_CONSTRAINT_PRIMARYKEY and SQLITE_CONSTRAINT_UNIQUE
    if (numeric && (sqlite_code == 1555 || sqlite_code == 2067))
      return DbError(error_text(e), DbFault::duplicate);
    lost = numeric && sqlite_files_gone(sqlite_code);
  }
  if (lost) {
    note_lost(error_text(e));
    return DbError(lost_text, DbFault::connection_lost);
  }
  qCWarning(lc_db).noquote()
      << QString("陳述式失敗（%1）：%2").arg(code, error_text(e).simplified());
  return DbError(error_text(e));
}

void DataModule::require_usable() const {
  if (connection_lost_) throw DbError(lost_text, DbFault::connection_lost);
  if (!is_connected()) throw DbError("尚未連線資料庫，請先登入!!");
}

void DataModule::check_usable() {
  // Another handler run by the events a reconnect processes while it waits
  // finds the connection lost, as it still is.
  if (reconnecting_ && waiting_) throw DbError(lost_text, DbFault::connection_lost);
  // A signed-in session, between transactions and with no rows being read:
  // a connection found lost, or closed by the server meanwhile, is opened
  // again with the session's credentials, once per user action.
  if (!held_password_.empty() && !in_transaction_ && open_runs_.use_count() == 1 &&
      !reconnecting_) {
    if (!connection_lost_ && server_hung_up()) note_lost(QStringLiteral("伺服器已關閉連線"));
    if (connection_lost_ && !reconnect_tried_) reconnect();
  }
  require_usable();
}

bool DataModule::server_hung_up() {
  // Without a round trip: only what the server sent while the connection was
  // idle, its farewell and the closed socket, tells.
  auto* conn = static_cast<PGconn*>(pg_handle_);
  if (!conn) return false;
  if (PQstatus(conn) == CONNECTION_BAD) return true;
  // The farewell and the end of the stream may be read one at a time.
  for (int read = 0; read < 4; ++read) {
    pollfd p{PQsocket(conn), POLLIN, 0};
    if (p.fd < 0) return true;
    if (poll(&p, 1, 0) <= 0) return false;
    if (!PQconsumeInput(conn) || PQstatus(conn) == CONNECTION_BAD) return true;
  }
  return false;
}

void DataModule::note_lost(const QString& detail) {
  if (!connection_lost_)
    qCWarning(lc_db).noquote() << QString("與資料庫 %1 的連線已中斷：%2").arg(where(), detail);
  connection_lost_ = true;
}

void DataModule::reconnect() {
  reconnect_tried_ = true;
  reconnecting_ = true;
  const auto done = qScopeGuard([this] {
    reconnecting_ = false;
    // The try belongs to this user action; the next one may try again.
    QTimer::singleShot(0, action_end_.get(), [this] { reconnect_tried_ = false; });
  });
  const QString account = held_account_;
  drop_connection();
  connection_lost_ = false;  // the new connection's statements may run
  std::optional<ConnectFailure> failed;
  bool refused = false;
  try {
    // User input waits meanwhile: no other action starts inside this one.
    failed = open_session(account, held_password_, QEventLoop::ExcludeUserInputEvents);
  } catch (const DbError& e) {
    failed = ConnectFailure{ConnectCause::other, e.message()};  // a schema of another version
    refused = true;
  }
  if (failed) {
    drop_connection();
    connection_lost_ = true;
    QString line = QString("重新連線失敗：帳號 %1，原因 %2，資料庫 %3")
                       .arg(account, connect_cause_name(failed->cause), where());
    if (!failed->detail.isEmpty()) line += "：" + failed->detail.simplified();
    qCWarning(lc_signin).noquote() << line;
    // What was refused stays refused: no further tries (nor a lock-out of the
    // account by repeated ones).
    if (refused || failed->cause == ConnectCause::credentials ||
        failed->cause == ConnectCause::login_disabled)
      held_password_.clear();
    return;
  }
  connection_lost_ = false;
  qCInfo(lc_signin).noquote() << QString("重新連線：帳號 %1，資料庫 %2").arg(account, where());
}

void DataModule::check_values(const QVariantList& params) {
  check_usable();
  // PostgreSQL cannot store U+0000 and SQLite would cut the text at it on
  // reading: refuse it on both, before anything is sent.
  for (const QVariant& p : params)
    if (p.typeId() == QMetaType::QString && p.toString().contains(QChar(0)))
      throw DbError(nul_text);
}

QSqlQuery DataModule::execute(const QString& sql, const QVariantList& params) {
  check_values(params);
  ++statement_count_;
  QSqlQuery q(connection());
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw failure(q.lastError());
  for (const QVariant& p : params) q.addBindValue(p);
  if (!q.exec()) throw failure(q.lastError());
  return q;
}

StatementRun DataModule::execute_prepared(const QString& sql, const QVariantList& params) {
  check_values(params);
  ++statement_count_;
  auto it = prepared_.find(sql);
  std::shared_ptr<QSqlQuery> q;
  if (it != prepared_.end() && !it->query->isActive()) {
    if (it->params != params.size())
      throw DbError(QString("敘述需要 %1 個值，卻給了 %2 個：%3")
                        .arg(it->params)
                        .arg(params.size())
                        .arg(sql));
    it->last_use = ++prepared_uses_;
    q = it->query;
  } else {
    q = std::make_shared<QSqlQuery>(connection());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) throw failure(q->lastError());
    // A text still being read (a nested run) gets a statement of its own.
    if (it == prepared_.end()) {
      if (prepared_.size() >= prepared_limit) forget_least_used_statement();
      prepared_.insert(sql, Prepared{q, params.size(), ++prepared_uses_});
    }
  }
  StatementRun run(q, open_runs_);
  for (int i = 0; i < params.size(); ++i) q->bindValue(i, params[i]);
  if (!q->exec()) throw failure(q->lastError());
  return run;
}

void DataModule::forget_least_used_statement() {
  // A statement still being read stays with its run, which finishes it; the
  // server forgets it once the last holder lets it go.
  auto oldest = prepared_.end();
  for (auto it = prepared_.begin(); it != prepared_.end(); ++it)
    if (oldest == prepared_.end() || it->last_use < oldest->last_use) oldest = it;
  if (oldest != prepared_.end()) prepared_.erase(oldest);
}

void DataModule::execute_plain(const QString& sql) {
  check_usable();
  ++statement_count_;
  QSqlQuery q(connection());
  if (!q.exec(sql)) throw failure(q.lastError());
}

void DataModule::execute_direct(const QString& sql) {
  check_usable();
  // Schema changes may change what a prepared statement returns.
  prepared_.clear();
  ++statement_count_;
  QSqlQuery q(connection());
  if (!q.exec(sql)) throw failure(q.lastError());
}

void DataModule::run(DatasetName ds, const QString& sql, const QVariantList& params,
                     bool keep_rows) {
  Dataset& set = dataset(ds);
  set.reset();
  rows_affected_[static_cast<int>(ds)] = 0;
  last_statements_[static_cast<int>(ds)] = {sql, params};
  const StatementRun run = execute_prepared(sql, params);
  QSqlQuery& q = run.query();
  QStringList columns;
  std::vector<std::vector<QVariant>> rows;
  if (keep_rows && q.isSelect()) {
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) columns << record.fieldName(i);
    while (q.next()) {
      std::vector<QVariant> row;
      row.reserve(static_cast<size_t>(record.count()));
      for (int i = 0; i < record.count(); ++i) row.push_back(q.value(i));
      rows.push_back(std::move(row));
    }
  }
  rows_affected_[static_cast<int>(ds)] = q.numRowsAffected();
  set.set_result(std::move(columns), std::move(rows));
}

RowReader::RowReader(StatementRun run) : run_(std::move(run)), columns_(run_.query().record()) {}

int RowReader::column(const QString& name) const {
  const int index = columns_.indexOf(name);
  if (index < 0) throw DbError(QString("查詢結果沒有欄位『%1』").arg(name));
  return index;
}

RowReader DataModule::read_rows(DatasetName ds, const QString& sql, const QVariantList& params) {
  dataset(ds).reset();
  rows_affected_[static_cast<int>(ds)] = 0;
  last_statements_[static_cast<int>(ds)] = {sql, params};
  return RowReader(execute_prepared(sql, params));
}

void DataModule::run_select(DatasetName ds, const QString& sql, const QVariantList& params) {
  run(ds, sql, params, true);
}

void DataModule::run_exec(DatasetName ds, const QString& sql, const QVariantList& params) {
  run(ds, sql, params, false);
}

qint64 DataModule::unique_key(int series, int kind, int step) {
  return issue_key(series, kind, std::nullopt, step);
}

qint64 DataModule::unique_key_for_year(int series, int kind, qint64 rule_year, int step) {
  return issue_key(series, kind, rule_year, step);
}

qint64 DataModule::issue_key(int series, int kind, std::optional<qint64> rule_year, int step) {
  QString sql;
  QVariantList params{series, kind};
  if (settings_.backend == Backend::postgres) {
    // On the server the issuer is a function that alone owns the counters.
    sql =
        "SELECT academic.issue_key(CAST(? AS integer), CAST(? AS integer), CAST(? AS integer), "
        "CAST(? AS integer))";
    params << (rule_year ? QVariant(*rule_year) : QVariant(QMetaType(QMetaType::Int))) << step;
  } else {
    // The embedded database: the same rule as one upsert.
    QString stored = "0";
    for (const KeyedTable& t : keyed_tables) {
      if (t.series != series || t.kind != kind || !rule_year) continue;
      stored = QString("coalesce((SELECT max(%1) FROM %2 WHERE %1 >= ? AND %1 < ?) - ?, 0)")
                   .arg(t.column, t.table);
      const qint64 low = *rule_year * year_factor;
      params << low << low + year_factor << low;
    }
    params << step << step << step;
    sql = "INSERT INTO academic.unique_key AS k (key_series, key_kind, last_key) VALUES (?, ?, " +
          stored +
          " + ?) ON CONFLICT (key_series, key_kind) DO UPDATE SET "
          "last_key = max(k.last_key, excluded.last_key - ?) + ? RETURNING last_key";
  }
  const StatementRun run = execute_prepared(sql, params);
  if (!run.query().next()) throw DbError("取號失敗，資料未存檔!!");
  return run.query().value(0).toLongLong();
}

void DataModule::run_role_query(DatasetName ds, int ver_ident, qint64 user_ident) {
  run_select(ds,
             "SELECT pr.role_name FROM veskcc_db.prog_role pr "
             "JOIN veskcc_db.prog_role_member prm ON prm.role_ident = pr.ident "
             "WHERE pr.ver_ident = ? AND prm.user_ident = ? ORDER BY prm.ident, pr.ident",
             {ver_ident, user_ident});
}

void DataModule::run_transaction(const std::function<void(Transaction&)>& work) {
  for (int attempt = 1;; ++attempt) {
    try {
      Transaction t(*this);
      work(t);
      t.commit();
      return;
    } catch (const DbError& e) {
      if (e.fault() != DbFault::conflict || attempt == 2) throw;
    }
  }
}

QString DataModule::numbering_lock() const {
  if (settings_.backend != Backend::postgres) return {};
  return QStringLiteral(
      "SELECT pg_advisory_xact_lock(CAST(? AS integer), hashtext(CAST(? AS text)))");
}

QString DataModule::row_lock(bool shared) const {
  if (settings_.backend != Backend::postgres) return {};
  return shared ? QStringLiteral(" FOR SHARE") : QStringLiteral(" FOR UPDATE");
}

QString DataModule::lookup_join(const QString& table, const QString& alias,
                                const QString& condition) const {
  if (settings_.backend == Backend::postgres)
    return " CROSS JOIN LATERAL (SELECT * FROM " + table + " " + alias + " WHERE " + condition +
           " OFFSET 0) " + alias + " ";
  return " CROSS JOIN " + table + " " + alias + " ON " + condition + " ";
}

QString DataModule::integer_list(const QString& alias) const {
  if (settings_.backend == Backend::postgres)
    return "(SELECT CAST(l.position AS integer) AS position, CAST(l.number AS bigint) AS number "
           "FROM json_array_elements_text(CAST(? AS json)) WITH ORDINALITY AS l(number, "
           "position)) " +
           alias + " ";
  return "(SELECT CAST(key AS integer) + 1 AS position, CAST(value AS integer) AS number "
         "FROM json_each(CAST(? AS text))) " +
         alias + " ";
}

QVariant DataModule::integer_list_value(const QList<qlonglong>& numbers) {
  QStringList texts;
  texts.reserve(numbers.size());
  for (qlonglong n : numbers) texts << QString::number(n);
  return QString('[' + texts.join(',') + ']');
}

void DataModule::update_statistics() {
  if (settings_.backend == Backend::sqlite) {
    execute_direct("ANALYZE");
    return;
  }
  // Only the client's own tables: a shared server may hold much else.
  QStringList tables;
  QSqlQuery q = execute(
      "SELECT quote_ident(schemaname) || '.' || quote_ident(tablename) FROM pg_tables "
      "WHERE schemaname IN (?, ?, ?) ORDER BY 1",
      {embedded_databases[0], embedded_databases[1], embedded_databases[2]});
  while (q.next()) tables << q.value(0).toString();
  q.finish();
  if (!tables.isEmpty()) execute_direct("ANALYZE " + tables.join(", "));
}

void DataModule::update_table_statistics(const QStringList& tables) {
  if (tables.isEmpty()) return;
  if (settings_.backend == Backend::postgres) {
    execute_direct("ANALYZE " + tables.join(", "));
    return;
  }
  // SQLite analyses one table a statement; in one transaction, so that the
  // statistics cost one commit of each file written.
  run_transaction([&](Transaction&) {
    for (const QString& table : tables) execute_direct("ANALYZE " + table);
  });
}
