/*
 * Reorders a list grid by exchanging the cell texts of two neighbouring data rows, and reads a key
 * column back from top to bottom so that a caller can store the new order.
 */
#include "ui/grid_order.h"

#include "datamodule/db_error.h"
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
}  // namespace

void move_up(Grid& grid) {
  const int r = grid.current_row();
  if (r <= 1) return;
  swap_rows(grid, r, r - 1);
  grid.set_current_row(r - 1);
}

void move_down(Grid& grid) {
  const int r = grid.current_row();
  // row_count() includes the header, so the last data row is row_count() - 1: with a count of 5,
  // row 4 stays.
  if (r == 0 || r >= grid.row_count() - 1) return;
  swap_rows(grid, r, r + 1);
  grid.set_current_row(r + 1);
}

QList<qlonglong> keys(const Grid& grid, int key_column) {
  QList<qlonglong> result;
  for (int row = 1; row < grid.row_count(); ++row) {
    bool ok = false;
    const qlonglong key = grid.cell(key_column, row).trimmed().toLongLong(&ok);
    if (!ok)
      throw DbError(QString("第 %1 列的代碼『%2』不是數字，順序未存檔!!")
                        .arg(row)
                        .arg(grid.cell(key_column, row)));
    result << key;
  }
  return result;
}
}  // namespace grid_order
