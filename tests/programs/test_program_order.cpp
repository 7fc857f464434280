/*
 * Moves programs up and down in the grid, saves the order and compares what the grid, the database
 * and the program chooser then hold. A move only rearranges rows on screen; the save numbers them
 * 10, 20, 30 by position, stores that and reloads the list. Each test inserts its programs first
 * and fetches afterwards, because the grid knows only what the fetch has read.
 */
#include <QComboBox>
#include <QtTest>

#include "program_fixture.h"
#include "programs/program_screen.h"
#include "ui/color_button.h"
#include "ui/grid.h"

namespace {
// Programs A (10), B (20), C (50) in the otherwise empty scope.
const QString scope = "115EP02";

// Starts at row 1, since row 0 holds the header text.
QStringList column(const Grid& grid, int col) {
  QStringList out;
  for (int row = 1; row < grid.row_count(); ++row) out << grid.cell(col, row);
  return out;
}

// Reads the sequences in the fixed id order A, B, C, whatever the grid shows. After C has been
// saved ahead of B the result is therefore 10,30,20.
QString stored_order(ProgramFixture& f) {
  QStringList out;
  for (const char* id : {"1150000201", "1150000202", "1150000203"})
    out << f.stored("SELECT program_seq FROM vesk_dbase.rule_program_basic WHERE program_id = ?",
                    {QString(id).toLongLong()})
               .toString();
  return out.join(",");
}

// The gap before 50 tells an untouched order from a renumbered one, where the third row would have
// 30.
void add_abc(ProgramFixture& f, int a = 10, int b = 20, int c = 50) {
  f.add_program(1150000201, a, "A");
  f.add_program(1150000202, b, "B");
  f.add_program(1150000203, c, "C");
}
}  // namespace

class TestProgramOrder : public QObject {
  Q_OBJECT
 private slots:
  void moving_c_up_and_saving_renumbers_by_row() {
    ProgramFixture f(scope);
    add_abc(f);
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    ui(p).adg_program->set_current_row(3);
    QTest::mouseClick(ui(p).btn_program_up, Qt::LeftButton);
    QCOMPARE(column(*ui(p).adg_program, 2), QStringList({"A", "C", "B"}));
    // The numbers stay with the positions while the program moves, so the column still reads 10,
    // 20, 50 with C now beside 20.
    QCOMPARE(column(*ui(p).adg_program, 0), QStringList({"10", "20", "50"}));
    // The current row goes along with C, from row 3 to row 2.
    QCOMPARE(ui(p).adg_program->current_row(), 2);
    QCOMPARE(stored_order(f), QString("10,20,50"));  // nothing written before the save

    QTest::mouseClick(ui(p).btn_save, Qt::LeftButton);
    QCOMPARE(f.dialogs.texts(), QStringList({"存檔成功!!"}));
    QCOMPARE(f.dialogs.shown.last().kind, Dialogs::Kind::information);
    // The rows are A, C, B, so A gets 10, C gets 20 and B gets 30.
    QCOMPARE(stored_order(f), QString("10,30,20"));
    QCOMPARE(column(*ui(p).adg_program, 0), QStringList({"10", "20", "30"}));
    QCOMPARE(column(*ui(p).adg_program, 2), QStringList({"A", "C", "B"}));
    // The chooser is reloaded by the save as well; index 1 is its second entry, now C.
    QCOMPARE(ui(f.client.f_mirado).cmb_program_sel->itemText(1), QString("1150000203:C"));
  }

  void moving_down_follows_the_row() {
    ProgramFixture f(scope);
    add_abc(f);
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    ui(p).adg_program->set_current_row(1);
    p.btn_program_downClick();
    // This click moves A again only because the first one kept A current: A B C becomes B A C,
    // then B C A.
    p.btn_program_downClick();
    QCOMPARE(column(*ui(p).adg_program, 2), QStringList({"B", "C", "A"}));
    QCOMPARE(column(*ui(p).adg_program, 1),
             QStringList({"1150000202", "1150000203", "1150000201"}));
    QCOMPARE(ui(p).adg_program->current_row(), 3);
    QVERIFY(f.dialogs.shown.isEmpty());
  }

