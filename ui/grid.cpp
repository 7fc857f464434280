#include "ui/grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>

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

void Grid::changed_all() {
  if (rowCount() > 0 && columnCount() > 0)
    emit model()->dataChanged(model()->index(0, 0),
                              model()->index(rowCount() - 1, columnCount() - 1));
}

void Grid::clear_cells() {
  setHorizontalHeaderLabels(QStringList(columnCount(), QString()));
  {
    // One notice for the whole grid instead of one per cell.
    const QSignalBlocker quiet(model());
    for (int row = 0; row < rowCount(); ++row)
      for (int col = 0; col < columnCount(); ++col)
        if (QTableWidgetItem* it = item(row, col)) it->setText(QString());
  }
  changed_all();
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

void Grid::set_rows(const QList<QStringList>& rows) {
  setRowCount(static_cast<int>(rows.size()));
  {
    const QSignalBlocker quiet(model());
    for (int row = 0; row < rowCount(); ++row) {
      const QStringList& texts = rows[row];
      for (int col = 0; col < columnCount(); ++col) {
        const QString text = col < texts.size() ? texts[col] : QString();
        if (QTableWidgetItem* it = item(row, col))
          it->setText(text);
        else if (!text.isEmpty())  // an empty cell needs no item
          setItem(row, col, new QTableWidgetItem(text));
      }
    }
  }
  changed_all();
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
  // The texts' own widths in the grid's font, over the header and the first
  // rows (a screenful and more): asking every cell for its size hint through
  // the style would lay each one out.
  constexpr int sample_rows = 50;
  const QFontMetrics metrics(font());
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                     (showGrid() ? 1 : 0);
  const int rows = qMin(rowCount(), sample_rows);
  for (int col = 0; col < columnCount(); ++col) {
    int width = horizontalHeader()->sectionSizeHint(col);
    for (int row = 0; row < rows; ++row)
      if (const QTableWidgetItem* it = item(row, col))
        width = qMax(width, metrics.horizontalAdvance(it->text()) + margin);
    setColumnWidth(col, width);
  }
}

void Grid::set_header_colors(const QColor& background, const QColor& text) {
  horizontalHeader()->setStyleSheet(QString("QHeaderView::section { background-color: %1; "
                                            "color: %2; font-weight: bold; }")
                                        .arg(background.name(), text.name()));
}
