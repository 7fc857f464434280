#include "ui/grid.h"

#include <QHeaderView>

Grid::Grid(const QString& object_name, const QStringList& headers, QWidget* parent)
    : QTableWidget(2, static_cast<int>(headers.size()), parent), headers_(headers) {
  setObjectName(object_name);
  horizontalHeader()->setVisible(false);
  verticalHeader()->setVisible(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  write_headers();
  connect(this, &QTableWidget::cellClicked, this,
          [this](int row, int col) { emit click_cell(row, col); });
  connect(this, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int col) { emit dbl_click_cell(row, col); });
}

void Grid::clear_cells() {
  for (int row = 0; row < rowCount(); ++row)
    for (int col = 0; col < columnCount(); ++col) set_cell(col, row, QString());
}

void Grid::write_headers() {
  for (int col = 0; col < headers_.size(); ++col) set_cell(col, 0, headers_[col]);
  style_header_row();
}

void Grid::set_row_count(int rows) {
  setRowCount(qMax(rows, 1));
  style_header_row();
}

QString Grid::cell(int col, int row) const {
  const QTableWidgetItem* it = item(row, col);
  return it ? it->text() : QString();
}

void Grid::set_cell(int col, int row, const QString& text) {
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return;
  QTableWidgetItem* it = item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    setItem(row, col, it);
  }
  it->setText(text);
}

int Grid::current_row() const {
  return qMax(currentRow(), 0);
}

void Grid::set_current_row(int row) {
  if (row < 0 || row >= rowCount()) return;
  setCurrentCell(row, qMax(currentColumn(), 0));
}

void Grid::fit_columns() {
  resizeColumnsToContents();
}

void Grid::style_header_row() {
  if (rowCount() == 0) return;
  for (int col = 0; col < columnCount(); ++col) {
    QTableWidgetItem* it = item(0, col);
    if (!it) {
      it = new QTableWidgetItem;
      setItem(0, col, it);
    }
    it->setBackground(palette().button());
    QFont f = it->font();
    f.setBold(true);
    it->setFont(f);
  }
}
