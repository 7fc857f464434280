#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class DataModule;

enum class RowCheck { any, exactly_one };

// All-or-nothing work on the data module's connection. Rolls back on
// destruction unless committed, so an exception or early return never leaves a
// transaction open.
class Transaction {
 public:
  explicit Transaction(DataModule& dm);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Runs one change; with RowCheck::exactly_one anything but one affected row
  // raises DbError (and so rolls the whole transaction back).
  qint64 exec(const QString& sql, const QVariantList& params = {}, RowCheck check = RowCheck::any);
  // The first column of the first row of a select or a RETURNING clause; a
  // null value when there is no row.
  QVariant select_value(const QString& sql, const QVariantList& params = {});
  // Runs `work` as a part of the transaction that can fail alone: when it
  // throws, its changes are undone, the error is passed on, and the
  // transaction may go on with other parts (a savepoint).
  void run_part(const std::function<void()>& work);
  void commit();

 private:
  DataModule& dm_;
  bool done_ = false;
};
