#include "ui/grid_order.h"

#include <QStringList>
#include <QVariantList>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/transaction.h"
#include "ui/dialogs.h"
#include "ui/grid.h"

namespace grid_order {
namespace {
void swap_rows(Grid& grid, int a, int b) {
  for (int col = 1; col < grid.col_count(); ++col) {
    const QString text = grid.cell(col, a);
    grid.set_cell(col, a, grid.cell(col, b));
    grid.set_cell(col, b, text);
  }
}

qlonglong row_key(const Grid& grid, int key_column, int row) {
  bool ok = false;
  const qlonglong key = grid.cell(key_column, row).trimmed().toLongLong(&ok);
  if (!ok)
    throw DbError(QString("第 %1 列的代碼『%2』不是數字，順序未存檔!!")
                      .arg(row)
                      .arg(grid.cell(key_column, row)));
  return key;
}
}  // namespace

bool may_move(Dialogs& dialogs, const QString& found) {
  if (found != QStringLiteral("false")) return true;
  dialogs.message(nothing_to_move);
  return false;
}

void move_up(Grid& grid) {
  const int r = grid.current_row();
  if (r <= 1) return;
  swap_rows(grid, r, r - 1);
  grid.set_current_row(r - 1);
}

void move_down(Grid& grid) {
  const int r = grid.current_row();
  if (r == 0 || r >= grid.row_count() - 1) return;
  swap_rows(grid, r, r + 1);
  grid.set_current_row(r + 1);
}

void save(DataModule& dm, const Grid& grid, const Target& target) {
  const int rows = grid.row_count() - 1;
  if (rows <= 0) return;
  // One (key, sequence) pair per grid row; the count of placeholders follows
  // the rows, every value is bound.
  QStringList pairs;
  QVariantList params;
  for (int row = 1; row <= rows; ++row) {
    pairs << QStringLiteral("(CAST(? AS integer), CAST(? AS integer))");
    params << row_key(grid, target.grid_key_column, row) << row * 10;
  }
  const QString sql =
      QString(
          "UPDATE %1 AS t SET %2 = v.column2 FROM (VALUES %3) AS v "
          "WHERE t.%4 = v.column1")
          .arg(target.table, target.seq_column, pairs.join(", "), target.key_column);
  dm.run_transaction([&](Transaction& t) {
    const qint64 changed = t.exec(sql, params);
    if (changed != rows)
      throw DbError(QString("清單有 %1 列，資料庫中對應 %2 筆，順序未存檔；請重新取出資料!!")
                        .arg(rows)
                        .arg(changed));
  });
}
}  // namespace grid_order
