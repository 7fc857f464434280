#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>

#include "ui/grid.h"
#include "ui/grid_order.h"

namespace {
constexpr int late = 1;

// A grid of `count` rows whose column 1 is late: its fill writes "t<row>"
// and records every request.
struct LateGrid {
  explicit LateGrid(int count) : grid("adg_test", {"序號", "先修", "代碼"}, nullptr) {
    grid.set_late_column(late, [this](const QList<int>& rows) {
      asked << rows;
      QStringList texts;
      for (int row : rows) texts << (answer ? "t" + grid.cell(2, row) : QString());
      grid.set_late_texts(rows, texts);
    });
    load(count);
  }
  void load(int count) {
    QList<QStringList> rows;
    for (int row = 1; row <= count; ++row)
      rows << QStringList{QString::number(row * 10), QString(), QString::number(row)};
    grid.set_rows(rows);
  }
  Grid grid;
  QList<QList<int>> asked;
  bool answer = true;
};

struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    paints += e->type() == QEvent::Paint;
    return false;
  }
};
}  // namespace

// The grid's late column: texts asked for only for the rows read or shown.
class TestGrid : public QObject {
  Q_OBJECT

 private slots:
  void a_read_asks_for_one_block_from_its_row() {
    LateGrid g(200);
    QCOMPARE(g.grid.cell(2, 70), QString("70"));
    QVERIFY(g.asked.isEmpty());  // other columns ask nothing
    QCOMPARE(g.grid.cell(late, 70), QString("t70"));
    QCOMPARE(g.asked.size(), 1);
    QCOMPARE(g.asked[0].size(), Grid::late_block);
    QCOMPARE(g.asked[0].first(), 70);
    QCOMPARE(g.asked[0].last(), 70 + Grid::late_block - 1);
    QCOMPARE(g.grid.cell(late, 71), QString("t71"));
    QCOMPARE(g.asked.size(), 1);
    // Near the end the block takes the rows before it as well.
    QCOMPARE(g.grid.cell(late, 200), QString("t200"));
    QCOMPARE(g.asked[1].size(), Grid::late_block);
    QVERIFY(g.asked[1].contains(137) && !g.asked[1].contains(136));
    // A load leaves every row waiting again.
    g.load(200);
    QCOMPARE(g.grid.cell(late, 71), QString("t71"));
    QCOMPARE(g.asked.size(), 3);
  }

  void rows_a_fill_leaves_empty_are_not_asked_again() {
    LateGrid g(10);
    g.answer = false;
    QCOMPARE(g.grid.cell(late, 3), QString());
    QCOMPARE(g.grid.cell(late, 3), QString());
    QCOMPARE(g.grid.cell(late, 9), QString());
    QCOMPARE(g.asked.size(), 1);
    QVERIFY(!g.grid.late_pending(3));
  }

  void written_and_moved_texts_are_not_asked_for() {
    LateGrid g(100);
    g.grid.set_cell(late, 5, "own");
    QVERIFY(!g.grid.late_pending(5));
    g.grid.set_current_row(5);
    grid_order::move_down(g.grid);  // reads both rows' texts, writes them swapped
    QCOMPARE(g.grid.cell(late, 6), QString("own"));
    QCOMPARE(g.grid.cell(late, 5), QString("t6"));
    QCOMPARE(g.grid.cell(2, 5), QString("6"));
    const int asked = static_cast<int>(g.asked.size());
    // Empty rows added to the grid wait for nothing.
    g.grid.set_row_count(120);
    QCOMPARE(g.grid.cell(late, 110), QString());
    QCOMPARE(g.asked.size(), asked);
    g.grid.clear_cells();
    QCOMPARE(g.grid.cell(late, 50), QString());
    QCOMPARE(g.asked.size(), asked);
  }

