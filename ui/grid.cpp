#include "ui/grid.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QStyledItemDelegate>

#include "ui/plain_header.h"

namespace {
// Runs `work` from the event loop, once however often it is asked for before
// then; `queued` (a member of `context`) tells whether it is asked for. The
// call is dropped with `context`.
template <typename Work>
void post_once(QObject* context, bool& queued, Work work) {
  if (queued) return;
  queued = true;
  QMetaObject::invokeMethod(
      context,
      [&queued, work] {
        queued = false;
        work();
      },
      Qt::QueuedConnection);
}
}  // namespace

// The texts of the header and of the data rows. A row holds its texts from
// column 0 on; the cells after its last text are empty. The late column of a
// row that still waits for its text shows empty and tells `wanted`.
class Grid::Model : public QAbstractTableModel {
 public:
  Model(int columns, QObject* parent) : QAbstractTableModel(parent), columns_(columns) {}

  void set_late_column(int col, std::function<void()> wanted) {
    late_col_ = col;
    late_wanted_ = std::move(wanted);
  }
  int late_column() const { return late_col_; }
  bool pending(int row) const { return pending_[row]; }
  // The rows' fill is under way: they wait no longer, whatever it brings.
  void set_asked(const QList<int>& rows) {
    for (int row : rows) pending_[row] = false;
  }
  void set_late_texts(const QList<int>& rows, const QStringList& texts) {
    int first = rowCount(), last = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const int row = rows[i];
      pending_[row] = false;
      QStringList& r = rows_[row];
      if (r.size() <= late_col_) r.resize(late_col_ + 1);
      r[late_col_] = texts.value(i);
      first = qMin(first, row);
      last = qMax(last, row);
    }
    if (last >= 0) emit dataChanged(index(first, late_col_), index(last, late_col_));
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : columns_;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    if (index.column() == late_col_ && pending_[index.row()]) {
      late_wanted_();
      return QString();
    }
    return rows_[index.row()].value(index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return header_.value(section);
  }

  QString text(int row, int col) const { return rows_[row].value(col); }
  void set_text(int row, int col, const QString& text) {
    if (col == late_col_) pending_[row] = false;
    QStringList& r = rows_[row];
    if (r.size() <= col) {
      if (text.isEmpty()) return;  // already empty
      r.resize(col + 1);
    }
    r[col] = text;
    emit dataChanged(index(row, col), index(row, col));
  }
  QString header_text(int col) const { return header_.value(col); }
  void set_header(const QStringList& texts) {
    header_ = texts;
    tell_header();
  }
  void set_header_text(int col, const QString& text) {
    if (header_.size() <= col) header_.resize(col + 1);
    header_[col] = text;
    tell_header();
  }

  // Grows or shrinks to `count` rows, the new ones empty. Rows are inserted
  // and removed at the end, so the view keeps its current row where it can.
  void set_row_count(int count) {
    const int now = rowCount();
    if (count > now) {
      beginInsertRows({}, now, count - 1);
      rows_.resize(count);
      pending_.resize(count, false);
      endInsertRows();
    } else if (count < now) {
      beginRemoveRows({}, count, now - 1);
      rows_.resize(count);
      pending_.resize(count);
      endRemoveRows();
    }
  }
  // Every row of a late column waits for its text again.
  void set_rows(const QList<QStringList>& rows) {
    set_row_count(static_cast<int>(rows.size()));
    rows_ = rows;
    pending_.assign(rows_.size(), late_col_ >= 0);
    all_changed();
  }
  void clear_rows() {
    for (QStringList& r : rows_) r.clear();
    pending_.assign(rows_.size(), false);
    all_changed();
  }
  const QList<QStringList>& rows() const { return rows_; }

 private:
  void all_changed() {
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columns_ - 1));
  }
  // A load empties the header and writes it again: the view hears of the
  // header once the action is over, and only when it differs from what the
  // view was told last, so that reloading the same header repaints nothing.
  void tell_header() {
    post_once(this, header_queued_, [this] {
      if (header_ == told_header_) return;
      told_header_ = header_;
      emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    });
  }

  int columns_;
  QStringList header_, told_header_;
  bool header_queued_ = false;
  QList<QStringList> rows_;
  int late_col_ = -1;
  std::function<void()> late_wanted_;
  std::vector<char> pending_;  // per row: the late column waits for its text
};