  void moves_at_the_edges_do_nothing_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("up");
    QTest::newRow("first row up") << 1 << true;
    QTest::newRow("last row down") << 3 << false;
    // Row 0 as current row means that no program is chosen, so neither direction has anything to
    // move.
    QTest::newRow("header up") << 0 << true;
    QTest::newRow("header down") << 0 << false;
  }
  void moves_at_the_edges_do_nothing() {
    QFETCH(int, row);
    QFETCH(bool, up);
    ProgramFixture f(scope);
    add_abc(f);
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    ui(p).adg_program->set_current_row(row);
    QTest::mouseClick(up ? ui(p).btn_program_up : ui(p).btn_program_down, Qt::LeftButton);
    QCOMPARE(column(*ui(p).adg_program, 2), QStringList({"A", "B", "C"}));
    QCOMPARE(ui(p).adg_program->current_row(), row);
    QVERIFY(f.dialogs.shown.isEmpty());
  }

  void saving_without_moves_renumbers() {
    ProgramFixture f(scope);
    // 5, 7, 100 are already in order, so the save changes the numbers but not the order of the
    // rows.
    add_abc(f, 5, 7, 100);
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    p.btn_saveClick();
    QCOMPARE(stored_order(f), QString("10,20,30"));
    QCOMPARE(column(*ui(p).adg_program, 0), QStringList({"10", "20", "30"}));
  }

  void moving_is_allowed_while_the_editor_adds() {
    ProgramFixture f(scope);
    add_abc(f);
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    // An open add does not block the move buttons, and the move must not end the add: the mode is
    // still 1 at the end.
    p.btn_addClick();
    ui(p).adg_program->set_current_row(2);
    p.btn_program_upClick();
    QCOMPARE(column(*ui(p).adg_program, 2), QStringList({"B", "A", "C"}));
    QCOMPARE(p.program_edit_mode(), EditMode(1));
  }

  // A row that is gone from the database, or a grid row without a usable key,
  // fails the save as a whole.
  void a_failing_save_leaves_the_stored_order_data() {
    QTest::addColumn<bool>("row_gone");
    QTest::newRow("a program deleted meanwhile") << true;
    QTest::newRow("a key that is no number") << false;
  }
  void a_failing_save_leaves_the_stored_order() {
    QFETCH(bool, row_gone);
    ProgramFixture f(scope);
    add_abc(f);
    // D is the row that spoils the save. A, B and C stay valid, so a save that wrote only part of
    // the rows would show in their numbers.
    f.add_program(1150000204, 60, "D");
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    ui(p).adg_program->set_current_row(3);
    p.btn_program_upClick();
    // Both cases hit row 4, which is D: either its stored row disappears or its key cell can no
    // longer be read as a number.
    if (row_gone)
      f.db.exec("DELETE FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000204");
    else
      ui(p).adg_program->set_cell(1, 4, "x");
    QTest::mouseClick(ui(p).btn_save, Qt::LeftButton);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::error);
    QCOMPARE(stored_order(f), QString("10,20,50"));
    // The unsaved order stays on screen.
    QCOMPARE(column(*ui(p).adg_program, 2).mid(0, 3), QStringList({"A", "C", "B"}));
  }

  // The save costs the same number of statements for 3 rows as for 30.
  void save_cost_does_not_grow_with_the_rows() {
    qint64 costs[2];
    int i = 0;
    for (int rows : {3, 30}) {
      ProgramFixture f(scope);
      for (int n = 1; n <= rows; ++n) f.add_program(1150000300 + n, n, QString("P%1").arg(n));
      f.fetch();
      ProgramScreen& p = *ui(f.client.f_mirado).programs;
      // Counting starts after the fetch, so only the save and the reload that follows it are
      // measured.
      f.client.dm.reset_statement_count();
      p.btn_saveClick();
      // The last row must show 30 or 300, which proves that the save and the reload really ran
      // before their cost is compared.
      QCOMPARE(ui(p).adg_program->cell(0, rows), QString::number(rows * 10));
      costs[i++] = f.client.dm.statement_count();
    }
    QCOMPARE(costs[0], costs[1]);
  }
};

QTEST_MAIN(TestProgramOrder)
#include "test_program_order.moc"
