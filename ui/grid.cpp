#include "ui/grid.h"

#include <QHeaderView>

Grid::Grid(const QString& object_name, const QStringList& headers, QWidget* parent)
    : QTableWidget(1, static_cast<int>(headers.size()), parent), headers_(headers) {
  setObjectName(object_name);
  verticalHeader()->setVisible(false);
  // Rows as tall as a line of text needs, so that a screenful shows many.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Fitting the columns looks at a screenful of rows, not at every row.
  horizontalHeader()->setResizeContentsPrecision(50);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAlternatingRowColors(true);
  write_headers();
  connect(this, &QTableWidget::cellClicked, this,
          [this](int row, int col) { emit click_cell(row + 1, col); });
  connect(this, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int col) { emit dbl_click_cell(row + 1, col); });
}

void Grid::clear_cells() {
  setHorizontalHeaderLabels(QStringList(columnCount(), QString()));
  for (int row = 0; row < rowCount(); ++row)
    for (int col = 0; col < columnCount(); ++col)
      if (QTableWidgetItem* it = item(row, col)) it->setText(QString());
}

void Grid::write_headers() {
  setHorizontalHeaderLabels(headers_);
}

void Grid::set_row_count(int rows) {
  setRowCount(qMax(rows - 1, 0));
}

QString Grid::cell(int col, int row) const {
  if (row == 0) {
    const QTableWidgetItem* h = horizontalHeaderItem(col);
    return h ? h->text() : QString();
  }
  const QTableWidgetItem* it = item(row - 1, col);
  return it ? it->text() : QString();
}

void Grid::set_cell(int col, int row, const QString& text) {
  if (row < 0 || col < 0 || row >= row_count() || col >= columnCount()) return;
  if (row == 0) {
    QTableWidgetItem* h = horizontalHeaderItem(col);
    if (!h) {
      h = new QTableWidgetItem;
      setHorizontalHeaderItem(col, h);
    }
    h->setText(text);
    return;
  }
  QTableWidgetItem* it = item(row - 1, col);
  if (!it) {
    if (text.isEmpty()) return;  // an empty cell needs no item
    it = new QTableWidgetItem;
    setItem(row - 1, col, it);
  }
  it->setText(text);
}

int Grid::current_row() const {
  return currentRow() < 0 ? 0 : currentRow() + 1;
}

void Grid::set_current_row(int row) {
  if (row < 0 || row >= row_count()) return;
  if (row == 0) {
    setCurrentCell(-1, -1);  // no data row chosen
    return;
  }
  setCurrentCell(row - 1, qMax(currentColumn(), 0));
}

void Grid::select_row_with(int col, const QString& text) {
  for (int row = 1; row < row_count(); ++row)
    if (cell(col, row) == text) {
      set_current_row(row);
      return;
    }
  set_current_row(0);
}

void Grid::fit_columns() {
  resizeColumnsToContents();
}

void Grid::set_header_colors(const QColor& background, const QColor& text) {
  horizontalHeader()->setStyleSheet(QString("QHeaderView::section { background-color: %1; "
                                            "color: %2; font-weight: bold; }")
                                        .arg(background.name(), text.name()));
}
