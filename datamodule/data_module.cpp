#include "datamodule/data_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <thread>

#include "datamodule/db_error.h"
#include "datamodule/password_hash.h"
#include "datamodule/server_probe.h"
#include "datamodule/transaction.h"

namespace {

// The connect step gives the server this long to answer.
constexpr int connect_wait_ms = 2000;

const char* const embedded_databases[] = {"vesk_dbase", "veskcc_db", "academic"};

QString error_text(const QSqlError& e) {
  const QString db = e.databaseText().trimmed();
  return db.isEmpty() ? e.text().trimmed() : db;
}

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
  if (settings_.backend == Backend::sqlite && connection().isOpen()) {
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
}

void DataModule::open_sqlite(bool create) {
  const QDir folder(settings_.path);
  if (create && !folder.exists() && !QDir().mkpath(settings_.path))
    throw DbError("cannot create the database folder " + settings_.path);
  if (!create) {
    const QStringList missing = missing_embedded_files(settings_);
    if (!missing.isEmpty())
      throw DbError("the database file " + missing.first() + " does not exist");
  }
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection_name_);
  db.setDatabaseName(":memory:");
  db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
  if (!db.open()) throw DbError(error_text(db.lastError()));
  for (const char* name : embedded_databases) {
    ++statement_count_;
    QSqlQuery q(db);
    q.prepare(QString("ATTACH DATABASE ? AS %1").arg(name));
    q.addBindValue(folder.filePath(QString(name) + ".db"));
    if (!q.exec()) throw DbError(error_text(q.lastError()));
  }
  // Any ANALYZE that the optimizer asks for stays short on large tables.
  execute_direct("PRAGMA analysis_limit = 1000");
  execute_direct("PRAGMA optimize");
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
  db.setConnectOptions(
      QString("connect_timeout=2;sslmode=%1;application_name=cuili").arg(settings_.sslmode));
  return db;
}

void DataModule::open_for_admin(bool create) {
  close_connection();
  if (settings_.backend == Backend::sqlite) {
    try {
      open_sqlite(create);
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
}

bool DataModule::connect_server(const QString& account, const QString& password) {
  close_connection();
  login_verified = true;
  if (settings_.backend == Backend::postgres) return connect_postgres(account, password);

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
  if (!db.open()) {
    close_connection();
    return false;
  }
  return login_verified;
}

QSqlQuery DataModule::execute(const QString& sql, const QVariantList& params) {
  if (!is_connected()) throw DbError("not connected to the database");
  ++statement_count_;
  QSqlQuery q(connection());
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw DbError(error_text(q.lastError()));
  for (const QVariant& p : params) q.addBindValue(p);
  if (!q.exec()) throw DbError(error_text(q.lastError()));
  return q;
}

StatementRun DataModule::execute_prepared(const QString& sql, const QVariantList& params) {
  if (!is_connected()) throw DbError("not connected to the database");
  ++statement_count_;
  auto it = prepared_.find(sql);
  std::shared_ptr<QSqlQuery> q;
  if (it != prepared_.end() && !it->query->isActive()) {
    if (it->params != params.size())
      throw DbError(QString("the statement takes %1 values, not %2: %3")
                        .arg(it->params)
                        .arg(params.size())
                        .arg(sql));
    q = it->query;
  } else {
    q = std::make_shared<QSqlQuery>(connection());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) throw DbError(error_text(q->lastError()));
    // A text still being read (a nested run) gets a statement of its own.
    if (it == prepared_.end()) prepared_.insert(sql, Prepared{q, params.size()});
  }
  StatementRun run(q);
  for (int i = 0; i < params.size(); ++i) q->bindValue(i, params[i]);
  if (!q->exec()) throw DbError(error_text(q->lastError()));
  return run;
}

void DataModule::execute_direct(const QString& sql) {
  if (!is_connected()) throw DbError("not connected to the database");
  // Schema changes may change what a prepared statement returns.
  prepared_.clear();
  ++statement_count_;
  QSqlQuery q(connection());
  if (!q.exec(sql)) throw DbError(error_text(q.lastError()));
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

void DataModule::run_select(DatasetName ds, const QString& sql, const QVariantList& params) {
  run(ds, sql, params, true);
}

void DataModule::run_exec(DatasetName ds, const QString& sql, const QVariantList& params) {
  run(ds, sql, params, false);
}

qint64 DataModule::unique_key(int series, int kind, int step) {
  const StatementRun run = execute_prepared(
      "INSERT INTO academic.unique_key AS k (key_series, key_kind, last_key) VALUES (?, ?, ?) "
      "ON CONFLICT (key_series, key_kind) DO UPDATE SET last_key = k.last_key + excluded.last_key "
      "RETURNING last_key",
      {series, kind, step});
  if (!run.query().next()) throw DbError("the key issuer returned no key");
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
  Transaction t(*this);
  work(t);
  t.commit();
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
