#pragma once

#include <QFont>
#include <QHash>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

// A list grid addressed as cells by column and row. Row 0 is the header (a
// real table header: it stays in place when the rows scroll and can never be
// selected); data rows start at 1, so a grid that shows nothing has a row
// count of 1 or 2 (one empty row) as its screen decides.
//
// The cells are plain texts held by the grid's own model: a load hands over
// its rows in one piece and the view is told once.
class Grid : public QTableView {
  Q_OBJECT
 public:
  Grid(const QString& object_name, const QStringList& headers, QWidget* parent);

  const QStringList& headers() const { return headers_; }
  // Empties every cell, the header's texts included.
  void clear_cells();
  // Writes the header texts back into the header.
  void write_headers();
  // Data rows plus the header row.
  int row_count() const;
  void set_row_count(int rows);
  int col_count() const { return static_cast<int>(headers_.size()); }
  QString cell(int col, int row) const;
  void set_cell(int col, int row, const QString& text);
  // Makes the data rows these texts (one per column from column 0; missing
  // ones are empty), as set_cell would one by one, but telling the view once.
  // The current row stays where it was when the grid still has it.
  void set_rows(const QList<QStringList>& rows);
  // The row last clicked or moved to; 0 when no data row is chosen.
  int current_row() const;
  // Row 0 chooses no data row.
  void set_current_row(int row);
  // Highlights the first data row whose cell in `col` holds `text`, so that
  // the highlighted row is the one an editor shows; none when no row holds it.
  void select_row_with(int col, const QString& text);
  // Widens every column to its longest text (of the header and the first
  // `fit_rows` rows; late texts not filled yet count as empty).
  void fit_columns();
  static constexpr int fit_rows = 50;
  // Colours of the header.
  void set_header_colors(const QColor& background, const QColor& text);

  // A column whose texts a load leaves out, to be filled only for the rows
  // someone reads (cell()) or sees: `fill` gets such data rows (from 1), in
  // blocks around the row read or the rows on screen, and writes their texts
  // with set_late_texts(); a row it leaves out stays empty. For the rows on
  // screen it runs from the event loop, so it reports its own errors.
  void set_late_column(int col, std::function<void(const QList<int>& rows)> fill);
  // Whether the late column of this data row still waits for its text.
  bool late_pending(int row) const;
  // Texts of the late column for these data rows, telling the view once.
  void set_late_texts(const QList<int>& rows, const QStringList& texts);
  // Data rows that the grid's height shows at once, at least a few.
  int rows_per_screen() const;
  // The rows a fill is given at most at once.
  static constexpr int late_block = 64;

 signals:
  // A mouse click on a cell, or a move of the current row by the keys (arrows,
  // page keys, Home, End): the row the user sees highlighted is the row chosen.
  void click_cell(int row, int col);
  // A double click, or Enter on the current row.
  void dbl_click_cell(int row, int col);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Home and End go to the first and the last row: the grid chooses rows, not cells.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  class Model;
  class Delegate;

  // Fills the late column of these rows, marked as asked for first, so
  // that a fill that fails or leaves rows out is never asked again for them.
  void fill_late(const QList<int>& rows) const;
  // The pending rows from `row` on (then before it), up to a block.
  QList<int> late_block_around(int row) const;
  // The pending rows on screen and beside them, up to a block and more
  // when the screen shows more.
  QList<int> late_rows_shown();
  void schedule_late_fill();

  QStringList headers_;
  Model* model_;
  std::function<void(const QList<int>&)> late_fill_;
  bool late_fill_scheduled_ = false;
  // Widths of texts already measured, in the font they were measured in.
  QHash<QString, int> text_widths_;
  QHash<QString, int> header_widths_;  // a header section's width by its text
  QFont widths_font_;
};
