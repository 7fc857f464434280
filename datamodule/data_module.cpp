#include "datamodule/data_module.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <thread>

#include "datamodule/db_error.h"
#include "datamodule/password_hash.h"
#include "datamodule/server_probe.h"
#include "datamodule/transaction.h"
#include "schema/schema_version.h"

namespace {

// The connect step gives the server this long to answer.
constexpr int connect_wait_ms = 2000;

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
constexpr qint64 year_factor = 10000000;

template <std::size_t... I>
std::array<Dataset, dataset_count> make_datasets(std::index_sequence<I...>) {
  return {Dataset(static_cast<DatasetName>(I))...};
}

// Runs `work` on a worker thread and keeps processing window events while it
// runs, for at most `limit_ms`. Returns whether it finished in time.
bool wait_responsive(const std::function<void()>& work, int limit_ms,
                     std::shared_ptr<PendingProbe>& keep);

}  // namespace

// A connection attempt on its own thread; it may outlive the wait, so the data
// module keeps it and joins it on destruction.
struct PendingProbe {
  std::thread thread;
  std::atomic<bool> done{false};
};

namespace {
bool wait_responsive(const std::function<void()>& work, int limit_ms,
                     std::shared_ptr<PendingProbe>& keep) {
  keep = std::make_shared<PendingProbe>();
  PendingProbe* probe = keep.get();
  probe->thread = std::thread([work, probe] {
    work();
    probe->done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!probe->done && timer.elapsed() < limit_ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return probe->done;
}
}  // namespace

DataModule::DataModule(Settings settings)
    : settings_(std::move(settings)),
      connection_name_(QString("cuili_%1").arg(reinterpret_cast<quintptr>(this))),
      datasets_(make_datasets(std::make_index_sequence<dataset_count>())) {}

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
  if (!QSqlDatabase::contains(connection_name_)) return;
  prepared_.clear();
  if (settings_.backend == Backend::sqlite && optimize_on_close_ && connection().isOpen()) {
    // Statistics for the tables this connection's statements used.
    try {
      execute_direct("PRAGMA optimize");
    } catch (const DbError& e) {
      qWarning("cuili: %s", qPrintable(e.message()));
    }
  }
  {
    QSqlDatabase db = connection();
    db.close();
  }
  QSqlDatabase::removeDatabase(connection_name_);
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

void DataModule::tune_sqlite() {
  // Any ANALYZE that the optimizer asks for stays short on large tables.
  execute_direct("PRAGMA analysis_limit = 1000");
  execute_direct("PRAGMA optimize");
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
                                       const QString& password) const {
  QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection_name);
  db.setHostName(settings_.host);
  db.setPort(settings_.port);
  db.setDatabaseName(settings_.name);
  if (!account.isEmpty()) db.setUserName(account);
  if (!password.isEmpty()) db.setPassword(password);
  db.setConnectOptions(QString("connect_timeout=2;sslmode=%1;application_name=cuili")
                           .arg(settings_.effective_sslmode()));
  return db;
}

void DataModule::open_for_admin(bool create, SchemaCheck check) {
  close_connection();
  const bool checked = !create && check == SchemaCheck::current;
  if (settings_.backend == Backend::sqlite) {
    try {
      open_sqlite(create);
      set_history_account(login_name());
      if (checked) require_current_schema();
      tune_sqlite();
    } catch (...) {
      close_connection();
      throw;
    }
    return;
  }
  bool opened = false;
  QString refusal;
  {
    QSqlDatabase db = make_postgres(connection_name_, qEnvironmentVariable("PGUSER"), {});
    opened = db.open();
    if (!opened) refusal = error_text(db.lastError());
  }  // no handle may be left when a failed connection is removed
  if (!opened) {
    close_connection();
    throw DbError(refusal);
  }
  if (checked) require_current_schema();
  set_history_account(qEnvironmentVariable("PGUSER", login_name()));
}

bool DataModule::connect_server(const QString& account, const QString& password) {
  close_connection();
  login_verified = true;
  connection_lost_ = false;
  if (settings_.backend == Backend::postgres) {
    if (!connect_postgres(account, password)) return false;
    require_current_schema();
    set_history_account(account);
    return true;
  }

  try {
    open_sqlite(false);
  } catch (const DbError& e) {
    qWarning("cuili: %s", qPrintable(e.message()));
    close_connection();
    return false;
  }
  if (!verify_embedded_password(account, password)) {
    login_verified = false;
    close_connection();
    return false;
  }
  // Before the pragmas: a refused database is left exactly as it was.
  require_current_schema();
  set_history_account(account);
  tune_sqlite();
  return true;
}

bool DataModule::verify_embedded_password(const QString& account, const QString& password) {
  QString stored;
  try {
    const StatementRun run = execute_prepared(
        "SELECT password_hash FROM veskcc_db.signin_account WHERE u_id = ?", {account});
    if (run.query().next()) stored = run.query().value(0).toString();
  } catch (const DbError& e) {
    qWarning("cuili: %s", qPrintable(e.message()));
    return false;
  }
  if (stored.isEmpty()) return false;
  // Argon2id takes a noticeable moment: verify off the window's thread.
  std::atomic<bool> ok{false};
  std::shared_ptr<PendingProbe> probe;
  const bool finished = wait_responsive(
      [&ok, stored, password] { ok = verify_password(stored, password); }, 30000, probe);
  probe->thread.join();
  return finished && ok;
}

bool DataModule::connect_postgres(const QString& account, const QString& password) {
  // libpq blocks while it connects; try on a worker thread with a connection of
  // its own so the window stays alive, then open ours once the server answered.
  static std::atomic<int> probe_number{0};
  const QString probe_name = QString("cuili_probe_%1").arg(++probe_number);
  auto opened = std::make_shared<std::atomic<bool>>(false);
  auto listening = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<PendingProbe> probe;
  ++statement_count_;  // the probe's connection is a round trip of its own
  const bool answered = wait_responsive(
      [this, probe_name, account, password, opened, listening, host = settings_.host,
       port = settings_.port] {
        {
          QSqlDatabase db = make_postgres(probe_name, account, password);
          if (db.open()) {
            *opened = true;
            db.close();
          }
          db.setPassword({});
        }
        QSqlDatabase::removeDatabase(probe_name);
        // A refused password and a closed port both fail at once; only a
        // server that takes connections can have refused the credentials.
        if (!*opened) *listening = server_listens(host, port, connect_wait_ms / 2);
      },
      connect_wait_ms, probe);
  probes_.push_back(probe);
  if (!answered) return false;  // no answer in time
  if (!*opened) {
    if (*listening) login_verified = false;  // the server answered with a refusal
    return false;
  }
  QSqlDatabase db = make_postgres(connection_name_, account, password);
  const bool open = db.open();
  db.setPassword({});  // the open connection needs it no more
  if (!open) {
    close_connection();
    return false;
  }
  return login_verified;
}

bool DataModule::connection_alive() {
  QSqlQuery probe(connection());
  if (probe.exec("SELECT 1")) return true;
  // Inside a failed transaction the server still answers, with a code.
  return !probe.lastError().nativeErrorCode().isEmpty();
}

DbError DataModule::failure(const QSqlError& e) {
  const QString code = e.nativeErrorCode();
  bool lost = false;
  if (settings_.backend == Backend::postgres) {
    if (code == "42501") return DbError(refused_text, DbFault::refused);
    if (code == "40P01" || code == "40001") return DbError(conflict_text, DbFault::conflict);
    if (code == "23505") return DbError(error_text(e), DbFault::duplicate);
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
    connection_lost_ = true;
    return DbError(lost_text, DbFault::connection_lost);
  }
  return DbError(error_text(e));
}

void DataModule::check_usable() const {
  if (connection_lost_) throw DbError(lost_text, DbFault::connection_lost);
  if (!is_connected()) throw DbError("尚未連線資料庫，請先登入!!");
}

void DataModule::check_values(const QVariantList& params) const {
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
    q = it->query;
  } else {
    q = std::make_shared<QSqlQuery>(connection());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) throw failure(q->lastError());
    // A text still being read (a nested run) gets a statement of its own.
    if (it == prepared_.end()) prepared_.insert(sql, Prepared{q, params.size()});
  }
  StatementRun run(q);
  for (int i = 0; i < params.size(); ++i) q->bindValue(i, params[i]);
  if (!q->exec()) throw failure(q->lastError());
  return run;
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
