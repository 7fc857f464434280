/*
 * Drives the subject-line list and editor through the screen's handlers, the grid's click signal
 * and the chooser, with a fresh Env for each case. The usual path is env.open to sign in and fill
 * the chooser, choose to load a program, then clicks or handler calls. The checks read the grid,
 * the editor fields, det_mode, det_loaded and the messages kept in env.dialogs. A program a test
 * adds must be stored before env.open, which fills the chooser. Grid row 0 is the header, so data
 * starts at row 1.
 */
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "prerequisites/prerequisite_screen.h"
#include "subject_fixture.h"
#include "ui/color_button.h"
#include "ui/grid.h"

using namespace fixture;

namespace {
// The empty scope 115 / EP__ / 115EP02 with programs of our own.
constexpr qlonglong empty_program = 1150000101;
// Both numbers stay clear of the demo programs 1150000001 to 1150000004.
constexpr qlonglong lines_program = 1150000102;

// sendEvent delivers the event before it returns, so focus handling can be checked at once and
// without a visible, active window.
void focus(QWidget* w, QEvent::Type type) {
  QFocusEvent event(type);
  QApplication::sendEvent(w, &event);
}
}  // namespace

// The subject-line list and editor: loading, the modes, the grid click and the order.
class TestSubjectLines : public QObject {
  Q_OBJECT

