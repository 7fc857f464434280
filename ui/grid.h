#pragma once

#include <QStringList>
#include <QTableWidget>

// A list grid addressed as cells by column and row. Row 0 is the header row
// (fixed, drawn like a header) and data rows start at 1, so a grid that shows
// nothing has a row count of 1 or 2 as its screen decides.
class Grid : public QTableWidget {
  Q_OBJECT
 public:
  Grid(const QString& object_name, const QStringList& headers, QWidget* parent);

  const QStringList& headers() const { return headers_; }
  // Empties every cell, the header row included.
  void clear_cells();
  // Writes the header texts into row 0.
  void write_headers();
  int row_count() const { return rowCount(); }
  void set_row_count(int rows);
  int col_count() const { return columnCount(); }
  QString cell(int col, int row) const;
  void set_cell(int col, int row, const QString& text);
  // The row last clicked or moved to; 0 when nothing else was chosen.
  int current_row() const;
  void set_current_row(int row);
  // Widens every column to its longest text.
  void fit_columns();

 signals:
  void click_cell(int row, int col);
  void dbl_click_cell(int row, int col);

 private:
  void style_header_row();

  QStringList headers_;
};
