#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "groups/group_screen.h"
#include "programs/program_screen.h"
#include "programs/rule_header_screen.h"
#include "subjects/subject_line_screen.h"
#include "support/screen_fixture.h"
#include "ui/color_button.h"
#include "ui/grid.h"

using Unsaved = Dialogs::Unsaved;

namespace {
const QString asked = "目前編輯中的資料尚未存檔，要存檔嗎？";
const QString edited_name = "改過的學程名稱";
const QString name_of = "SELECT program_name FROM vesk_dbase.rule_program_basic WHERE program_id = ?";

int times_asked(const ScriptedDialogs& dialogs) {
  return static_cast<int>(dialogs.texts().count(asked));
}

// Leaves the open edit by one of the ways out (a tab click goes from the page
// shown in `tabs` to `other`); `went_on` says whether the window went on.
void take_exit(ScreenFixture& f, const QString& exit, QTabWidget* tabs, QWidget* other,
               bool& went_on) {
  if (exit == "logout") {
    ui(f.w).btn_out->click();
    went_on = !f.client.dm.is_connected();
  } else if (exit == "year") {
    f.query_year("114");
    went_on = f.client.session.cur_rule_year == "114";
    // The scope line names no unit of the other year.
    QCOMPARE(f.w.status_text(1).isEmpty(), went_on);
  } else if (exit == "tree") {
    f.fetch_unit("國民小學教育學程");
    went_on = f.client.session.cur_depyr_code == "115EP02";
    if (!went_on)  // the tree shows the unit still open
      QCOMPARE(ui(f.w).tr_->currentItem()->text(0), QString("中等學校教育學程"));
  } else if (exit == "close") {
    went_on = f.w.close();
  } else {
    QWidget* leaving = tabs->currentWidget();
    const int target = tabs->indexOf(other);
    emit tabs->tabBarClicked(target);  // as a press on the tab, before it changes
    tabs->setCurrentIndex(target);
    QCoreApplication::processEvents();
    went_on = tabs->currentWidget() == other;
    if (!went_on) QCOMPARE(tabs->currentWidget(), leaving);
  }
}

void open_scope(ScreenFixture& f) {
  f.w.show();
  f.sign_in("curric", fixture::curric_pw);
  f.query_year("115");
  f.fetch_unit("中等學校教育學程");
}
}  // namespace

// Every way out of an edit that is not stored asks 存檔 / 不存檔 / 取消, and each
// answer does what it says: 存檔 stores and goes on, 不存檔 drops and goes on,
// 取消 keeps the edit open where it was.
class TestUnsavedEdits : public QObject {
  Q_OBJECT

 private slots:
  void every_exit_asks_and_each_answer_does_what_it_says_data() {
    QTest::addColumn<QString>("exit");
    QTest::addColumn<Unsaved>("answer");
    for (const char* exit : {"logout", "year", "tree", "close", "tab"}) {
      QTest::addRow("%s, 存檔", exit) << QString(exit) << Unsaved::save;
      QTest::addRow("%s, 不存檔", exit) << QString(exit) << Unsaved::discard;
      QTest::addRow("%s, 取消", exit) << QString(exit) << Unsaved::cancel;
    }
  }
  void every_exit_asks_and_each_answer_does_what_it_says() {
    QFETCH(QString, exit);
    QFETCH(Unsaved, answer);
    ScreenFixture f;
    open_scope(f);
    ProgramScreen& p = *ui(f.w).programs;
    QCOMPARE(ui(f.w).Page_bs->currentWidget(), ui(f.w).Tab_program);
    const QString id = ui(p).e_program_id->text();
    const QString stored_name = f.db.value(name_of, {id.toLongLong()}).toString();
    QVERIFY(!id.isEmpty());
    ui(p).btn_upd->click();
    ui(p).e_program_name->setText(edited_name);
    f.dialogs.clear();
    f.dialogs.unsaved_answers = {answer};

    bool went_on = false;
    take_exit(f, exit, ui(f.w).Page_bs, ui(f.w).Tab_bs, went_on);
    if (QTest::currentTestFailed()) return;

    QCOMPARE(times_asked(f.dialogs), 1);
    QCOMPARE(went_on, answer != Unsaved::cancel);
    QCOMPARE(f.db.value(name_of, {id.toLongLong()}).toString(),
             answer == Unsaved::save ? edited_name : stored_name);
    if (answer == Unsaved::cancel) {
      QCOMPARE(p.program_edit_mode(), EditMode::changing);
      QCOMPARE(ui(p).e_program_name->text(), edited_name);
    } else if (exit != "logout" && exit != "year" && exit != "tree") {
      QCOMPARE(p.program_edit_mode(), EditMode::idle);
    }
  }

