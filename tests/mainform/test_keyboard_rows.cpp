#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "programs/program_screen.h"
#include "subjects/subject_line_screen.h"
#include "support/screen_fixture.h"
#include "ui/color_button.h"
#include "ui/grid.h"

namespace {
constexpr int line_ident_col = 10;
const QString name_of = "SELECT program_name FROM vesk_dbase.rule_program_basic WHERE program_id = ?";
const QString line_count = "SELECT count(*) FROM vesk_dbase.rule_program_relation WHERE ident = ?";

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
    QTest::newRow("Home, Down, Down, Up")
        << QList<Qt::Key>{Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 2;
    QTest::newRow("Home, End") << QList<Qt::Key>{Qt::Key_Home, Qt::Key_End} << 4;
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
    const QString id = grid->cell(1, row);
    QCOMPARE(ui(p).e_program_id->text(), id);
    QCOMPARE(ui(p).e_program_name->text(), grid->cell(2, row));

    ui(p).btn_upd->click();
    ui(p).e_program_name->setText("鍵盤改的學程");
    ui(p).btn_sure->click();
    QCOMPARE(f.db.value(name_of, {id.toLongLong()}).toString(), QString("鍵盤改的學程"));
    QCOMPARE(f.db.value("SELECT count(*) FROM vesk_dbase.rule_program_basic WHERE program_name = ?",
                        {"鍵盤改的學程"})
                 .toInt(),
             1);
  }

  // While a change is open the keys move nothing: the highlight stays on it.
  void the_keys_keep_the_row_being_edited() {
    ScreenFixture f;
    open_scope(f);
    ProgramScreen& p = *ui(f.w).programs;
    Grid* grid = ui(p).adg_program;
    press(grid, {Qt::Key_Home});
    ui(p).btn_upd->click();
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
    QVERIFY(grid->row_count() > 3);
    press(grid, {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down});
    QCOMPARE(grid->current_row(), 3);
    const QString ident = grid->cell(line_ident_col, 3);
    QCOMPARE(ui(s).e_rel_ident->text(), ident);

    f.dialogs.clear();
    f.dialogs.answers = {true};
    ui(s).det_btn_del->click();
    ui(s).det_btn_sure->click();
    QCOMPARE(f.db.value(line_count, {ident.toLongLong()}).toInt(), 0);
    QCOMPARE(f.db.value(line_count, {grid->cell(line_ident_col, 1).toLongLong()}).toInt(), 1);
  }

  void enter_picks_as_a_double_click_does() {
    ScreenFixture f;
    open_scope(f);
    Grid* grid = ui(*ui(f.w).programs).adg_program;
    QSignalSpy picked(grid, &Grid::dbl_click_cell);
    press(grid, {Qt::Key_Home, Qt::Key_Down, Qt::Key_Return});
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.first().first().toInt(), 2);
  }
};

QTEST_MAIN(TestKeyboardRows)
#include "test_keyboard_rows.moc"
