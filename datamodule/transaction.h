#pragma once

#include <QString>
#include <QVariant>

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
  void commit();

 private:
  DataModule& dm_;
  bool done_ = false;
};