  // The group editor (a change of the demo group's least credits) and the rule
  // header (its 專業必修) ask the same on every way out.
  void the_group_and_header_editors_ask_too_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("exit");
    QTest::addColumn<Unsaved>("answer");
    const std::pair<Unsaved, const char*> answers[] = {
        {Unsaved::save, "存檔"}, {Unsaved::discard, "不存檔"}, {Unsaved::cancel, "取消"}};
    for (const char* screen : {"group", "header"})
      for (const char* exit : {"logout", "year", "tree", "close", "tab"})
        for (const auto& [answer, name] : answers)
          QTest::addRow("%s, %s, %s", screen, exit, name)
              << QString(screen) << QString(exit) << answer;
  }
  void the_group_and_header_editors_ask_too() {
    QFETCH(QString, screen);
    QFETCH(QString, exit);
    QFETCH(Unsaved, answer);
    ScreenFixture f;
    open_scope(f);
    const bool group = screen == "group";
    ui(f.w).Page_bs->setCurrentWidget(ui(f.w).Tab_bs);
    ui(f.w).desg_bs_page->setCurrentWidget(group ? ui(f.w).TabSheet1 : ui(f.w).tab_bs_mas);
    GroupScreen& g = *ui(f.w).groups;
    QLineEdit* edited = group ? ui(g).e_subjsel_credit : ui(*ui(f.w).rule_header).e_ep_must_credit;
    const QString value_of = group ? "SELECT least_credit FROM vesk_dbase.rule_subject_selmas "
                                     "WHERE subject_selmas_id = 1150000001"
                                   : "SELECT ep_must_credit FROM vesk_dbase.rule_basic_definition "
                                     "WHERE depyr_code = '115EP01'";
    const double stored = f.db.value(value_of).toDouble();
    if (group) {
      QCOMPARE(ui(g).e_sel_no->text(), QString("1150000001"));
      ui(g).sel_btn_upd->click();
    }
    edited->setText("30");
    f.dialogs.clear();
    f.dialogs.unsaved_answers = {answer};

    bool went_on = false;
    take_exit(f, exit, ui(f.w).desg_bs_page, ui(f.w).tab_bs_det, went_on);
    if (QTest::currentTestFailed()) return;

    QCOMPARE(times_asked(f.dialogs), 1);
    QCOMPARE(went_on, answer != Unsaved::cancel);
    QCOMPARE(f.db.value(value_of).toDouble(), answer == Unsaved::save ? 30.0 : stored);
    // The total follows the credit it was saved with, though the focus never left it.
    if (!group && answer == Unsaved::save)
      QCOMPARE(f.db.value("SELECT graduate_credit FROM vesk_dbase.rule_basic_definition "
                          "WHERE depyr_code = '115EP01'")
                   .toDouble(),
               42.0);
    if (answer == Unsaved::cancel) {
      QCOMPARE(edited->text(), QString("30"));
      if (group) QCOMPARE(g.subjsel_mode(), EditMode::changing);
    } else if (exit == "tab") {
      QCOMPARE(edited->text(), answer == Unsaved::save ? QString("30") : QString::number(stored));
      QCOMPARE(g.subjsel_mode(), EditMode::idle);
    }
  }

  // The keys that switch tabs ask as a click does, on the window's tabs (from
  // a program field, or on the focused tab bar) and on the inner pages (from a
  // group field); a kept edit keeps its page.
  void the_tab_keys_ask_as_a_click_does_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<Unsaved>("answer");
    for (const char* keys : {"Ctrl+Tab", "Ctrl+Shift+Tab", "Right"}) {
      QTest::addRow("program, %s, 不存檔", keys) << "program" << QString(keys) << Unsaved::discard;
      QTest::addRow("program, %s, 取消", keys) << "program" << QString(keys) << Unsaved::cancel;
    }
    QTest::addRow("program, Ctrl+Tab, 存檔") << "program"
                                             << "Ctrl+Tab" << Unsaved::save;
    QTest::addRow("group, Ctrl+Tab, 存檔") << "group"
                                           << "Ctrl+Tab" << Unsaved::save;
    QTest::addRow("group, Ctrl+Shift+Tab, 取消") << "group"
                                                 << "Ctrl+Shift+Tab" << Unsaved::cancel;
  }
  void the_tab_keys_ask_as_a_click_does() {
    QFETCH(QString, where);
    QFETCH(QString, keys);
    QFETCH(Unsaved, answer);
    ScreenFixture f;
    open_scope(f);
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    const bool group = where == "group";
    QTabWidget* tabs = group ? ui(f.w).desg_bs_page : ui(f.w).Page_bs;
    QLineEdit* field;
    if (group) {
      ui(f.w).Page_bs->setCurrentWidget(ui(f.w).Tab_bs);
      tabs->setCurrentWidget(ui(f.w).TabSheet1);
      GroupScreen& g = *ui(f.w).groups;
      ui(g).sel_btn_upd->click();
      field = ui(g).e_subjsel_credit;
    } else {
      ProgramScreen& p = *ui(f.w).programs;
      ui(p).btn_upd->click();
      field = ui(p).e_program_name;
    }
    QWidget* page = tabs->currentWidget();
    const QString typed = group ? "3" : "鍵盤改名的學程";
    field->setText(typed);
    f.dialogs.clear();
    f.dialogs.unsaved_answers = {answer};

    if (keys == "Right") {
      tabs->tabBar()->setFocus();
      QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
    } else {
      field->setFocus();
      if (keys == "Ctrl+Tab")
        QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
      else
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    }

    QCOMPARE(times_asked(f.dialogs), 1);
    QCOMPARE(tabs->currentWidget() != page, answer != Unsaved::cancel);
    if (answer == Unsaved::cancel) QCOMPARE(field->text(), typed);
    // Once nothing is left unsaved, the keys switch without a word.
    if (answer != Unsaved::cancel) {
      QWidget* now = tabs->currentWidget();
      QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
      QVERIFY(tabs->currentWidget() != now);
      QCOMPARE(times_asked(f.dialogs), 1);
    }
  }

  // An edit that changed nothing, and browsing, leave without a question.
  void an_edit_that_changed_nothing_is_not_asked_about() {
    ScreenFixture f;
    f.sign_in("curric", fixture::curric_pw);
    f.query_year("115");
    f.fetch_unit("中等學校教育學程");
    ui(*ui(f.w).programs).btn_upd->click();
    f.dialogs.clear();
    f.fetch_unit("國民小學教育學程");
    QCOMPARE(times_asked(f.dialogs), 0);
    QCOMPARE(f.client.session.cur_depyr_code, QString("115EP02"));
  }

  // Another program in the subject-line chooser: 存檔 stores the line under the
  // program it was edited in, 取消 keeps that program chosen and the edit open.
  void a_program_change_in_the_line_chooser_asks_data() {
    QTest::addColumn<Unsaved>("answer");
    QTest::newRow("存檔") << Unsaved::save;
    QTest::newRow("不存檔") << Unsaved::discard;
    QTest::newRow("取消") << Unsaved::cancel;
  }
  void a_program_change_in_the_line_chooser_asks() {
    QFETCH(Unsaved, answer);
    ScreenFixture f;
    f.sign_in("curric", fixture::curric_pw);
    f.query_year("115");
    f.fetch_unit("中等學校教育學程");
    SubjectLineScreen& s = *ui(f.w).subject_lines;
    f.choose_program(1150000001LL);
    const QString chosen = ui(s).cmb_program_id->currentText();
    const QString ident = ui(s).e_rel_ident->text();
    QVERIFY(!ident.isEmpty());
    const QString note_of =
        "SELECT coalesce(subject_note, '') FROM vesk_dbase.rule_program_relation "
        "WHERE ident = ? AND program_id = 1150000001";
    const QString stored_note = f.db.value(note_of, {ident.toLongLong()}).toString();
    ui(s).det_btn_upd->click();
    ui(s).e_subject_note->setText("改過的備註");
    f.dialogs.clear();
    f.dialogs.unsaved_answers = {answer};

    f.choose_program(1150000002LL);

    QCOMPARE(times_asked(f.dialogs), 1);
    QCOMPARE(f.db.value(note_of, {ident.toLongLong()}).toString(),
             answer == Unsaved::save ? QString("改過的備註") : stored_note);
    if (answer == Unsaved::cancel) {
      QCOMPARE(ui(s).cmb_program_id->currentText(), chosen);
      QCOMPARE(s.det_mode(), EditMode::changing);
      QCOMPARE(ui(s).e_subject_note->text(), QString("改過的備註"));
    } else {
      QVERIFY(ui(s).cmb_program_id->currentText().startsWith("1150000002:"));
      QCOMPARE(s.det_mode(), EditMode::idle);
    }
  }
};

QTEST_MAIN(TestUnsavedEdits)
#include "test_unsaved_edits.moc"
