#include "datamodule/transaction.h"

#include <QSqlError>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"

Transaction::Transaction(DataModule& dm) : dm_(dm) {
  if (dm_.in_transaction_) throw DbError("a transaction is already running");
  ++dm_.statement_count_;
  if (!dm_.connection().transaction()) throw DbError("could not begin a transaction");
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

qint64 Transaction::unique_key(int series, int kind, int step) {
  return dm_.unique_key(series, kind, step);
}

void Transaction::commit() {
  ++dm_.statement_count_;
  if (!dm_.connection().commit()) {
    const QString text = dm_.connection().lastError().text();
    throw DbError(text.isEmpty() ? QString("commit failed") : text);
  }
  done_ = true;
  dm_.in_transaction_ = false;
}
