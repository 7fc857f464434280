#pragma once

#include <QList>

class DataModule;

// Saves the order of a list: the keys in their new order get 10, 20, 30 ...
// in one statement, of one text whatever their number. Every key must match
// exactly one stored row, or nothing is saved (DbError).
class OrderStore {
 public:
  explicit OrderStore(DataModule& dm) : dm_(dm) {}

  void save_program_order(const QList<qlonglong>& program_ids);
  void save_line_order(const QList<qlonglong>& line_idents);

 private:
  struct Target {
    const char* table;
    const char* seq_column;
    const char* key_column;
  };
  void save(const Target& target, const QList<qlonglong>& keys);

  DataModule& dm_;
};
