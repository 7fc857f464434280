#pragma once

#include <QEventLoop>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "datamodule/connect_failure.h"
#include "datamodule/dataset.h"
#include "datamodule/db_error.h"
#include "datamodule/secret.h"
#include "datamodule/settings.h"

class QSqlError;
class Transaction;
struct PendingProbe;

// Whether opening a database requires its schema to be at this program's
// version (the client, and every tool command that reads or writes rules), or
// takes any version (the commands that upgrade, back up and restore it).
enum class SchemaCheck { current, any };

// One run of a prepared statement: its rows are read through query(), and it
// is finished (rows and locks released, ready for the next run) when it goes.
class StatementRun {
 public:
  explicit StatementRun(std::shared_ptr<QSqlQuery> query, std::shared_ptr<void> open = {})
      : query_(std::move(query)), open_(std::move(open)) {}
  ~StatementRun() {
    if (query_) query_->finish();
  }
  StatementRun(StatementRun&&) = default;
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;
  QSqlQuery& query() const { return *query_; }

 private:
  std::shared_ptr<QSqlQuery> query_;
  std::shared_ptr<void> open_;  // counts the runs still being read
};

// The rows of one select, read as they come: for stores that turn every row
// into a value at once and so need no copy of the row set.
class RowReader {
 public:
  explicit RowReader(StatementRun run);
  bool next() { return run_.query().next(); }
  // A column's index (in any letter case), looked up once before the loop; a
  // column the select does not have raises DbError.
  int column(const QString& name) const;
  // The current row's value as value_text, value_number and value_integer make it.
  QString text(int column) const { return value_text(run_.query().value(column)); }
  double number(int column) const { return value_number(run_.query().value(column)); }
  qint64 integer(int column) const { return value_integer(run_.query().value(column)); }

 private:
  StatementRun run_;
  QSqlRecord columns_;  // the select's column names, read once
};

// The data module: the one connection of the run, the named datasets and the
// operations every screen runs its statements through. Every value travels as a
// bound parameter; a refused statement raises DbError with the engine's text.
class DataModule {
 public:
  explicit DataModule(Settings settings);
  ~DataModule();
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;

  const Settings& settings() const { return settings_; }

  // True at creation and at the start of each connect; false once the database
  // has refused the credentials. After a failed connect it tells a refusal
  // (false) from a database that could not be reached (true).
  bool login_verified = true;

  // Opens a new connection with the user's own credentials, closing any previous
  // one first. False at once when the credentials are refused, false after about
  // two seconds when the server does not answer, true when statements can run.
  // Keeps the window responsive while it waits. A database whose schema is not
  // at this program's version is closed again unchanged and raises DbError
  // with the text that says what to do.
  //
  // The credentials stay in memory for the session (never written or logged;
  // the password as one copy of its own): when the connection is lost, the
  // first statement of the next user action outside a transaction opens it
  // again with them, one try per action; a failed try leaves the lost
  // connection's message. close_connection wipes them.
  bool connect_server(const QString& account, const QString& password);
  // Why the last connect_server failed.
  const ConnectFailure& connect_failure() const { return failure_; }
  // The sign-in went no further than the connection: nothing to reconnect
  // for, so the password goes now (the connection stays).
  void forget_sign_in_password();
  // Closes the connection and wipes the session's credentials (logout, exit).
  void close_connection();
  bool is_connected() const;
  // The account the change history records for this connection's writes: the
  // one signed in, or for the administration tool its login. On PostgreSQL
  // the server takes the session's role instead.
  const QString& history_account() const { return history_account_; }
  // Throws the connection's own message while no statement can be sent (not
  // connected, or found lost): for a step that reads what an earlier load left
  // on a screen before it sends anything.
  // It never reconnects: what is on the screen may be what a load that failed
  // for the loss left there.
  void require_usable() const;

  // Opens the configured database for the administration tool: the embedded
  // files are created when `create` is set; the server connection takes its
  // credentials from libpq's environment. Throws DbError. Unless `create` is
  // set or `check` is any, a schema of another version is refused as by
  // connect_server.
  void open_for_admin(bool create, SchemaCheck check = SchemaCheck::current);
  // The schema version stored in the database; DbError with a plain text when
  // the database holds no readable version record.
  int stored_schema_version();
  // The embedded database files that the settings point to but do not exist
  // (empty on the server backend).
  static QStringList missing_embedded_files(const Settings& settings);

