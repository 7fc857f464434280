#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

#include "programs/program_screen.h"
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
    f.w.show();
    f.sign_in("curric", fixture::curric_pw);
    f.query_year("115");
    f.fetch_unit("中等學校教育學程");
    ProgramScreen& p = *ui(f.w).programs;
    const QString id = ui(p).e_program_id->text();
    const QString stored_name = f.db.value(name_of, {id.toLongLong()}).toString();
    QVERIFY(!id.isEmpty());
    ui(p).btn_upd->click();
    ui(p).e_program_name->setText(edited_name);
    f.dialogs.clear();
    f.dialogs.unsaved_answers = {answer};

    bool went_on = false;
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
    } else if (exit == "tab") {
      QTabWidget* tabs = ui(f.w).Page_bs;
      QCOMPARE(tabs->currentWidget(), ui(f.w).Tab_program);
      const int target = tabs->indexOf(ui(f.w).Tab_bs);
      emit tabs->tabBarClicked(target);  // as a press on the tab, before it changes
      tabs->setCurrentIndex(target);
      QCoreApplication::processEvents();
      went_on = tabs->currentWidget() == ui(f.w).Tab_bs;
    }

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
