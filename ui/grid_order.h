#pragma once

#include <QString>

class DataModule;
class Dialogs;
class Grid;

// Moving rows of a list grid and saving the order. Column 0 (the sequence
// number) stays in place while the other columns move with their row.
namespace grid_order {
inline const QString nothing_to_move = QStringLiteral("目前無移動科目!!");
inline const QString saved = QStringLiteral("存檔成功!!");

// Where an order is stored: the table, its sequence column, the key column
// and the grid column that holds the key.
struct Target {
  const char* table;
  const char* seq_column;
  const char* key_column;
  int grid_key_column;
};
inline constexpr Target programs{"vesk_dbase.rule_program_basic", "program_seq", "program_id", 1};
inline constexpr Target subject_lines{"vesk_dbase.rule_program_relation", "subject_seq", "ident",
                                      10};

// The guard of every order button: shows the message and answers false while
// the screen's found flag is "false".
bool may_move(Dialogs& dialogs, const QString& found);

// Both do nothing on the header row and at the edges; they keep the moved row current.
void move_up(Grid& grid);
void move_down(Grid& grid);
// Writes 10, 20, 30 ... by grid row in one statement, whatever the number of
// rows: every row of the grid must match exactly one stored row, or nothing is saved.
void save(DataModule& dm, const Grid& grid, const Target& target);
}  // namespace grid_order