  // Query runner. Each run replaces the dataset's previous statement and rows.
  void run_select(DatasetName ds, const QString& sql, const QVariantList& params = {});
  void run_exec(DatasetName ds, const QString& sql, const QVariantList& params = {});
  // A select whose rows are read one by one and not kept: the dataset is left
  // empty, the statement is its last one all the same.
  RowReader read_rows(DatasetName ds, const QString& sql, const QVariantList& params = {});
  int record_count(DatasetName ds) const { return dataset(ds).record_count(); }
  QString field_text(DatasetName ds, const QString& column) const {
    return dataset(ds).field_text(column);
  }
  qint64 field_int(DatasetName ds, const QString& column) const {
    return dataset(ds).field_int(column);
  }
  double field_float(DatasetName ds, const QString& column) const {
    return dataset(ds).field_float(column);
  }
  void first_row(DatasetName ds) { dataset(ds).first_row(); }
  void next_row(DatasetName ds) { dataset(ds).next_row(); }
  bool at_end(DatasetName ds) const { return dataset(ds).at_end(); }
  // Rows changed by the last run_exec on the dataset.
  qint64 rows_affected(DatasetName ds) const { return rows_affected_[static_cast<int>(ds)]; }
  const Dataset& dataset(DatasetName ds) const { return datasets_[static_cast<int>(ds)]; }
  Dataset& dataset(DatasetName ds) { return datasets_[static_cast<int>(ds)]; }
  // The text and values last run on the dataset, so that a benchmark can time
  // the bare statement beside the action that ran it.
  struct Statement {
    QString sql;
    QVariantList params;
  };
  const Statement& last_statement(DatasetName ds) const {
    return last_statements_[static_cast<int>(ds)];
  }

  // The key issuer: for the same series and kind every call returns a key no
  // earlier call returned, also to concurrent callers (one atomic statement).
  // A step above 1 reserves that many keys: the returned key and the step - 1
  // keys below it. Take keys before the transaction that uses them: the call
  // commits on its own, and a gap left by a rolled-back save is harmless.
  qint64 unique_key(int series, int kind, int step = 1);
  // The same for identifiers of one rule year (year × 10000000 + key): the
  // keys also lie past every identifier of that year already stored in the
  // series' table, so a counter left behind them moves on instead of jamming.
  qint64 unique_key_for_year(int series, int kind, qint64 rule_year, int step = 1);
  // An identifier is the rule year times this plus an issued key.
  static constexpr qint64 year_factor = 10000000;
  // The role rows of a person, column role_name, in the order they were assigned.
  void run_role_query(DatasetName ds, int ver_ident, qint64 user_ident);

  // Runs `work` as one transaction: committed when it returns, rolled back and
  // the error passed on when anything in it throws. A deadlock or serialization
  // failure rolls back and runs `work` once more before it is reported.
  void run_transaction(const std::function<void(Transaction&)>& work);
  // Appended to a select in a transaction, locks the rows it reads until the
  // end of the transaction (shared: against changes only). Empty on the
  // embedded database, where a writer holds the whole file.
  QString row_lock(bool shared = false) const;
  // A statement that makes numbering within one key wait for the others in the
  // same transaction (parameters: a number for the kind, a text for the key);
  // empty where the engine has one writer at a time.
  QString numbering_lock() const;
  // Joins the rows of `table`, named `alias`, that meet `condition` to each row
  // of the tables before it, looked up for each of those rows in turn whatever
  // statistics the planner has (or lacks): SQLite keeps the order of a CROSS
  // JOIN, PostgreSQL does not flatten a lateral subquery with an OFFSET.
  QString lookup_join(const QString& table, const QString& alias, const QString& condition) const;
  // A list of integers bound as one value (integer_list_value) read as a table
  // named `alias` of (position, number), positions from 1: the statement's
  // text stays the same whatever the list's length.
  QString integer_list(const QString& alias) const;
  static QVariant integer_list_value(const QList<qlonglong>& numbers);

  // Statements sent since creation or the last reset (selects, changes,
  // transaction begin and end, ATTACH and pragmas, the sign-in's probe
  // connection).
  qint64 statement_count() const { return statement_count_; }
  void reset_statement_count() { statement_count_ = 0; }

  // Low-level form used by the schema installer and one-off work: prepares,
  // binds and executes one statement on the connection. Throws DbError; a text
  // holding U+0000 is refused before anything is sent. Once the connection is
  // found lost, every statement fails at once until the next sign-in.
  QSqlQuery execute(const QString& sql, const QVariantList& params = {});
  // The same with the statement prepared once per text on the connection and
  // run again with new values (on PostgreSQL one round trip per run). At most
  // prepared_limit texts stay prepared, the least recently run ones go first:
  // on PostgreSQL the server holds each for the connection's lifetime, and a
  // client stays open for weeks.
  StatementRun execute_prepared(const QString& sql, const QVariantList& params = {});
  static constexpr qsizetype prepared_limit = 128;
  // Brings the planner's statistics of every table up to date after bulk changes.
  void update_statistics();
  // The same for the named tables only (schema.table, the client's own names):
  // after bulk work on a few tables, without sampling every other table anew.
  void update_table_statistics(const QStringList& tables);
  // Runs a text without parameters as it stands (DDL; PostgreSQL refuses to
  // prepare it).
  void execute_direct(const QString& sql);
  QSqlDatabase connection() const;

