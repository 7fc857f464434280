/*
 * Ties one transaction to the life of an object through the data module's in_transaction_ flag:
 * the constructor sets it, and a successful commit or the destructor clears it. A second
 * transaction on the same module is refused while the flag stands. Savepoints let one part fail
 * without giving up the rest.
 */
#include "datamodule/transaction.h"

#include <QSqlError>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"

Transaction::Transaction(DataModule& dm) : dm_(dm) {
  if (dm_.in_transaction_) throw DbError("另一筆存檔尚在進行中，請稍後再試!!");
  ++dm_.statement_count_;
  dm_.check_usable();
  QSqlDatabase db = dm_.connection();
  if (!db.transaction()) throw dm_.failure(db.lastError());
  // Set only once the database has begun: a constructor that throws runs no destructor, so a flag
  // set earlier would block later transactions.
  dm_.in_transaction_ = true;
}

Transaction::~Transaction() {
  if (done_) return;
  ++dm_.statement_count_;
  dm_.connection().rollback();
  dm_.in_transaction_ = false;
}

qint64 Transaction::exec(const QString& sql, const QVariantList& params, RowCheck check) {
  qint64 rows = 0;
  {
    // The run ends with this block, so the statement is finished before the row count is judged.
    const StatementRun run = dm_.execute_prepared(sql, params);
    rows = run.query().numRowsAffected();
  }
  if (check == RowCheck::exactly_one && rows != 1)
    throw DbError(
        QString("資料已被他人異動（應異動 1 筆，實際 %1 筆），未存檔；請重新取出資料!!").arg(rows));
  return rows;
}

QVariant Transaction::select_value(const QString& sql, const QVariantList& params) {
  // Finished on return: SQLite keeps a RETURNING statement open until then.
  const StatementRun run = dm_.execute_prepared(sql, params);
  return run.query().next() ? run.query().value(0) : QVariant();
}

void Transaction::run_part(const std::function<void()>& work) {
  dm_.execute_plain("SAVEPOINT transaction_part");
  try {
    work();
  } catch (const DbError&) {
    // Undone, and the savepoint given up: the transaction is as before the part.
    dm_.execute_plain("ROLLBACK TO SAVEPOINT transaction_part");
    // ROLLBACK TO undoes the changes but keeps the savepoint itself, so it has to be released here
    // as well.
    dm_.execute_plain("RELEASE SAVEPOINT transaction_part");
    throw;
  }
  dm_.execute_plain("RELEASE SAVEPOINT transaction_part");
}

void Transaction::commit() {
  ++dm_.statement_count_;
  QSqlDatabase db = dm_.connection();
  // On failure done_ stays false, so the destructor still rolls back and clears the flag.
  if (!db.commit()) throw dm_.failure(db.lastError());
  done_ = true;
  dm_.in_transaction_ = false;
}
