/*
 * Checks how a row order gets from a grid into program_seq, together with the grid's header
 * handling and the editor's refusal to move. The order tests insert programs numbered 1, 2, 3 and
 * so on, hand a key list to OrderStore and read the stored numbers back. A save writes 10, 20, 30
 * by position, so the small numbers left in place show that nothing was written.
 */
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

#include "datamodule/db_error.h"
#include "program_fixture.h"
#include "programs/order_store.h"
#include "ui/editor_mode.h"
#include "ui/grid.h"
#include "ui/grid_order.h"

namespace {
// A grid like the program list: sequence, key, name.
void fill(Grid& grid, const QStringList& keys) {
  // One row more than there are keys, because row 0 is the header and the data starts at row 1.
  grid.set_row_count(static_cast<int>(keys.size()) + 1);
  for (int row = 1; row <= keys.size(); ++row) {
    grid.set_cell(0, row, QString::number(row));
    grid.set_cell(1, row, keys[row - 1]);
    grid.set_cell(2, row, "P" + keys[row - 1]);
  }
}

}  // namespace

// The order save, on the stored rows of a scope.
class TestGridOrder : public QObject {
  Q_OBJECT
 private slots:
  void save_writes_every_row_or_none_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");
    const QStringList order{"1150000403", "1150000401", "1150000402"};
    // The position gives the number: 403 gets 10, 401 gets 20 and 402 gets 30. Read back in id
    // order this is 20,30,10.
    QTest::newRow("moved") << order << "20,30,10";
    // 1150000499 is not inserted, so one bad key must also stop the two good ones.
    const QStringList gone{"1150000403", "1150000499", "1150000402"};
    QTest::newRow("a key gone") << gone << "1,2,3";
    const QStringList twice{"1150000401", "1150000401", "1150000402"};
    QTest::newRow("a key twice") << twice << "1,2,3";
  }
  void save_writes_every_row_or_none() {
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    ProgramFixture f("115EP02");
    for (int n = 1; n <= 3; ++n) f.add_program(1150000400 + n, n, QString("P%1").arg(n));
    Grid grid("adg_test", {"序號", "代碼", "名稱"}, nullptr);
    fill(grid, keys);
    // A successful save writes multiples of ten, so an expected 1,2,3 marks the cases that must
    // throw.
    const bool fails = expected == "1,2,3";
    if (fails)
      QVERIFY_THROWS_EXCEPTION(
          DbError, OrderStore(f.client.dm).save_program_order(grid_order::keys(grid, 1)));
    else
      OrderStore(f.client.dm).save_program_order(grid_order::keys(grid, 1));
    QStringList stored;
    for (int n = 1; n <= 3; ++n)
      stored << f.stored(
                     "SELECT program_seq FROM vesk_dbase.rule_program_basic "
                     "WHERE program_id = ?",
                     {1150000400 + n})
                    .toString();
    QCOMPARE(stored.join(","), expected);
  }

  // Lists of every length run one statement text: a client open for weeks
  // does not leave the server a prepared statement per length.
  void lists_of_any_length_run_one_statement() {
    ProgramFixture f("115EP02");
    QList<qlonglong> keys;
    for (int n = 1; n <= 30; ++n) {
      f.add_program(1150000400 + n, n, QString("P%1").arg(n));
      // Prepending puts the highest key first: program 30 stands at index 0, program 1 at index
      // 29.
      keys.prepend(1150000400 + n);
    }
    OrderStore store(f.client.dm);
    // mid takes the tail of the list, so length 3 saves programs 3, 2, 1 and length 17 saves 17
    // down to 1.
    for (int length : {30, 3, 17}) store.save_program_order(keys.mid(30 - length));
    // The last save: 17 … 1 get 10 … 170; 30 … 18 keep the first save's.
    auto seq = [&](int n) {
      return f
          .stored("SELECT program_seq FROM vesk_dbase.rule_program_basic WHERE program_id = ?",
                  {1150000400 + n})
          .toInt();
    };
    QCOMPARE(seq(17), 10);
    QCOMPARE(seq(1), 170);
    QCOMPARE(seq(30), 10);
    // Program 18 was thirteenth in the first save: 30 - 18 + 1 = 13, times ten.
    QCOMPARE(seq(18), 130);
    if (TestDatabase::backend() == Backend::postgres) {
      // The client's own session, asked without a prepared statement.
      QSqlQuery q(f.client.dm.connection());
      // The view pg_prepared_statements shows only the current session, so another connection
      // would not see the client's statements.
      QVERIFY(q.exec(
          "SELECT count(*) FROM pg_prepared_statements "
          "WHERE statement LIKE '%UPDATE vesk_dbase.rule_program_basic AS t SET program_seq%'"));
      QVERIFY(q.next());
      QCOMPARE(q.value(0).toInt(), 1);
    }
  }

  // The header is the table's own: never a row of the view, never selected.
  void header_is_no_data_row() {
    Grid grid("adg_test", {"序號", "代碼", "名稱"}, nullptr);
    grid.set_row_count(2);  // what a screen shows after an empty load
    QCOMPARE(grid.row_count(), 2);
    // The model counts data rows only: two grid rows are the header and one blank row.
    QCOMPARE(grid.model()->rowCount(), 1);
    QCOMPARE(grid.cell(1, 0), QString("代碼"));
    QVERIFY(!grid.horizontalHeader()->isHidden());
    grid.selectAll();
    // Making the header current must also drop the rows that selectAll has just selected.
    grid.set_current_row(0);
    QCOMPARE(grid.current_row(), 0);
    QVERIFY(grid.selectionModel()->selectedIndexes().isEmpty());
    fill(grid, {"7", "8"});
    grid.select_row_with(1, "8");
    QCOMPARE(grid.current_row(), 2);
    // A key that is not in the grid puts the current row back to 0 instead of leaving it on row 2.
    grid.select_row_with(1, "9");
    QCOMPARE(grid.current_row(), 0);
  }

  void may_move_refuses_only_on_false_data() {
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("true") << true << true;
    QTest::newRow("false") << false << false;
  }
  void may_move_refuses_only_on_false() {
    QFETCH(bool, found);
    QFETCH(bool, allowed);
    ScriptedDialogs dialogs;
    QPushButton a, u, d, s, c;
    EditorPattern editor({&a, &u, &d, &s, &c}, {});
    editor.found = found;
    QCOMPARE(editor.may_move(dialogs), allowed);
    QCOMPARE(dialogs.texts(), allowed ? QStringList() : QStringList({"目前無移動科目!!"}));
  }
};

// The moc output is included at the end because the Q_OBJECT class is defined in this .cpp and not
// in a header.
QTEST_MAIN(TestGridOrder)
#include "test_grid_order.moc"
