/*
 * Takes the program editor through fetch, add, change, delete, confirm and cancel, and compares
 * the fields, buttons, grid, choosers, dialogs and stored rows. The edit mode steers it: 0
 * browses, 1 adds, 2 changes, 3 deletes, and the confirm button carries out whatever the mode
 * says. Tests that choose no row rely on the fetch leaving the newest program in the editor, which
 * is 1150000004 in the demo scope. Rows a test adds or alters in the database must be there before
 * the fetch, unless the test is about a change made behind the screen's back.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "program_fixture.h"
#include "programs/program_screen.h"
#include "support/window_controls.h"
#include "ui/color_button.h"
#include "ui/editor_colors.h"
#include "ui/grid.h"

namespace {
const QString demo_first = "1150000001";
// Joins name, must/select and note into one text, so a single comparison covers all three columns.
// In standard SQL a NULL in one of them makes the whole text NULL.
const QString program_of =
    "SELECT program_name || '|' || program_must_sele || '|' || program_note FROM "
    "vesk_dbase.rule_program_basic WHERE program_id = ?";

QStringList column(const Grid& grid, int col) {
  QStringList out;
  for (int row = 1; row < grid.row_count(); ++row) out << grid.cell(col, row);
  return out;
}

QStringList items(const QComboBox& box) {
  QStringList out;
  for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
  return out;
}

// The order is must/select, name, note, id, and the expected lists in the tests follow it.
QStringList editor(const ProgramScreen& p) {
  return {ui(p).e_program_must_sele->currentText(), ui(p).e_program_name->text(),
          ui(p).e_program_note->text(), ui(p).e_program_id->text()};
}

// Looks at all five buttons, as does its counterpart for editing, so a half-switched set of
// buttons satisfies neither.
bool browsing(const ProgramScreen& p) {
  return ui(p).btn_add->isEnabled() && ui(p).btn_upd->isEnabled() && ui(p).btn_del->isEnabled() &&
         !ui(p).btn_sure->isEnabled() && !ui(p).btn_cls->isEnabled();
}

// This also holds while a delete waits for confirmation, although the fields are read-only then;
// fields_editable has to be checked separately.
bool editing(const ProgramScreen& p) {
  return !ui(p).btn_add->isEnabled() && !ui(p).btn_upd->isEnabled() &&
         !ui(p).btn_del->isEnabled() && ui(p).btn_sure->isEnabled() && ui(p).btn_cls->isEnabled();
}

// The four editor fields are all editable (white) or all read-only (pale yellow), blue text.
bool fields_editable(const ProgramScreen& p, bool editable) {
  const QColor base = editable ? editor_colors::editable : editor_colors::read_only;
  for (QWidget* w : QList<QWidget*>{ui(p).e_program_must_sele, ui(p).e_program_name,
                                    ui(p).e_program_note, ui(p).e_program_id}) {
    if (w->isEnabled() != editable) return false;
    // The palette answers for the widget's current colour group, so a disabled field is checked
    // with the colours it has while disabled.
    if (w->palette().color(QPalette::Base) != base) return false;
    if (w->palette().color(QPalette::Text) != editor_colors::text) return false;
  }
  return true;
}
}  // namespace

class TestProgramScreen : public QObject {
  Q_OBJECT
 private slots:
  void fetch_lists_the_scope_and_shows_the_newest() {
    ProgramFixture f;
    // Signing in and setting the scope may have run statements of their own, so the count restarts
    // just before the fetch.
    f.client.dm.reset_statement_count();
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    QCOMPARE(column(*ui(p).adg_program, 0), QStringList({"10", "20", "30", "40"}));
    QCOMPARE(column(*ui(p).adg_program, 1),
             QStringList({"1150000001", "1150000002", "1150000003", "1150000004"}));
    // cell takes the column first and the row second: this is column 2, the name, of row 1.
    QCOMPARE(ui(p).adg_program->cell(2, 1), QString("教育基礎課程"));
    QCOMPARE(ui(p).adg_program->cell(3, 2), QString("選"));
    QCOMPARE(ui(p).adg_program->cell(4, 3), QString("應修14學分"));
    QStringList headers;
    for (int col = 0; col < 5; ++col) headers << ui(p).adg_program->cell(col, 0);
    QCOMPARE(headers,
             QStringList({"課程課群序號", "課程課群代碼", "科目名稱", "必選修", "科目備註"}));
    // The editor shows the last program and not the first grid row, because the fetch asks for the
    // newest id.
    QCOMPARE(editor(p),
             QStringList({"選", "教材教法及教學實習課程", "依任教學科選修", "1150000004"}));
    QCOMPARE(p.program_found(), true);
    QCOMPARE(p.program_edit_mode(), EditMode(0));
    QVERIFY(browsing(p));
    QVERIFY(fields_editable(p, false));
    QVERIFY(f.dialogs.shown.isEmpty());
    // Four statements: the list, the newest id, the program, the rule header.
    QCOMPARE(f.client.dm.statement_count(), 4);
  }

  void choosers_list_id_and_name_in_grid_order() {
    ProgramFixture f;
    // With sequence 5 program 3 comes before program 1, which has 10. A chooser sorted by id would
    // then differ from the grid.
    f.db.exec("UPDATE vesk_dbase.rule_program_basic SET program_seq = 5 WHERE program_id = ?",
              {1150000003});
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    QStringList expected;
    for (int row = 1; row < ui(p).adg_program->row_count(); ++row)
      expected << ui(p).adg_program->cell(1, row) + ":" + ui(p).adg_program->cell(2, row);
    // Makes sure that the grid itself follows the new sequence, since the expected list is built
    // from it.
    QCOMPARE(expected.first(), QString("1150000003:教育方法課程"));
    QCOMPARE(items(*f.client.f_mirado.findChild<QComboBox*>("cmb_program_id")), expected);
    QCOMPARE(items(*ui(f.client.f_mirado).cmb_program_sel), expected);
  }

  // The other screens take their program from the chooser's text: a reload
  // must not leave the first program chosen in place of the user's choice.
  void choosers_show_no_program_after_a_reload_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("fetch") << "fetch";
    QTest::newRow("order save") << "order save";
    QTest::newRow("add") << "add";
    QTest::newRow("update") << "update";
  }
  void choosers_show_no_program_after_a_reload() {
    QFETCH(QString, action);
    ProgramFixture f;
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    auto* cmb_program_id = f.client.f_mirado.findChild<QComboBox*>("cmb_program_id");
    QComboBox* cmb_program_sel = ui(f.client.f_mirado).cmb_program_sel;
    // Both choosers need a real choice first; boxes that were blank from the start would pass
    // without showing anything.
    cmb_program_id->setCurrentIndex(2);
    cmb_program_sel->setCurrentIndex(2);
    QCOMPARE(cmb_program_id->currentText(), QString("1150000003:教育方法課程"));
    if (action == "fetch") {
      f.fetch();
    } else if (action == "order save") {
      // The order is saved without a move, which still writes the numbers and reloads the lists.
      p.btn_saveClick();
    } else if (action == "add") {
      p.btn_addClick();
      ui(p).e_program_must_sele->setEditText("必");
      ui(p).e_program_name->setText("新課群");
      p.btn_sureClick();
    } else {
      // Confirming a change without touching a field still counts as an update and reloads the
      // lists.
      p.btn_updClick();
      p.btn_sureClick();
    }
    // The lists are filled again, with four programs, or five after the add; only the choice is
    // gone.
    QVERIFY(cmb_program_id->count() >= 4);
    for (QComboBox* box : {cmb_program_id, cmb_program_sel}) {
      // An editable combo box can hold text while its index is -1, so index and text are both
      // checked.
      QCOMPARE(box->currentIndex(), -1);
      QCOMPARE(box->currentText(), QString());
    }
  }

  void empty_scope_refuses_change_delete_and_moves() {
    ProgramFixture f("115EP02");
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    // An empty load leaves the header as the only row.
    QCOMPARE(ui(p).adg_program->row_count(), 1);
    QCOMPARE(ui(p).adg_program->cell(0, 0), QString("課程課群序號"));
    QCOMPARE(p.program_found(), false);
    QCOMPARE(editor(p), QStringList({"", "", "", ""}));
    QCOMPARE(ui(f.client.f_mirado).cmb_program_sel->count(), 0);
    QTest::mouseClick(ui(p).btn_upd, Qt::LeftButton);
    QTest::mouseClick(ui(p).btn_del, Qt::LeftButton);
    QTest::mouseClick(ui(p).btn_program_up, Qt::LeftButton);
    // The order save refuses with the same message as a move, so that text is expected twice.
    QTest::mouseClick(ui(p).btn_save, Qt::LeftButton);
    QCOMPARE(f.dialogs.texts(), QStringList({"目前無修改資料!!", "目前無刪除資料!!",
                                             "目前無移動科目!!", "目前無移動科目!!"}));
    QCOMPARE(p.program_edit_mode(), EditMode(0));
    QVERIFY(browsing(p));
  }

  void add_takes_the_next_sequence_data() {
    QTest::addColumn<QString>("depyr_code");
    QTest::addColumn<int>("expected_seq");
    // An empty scope starts at 10; otherwise the new program gets the last sequence plus ten.
    QTest::newRow("first program of a scope") << "115EP02" << 10;
    QTest::newRow("after 40 comes 50") << "115EP01" << 50;
  }
  void add_takes_the_next_sequence() {
    QFETCH(QString, depyr_code);
    QFETCH(int, expected_seq);
    ProgramFixture f(depyr_code);
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    QTest::mouseClick(ui(p).btn_add, Qt::LeftButton);
    QCOMPARE(p.program_edit_mode(), EditMode(1));
    QVERIFY(editing(p));
    QVERIFY(fields_editable(p, true));
    QCOMPARE(editor(p), QStringList({"", "", "", ""}));
    ui(p).e_program_must_sele->setEditText("必");
    // The blanks around the name and in front of the note must be gone from the stored row, from
    // the editor and from the chooser.
    ui(p).e_program_name->setText("  教育議題專題  ");
    ui(p).e_program_note->setText(" 應修2學分");
    ui(p).e_program_id->setText("999");  // never used by a save
    QTest::mouseClick(ui(p).btn_sure, Qt::LeftButton);

    // Read after the save, so last_key is the number that the save has just drawn.
    const qint64 key =
        f.stored("SELECT last_key FROM academic.unique_key WHERE key_series = 710 AND key_kind = 4")
            .toLongLong();
    // The key fills the seven digits below the year, so year 115 with key 5 would give 1150000005.
    const qint64 id = 115 * 10000000LL + key;
    QCOMPARE(
        f.stored("SELECT program_seq FROM vesk_dbase.rule_program_basic WHERE program_id = ?", {id})
            .toInt(),
        expected_seq);
    QCOMPARE(f.stored(program_of, {id}).toString(), QString("教育議題專題|必|應修2學分"));
    // The typed 999 must not have become a row of its own.
    QCOMPARE(f.stored("SELECT COUNT(*) FROM vesk_dbase.rule_program_basic WHERE program_id = 999")
                 .toInt(),
             0);
    QCOMPARE(f.dialogs.texts(), QStringList({"新增完成!!"}));
    QCOMPARE(f.dialogs.shown.last().kind, Dialogs::Kind::information);
    // The editor stays on the new program and shows the trimmed texts, with the generated id in
    // place of 999.
    QCOMPARE(editor(p), QStringList({"必", "教育議題專題", "應修2學分", QString::number(id)}));
    // The new sequence is the highest in the scope, so the program stands in the last grid row.
    QCOMPARE(ui(p).adg_program->cell(0, ui(p).adg_program->row_count() - 1),
             QString::number(expected_seq));
    QCOMPARE(items(*ui(f.client.f_mirado).cmb_program_sel).last(),
             QString::number(id) + ":教育議題專題");
    QCOMPARE(p.program_edit_mode(), EditMode(0));
    QVERIFY(browsing(p));
    QVERIFY(fields_editable(p, false));
  }

  void new_id_is_year_times_ten_million_plus_key() {
    // The two-digit year is not padded, so the id has nine digits: 97 * 10000000 + 123 =
    // 970000123.
    ProgramFixture f("097EP01", "97");
    // last_key holds the key given out last, so 122 makes the next one 123.
    f.db.exec(
        "UPDATE academic.unique_key SET last_key = 122 WHERE key_series = 710 AND key_kind = 4");
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    p.btn_addClick();
    ui(p).e_program_must_sele->setEditText("選");
    ui(p).e_program_name->setText("新課群");
    p.btn_sureClick();
    // Looks the row up by year alone, which relies on the new program being the only one in year
    // 97.
    QCOMPARE(f.stored("SELECT program_id FROM vesk_dbase.rule_program_basic WHERE rule_year = 97")
                 .toLongLong(),
             97 * 10000000LL + 123);
    QCOMPARE(ui(p).e_program_id->text(), QString("970000123"));
  }

  void confirm_requires_must_sele_and_name_data() {
    QTest::addColumn<QString>("must_sele");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // Both fields are empty here but only one message is expected, so must/select is checked
    // before the name.
    QTest::newRow("no must/select") << ""
                                    << ""
                                    << "請填寫\"必選修項目\" !";
    QTest::newRow("no name") << "必"
                             << ""
                             << "請填寫 \"課程課群名稱\" !";
  }
  void confirm_requires_must_sele_and_name() {
    QFETCH(QString, must_sele);
    QFETCH(QString, name);
    QFETCH(QString, message);
    ProgramFixture f;
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    p.btn_addClick();
    ui(p).e_program_must_sele->setEditText(must_sele);
    ui(p).e_program_name->setText(name);
    // The note is filled in so that the test can see whether a refused confirm loses what was
    // typed.
    ui(p).e_program_note->setText("備註");
    p.btn_sureClick();
    QCOMPARE(f.dialogs.texts(), QStringList({message}));
    // A refusal leaves the add open, so the user can fill the gap and confirm again.
    QCOMPARE(p.program_edit_mode(), EditMode(1));
    QVERIFY(editing(p));
    QCOMPARE(ui(p).e_program_note->text(), QString("備註"));
    // The scope still has its four demo programs, so nothing was inserted before the check.
    QCOMPARE(f.stored("SELECT COUNT(*) FROM vesk_dbase.rule_program_basic WHERE depyr_code = ?",
                      {"115EP01"})
                 .toInt(),
             4);
  }

  void update_writes_the_kept_program_whatever_the_id_text() {
    ProgramFixture f;
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    QTest::mouseClick(ui(p).btn_upd, Qt::LeftButton);
    QCOMPARE(p.program_edit_mode(), EditMode(2));
    QVERIFY(editing(p));
    // The update must go to the program the screen holds, 1150000004, and not to the one named in
    // the field.
    ui(p).e_program_id->setText(demo_first);  // another program's id
    ui(p).e_program_name->setText(" 教材教法課程 ");
    ui(p).e_program_must_sele->setEditText("必");
    QTest::mouseClick(ui(p).btn_sure, Qt::LeftButton);
    // The name has lost its blanks, and the note, which nobody touched, is written back as it was.
    QCOMPARE(f.stored(program_of, {1150000004}).toString(),
             QString("教材教法課程|必|依任教學科選修"));
    // The program whose id was typed in keeps its own values.
    QCOMPARE(f.stored(program_of, {1150000001}).toString(), QString("教育基礎課程|必|應修8學分"));
    QCOMPARE(f.dialogs.texts(), QStringList({"修改完成!!"}));
    QCOMPARE(f.dialogs.shown.last().kind, Dialogs::Kind::information);
    // The id field shows the real id again, since the editor is filled anew after the update.
    QCOMPARE(editor(p), QStringList({"必", "教材教法課程", "依任教學科選修", "1150000004"}));
    QCOMPARE(ui(p).adg_program->cell(2, 4), QString("教材教法課程"));
    QVERIFY(browsing(p));
  }

  void add_and_change_start_in_the_first_field_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("新增") << "btn_add";
    QTest::newRow("修改") << "btn_upd";
  }
  void add_and_change_start_in_the_first_field() {
    QFETCH(QString, button);
    ProgramFixture f;
    f.fetch();
    Tf_mirado& w = f.client.f_mirado;
    ProgramScreen& p = *ui(w).programs;
    // A hidden widget cannot take the focus, so the tab is made visible and current before the
    // window is shown.
    ui(w).set_tab_visible(ui(w).Tab_program, true);
    ui(w).Page_bs->setCurrentWidget(ui(w).Tab_program);
    w.show();
    QApplication::setActiveWindow(&w);
    // Focus is reported only for the active window, so the click has to wait until the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* pressed = w.findChild<QPushButton*>(button);
    QVERIFY(pressed);
    // The button gets the focus first; the field can then have it only if the click moved it
    // there.
    pressed->setFocus();
    QTest::mouseClick(pressed, Qt::LeftButton);
    QVERIFY(editing(p));
    // Polls for a while instead of comparing once, so the focus may also arrive through the event
    // loop.
    QTRY_COMPARE(QApplication::focusWidget(), ui(p).e_program_must_sele);
  }

  void update_then_cancel_shows_the_stored_values() {
    ProgramFixture f;
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    const QStringList before = editor(p);
    p.btn_updClick();
    // All four fields are changed, so a field that cancel fails to restore would show up in the
    // comparison.
    ui(p).e_program_must_sele->setEditText("必");
    ui(p).e_program_name->setText("改過的名稱");
    ui(p).e_program_note->setText("改過的備註");
    ui(p).e_program_id->setText("1");
    QTest::mouseClick(ui(p).btn_cls, Qt::LeftButton);
    QCOMPARE(editor(p), before);
    QCOMPARE(p.program_edit_mode(), EditMode(0));
    QVERIFY(browsing(p));
    QVERIFY(fields_editable(p, false));
    QCOMPARE(f.stored(program_of, {1150000004}).toString(),
             QString("教材教法及教學實習課程|選|依任教學科選修"));
    QVERIFY(f.dialogs.shown.isEmpty());
  }

  void add_then_cancel_shows_the_newest() {
    ProgramFixture f;
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    const QStringList before = editor(p);
    p.btn_addClick();
    ui(p).e_program_name->setText("半途");
    p.btn_clsClick();
    // Add has emptied the fields, so cancel must load a program again; it is the newest one, as
    // after the fetch.
    QCOMPARE(editor(p), before);
    QCOMPARE(p.program_edit_mode(), EditMode(0));
    QVERIFY(browsing(p));
  }

  // Each case stores one row that uses program 1150000099 and names the message it must cause. The
  // last case puts its row in scope 115TC01 while the client works in 115EP01, so the check has to
  // go by the program across scopes, and its message names the other scope.
  void delete_guards_block_with_their_message_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("message");
    const QString n = "待刪課群";
    // The line feed comes before the carriage return, and the texts are compared exactly, so this
    // order matters.
    const QString lf_cr = "\n\r";
    QTest::newRow("subject lines")
        << "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
           "program_id, subject_sysno, subject_must_sele, subject_seq) VALUES (115, 'EP__', "
           "'115EP01', 1150000099, 1150000001, '必', 10)"
        << "課規科目明細已維護『" + n + "』資料，不可刪除!!" + lf_cr + "若想刪除『" + n + "』，" +
               lf_cr + "請先刪除課規『" + n + "』的相關科目明細!!";
    QTest::newRow("choose-M-of-N details")
        << "INSERT INTO vesk_dbase.rule_program_seldet (rule_year, dep_id, depyr_code, "
           "program_id, subject_sysno) VALUES (115, 'EP__', '115EP01', 1150000099, 1150000001)"
        << "學程n選m已維護『" + n + "』資料，不可刪除!!" + lf_cr + "若想刪除『" + n + "』，" +
               lf_cr + "請先刪除學程n選m『" + n + "』的相關相關資料!!";
    QTest::newRow("prerequisites")
        << "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
           "program_id, subject_sysno, pre_type, pre_subject_sysno) VALUES (115, 'EP__', "
           "'115EP01', 1150000099, 1150000008, '*', 1150000001)"
        << "課規科目先修明細已維護『" + n + "』資料，不可刪除!!" + lf_cr + "若想刪除『" + n +
               "』，" + lf_cr + "請先刪除課規科目先修『" + n + "』的相關資料!!";
    // A class that uses the program keeps lines of its own on it.
    QTest::newRow("subject lines of a class using the program")
        << "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
           "program_id, subject_sysno, subject_must_sele, subject_seq) VALUES (115, 'TC__', "
           "'115TC01', 1150000099, 1150000001, '必', 10)"
        << "課規科目明細已維護『" + n + "』資料，不可刪除!!" + lf_cr +
               "其中有其他範圍（115TC01）使用『" + n + "』的資料，" + lf_cr +
               "須由該範圍的維護者或課務組先行刪除!!";
  }
  void delete_guards_block_with_their_message() {
    QFETCH(QString, fixture);
    QFETCH(QString, message);
    ProgramFixture f;
    // 1150000099 is the highest id in the scope, so the fetch takes it as the newest and the
    // delete button acts on it.
    f.add_program(1150000099, 50, "待刪課群");
    f.db.exec(fixture);
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    QCOMPARE(ui(p).e_program_id->text(), QString("1150000099"));
    QTest::mouseClick(ui(p).btn_del, Qt::LeftButton);
    QCOMPARE(f.dialogs.texts(), QStringList({message}));
    QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::message);
    // The refusal comes from the delete button itself, before mode 3 begins, so there is neither a
    // question nor anything to confirm.
    QCOMPARE(p.program_edit_mode(), EditMode(0));
    QVERIFY(browsing(p));
    QCOMPARE(
        f.stored("SELECT COUNT(*) FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000099")
            .toInt(),
        1);
  }

  void delete_asks_and_writes_only_on_yes_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("declined") << false;
    QTest::newRow("accepted") << true;
  }
  void delete_asks_and_writes_only_on_yes() {
    QFETCH(bool, answer);
    ProgramFixture f;
    f.add_program(1150000099, 50, "待刪課群");
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    QTest::mouseClick(ui(p).btn_del, Qt::LeftButton);
    // The delete button only opens the mode. The question is asked, and the row removed, when
    // confirm is pressed.
    QCOMPARE(p.program_edit_mode(), EditMode(3));
    QVERIFY(editing(p));
    QVERIFY(fields_editable(p, false));
    // The answer must be waiting before the click, because the question is asked and answered
    // inside it.
    f.dialogs.answers = {answer};
    QTest::mouseClick(ui(p).btn_sure, Qt::LeftButton);
    const int left =
        f.stored("SELECT COUNT(*) FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000099")
            .toInt();
    // Either answer ends the delete mode; declining does not lead back to the confirm step.
    QCOMPARE(p.program_edit_mode(), EditMode(0));
    QVERIFY(browsing(p));
    QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::question);
    QCOMPARE(f.dialogs.shown.first().text, QString("確定要刪除『待刪課群』資料嗎??"));
    if (!answer) {
      QCOMPARE(left, 1);
      QCOMPARE(f.dialogs.shown.size(), 1);
      // After a refusal the program is still stored, so it also stays in the editor.
      QCOMPARE(ui(p).e_program_id->text(), QString("1150000099"));
      return;
    }
    QCOMPARE(left, 0);
    QCOMPARE(f.dialogs.shown.size(), 2);
    QCOMPARE(f.dialogs.shown[1].kind, Dialogs::Kind::information);
    QCOMPARE(f.dialogs.shown[1].text, QString("刪除完成"));
    // The header and the four demo programs remain.
    QCOMPARE(ui(p).adg_program->row_count(), 5);
    // The editor was showing the deleted program, so the newest remaining one takes its place.
    QCOMPARE(ui(p).e_program_id->text(), QString("1150000004"));
    QCOMPARE(ui(f.client.f_mirado).cmb_program_sel->count(), 4);
  }

  void delete_then_cancel_keeps_the_program() {
    ProgramFixture f;
    f.add_program(1150000099, 50, "待刪課群");
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    p.btn_delClick();
    p.btn_clsClick();
    QCOMPARE(p.program_edit_mode(), EditMode(0));
    QVERIFY(browsing(p));
    // Cancel is pressed before confirm, so the question never comes up.
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(
        f.stored("SELECT COUNT(*) FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000099")
            .toInt(),
        1);
  }

  void grid_click_shows_the_row_but_not_while_editing() {
    ProgramFixture f;
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    // The handler takes the row first and the column second, the reverse of cell, so (0, 1) is a
    // click on the header.
    p.adg_programClickCell(0, 1);  // header row: nothing
    QCOMPARE(ui(p).e_program_id->text(), QString("1150000004"));
    p.adg_programClickCell(2, 2);
    QCOMPARE(editor(p),
             QStringList({"選", "教育基礎選修課程", "科目3選2，至少修習4學分", "1150000002"}));
    QCOMPARE(p.program_found(), true);

    p.btn_addClick();
    ui(p).e_program_name->setText("半途");
    // Loading another program here would overwrite the half-typed name, so the click gets a
    // message and the add goes on.
    p.adg_programClickCell(1, 1);
    QCOMPARE(f.dialogs.texts(), QStringList({"目前正在編緝中，請按『確定』編緝或『取消』編緝"}));
    QCOMPARE(p.program_edit_mode(), EditMode(1));
    QCOMPARE(ui(p).e_program_name->text(), QString("半途"));
    QVERIFY(editing(p));
  }

  void a_mouse_click_on_a_cell_shows_its_program() {
    ProgramFixture f;
    f.fetch();
    Tf_mirado& w = f.client.f_mirado;
    ui(w).set_tab_visible(ui(w).Tab_program, true);
    ui(w).Page_bs->setCurrentWidget(ui(w).Tab_program);
    w.show();
    // The cell's position is asked for below, so the window must be shown and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ProgramScreen& p = *ui(w).programs;
    // Grid row 3 is the view's third row: the header is no row of the view.
    const QRect cell = ui(p).adg_program->visualRect(ui(p).adg_program->model()->index(2, 2));
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the grid
    // widget. Index row 2 is grid row 3, which holds program 1150000003.
    QTest::mouseClick(ui(p).adg_program->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(ui(p).e_program_id->text(), QString("1150000003"));
    QCOMPARE(ui(p).adg_program->current_row(), 3);
  }

  // What the tree click and the logout call before another scope is fetched.
  void resets_empty_the_editor_and_the_grid() {
    ProgramFixture f;
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    p.clear_program_editor();
    p.clear_program_grid();
    QCOMPARE(editor(p), QStringList({"", "", "", ""}));
    // Starts at row 0 on purpose: the reset blanks the header texts too, and the next fetch has to
    // write them again.
    for (int row = 0; row < ui(p).adg_program->row_count(); ++row)
      for (int col = 0; col < ui(p).adg_program->col_count(); ++col)
        QCOMPARE(ui(p).adg_program->cell(col, row), QString());
    f.fetch();
    QCOMPARE(ui(p).adg_program->cell(0, 0), QString("課程課群序號"));
    QCOMPARE(ui(p).e_program_id->text(), QString("1150000004"));
  }

  void a_program_removed_meanwhile_is_not_reported_as_changed() {
    ProgramFixture f;
    f.add_program(1150000099, 50, "別人刪了");
    f.fetch();
    ProgramScreen& p = *ui(f.client.f_mirado).programs;
    // The change is opened while the row still exists, so the screen has no sign of the deletion
    // until confirm.
    p.btn_updClick();
    f.db.exec("DELETE FROM vesk_dbase.rule_program_basic WHERE program_id = 1150000099");
    QTest::mouseClick(ui(p).btn_sure, Qt::LeftButton);
    QCOMPARE(f.dialogs.shown.size(), 1);
    // An update that meets no row must end as an error; the usual success message would tell the
    // user that the change was stored.
    QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::error);
    QVERIFY(!f.dialogs.texts().contains("修改完成!!"));
  }
};

QTEST_MAIN(TestProgramScreen)
#include "test_program_screen.moc"
