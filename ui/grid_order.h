#pragma once

#include <QList>
#include <QString>

class Grid;

// Moving rows of a list grid. Column 0 (the sequence number) stays in place
// while the other columns move with their row.
namespace grid_order {
inline const QString saved = QStringLiteral("存檔成功!!");

// Both do nothing on the header row and at the edges; they keep the moved row current.
void move_up(Grid& grid);
void move_down(Grid& grid);
// The keys of the data rows in their shown order, read from `key_column`;
// a key that is no number raises DbError, so no order is saved with it.
QList<qlonglong> keys(const Grid& grid, int key_column);
}  // namespace grid_order
