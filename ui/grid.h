#pragma once

#include <QFont>
#include <QHash>
#include <QStringList>
#include <QTableView>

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
  // Widens every column to its longest text (of the header and the first rows).
  void fit_columns();
  // Colours of the header.
  void set_header_colors(const QColor& background, const QColor& text);

 signals:
  void click_cell(int row, int col);
  void dbl_click_cell(int row, int col);

 private:
  class Model;
  class Delegate;

  QStringList headers_;
  Model* model_;
  // Widths of texts already measured, in the font they were measured in.
  QHash<QString, int> text_widths_;
  QFont widths_font_;
};