  // A shown grid fills the rows on screen from the event loop after a load,
  // and rows scrolled into view after the paint that found them waiting.
  void shown_rows_are_filled_from_the_event_loop() {
    LateGrid g(300);
    g.grid.resize(400, 300);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    g.asked.clear();
    g.load(300);
    QVERIFY(g.asked.isEmpty());  // not from inside the load
    QCoreApplication::processEvents();
    QCOMPARE(g.asked.size(), 1);
    QVERIFY(g.asked[0].contains(1));
    QVERIFY(g.asked[0].contains(g.grid.rows_per_screen() - 1));
    QVERIFY(!g.asked[0].contains(300));
    g.grid.scrollToBottom();
    QTRY_VERIFY(!g.grid.late_pending(300));
    QCOMPARE(g.asked.size(), 2);
    QVERIFY(g.asked[1].contains(300));
    QVERIFY(g.asked[1].size() <= Grid::late_block);
    // Nothing shown waits any more: painting again asks nothing.
    g.grid.viewport()->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(g.asked.size(), 2);
  }

  // A click moves the selection: the new row is painted in the selection's
  // colours, the row it left in the plain ones, and the header is not
  // repainted for it.
  void a_new_current_row_repaints_its_rows_in_their_colours_not_the_header() {
    LateGrid g(20);
    g.grid.resize(400, 300);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    g.grid.set_current_row(2);
    QCoreApplication::processEvents();
    PaintCounter header;
    g.grid.horizontalHeader()->viewport()->installEventFilter(&header);
    g.grid.set_current_row(3);
    QCoreApplication::processEvents();
    QCOMPARE(header.paints, 0);

    const QImage shown = g.grid.viewport()->grab().toImage();
    const QPalette::ColorGroup group = g.grid.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    // Right of the short number in the first column: background only.
    const auto background = [&](int row) {
      const QRect cell = g.grid.visualRect(g.grid.model()->index(row - 1, 0));
      return shown.pixelColor(cell.right() - 3, cell.center().y());
    };
    // The style may shade its colour a little.
    const auto near = [](const QColor& a, const QColor& b) {
      return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <= 6;
    };
    const QColor highlight = g.grid.palette().color(group, QPalette::Highlight);
    QVERIFY2(near(background(3), highlight), qPrintable(background(3).name()));
    QVERIFY(!near(background(2), highlight));
    // The selected row's code (off the current cell) is drawn in the
    // selection's text colour: its smoothed strokes come near white, where the
    // plain text is dark.
    const QRect number = g.grid.visualRect(g.grid.model()->index(2, 2));
    int lightest = 0;
    for (int x = number.left(); x < number.left() + 20; ++x)
      for (int y = number.top(); y <= number.bottom(); ++y)
        lightest = qMax(lightest, shown.pixelColor(x, y).lightness());
    QCOMPARE(g.grid.palette().color(group, QPalette::HighlightedText).lightness(), 255);
    QVERIFY2(lightest > highlight.lightness() + 80, qPrintable(QString::number(lightest)));
  }

  // The current row is in view however it became current, also when it was
  // current already and the grid was scrolled away from it.
  void the_current_row_is_brought_into_view() {
    LateGrid g(200);
    g.grid.resize(400, 300);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    const auto in_view = [&g](int row) {
      return g.grid.viewport()->rect().intersects(
          g.grid.visualRect(g.grid.model()->index(row - 1, 0)));
    };
    g.grid.set_current_row(150);
    QVERIFY(in_view(150));
    g.grid.verticalScrollBar()->setValue(0);
    QVERIFY(!in_view(150));
    g.grid.set_current_row(150);
    QVERIFY(in_view(150));
  }

  // A load empties every cell, the header's too, and writes the header again:
  // the header is repainted only when its texts end up other than shown.
  void a_load_repaints_the_header_only_when_its_texts_change() {
    LateGrid g(20);
    g.grid.resize(400, 300);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    QCoreApplication::processEvents();
    PaintCounter header;
    g.grid.horizontalHeader()->viewport()->installEventFilter(&header);
    const auto shown = [&g](int col) {
      return g.grid.model()->headerData(col, Qt::Horizontal).toString();
    };

    g.grid.clear_cells();
    g.load(30);
    g.grid.write_headers();
    QCoreApplication::processEvents();
    QCOMPARE(header.paints, 0);
    QCOMPARE(shown(1), QString("先修"));

    g.grid.clear_cells();
    QCOMPARE(shown(1), QString());
    QCoreApplication::processEvents();
    QCOMPARE(header.paints, 1);
    g.grid.write_headers();
    g.grid.set_cell(2, 0, "新代碼");
    QCoreApplication::processEvents();
    QCOMPARE(header.paints, 2);
    QCOMPARE(shown(2), QString("新代碼"));
  }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