// Paints a one-line text cell as the style's own item delegate does, but
// draws the text from a shape made once per text: a screenful of cells is
// repainted after every load and every click, and laying each text out anew
// through the style costs more than the load. A text too wide for its column
// is cut as the style cuts it. A selected cell has the style paint its
// background first. Cells that need more (the focus frame, several lines) go
// through the style as before.
class Grid::Delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QString text = index.data().toString();
    const QWidget* widget = option.widget;
    const bool selected = option.state & QStyle::State_Selected;
    // An empty cell off the selected row shows the row's own background.
    if (text.isEmpty() && !selected) return;
    const bool own = widget && !(option.state & QStyle::State_HasFocus) && !text.contains(u'\n');
    if (!own) return QStyledItemDelegate::paint(painter, option, index);
    const QStyle* style = widget->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect text_rect = option.rect.adjusted(margin, 0, -margin, 0);
    QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
      group = QPalette::Inactive;
    if (selected) {
      QStyleOptionViewItem background = option;
      initStyleOption(&background, index);
      style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
      if (text.isEmpty()) return;
    }
    const QStaticText* shape = shape_of(text, option.font, text_rect.width());
    painter->save();
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const qreal top = text_rect.top() + (text_rect.height() - shape->size().height()) / 2;
    painter->drawStaticText(QPointF(text_rect.left(), top), *shape);
    painter->restore();
  }

 private:
  struct Shapes {
    QStaticText whole;
    // The text cut to the width it was last drawn in, as the style cuts it.
    int elided_width = -1;
    QStaticText elided;
  };

  // The shape of `text` as it fits into `width`.
  const QStaticText* shape_of(const QString& text, const QFont& font, int width) const {
    // Loads of one grid repeat most texts (credits, types, the same subjects
    // after every save); the shapes are kept for a bounded number of them.
    if (font != shapes_font_ || shapes_.size() > 20000) {
      shapes_.clear();
      shapes_font_ = font;
    }
    auto known = shapes_.find(text);
    if (known == shapes_.end()) known = shapes_.insert(text, Shapes{prepared(text, font), -1, {}});
    Shapes& s = *known;
    if (s.whole.size().width() <= width) return &s.whole;
    if (s.elided_width != width) {
      s.elided = prepared(QFontMetrics(font).elidedText(text, Qt::ElideRight, width), font);
      s.elided_width = width;
    }
    return &s.elided;
  }
  static QStaticText prepared(const QString& text, const QFont& font) {
    QStaticText shape(text);
    shape.setTextFormat(Qt::PlainText);
    shape.prepare(QTransform(), font);
    return shape;
  }

  mutable QHash<QString, Shapes> shapes_;
  mutable QFont shapes_font_;
};

namespace {
// A column header that shows no selection. Qt's header repaints every section
// that a selection spans, so a grid selecting whole rows would repaint all of
// its header on every click; this one marks no section, so it has none to
// repaint (nor a bold section to measure).
class Header : public PlainHeader {
 public:
  using PlainHeader::PlainHeader;

 protected:
  QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
};
}  // namespace

Grid::Grid(const QString& object_name, const QStringList& headers, QWidget* parent)
    : QTableView(parent),
      headers_(headers),
      model_(new Model(static_cast<int>(headers.size()), this)) {
  setObjectName(object_name);
  setHorizontalHeader(new Header(Qt::Horizontal, this));
  horizontalHeader()->setSectionsClickable(true);  // as the header Qt makes
  setModel(model_);
  setItemDelegate(new Delegate(this));
  model_->set_row_count(1);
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
  connect(this, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& i) { emit click_cell(i.row() + 1, i.column()); });
  connect(this, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& i) { emit dbl_click_cell(i.row() + 1, i.column()); });
}

void Grid::keyPressEvent(QKeyEvent* event) {
  const QModelIndex before = currentIndex();
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && before.isValid()) {
    emit dbl_click_cell(before.row() + 1, before.column());
    return;
  }
  QTableView::keyPressEvent(event);
  const QModelIndex after = currentIndex();
  if (after.isValid() && after.row() != before.row()) emit click_cell(after.row() + 1, after.column());
}

QModelIndex Grid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
  return QTableView::moveCursor(action, modifiers);
}

void Grid::clear_cells() {
  model_->set_header(QStringList(col_count(), QString()));
  model_->clear_rows();
}

void Grid::write_headers() {
  model_->set_header(headers_);
}

int Grid::row_count() const {
  return model_->rowCount() + 1;
}

void Grid::set_row_count(int rows) {
  model_->set_row_count(qMax(rows - 1, 0));
}

QString Grid::cell(int col, int row) const {
  if (row < 0 || col < 0 || row >= row_count() || col >= col_count()) return {};
  if (row == 0) return model_->header_text(col);
  if (col == model_->late_column() && late_pending(row)) fill_late(late_block_around(row));
  return model_->text(row - 1, col);
}

void Grid::set_cell(int col, int row, const QString& text) {
  if (row < 0 || col < 0 || row >= row_count() || col >= col_count()) return;
  if (row == 0)
    model_->set_header_text(col, text);
  else
    model_->set_text(row - 1, col, text);
}

void Grid::set_rows(const QList<QStringList>& rows) {
  model_->set_rows(rows);
  // The rows that the first paint after the load shows come before it.
  if (late_fill_) schedule_late_fill();
}

int Grid::current_row() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() + 1 : 0;
}

void Grid::set_current_row(int row) {
  if (row < 0 || row >= row_count()) return;
  // Row 0 is no index: the current row and the selection are cleared.
  const QModelIndex index =
      row == 0 ? QModelIndex() : model_->index(row - 1, qMax(currentIndex().column(), 0));
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Qt scrolls to a new current row only: the same row made current again
  // (the same program chosen again, after scrolling away) is brought into view here.
  if (index.isValid()) scrollTo(index);
}

