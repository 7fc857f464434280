#pragma once

#include <QString>

class DataModule;
class Grid;

// Moving rows of a list grid and saving the order. Column 0 (the sequence
// number) stays in place while the other columns move with their row.
namespace grid_order {
// Both do nothing on the header row and at the edges; they keep the moved row current.
void move_up(Grid& grid);
void move_down(Grid& grid);
// Writes 10, 20, 30 ... by grid row in one transaction: `update_sql` takes the
// new sequence and the key (the integer in `key_column` of the row) as its two
// parameters and must change exactly one row each time, or nothing is saved.
void save(DataModule& dm, const Grid& grid, int key_column, const QString& update_sql);
}  // namespace grid_order
