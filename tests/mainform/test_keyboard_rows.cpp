/*
 * Sends key presses to the program grid and the subject-line grid and compares the current row,
 * the editor boxes and the stored rows with what those keys should choose. The cases build a
 * ScreenFixture of their own and call open_scope first, because the grids have rows to move
 * through once a user is signed in and a unit is fetched. Data rows count from 1: with row_count
 * at 5, Home gives 1 and End gives 4. Changes are checked in the database by the id read from the
 * grid beforehand.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "programs/program_screen.h"
#include "subjects/subject_line_screen.h"
#include "support/screen_fixture.h"
#include "ui/color_button.h"
#include "ui/grid.h"

namespace {
// Column of adg_bs_det with the ident that line_count looks up. Cells are addressed column first,
// then row.
constexpr int line_ident_col = 10;
const QString name_of = "SELECT program_name FROM vesk_dbase.rule_program_basic WHERE program_id = ?";
const QString line_count = "SELECT count(*) FROM vesk_dbase.rule_program_relation WHERE ident = ?";

// Focus is set once and the keys follow in list order, so a key starts from the row the one before
// it left.
void press(Grid* grid, const QList<Qt::Key>& keys) {
  grid->setFocus();
  for (Qt::Key key : keys) QTest::keyClick(grid, key);
}
}  // namespace

// The row the keys highlight is the row the editor shows, and 修改 and 刪除
// act on it; Enter picks the row as a double click does.
class TestKeyboardRows : public QObject {
  Q_OBJECT

  void open_scope(ScreenFixture& f) {
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.sign_in("curric", fixture::curric_pw);
    f.query_year("115");
    f.fetch_unit("中等學校教育學程");
  }

 private slots:
  void the_keys_choose_the_program_that_is_changed_data() {
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<int>("row");
    QTest::newRow("Home") << QList<Qt::Key>{Qt::Key_Home} << 1;
    QTest::newRow("Home, Down") << QList<Qt::Key>{Qt::Key_Home, Qt::Key_Down} << 2;
    // Passes rows 1, 2 and 3 and comes back to 2, which tells Up from a key that does nothing.
    QTest::newRow("Home, Down, Down, Up")
        << QList<Qt::Key>{Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 2;
    QTest::newRow("Home, End") << QList<Qt::Key>{Qt::Key_Home, Qt::Key_End} << 4;
    // Page Down from row 1 stops at the last row, 4, and not beyond it.
    QTest::newRow("Home, Page Down") << QList<Qt::Key>{Qt::Key_Home, Qt::Key_PageDown} << 4;
  }
  void the_keys_choose_the_program_that_is_changed() {
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(int, row);
    ScreenFixture f;
    open_scope(f);
    ui(f.w).Page_bs->setCurrentWidget(ui(f.w).Tab_program);
    ProgramScreen& p = *ui(f.w).programs;
    Grid* grid = ui(p).adg_program;
    QCOMPARE(grid->row_count(), 5);

    press(grid, keys);
    QCOMPARE(grid->current_row(), row);
    // Read before the change, so that the stored row can be found by its id whatever the grid
    // shows after saving.
    const QString id = grid->cell(1, row);
    QCOMPARE(ui(p).e_program_id->text(), id);
    QCOMPARE(ui(p).e_program_name->text(), grid->cell(2, row));

    ui(p).btn_upd->click();
    ui(p).e_program_name->setText("鍵盤改的學程");
    ui(p).btn_sure->click();
    QCOMPARE(f.db.value(name_of, {id.toLongLong()}).toString(), QString("鍵盤改的學程"));
    // The query by id proves that the chosen program was changed; this count of 1 proves that no
    // other program took the name.
    QCOMPARE(f.db.value("SELECT count(*) FROM vesk_dbase.rule_program_basic WHERE program_name = ?",
                        {"鍵盤改的學程"})
                 .toInt(),
             1);
  }

  // After 新增 the 必選修 box shows what would be stored: nothing, with no item
  // of the row shown before kept behind the empty text. 確定 asks for a choice,
  // and the first Down gives the first item.
  void after_adding_the_kind_box_holds_no_choice_data() {
    QTest::addColumn<QString>("editor");
    QTest::newRow("program") << "program";
    QTest::newRow("subject line") << "line";
  }
  void after_adding_the_kind_box_holds_no_choice() {
    QFETCH(QString, editor);
    ScreenFixture f;
    open_scope(f);
    // Both branches fill these three pointers and the two strings, so the steps after them are the
    // same for either editor.
    QComboBox* box;
    QPushButton* add;
    QPushButton* sure;
    QString refusal, count;
    if (editor == "program") {
      ProgramScreen& p = *ui(f.w).programs;
      box = ui(p).e_program_must_sele;
      add = ui(p).btn_add;
      sure = ui(p).btn_sure;
      refusal = "請填寫\"必選修項目\" !";
      count = "SELECT count(*) FROM vesk_dbase.rule_program_basic";
      QCOMPARE(box->currentText(), QString("選"));  // the newest program is elective
      add->click();
      ui(p).e_program_name->setText("新的學程");
    } else {
      SubjectLineScreen& s = *ui(f.w).subject_lines;
      f.choose_program(1150000002LL);  // its lines are all 選
      box = ui(s).e_subject_must;
      add = ui(s).det_btn_add;
      sure = ui(s).det_btn_sure;
      refusal = "請填寫『必選修』!!";
      count = "SELECT count(*) FROM vesk_dbase.rule_program_relation";
      QCOMPARE(box->currentText(), QString("選"));
      add->click();
      ui(s).e_subject_name->setText("新的科目");
      ui(s).e_subject_engname->setText("New Subject");
    }
    // Index and text are compared apart, since in an editable box clearing the text leaves the
    // index where it was.
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->currentText(), QString());
    // Counted after 新增 and before 確定: the same number afterwards means the refused entry stored
    // nothing.
    const int rows = f.db.value(count).toInt();
    f.dialogs.clear();
    sure->click();
    QCOMPARE(f.dialogs.texts(), QStringList{refusal});
    QCOMPARE(f.db.value(count).toInt(), rows);
    box->setFocus();
    // From index -1 Down goes to item 0, 必. Had 選 stayed current behind the empty text, the key
    // would have moved on from there.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), QString("必"));
  }

  // While a change is open the keys move nothing: the highlight stays on it.
  void the_keys_keep_the_row_being_edited() {
    ScreenFixture f;
    open_scope(f);
    ProgramScreen& p = *ui(f.w).programs;
    Grid* grid = ui(p).adg_program;
    press(grid, {Qt::Key_Home});
    ui(p).btn_upd->click();
    // Emptied here so that the list compared below holds the answer to the Down key alone.
    f.dialogs.clear();
    press(grid, {Qt::Key_Down});
    QCOMPARE(f.dialogs.texts(), QStringList{editor_texts::editing_in_progress});
    QCOMPARE(grid->current_row(), 1);
    QCOMPARE(ui(p).e_program_id->text(), grid->cell(1, 1));
  }

  void the_keys_choose_the_line_that_is_deleted() {
    ScreenFixture f;
    open_scope(f);
    SubjectLineScreen& s = *ui(f.w).subject_lines;
    f.choose_program(1150000001LL);
    Grid* grid = ui(s).adg_bs_det;
    // Home, Down, Down passes rows 1, 2 and 3, so row 3 has to exist.
    QVERIFY(grid->row_count() > 3);
    press(grid, {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down});
    QCOMPARE(grid->current_row(), 3);
    const QString ident = grid->cell(line_ident_col, 3);
    QCOMPARE(ui(s).e_rel_ident->text(), ident);

    f.dialogs.clear();
    // The yes has to be in place before the clicks, as the confirmation takes its answer from this
    // list.
    f.dialogs.answers = {true};
    ui(s).det_btn_del->click();
    ui(s).det_btn_sure->click();
    QCOMPARE(f.db.value(line_count, {ident.toLongLong()}).toInt(), 0);
    // The line now in row 1 is still stored, so the deletion did not reach beyond the chosen
    // ident.
    QCOMPARE(f.db.value(line_count, {grid->cell(line_ident_col, 1).toLongLong()}).toInt(), 1);
  }

  void enter_picks_as_a_double_click_does() {
    ScreenFixture f;
    open_scope(f);
    Grid* grid = ui(*ui(f.w).programs).adg_program;
    QSignalSpy picked(grid, &Grid::dbl_click_cell);
    press(grid, {Qt::Key_Home, Qt::Key_Down, Qt::Key_Return});
    // One signal for three keys: Home and Down move without picking, and Return alone picks. Its
    // first argument is the row, 2 here.
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.first().first().toInt(), 2);
  }
};

QTEST_MAIN(TestKeyboardRows)
#include "test_keyboard_rows.moc"