void Grid::select_row_with(int col, const QString& text) {
  const QList<QStringList>& rows = model_->rows();
  for (int row = 0; row < rows.size(); ++row)
    if (rows[row].value(col) == text) {
      set_current_row(row + 1);
      return;
    }
  set_current_row(0);
}

void Grid::fit_columns() {
  // The texts' own widths in the grid's font, over the header and the first
  // rows (a screenful and more): asking every cell for its size hint through
  // the style would lay each one out.
  const QFontMetrics metrics(font());
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                     (showGrid() ? 1 : 0);
  const QList<QStringList>& rows = model_->rows();
  const int sampled = qMin(static_cast<int>(rows.size()), fit_rows);
  // A grid reloads the same texts after every save; measuring one shapes it anew.
  if (font() != widths_font_ || text_widths_.size() > 20000) {
    text_widths_.clear();
    header_widths_.clear();
    widths_font_ = font();
  }
  for (int col = 0; col < col_count(); ++col) {
    // The header's texts stay while its lines change: measured through the
    // style once, not on every load.
    int width = 0;
    if (!horizontalHeader()->isSectionHidden(col)) {
      const QString header = model_->header_text(col);
      auto known = header_widths_.constFind(header);
      if (known == header_widths_.cend())
        known = header_widths_.insert(header, horizontalHeader()->sectionSizeHint(col));
      width = *known;
    }
    for (int row = 0; row < sampled; ++row) {
      const QString text = rows[row].value(col);
      if (text.isEmpty()) continue;
      auto known = text_widths_.constFind(text);
      if (known == text_widths_.cend())
        known = text_widths_.insert(text, metrics.horizontalAdvance(text));
      width = qMax(width, *known + margin);
    }
    setColumnWidth(col, width);
  }
}

void Grid::set_header_colors(const QColor& background, const QColor& text) {
  const QString sheet = QString(
                            "QHeaderView::section { background-color: %1; "
                            "color: %2; }")
                            .arg(background.name(), text.name());
  // A style sheet set again polishes the header anew and repaints all of it.
  if (horizontalHeader()->styleSheet() == sheet) return;
  horizontalHeader()->setStyleSheet(sheet);
  header_widths_.clear();  // a sheet may pad the sections otherwise
}

// --- The late column -----------------------------------------------------------

void Grid::set_late_column(int col, std::function<void(const QList<int>& rows)> fill) {
  late_fill_ = std::move(fill);
  model_->set_late_column(col, [this] { schedule_late_fill(); });
}

bool Grid::late_pending(int row) const {
  return row >= 1 && row < row_count() && model_->pending(row - 1);
}

void Grid::set_late_texts(const QList<int>& rows, const QStringList& texts) {
  QList<int> model_rows;
  QStringList model_texts;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (rows[i] < 1 || rows[i] >= row_count()) continue;
    model_rows << rows[i] - 1;
    model_texts << texts.value(i);
  }
  model_->set_late_texts(model_rows, model_texts);
}

void Grid::fill_late(const QList<int>& rows) const {
  if (rows.isEmpty()) return;
  QList<int> model_rows;
  for (int row : rows) model_rows << row - 1;
  model_->set_asked(model_rows);
  late_fill_(rows);
}

int Grid::rows_per_screen() const {
  return qMax(viewport()->height() / qMax(verticalHeader()->defaultSectionSize(), 1) + 1, 8);
}

QList<int> Grid::late_block_around(int row) const {
  QList<int> rows;
  for (int r = row; r < row_count() && rows.size() < late_block; ++r)
    if (late_pending(r)) rows << r;
  for (int r = row - 1; r >= 1 && rows.size() < late_block; --r)
    if (late_pending(r)) rows << r;
  return rows;
}

QList<int> Grid::late_rows_shown() {
  if (!isVisible()) return {};
  // The rows' places as the next paint will have them.
  executeDelayedItemsLayout();
  const int first = rowAt(0) + 1;
  if (first < 1) return {};
  int last = rowAt(viewport()->height() - 1) + 1;
  if (last < 1) last = row_count() - 1;
  QList<int> rows;
  for (int r = first; r <= last; ++r)
    if (late_pending(r)) rows << r;
  if (rows.isEmpty()) return rows;
  // And with them the rows beside them, so that scrolling on a little finds them filled.
  for (int d = 1; rows.size() < late_block && (last + d < row_count() || first - d >= 1); ++d) {
    if (late_pending(last + d)) rows << last + d;
    if (late_pending(first - d)) rows << first - d;
  }
  return rows;
}

void Grid::schedule_late_fill() {
  // From the event loop, never from inside a paint: after a load the posted
  // call comes before the paint that the load asked for; rows that a paint
  // found waiting are painted again once they are filled.
  post_once(this, late_fill_scheduled_, [this] { fill_late(late_rows_shown()); });
}