 private slots:
  // Choosing a program costs the same statements for 3 lines as for 200: the
  // grid select, the newest-line select and one read of the prerequisite rows
  // of the lines a load shows first, the newest line among them wherever it
  // stands. Any other line's text is read when it is first read or shown.
  void choosing_a_program_costs_fixed_statements_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("newest_in_middle");
    QTest::newRow("3 lines") << 3 << false;
    QTest::newRow("60 lines") << 60 << false;
    QTest::newRow("200 lines") << 200 << false;
    QTest::newRow("200 lines, the newest in the middle") << 200 << true;
  }

  void choosing_a_program_costs_fixed_statements() {
    QFETCH(int, lines);
    QFETCH(bool, newest_in_middle);
    Env env;
    add_program(env.db, 115, "EP__", "115EP02", lines_program, 10, "大學程");
    // Line i needs line i - 1; the grid lists the lines by sequence number.
    QList<int> grid_order;
    // The lines are inserted in index order, so line lines - 1 is the newest wherever its sequence
    // number puts it in the grid.
    for (int i = 0; i < lines; ++i) {
      const qlonglong sysno = 1150001000 + i;
      const bool middle = newest_in_middle && i == lines - 1;
      add_subject(env.db, sysno, 115, "EP__", "115EP02", "", QString("科目%1").arg(i), "S", 2, "");
      add_line(env.db, 115, "EP__", "115EP02", lines_program, sysno, "必",
               middle ? 10 * (lines / 2) + 5 : 10 * (i + 1));
      if (i > 0) add_pre(env.db, 115, "EP__", "115EP02", lines_program, sysno, "*", sysno - 1);
      if (middle)
        grid_order.insert(lines / 2, i);
      else
        grid_order << i;
    }
    const auto pre_text = [](int i) { return i ? QString("*科目%1").arg(i - 1) : QString(); };
    env.open(curric, "115", "EP__", "115EP02");
    // Signing in and filling the chooser run statements of their own, which must not count towards
    // the program's load.
    env.client.dm.reset_statement_count();
    choose(env.s, lines_program);
    QCOMPARE(env.client.dm.statement_count(), 3);
    QCOMPARE(ui(env.s).adg_bs_det->row_count(), lines + 1);
    QCOMPARE(ui(env.s).adg_bs_det->cell(6, lines), pre_text(grid_order.last()));
    // The newest line is shown with its text and entries, its row selected.
    const int newest_row = static_cast<int>(grid_order.indexOf(lines - 1)) + 1;
    QCOMPARE(ui(env.s).adg_bs_det->current_row(), newest_row);
    QCOMPARE(ui(env.s).e_subject_name->text(), QString("科目%1").arg(lines - 1));
    QCOMPARE(ui(env.s).e_pre_name->text(), pre_text(lines - 1));
    QCOMPARE(ui(*ui(env.client.f_mirado).prerequisites).list_pre_subj2->count(), 1);
    // Still 3, so reading the last row's text and the newest line's text and entries caused no
    // further statement.
    QCOMPARE(env.client.dm.statement_count(), 3);
    // A line in the middle: one statement at most for it and the lines after it.
    const int middle = lines / 2 + 1;
    // Grid row r shows line grid_order[r - 1]. With 3 lines middle is row 2, so the row after it,
    // read below, still exists.
    env.client.dm.reset_statement_count();
    QCOMPARE(ui(env.s).adg_bs_det->cell(6, middle), pre_text(grid_order[middle - 1]));
    QCOMPARE(ui(env.s).adg_bs_det->cell(6, middle + 1), pre_text(grid_order[middle]));
    // The first of the two reads may fetch rows, and the second must be served from them. Zero is
    // allowed too, because a short program can be complete after its load.
    QVERIFY(env.client.dm.statement_count() <= 1);
    QCOMPARE(ui(env.s).adg_bs_det->cell(6, 1), QString());
    QVERIFY(env.dialogs.shown.isEmpty());
  }

  void loads_the_newest_line_of_the_chosen_program() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    // isVisibleTo asks whether the panel would show if its parent did, so the answer holds
    // although the window is not on screen.
    QVERIFY(!ui(s).p_det->isVisibleTo(ui(s).p_det->parentWidget()));
    choose(s, 1150000004);
    QVERIFY(ui(s).p_det->isVisibleTo(ui(s).p_det->parentWidget()));
    // Six lines and the header.
    QCOMPARE(ui(s).adg_bs_det->row_count(), 7);
    QCOMPARE(ui(s).adg_bs_det->cell(0, 0), QString("科目序號"));
    QCOMPARE(ui(s).adg_bs_det->cell(10, 0), QString("rel流水號"));
    QCOMPARE(ui(s).adg_bs_det->cell(12, 0), QString());
    QCOMPARE(grid_column(s, 2), (QStringList{"國語文教材教法", "英語文教材教法", "數學教材教法",
                                             "教學實習", "國文文法", "數學概論"}));
    QCOMPARE(grid_column(s, 9), QStringList(6, "1150000004"));
    // The newest line is the one inserted last.
    QCOMPARE(ui(s).e_subject_name->text(), QString("數學概論"));
    QCOMPARE(ui(s).e_subject_sysno->text(), QString("1150000019"));
    QCOMPARE(s.det_loaded(), true);
    // The modes seen in these tests are 0 for idle, 1 while adding and 2 while changing a line.
    QCOMPARE(s.det_mode(), EditMode(0));
    QCOMPARE(ui(*ui(env.client.f_mirado).prerequisites).e_programid->text(), QString("1150000004"));
    QVERIFY(ui(s).e_subject_name->isReadOnly());
    QVERIFY(!ui(s).e_subject_must->isEnabled());
    QVERIFY(ui(s).det_btn_add->isEnabled());
    QVERIFY(!ui(s).det_btn_sure->isEnabled());
    // A grid click loads that line with its prerequisite text and entries.
    emit ui(s).adg_bs_det->click_cell(4, 2);
    // Row 4 is the fourth line, not the newest, so the editor can only show it because of the
    // click. Its text has two * entries, which are the two counted in list_pre_subj2 below, and
    // one # entry.
    QCOMPARE(ui(s).e_subject_name->text(), QString("教學實習"));
    QCOMPARE(ui(s).e_subject_id->text(), QString("EP4001"));
    QCOMPARE(ui(s).e_pre_name->text(), QString("*教學原理/*班級經營/#國語文教材教法"));
    QCOMPARE(ui(*ui(env.client.f_mirado).prerequisites).list_pre_subj2->count(), 2);
    QCOMPARE(ui(s).e_subject_note->text(), QString("須修畢教材教法"));
    QVERIFY(env.dialogs.shown.isEmpty());
  }

  void loads_credits_categories_and_must_select_data() {
    QTest::addColumn<double>("credit");
    QTest::addColumn<QString>("must");
    QTest::addColumn<QString>("eptype");
    QTest::addColumn<QString>("credit_text");
    QTest::addColumn<int>("must_index");
    QTest::addColumn<QString>("eptype_text");
    QTest::addColumn<int>("eptype_index");
    QTest::newRow("2.0") << 2.0 << "必"
                         << "教育方法課程"
                         << "2" << 0 << "教育方法課程" << 2;
    QTest::newRow("2.5") << 2.5 << "選"
                         << "教材教法課程"
                         << "2.5" << 1 << "教材教法課程" << 4;
    // A typed category is no item but keeps its text.
    QTest::newRow("typed category") << 3.0 << "必"
                                    << "通識"
                                    << "3" << 0 << "通識" << -1;
    // A stored value that is neither 必 nor 選 selects nothing in the editor, while the grid still
    // shows it as it is.
    QTest::newRow("unknown must/select") << 0.5 << "X"
                                         << ""
                                         << "0.5" << -1 << "" << -1;
  }

  void loads_credits_categories_and_must_select() {
    QFETCH(double, credit);
    QFETCH(QString, must);
    QFETCH(QString, eptype);
    QFETCH(QString, credit_text);
    QFETCH(int, must_index);
    QFETCH(QString, eptype_text);
    QFETCH(int, eptype_index);
    Env env;
    add_program(env.db, 115, "EP__", "115EP02", lines_program, 10, "學程");
    add_subject(env.db, 1150001000, 115, "EP__", "115EP02", "", "科目", "S", credit, eptype);
    // The insert is written out a second time for other values because add_line has no unchecked
    // form.
    if (must == "必" || must == "選")
      add_line(env.db, 115, "EP__", "115EP02", lines_program, 1150001000, must, 10, "註");
    else  // stored before the value limits
      env.db.exec_unchecked(
          "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
          "program_id, subject_sysno, subject_must_sele, subject_seq, subject_note) "
          "VALUES (115, 'EP__', '115EP02', ?, 1150001000, ?, 10, '註')",
          {lines_program, must});
    env.open(curric, "115", "EP__", "115EP02");
    choose(env.s, lines_program);
    QCOMPARE(ui(env.s).adg_bs_det->cell(4, 1), credit_text);
    QCOMPARE(ui(env.s).adg_bs_det->cell(5, 1), must);
    QCOMPARE(ui(env.s).adg_bs_det->cell(7, 1), eptype);
    QCOMPARE(ui(env.s).e_subject_credit->text(), credit_text);
    QCOMPARE(ui(env.s).e_subject_must->currentIndex(), must_index);
    QCOMPARE(ui(env.s).e_subject_eptype->currentText(), eptype_text);
    QCOMPARE(ui(env.s).e_subject_eptype->currentIndex(), eptype_index);
  }

  // The must/select field switches the category on entering and leaving it while editing.
  void must_select_enables_the_category_data() {
    QTest::addColumn<int>("must_index");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("必") << 0 << true;
    QTest::newRow("選") << 1 << false;
    QTest::newRow("none") << -1 << true;
  }

  void must_select_enables_the_category() {
    QFETCH(int, must_index);
    QFETCH(bool, enabled);
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000002);  // the newest line is a "選" line
    QCOMPARE(ui(s).e_subject_must->currentText(), QString("選"));
    QVERIFY(!ui(s).e_subject_eptype->isEnabled());  // locked while idle
    s.det_btn_updClick();
    // The loaded line is 選, so entering the field must leave the category disabled even though the
    // editor is now in change mode.
    focus(ui(s).e_subject_must, QEvent::FocusIn);
    QVERIFY(!ui(s).e_subject_eptype->isEnabled());
    // The choice changes between entering and leaving, so the check after FocusOut sees the new
    // value: 必 or no choice enables the category, 選 disables it.
    ui(s).e_subject_must->setCurrentIndex(must_index);
    focus(ui(s).e_subject_must, QEvent::FocusOut);
    QCOMPARE(ui(s).e_subject_eptype->isEnabled(), enabled);
    QCOMPARE(ui(s).e_subject_eptype->currentText(), QString("教育基礎課程"));  // the text stays
  }

  void header_click_and_empty_row_click() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000001);
    env.client.dm.reset_statement_count();
    // A click on the header row must neither reach the database nor touch the line in the editor.
    emit ui(s).adg_bs_det->click_cell(0, 1);
    QCOMPARE(env.client.dm.statement_count(), 0);
    QCOMPARE(ui(s).e_subject_name->text(), QString("教育哲學"));
    // Without a relation ident the row stands for no line. Clicking it drops the loaded state but
    // leaves the editor's texts, so a filled editor does not prove that a line is loaded.
    ui(s).adg_bs_det->set_cell(10, 1, QString());
    emit ui(s).adg_bs_det->click_cell(1, 1);
    QCOMPARE(s.det_loaded(), false);
    QCOMPARE(ui(s).e_subject_name->text(), QString("教育哲學"));
    // The change button goes by the loaded state, not by the texts still on view: it reports that
    // there is nothing to change and the mode stays idle.
    s.det_btn_updClick();
    QCOMPARE(env.dialogs.last_text(), QString("目前無修改資料!!"));
    QCOMPARE(s.det_mode(), EditMode(0));
  }

  void program_without_lines() {
    Env env;
    add_program(env.db, 115, "EP__", "115EP02", empty_program, 10, "空學程");
    env.open(curric, "115", "EP__", "115EP02");
    SubjectLineScreen& s = env.s;
    choose(s, empty_program);
    // The message quotes the chooser's whole item, number and name.
    QCOMPARE(env.dialogs.texts(), QStringList{"目前『1150000101:空學程』無科目資料!!"});
    // The header and one blank row remain. Code that counts data rows must not take this for a
    // line.
    QCOMPARE(ui(s).adg_bs_det->row_count(), 2);
    QCOMPARE(ui(s).adg_bs_det->cell(2, 0), QString("科目名稱"));
    QCOMPARE(ui(s).adg_bs_det->cell(2, 1), QString());
    QCOMPARE(s.det_loaded(), false);
    QCOMPARE(ui(s).e_subject_credit->text(), QString("0"));
    // The prerequisite tab follows the chosen program even when it has no lines.
    QCOMPARE(ui(*ui(env.client.f_mirado).prerequisites).e_programid->text(), QString("1150000101"));
    env.dialogs.clear();
    // Change, delete, move and save each answer with a message and leave the mode alone. The last
    // two share one text, which is why it is expected twice.
    s.det_btn_updClick();
    s.det_btn_delClick();
    s.btn_det_upClick();
    s.btn_det_saveClick();
    QCOMPARE(env.dialogs.texts(), (QStringList{"目前無修改資料!!", "目前無刪除資料!!",
                                               "目前無移動科目!!", "目前無移動科目!!"}));
    QCOMPARE(s.det_mode(), EditMode(0));
  }

  void emptied_chooser() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000001);
    ui(s).cmb_program_id->setEditText(QString());
    s.cmb_program_idChange();
    QCOMPARE(env.dialogs.last_text(), QString("請點選『課程課群分類』!!"));
    QCOMPARE(ui(s).adg_bs_det->cell(2, 1), QString());
    QCOMPARE(ui(s).e_subject_name->text(), QString());
    // Typed text that names no program finds nothing, without an error.
    for (const QString typed : {"abc", "abc:教育基礎課程", "1150000001"}) {
      // Even the bare number of an existing program finds nothing, and neither does a right name
      // behind a wrong number; the text has to match a whole "id:name" item.
      env.dialogs.clear();
      ui(s).cmb_program_id->setEditText(typed);
      s.cmb_program_idChange();
      QCOMPARE(env.dialogs.texts(), QStringList{"目前『" + typed + "』無科目資料!!"});
      QCOMPARE(s.det_loaded(), false);
    }
    // The typed texts must not have been added as items: the chooser still holds the four demo
    // programs.
    QCOMPARE(ui(s).cmb_program_id->count(), 4);
    // Typing a whole item chooses it.
    ui(s).cmb_program_id->setEditText("1150000001:教育基礎課程");
    s.cmb_program_idChange();
    QCOMPARE(ui(s).adg_bs_det->row_count(), 5);
  }

  // Keystrokes in the chooser do not load anything; Enter does.
  void chooser_acts_on_enter_not_on_typing() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    ui(s).cmb_program_id->setEditText(QString());
    QTest::keyClicks(ui(s).cmb_program_id, "1");
    QVERIFY(env.dialogs.shown.isEmpty());
    // The editable chooser must not complete the keystroke to an item that begins with 1, such as
    // "1150000001:教育基礎課程".
    QCOMPARE(ui(s).cmb_program_id->currentText(), QString("1"));
    QCOMPARE(s.det_loaded(), false);
    // setEditText stands in for typing the whole item; the load is expected from the Return key
    // that follows.
    ui(s).cmb_program_id->setEditText("1150000001:教育基礎課程");
    QTest::keyClick(ui(s).cmb_program_id, Qt::Key_Return);
    QVERIFY(env.dialogs.shown.isEmpty());
    QCOMPARE(ui(s).adg_bs_det->row_count(), 5);
    QCOMPARE(s.det_loaded(), true);
  }

  void program_change_while_editing() {
    Env env;
    // The empty program goes into the scope that also has programs with lines, so the test can
    // change between both kinds during one edit.
    add_program(env.db, 115, "EP__", "115EP01", empty_program, 50, "空學程");
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000001);
    s.det_btn_updClick();
    // While an edit is open a grid click is refused with a message, and the editor keeps its line.
    emit ui(s).adg_bs_det->click_cell(1, 1);
    QCOMPARE(env.dialogs.last_text(), QString("目前正在編緝中，請按『確定』編緝或『取消』編緝"));
    QCOMPARE(ui(s).e_subject_name->text(), QString("教育哲學"));
    // A program without lines empties the editor; the edit stays open.
    choose(s, empty_program);
    // The change mode outlives the emptied fields, so the confirm button stays enabled although no
    // line is shown.
    QCOMPARE(s.det_mode(), EditMode(2));
    QVERIFY(ui(s).det_btn_sure->isEnabled());
    QCOMPARE(ui(s).e_subject_name->text(), QString());
    // A program with lines asks about the emptied edit first; 不存檔 ends it.
    env.dialogs.clear();
    // The answer must be queued before the choice, because the question comes up inside the change
    // handler. Discarding returns the screen to idle, and only then does the new program's newest
    // line appear.
    env.dialogs.unsaved_answers = {Dialogs::Unsaved::discard};
    choose(s, 1150000003);
    QCOMPARE(env.dialogs.texts(), QStringList{"目前編輯中的資料尚未存檔，要存檔嗎？"});
    QCOMPARE(s.det_mode(), EditMode(0));
    QVERIFY(ui(s).det_btn_add->isEnabled());
    QVERIFY(!ui(s).det_btn_sure->isEnabled());
    QCOMPARE(ui(s).e_subject_name->text(), QString("教育測驗與評量"));
  }

  void cancel_shows_the_line_loaded_before() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    QVERIFY(!ui(s).btn_pre_subj->isVisibleTo(ui(s).p_bs_det));
    choose(s, 1150000001);
    // Row 2 is not the newest line, so the cancel below has to return to the line that was loaded
    // and not simply to the newest.
    emit ui(s).adg_bs_det->click_cell(2, 1);
    s.det_btn_addClick();
    QCOMPARE(s.det_mode(), EditMode(1));
    QVERIFY(ui(s).btn_pre_subj->isVisibleTo(ui(s).p_bs_det));
    QVERIFY(!ui(s).e_subject_name->isReadOnly());
    // Adding starts with empty fields, while the line shown before is kept for a cancel.
    QCOMPARE(ui(s).e_subject_name->text(), QString());
    ui(s).e_subject_name->setText("打到一半");
    s.det_btn_clsClick();
    QCOMPARE(s.det_mode(), EditMode(0));
    QCOMPARE(ui(s).e_subject_name->text(), QString("教育心理學"));
    QCOMPARE(s.det_loaded(), true);
    QVERIFY(!ui(s).btn_pre_subj->isVisibleTo(ui(s).p_bs_det));
    // A cancelled change puts the remembered texts back and reloads the line.
    s.det_btn_updClick();
    QVERIFY(ui(s).btn_pre_subj->isVisibleTo(ui(s).p_bs_det));
    ui(s).e_subject_name->setText("改名");
    // Index 1 is 選. The cancel has to restore the choice as well as the typed name.
    ui(s).e_subject_must->setCurrentIndex(1);
    s.det_btn_clsClick();
    QCOMPARE(ui(s).e_subject_name->text(), QString("教育心理學"));
    QCOMPARE(ui(s).e_subject_must->currentText(), QString("必"));
    QVERIFY(ui(s).e_subject_name->isReadOnly());
  }

  void cancel_of_an_addition_with_nothing_loaded() {
    Env env;
    add_program(env.db, 115, "EP__", "115EP02", empty_program, 10, "空學程");
    env.open(curric, "115", "EP__", "115EP02");
    SubjectLineScreen& s = env.s;
    choose(s, empty_program);
    s.det_btn_addClick();
    // Unlike an addition started from a loaded line, one started with nothing loaded does not
    // offer the prerequisite button.
    QVERIFY(!ui(s).btn_pre_subj->isVisibleTo(ui(s).p_bs_det));
    ui(s).e_subject_name->setText("新科目");
    // There is no earlier line to return to, so the cancel empties the fields and the state stays
    // unloaded.
    s.det_btn_clsClick();
    QCOMPARE(ui(s).e_subject_name->text(), QString());
    QCOMPARE(s.det_loaded(), false);
    QCOMPARE(s.det_mode(), EditMode(0));
  }

  void moves_and_saves_the_order() {
    Env env;
    add_program(env.db, 115, "EP__", "115EP02", lines_program, 10, "學程");
    QStringList idents;
    const QStringList names{"A", "B", "C"};
    // The gap between 20 and 50 makes the renumbering visible: only a save that assigns new
    // numbers can turn 50 into 30.
    const int seqs[] = {10, 20, 50};
    for (int i = 0; i < 3; ++i) {
      add_subject(env.db, 1150001000 + i, 115, "EP__", "115EP02", "", names[i], "S", 2, "");
      idents << QString::number(
          add_line(env.db, 115, "EP__", "115EP02", lines_program, 1150001000 + i, "必", seqs[i]));
    }
    env.open(curric, "115", "EP__", "115EP02");
    SubjectLineScreen& s = env.s;
    choose(s, lines_program);
    Grid& g = *ui(s).adg_bs_det;
    // The next six calls must change nothing and stay silent: the header row moves neither way,
    // the first line not up and the last not down.
    g.set_current_row(0);
    s.btn_det_upClick();
    s.btn_det_downClick();
    g.set_current_row(1);
    s.btn_det_upClick();
    g.set_current_row(3);
    s.btn_det_downClick();
    QCOMPARE(grid_column(s, 2), (QStringList{"A", "B", "C"}));
    // The current row is still 3, so this moves C above B.
    s.btn_det_upClick();
    QCOMPARE(grid_column(s, 2), (QStringList{"A", "C", "B"}));
    // The sequence numbers stay with the positions while the lines move: C now stands beside 20
    // and B beside 50. Nothing is stored before the save.
    QCOMPARE(grid_column(s, 0), (QStringList{"10", "20", "50"}));
    // The selection follows the moved line, so pressing up again would move the same one.
    QCOMPARE(g.current_row(), 2);
    QVERIFY(env.dialogs.shown.isEmpty());
    // Saving numbers the lines by position in steps of ten, giving A 10, C 20 and B 30, and the
    // grid shows the new numbers afterwards.
    s.btn_det_saveClick();
    QCOMPARE(env.dialogs.texts(), QStringList{"存檔成功!!"});
    QCOMPARE(env.dialogs.shown.last().kind, Dialogs::Kind::information);
    // idents is in insertion order, so index 2 is C and index 1 is B; the loop visits them in
    // their new order.
    for (int i : {0, 2, 1})
      QCOMPARE(env.db
                   .value("SELECT subject_seq FROM vesk_dbase.rule_program_relation "
                          "WHERE ident = ?",
                          {idents[i].toLongLong()})
                   .toInt(),
               (i == 0   ? 10
                : i == 2 ? 20
                         : 30));
    QCOMPARE(grid_column(s, 0), (QStringList{"10", "20", "30"}));
    QCOMPARE(grid_column(s, 2), (QStringList{"A", "C", "B"}));
  }

  void clearing_for_a_new_scope() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000004);
    s.clear_line_grid();
    s.clear_line_editor();
    // Here the headings go as well, unlike a program without lines, which keeps them above its
    // blank row.
    QCOMPARE(ui(s).adg_bs_det->cell(2, 0), QString());
    QCOMPARE(ui(s).adg_bs_det->cell(2, 1), QString());
    // The cleared editor shows a credit of "0" and no must/select choice, not empty fields
    // throughout.
    QCOMPARE(ui(s).e_subject_name->text(), QString());
    QCOMPARE(ui(s).e_subject_credit->text(), QString("0"));
    QCOMPARE(ui(s).e_subject_must->currentIndex(), -1);
    QCOMPARE(ui(*ui(env.client.f_mirado).prerequisites).list_pre_subj3->count(), 0);
    // After clearing, a save finds no lines to number and says so.
    s.btn_det_saveClick();
    QCOMPARE(env.dialogs.last_text(), QString("目前無移動科目!!"));
  }
};

QTEST_MAIN(TestSubjectLines)
#include "test_subject_lines.moc"