 private:
  friend class Transaction;
  void open_sqlite(bool create);
  // The pragmas of an embedded connection, once it is known to be used.
  void tune_sqlite(bool create);
  // Closes the connection, unchanged, and throws unless the schema is current.
  void require_current_schema();
  // A text without parameters sent as it stands, leaving the prepared
  // statements be (transaction control that the server will not prepare).
  void execute_plain(const QString& sql);
  void analyse_tables_lacking_statistics();
  // Opens the session's connection (schema checked, history account set):
  // nothing when it is open, else why not. `events` are processed while it waits.
  std::optional<ConnectFailure> open_session(const QString& account, const Secret& password,
                                             QEventLoop::ProcessEventsFlags events);
  std::optional<ConnectFailure> connect_postgres(const QString& account, const Secret& password,
                                                 QEventLoop::ProcessEventsFlags events);
  std::optional<ConnectFailure> connect_embedded(const QString& account, const Secret& password,
                                                 QEventLoop::ProcessEventsFlags events);
  // Opens the Qt connection; false with the driver's text in `refusal`.
  bool open_postgres_connection(const QString& account, const Secret& password, QString& refusal);
  // The sign-in's try with libpq: nothing when it got in, else why not.
  std::optional<ConnectFailure> try_connect(const QString& account, const Secret& password,
                                            QEventLoop::ProcessEventsFlags events);
  // Closes the connection, keeping the session's credentials.
  void drop_connection();
  // The server has closed the connection while it was idle (PostgreSQL).
  bool server_hung_up();
  void note_lost(const QString& detail);
  // One try to open the lost connection again with the session's credentials.
  void reconnect();
  // Notes and logs a failed connect step.
  void refuse_sign_in(const QString& account, ConnectCause cause, const QString& detail);
  // The configured database, as messages and the log name it.
  QString where() const;
  bool verify_embedded_password(const QString& account, const Secret& password,
                                QEventLoop::ProcessEventsFlags events);
  // signed_in: a sign-in's session, with the lock and statement timeouts. The
  // password is given to open(), never kept in the QSqlDatabase.
  QSqlDatabase make_postgres(const QString& connection_name, const QString& account,
                             bool signed_in = true) const;
  void run(DatasetName ds, const QString& sql, const QVariantList& params, bool keep_rows);
  // The DbError for a failed statement or transaction step: a refused right,
  // a lost connection and a deadlock each get their plain message.
  DbError failure(const QSqlError& e);
  bool connection_alive();
  void join_finished_probes();
  qint64 issue_key(int series, int kind, std::optional<qint64> rule_year, int step);
  // Throws unless statements may be sent: connected, and not found lost (or
  // opened again).
  void check_usable();
  // check_usable, and refuses values that no engine stores faithfully.
  void check_values(const QVariantList& params);

  Settings settings_;
  QString connection_name_;
  std::array<Dataset, dataset_count> datasets_;
  std::array<qint64, dataset_count> rows_affected_{};
  std::array<Statement, dataset_count> last_statements_;
  qint64 statement_count_ = 0;
  bool in_transaction_ = false;
  bool connection_lost_ = false;
  // The session's credentials, for a reconnect.
  QString held_account_;
  Secret held_password_;
  bool reconnect_tried_ = false;  // in this user action
  bool reconnecting_ = false;
  bool waiting_ = false;                 // processing window events while a connect waits
  std::unique_ptr<QObject> action_end_;  // ends an action's try once events run again
  void* pg_handle_ = nullptr;            // libpq's connection under the Qt one
  std::shared_ptr<int> open_runs_ = std::make_shared<int>(0);  // one holder per run being read
  // Whether closing may write statistics: not on a connection that was refused.
  bool optimize_on_close_ = false;
  ConnectFailure failure_;
  std::vector<std::shared_ptr<PendingProbe>> probes_;
  struct Prepared {
    std::shared_ptr<QSqlQuery> query;
    qsizetype params;
    quint64 last_use;
  };
  void forget_least_used_statement();
  QHash<QString, Prepared> prepared_;
  quint64 prepared_uses_ = 0;
  // Read by the embedded connection's SQL function cuili_account().
  QString history_account_;
  QByteArray history_account_utf8_;
  void set_history_account(const QString& account);
};
