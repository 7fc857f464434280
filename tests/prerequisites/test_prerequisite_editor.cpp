#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include "mainform/client.h"
#include "prerequisites/prerequisite_screen.h"
#include "subjects/subject_fixture.h"
#include "subjects/subject_line_screen.h"
#include "support/test_database.h"
#include "support/window_controls.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/grid.h"

using namespace fixture;

namespace {
// Demo rule 115 / EP__ / 115EP01.
constexpr qlonglong basics = 1150000001;    // 教育基礎課程, also used by the class TC__
constexpr qlonglong teaching = 1150000004;  // 教材教法及教學實習課程
const QString practicum = "教學實習";       // line 1150000017 of `teaching`: *8 *9 #14
const QString practicum_entries = "*教學原理/*班級經營/#國語文教材教法";

QStringList items(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

// Stored rows of one line, as "dep|type|required sysno" in that order.
QStringList stored(TestDatabase& db, qlonglong program_id, qlonglong sysno) {
  DataModule& dm = db.admin();
  dm.run_select(DatasetName::q_tmp,
                "SELECT dep_id, pre_type, pre_subject_sysno FROM vesk_dbase.rule_subject_previous "
                "WHERE rule_year = 115 AND program_id = ? AND subject_sysno = ? "
                "ORDER BY dep_id, pre_type, pre_subject_sysno",
                {program_id, sysno});
  QStringList rows;  // sorted here: the server's text order depends on its locale
  for (dm.first_row(DatasetName::q_tmp); !dm.at_end(DatasetName::q_tmp);
       dm.next_row(DatasetName::q_tmp))
    rows << dm.field_text(DatasetName::q_tmp, "dep_id") + "|" +
                dm.field_text(DatasetName::q_tmp, "pre_type") + "|" +
                dm.field_text(DatasetName::q_tmp, "pre_subject_sysno");
  rows.sort();
  return rows;
}

qlonglong all_rows(TestDatabase& db) {
  return db.value("SELECT count(*) FROM vesk_dbase.rule_subject_previous").toLongLong();
}

// The editor on one scope, driven through the window as a user drives it.
struct Editor : Env {
  Tf_mirado& w = client.f_mirado;
  PrerequisiteScreen& p = *ui(client.f_mirado).prerequisites;
  qlonglong chosen = 0;  // the program the subject-line page shows

  // Through the sign-in panel, the year query and the tree click, or
  // straight into the scope for tests of this page alone.
  enum class Way { window, scope };
  Editor(const QString& account, const QString& depyr_code = "115EP01", Way way = Way::scope) {
    if (way == Way::window) {
      sign_in(account, demo_password(account));
      query_year("115");
      fetch_unit("中等學校教育學程");
      QVERIFY(!w.is_tab_visible(ui(w).Tab_bs_pre_subj));
      ui(w).Page_bs->setCurrentWidget(ui(w).Tab_bs);
      ui(w).desg_bs_page->setCurrentWidget(ui(w).tab_bs_det);
      return;
    }
    open(account, "115", "EP__", depyr_code);
    // As the fetch leaves the rule tab: the prerequisite page hidden.
    ui(w).set_tab_visible(ui(w).Tab_bs_pre_subj, false);
    ui(w).desg_bs_page->setCurrentWidget(ui(w).tab_bs_det);
  }
  // Shows the line of that name in the editor and starts changing it.
  void change(qlonglong program_id, const QString& name) {
    if (s.det_mode() != EditMode::idle) s.det_btn_clsClick();
    if (chosen != program_id) choose(s, program_id);
    chosen = program_id;
    const int row = grid_column(s, 2).indexOf(name) + 1;
    QVERIFY(row > 0);
    emit ui(s).adg_bs_det->click_cell(row, 2);
    s.det_btn_updClick();
  }
  // "先修科目維護"
  void open_tab() { ui(s).btn_pre_subj->click(); }
  bool tab_open() const {
    return w.is_tab_visible(ui(w).Tab_bs_pre_subj) &&
           ui(w).desg_bs_page->currentWidget() == ui(w).Tab_bs_pre_subj;
  }
  void search(const QString& text) {
    ui(p).Edit2->setText(text);
    ui(p).btn_qpre_subj->click();
  }
  // Double-clicks the search entry with that text into the list the radio group says.
  void pick(const QString& entry, bool as_pre) {
    (as_pre ? ui(p).rg_pre_subj_pre : ui(p).rg_pre_subj_background)->setChecked(true);
    const QList<QListWidgetItem*> found = ui(p).list_pre_subj->findItems(entry, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(entry));
    ui(p).list_pre_subj->setCurrentItem(found.first());
    emit ui(p).list_pre_subj->itemDoubleClicked(found.first());
  }
  // Selects the entry in an entry list and presses Delete, answering the question.
  void press_delete(QListWidget* list, const QString& entry, bool yes) {
    const QList<QListWidgetItem*> found = list->findItems(entry, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(entry));
    list->setCurrentItem(found.first());
    dialogs.answers << yes;
    QTest::keyClick(list, Qt::Key_Delete);
  }
};
}  // namespace

// The prerequisite page: opening it for the line in the subject-line editor,
// searching, picking, removing and storing.
class TestPrerequisiteEditor : public QObject {
  Q_OBJECT

 private slots:
  // Both kinds of user give a line new entries and see them stored.
  void stores_picked_entries_data() {
    QTest::addColumn<QString>("account");
    QTest::newRow("curriculum office") << curric;
    QTest::newRow("department user") << deptuser;
  }

  void stores_picked_entries() {
    QFETCH(QString, account);
    Editor ed(account, "115EP01", Editor::Way::window);
    QCOMPARE(ed.client.session.cur_depyr_code, QString("115EP01"));
    ed.change(teaching, practicum);
    ed.dialogs.clear();
    ed.open_tab();
    QVERIFY(ed.tab_open());
    QCOMPARE(ui(ed.p).e_subjsysno->text(), QString("1150000017"));
    QCOMPARE(ui(ed.p).rg_pre_subj->title(), QString("先修科目或背景科目"));
    QCOMPARE(items(ui(ed.p).list_pre_subj2),
             (QStringList{"[教材教法及教學實習課程]1150000008:教學原理",
                          "[教材教法及教學實習課程]1150000009:班級經營"}));
    ed.search("教育哲學");
    // Listed once, although another class uses the program too.
    QCOMPARE(items(ui(ed.p).list_pre_subj), QStringList{"[教育基礎課程]1150000004:教育哲學"});
    ed.pick("[教育基礎課程]1150000004:教育哲學", true);
    ed.search("比較");
    ed.pick("[教育基礎選修課程]1150000006:比較教育", false);
    QVERIFY(ed.dialogs.shown.isEmpty());
    // Another user stores one of them meanwhile: skipped, not refused.
    add_pre(ed.db, 115, "EP__", "115EP01", teaching, 1150000017, "#", 1150000006);

    ui(ed.p).ColorButton1->click();
    QVERIFY(ed.dialogs.shown.isEmpty());
    QCOMPARE(stored(ed.db, teaching, 1150000017),
             (QStringList{"EP__|#|1150000006", "EP__|#|1150000014", "EP__|*|1150000004",
                          "EP__|*|1150000008", "EP__|*|1150000009"}));
    QCOMPARE(ed.db
                 .value("SELECT count(*) FROM vesk_dbase.rule_subject_previous "
                        "WHERE pre_subject_sysno = 1150000004 AND create_date IS NOT NULL "
                        "AND update_date IS NOT NULL AND depyr_code = '115EP01'")
                 .toInt(),
             1);
    QCOMPARE(ui(ed.s).e_pre_name->text(),
             QString("*教學原理/*班級經營/*教育哲學/#國語文教材教法/#比較教育/"));
    QVERIFY(!ed.w.is_tab_visible(ui(ed.w).Tab_bs_pre_subj));
    QCOMPARE(ui(ed.w).desg_bs_page->currentWidget(), ui(ed.w).tab_bs_det);
    QVERIFY(!ui(ed.s).btn_pre_subj->isVisibleTo(ui(ed.s).p_bs_det));
    // The grid is built again from the stored rows, without the final "/".
    QCOMPARE(grid_column(ed.s, 6).at(grid_column(ed.s, 2).indexOf(practicum)),
             QString("*教學原理/*班級經營/*教育哲學/#國語文教材教法/#比較教育"));
  }

  void storing_writes_only_what_is_missing_data() {
    QTest::addColumn<bool>("remove_all");
    QTest::addColumn<QString>("text");
    QTest::newRow("both lists empty") << true << "";
    QTest::newRow("every entry stored") << false << practicum_entries + "/";
  }

  void storing_writes_only_what_is_missing() {
    QFETCH(bool, remove_all);
    QFETCH(QString, text);
    Editor ed(curric);
    ed.change(teaching, practicum);
    ed.open_tab();
    if (remove_all) {
      for (QListWidget* list :
           {ui(ed.p).list_pre_subj2, ui(ed.p).list_pre_subj2, ui(ed.p).list_pre_subj3})
        ed.press_delete(list, list->item(0)->text(), true);
      QCOMPARE(ui(ed.p).list_pre_subj2->count() + ui(ed.p).list_pre_subj3->count(), 0);
    }
    const QStringList before = stored(ed.db, teaching, 1150000017);
    const qlonglong rows = all_rows(ed.db);
    ed.dialogs.clear();
    ui(ed.p).ColorButton1->click();
    QVERIFY(ed.dialogs.shown.isEmpty());
    QCOMPARE(all_rows(ed.db), rows);
    QCOMPARE(stored(ed.db, teaching, 1150000017), before);
    QCOMPARE(before.isEmpty(), remove_all);
    QCOMPARE(ui(ed.s).e_pre_name->text(), text);
    QVERIFY(!ed.w.is_tab_visible(ui(ed.w).Tab_bs_pre_subj));
  }

  // The test against the other list comes first and names it; then the test
  // against the list the entry would go to. Nothing changes either way.
  void picking_an_entry_twice_data() {
    QTest::addColumn<QString>("stored_types");  // types stored for 國語文教材教法
    QTest::addColumn<bool>("as_pre");
    QTest::addColumn<QString>("message");
    QTest::newRow("in both, as *") << "*#" << true << " 已列入『背景科目』，重複選項，請確認!!";
    QTest::newRow("in both, as #") << "*#" << false << " 已列入『先修科目』，重複選項，請確認!!";
    QTest::newRow("in *, as #") << "*" << false << " 已列入『先修科目』，重複選項，請確認!!";
    QTest::newRow("in *, as *") << "*" << true << " 重複選項，請確認!!";
    QTest::newRow("in #, as #") << "#" << false << " 重複選項，請確認!!";
  }

  void picking_an_entry_twice() {
    QFETCH(QString, stored_types);
    QFETCH(bool, as_pre);
    QFETCH(QString, message);
    Editor ed(curric);
    ed.db.exec(
        "DELETE FROM vesk_dbase.rule_subject_previous WHERE subject_sysno = 1150000017 "
        "AND pre_subject_sysno = 1150000014");
    for (const QChar type : stored_types)
      add_pre(ed.db, 115, "EP__", "115EP01", teaching, 1150000017, type, 1150000014);
    ed.change(teaching, practicum);
    ed.open_tab();
    const QString entry = "[教材教法及教學實習課程]1150000014:國語文教材教法";
    ed.search("國語文");
    const QStringList pre = items(ui(ed.p).list_pre_subj2),
                      background = items(ui(ed.p).list_pre_subj3);
    ed.dialogs.clear();
    ed.pick(entry, as_pre);
    QCOMPARE(ed.dialogs.texts(), QStringList{entry + message});
    QCOMPARE(items(ui(ed.p).list_pre_subj2), pre);
    QCOMPARE(items(ui(ed.p).list_pre_subj3), background);
  }

  // A search entry names the subject's own program, a stored one the line's:
  // the same subject is found in either list by its system number.
  void a_subject_is_listed_once_whatever_its_program_text_data() {
    QTest::addColumn<bool>("as_pre");
    QTest::addColumn<QString>("message");
    QTest::newRow("as #") << false << " 已列入『先修科目』，重複選項，請確認!!";
    QTest::newRow("as *") << true << " 重複選項，請確認!!";
  }
  void a_subject_is_listed_once_whatever_its_program_text() {
    QFETCH(bool, as_pre);
    QFETCH(QString, message);
    Editor ed(curric);
    ed.change(teaching, practicum);
    ed.open_tab();
    QVERIFY(items(ui(ed.p).list_pre_subj2)
                .contains("[教材教法及教學實習課程]1150000008:教學原理"));
    const QStringList pre = items(ui(ed.p).list_pre_subj2),
                      background = items(ui(ed.p).list_pre_subj3);
    ed.search("教學原理");
    const QString entry = "[教育方法課程]1150000008:教學原理";
    ed.dialogs.clear();
    ed.pick(entry, as_pre);
    QCOMPARE(ed.dialogs.texts(), QStringList{entry + message});
    QCOMPARE(items(ui(ed.p).list_pre_subj2), pre);
    QCOMPARE(items(ui(ed.p).list_pre_subj3), background);
    const qlonglong rows = all_rows(ed.db);
    ui(ed.p).ColorButton1->click();
    QCOMPARE(all_rows(ed.db), rows);
  }

  // Letter case aside, on both engines.
  void searching_ignores_letter_case_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("lower") << "english";
    QTest::newRow("upper") << "ENGLISH TEACH";
    QTest::newRow("as stored") << "English";
  }
  void searching_ignores_letter_case() {
    QFETCH(QString, text);
    Editor ed(curric);
    ed.db.exec("UPDATE vesk_dbase.rule_subject SET subject_name = 'English Teaching' "
               "WHERE subject_sysno = 1150000015");
    ed.change(teaching, practicum);
    ed.open_tab();
    ed.dialogs.clear();
    ed.search(text);
    QCOMPARE(items(ui(ed.p).list_pre_subj),
             QStringList{"[教材教法及教學實習課程]1150000015:English Teaching"});
    QVERIFY(ed.dialogs.shown.isEmpty());
  }

  void removing_entries() {
    Editor ed(curric);
    ed.change(teaching, practicum);
    ed.open_tab();
    // Picked as background, never stored.
    ed.search("教育概論");
    const QString picked = "[教育基礎課程]1150000001:教育概論";
    ed.pick(picked, false);
    const qlonglong rows = all_rows(ed.db);
    ed.dialogs.clear();
    ed.press_delete(ui(ed.p).list_pre_subj3, picked, true);
    QCOMPARE(ed.dialogs.texts(), (QStringList{"確定刪除『" + picked + "』之科目?", "刪除成功!"}));
    QCOMPARE(all_rows(ed.db), rows);
    QCOMPARE(items(ui(ed.p).list_pre_subj3),
             QStringList{"[教材教法及教學實習課程]1150000014:國語文教材教法"});

    // A stored entry: No keeps it, Yes deletes exactly its row.
    const QString stored_entry = "[教材教法及教學實習課程]1150000009:班級經營";
    ed.dialogs.clear();
    ed.press_delete(ui(ed.p).list_pre_subj2, stored_entry, false);
    QCOMPARE(ed.dialogs.texts(), QStringList{"確定刪除『" + stored_entry + "』之科目?"});
    QCOMPARE(ui(ed.p).list_pre_subj2->count(), 2);
    ed.press_delete(ui(ed.p).list_pre_subj2, stored_entry, true);
    QCOMPARE(ed.dialogs.last_text(), QString("刪除成功!"));
    QCOMPARE(stored(ed.db, teaching, 1150000017),
             (QStringList{"EP__|#|1150000014", "EP__|*|1150000008"}));
    QCOMPARE(all_rows(ed.db), rows - 1);
    QCOMPARE(items(ui(ed.p).list_pre_subj2),
             QStringList{"[教材教法及教學實習課程]1150000008:教學原理"});
  }

  // A row the class stored for the shared program shows on the owner's line;
  // removing it there deletes nothing, storing stores it under the owner too.
  void entry_stored_by_another_department() {
    Editor ed(deptuser);
    add_pre(ed.db, 115, "TC__", "115TC01", basics, 1150000002, "*", 1150000003);
    add_pre(ed.db, 115, "EP__", "115EP01", basics, 1150000004, "#", 1150000001);
    ed.change(basics, "教育心理學");
    ed.open_tab();
    const QString entry = "[教育基礎課程]1150000003:教育社會學";
    QCOMPARE(items(ui(ed.p).list_pre_subj2), QStringList{entry});
    ed.press_delete(ui(ed.p).list_pre_subj2, entry, true);
    QCOMPARE(ed.dialogs.last_text(), QString("刪除成功!"));
    QCOMPARE(stored(ed.db, basics, 1150000002), QStringList{"TC__|*|1150000003"});

    ui(ed.p).ColorButton2->click();
    ed.change(basics, "教育心理學");
    ed.open_tab();
    QCOMPARE(items(ui(ed.p).list_pre_subj2), QStringList{entry});
    ui(ed.p).ColorButton1->click();
    QCOMPARE(stored(ed.db, basics, 1150000002),
             (QStringList{"EP__|*|1150000003", "TC__|*|1150000003"}));
    ed.change(basics, "教育心理學");
    ed.open_tab();
    QCOMPARE(items(ui(ed.p).list_pre_subj2), QStringList(2, entry));
  }

  void searching_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    const QString p1 = "[教育基礎課程]", p2 = "[教育基礎選修課程]";
    const QStringList basics_lines{p1 + "1150000001:教育概論", p1 + "1150000002:教育心理學",
                                   p1 + "1150000003:教育社會學", p1 + "1150000004:教育哲學"};
    QTest::newRow("part of a name")
        << "教材教法"
        << QStringList{"[教材教法及教學實習課程]1150000014:國語文教材教法",
                       "[教材教法及教學實習課程]1150000015:英語文教材教法",
                       "[教材教法及教學實習課程]1150000016:數學教材教法"};
    // 教育基礎課程 is also used by another class: each of its lines is listed once.
    QTest::newRow("typed _ is one character")
        << "教育_學" << QStringList{p1 + "1150000004:教育哲學"};
    QTest::newRow("typed % is any run") << "育%類" << QStringList{p2 + "1150000007:教育人類學"};
    QTest::newRow("quotes are text") << "' OR ''='" << QStringList{};
    QTest::newRow("nothing typed: every line")
        << ""
        << basics_lines +
               QStringList{p2 + "1150000005:教育史", p2 + "1150000006:比較教育",
                           p2 + "1150000007:教育人類學", p2 + "1150000021:教育研究法"};
  }

  void searching() {
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    Editor ed(curric);
    ed.change(teaching, practicum);
    ed.open_tab();
    ui(ed.p).list_pre_subj->addItem("left over");
    ed.dialogs.clear();
    ed.search(text);
    QStringList shown = items(ui(ed.p).list_pre_subj);
    if (text.isEmpty()) {
      // Then the two other programs' 7 and 6 lines.
      QCOMPARE(shown.size(), entries.size() + 13);
      QCOMPARE(shown.last(), QString("[教材教法及教學實習課程]1150000019:數學概論"));
      shown = shown.mid(0, entries.size());
    }
    QCOMPARE(shown, entries);
    QCOMPARE(ed.dialogs.texts(),
             entries.isEmpty() ? QStringList{"目前無科目資料，請先維護科目資料!!"} : QStringList{});
  }

  // Entries that would be stored as rows no list ever shows are refused.
  void picking_refuses_unreadable_entries() {
    Editor ed(curric, "115EP02");
    add_program(ed.db, 115, "EP__", "115EP02", 1150000201, 10, "學程");
    add_program(ed.db, 115, "EP__", "115EP02", 1150000202, 20, "空課程");
    add_program(ed.db, 115, "EP__", "115EP02", 1150000203, 30, "甲]乙:丙");
    add_subject(ed.db, 1150000201, 115, "EP__", "115EP02", "", "教育", "E", 2, "");
    add_subject(ed.db, 1150000202, 115, "EP__", "115EP02", "", "數學", "M", 2, "");
    add_line(ed.db, 115, "EP__", "115EP02", 1150000201, 1150000201, "必", 10);
    add_line(ed.db, 115, "EP__", "115EP02", 1150000203, 1150000202, "必", 10);
    fill_programs(ed.client);
    ed.change(1150000201, "教育");
    ed.open_tab();
    ed.search("");
    QCOMPARE(items(ui(ed.p).list_pre_subj),
             (QStringList{"[學程]1150000201:教育", "[空課程]:", "[甲]乙:丙]1150000202:數學"}));
    ed.dialogs.clear();
    ed.pick("[空課程]:", true);
    ed.pick("[甲]乙:丙]1150000202:數學", false);
    QCOMPARE(ed.dialogs.texts(),
             (QStringList{"[空課程]: 此課程尚無科目，不可選取!!",
                          "[甲]乙:丙]1150000202:數學 之課程名稱含有『]』或『:』，無法辨識科目，"
                          "不可選取，請洽課務組!!"}));
    QCOMPARE(ui(ed.p).list_pre_subj2->count() + ui(ed.p).list_pre_subj3->count(), 0);
  }

  // Entries are stored for the line being edited only.
  void a_line_being_added_cannot_open_the_tab() {
    Editor ed(curric);
    ed.change(teaching, practicum);
    ed.open_tab();
    ui(ed.p).ColorButton2->click();
    ed.s.det_btn_clsClick();
    ed.s.det_btn_addClick();
    QVERIFY(ui(ed.s).btn_pre_subj->isVisibleTo(ui(ed.s).p_bs_det));
    ed.dialogs.clear();
    ed.open_tab();
    QCOMPARE(ed.dialogs.texts(),
             QStringList{
                 "新增中的科目尚未存檔，沒有科目系統號；請先按『確定』存檔後，再維護先修科目!!"});
    QVERIFY(!ed.w.is_tab_visible(ui(ed.w).Tab_bs_pre_subj));
    QCOMPARE(ui(ed.w).desg_bs_page->currentWidget(), ui(ed.w).tab_bs_det);
  }

  // Leaving reloads the grid, which leaves the last line's entries in the
  // lists; opening again shows the editor's line, without the unstored picks.
  void reopening_shows_the_lines_own_entries() {
    Editor ed(curric);
    ed.change(teaching, practicum);
    ed.open_tab();
    ed.search("教育史");
    ed.pick("[教育基礎選修課程]1150000005:教育史", true);
    const qlonglong rows = all_rows(ed.db);
    ui(ed.p).ColorButton2->click();
    QVERIFY(!ed.w.is_tab_visible(ui(ed.w).Tab_bs_pre_subj));
    QCOMPARE(ui(ed.w).desg_bs_page->currentWidget(), ui(ed.w).tab_bs_det);
    QVERIFY(ui(ed.s).btn_pre_subj->isVisibleTo(ui(ed.s).p_bs_det));
    QCOMPARE(ui(ed.s).e_pre_name->text(), practicum_entries);
    QCOMPARE(all_rows(ed.db), rows);
    QCOMPARE(ui(ed.p).list_pre_subj2->count(), 0);  // 數學概論, the last line, has none

    ed.open_tab();
    QVERIFY(ed.tab_open());
    QCOMPARE(items(ui(ed.p).list_pre_subj2),
             (QStringList{"[教材教法及教學實習課程]1150000008:教學原理",
                          "[教材教法及教學實習課程]1150000009:班級經營"}));
    QCOMPARE(items(ui(ed.p).list_pre_subj3),
             QStringList{"[教材教法及教學實習課程]1150000014:國語文教材教法"});
    QCOMPARE(ui(ed.p).list_pre_subj->count(), 0);

    // Another line: its own entries and number.
    ui(ed.p).ColorButton2->click();
    ed.change(teaching, "數學教材教法");
    ed.open_tab();
    QCOMPARE(ui(ed.p).e_subjsysno->text(), QString("1150000016"));
    QCOMPARE(items(ui(ed.p).list_pre_subj2), QStringList{});
    QCOMPARE(items(ui(ed.p).list_pre_subj3),
             QStringList{"[教材教法及教學實習課程]1150000019:數學概論"});
  }

  // By keys alone: the page names its line, Down and Enter pick an entry, the
  // line itself is refused, and 確定 and 離開 give the keys back to the grid.
  void the_page_names_its_line_and_works_by_keys() {
    Editor ed(curric);
    ed.w.show();
    QVERIFY(QTest::qWaitForWindowActive(&ed.w));
    ed.change(teaching, practicum);
    ed.open_tab();
    QCOMPARE(ed.w.findChild<QLabel*>("lbl_pre_line")->text(),
             QString("維護先修科目或背景科目的科目：教材教法及教學實習課程 / 1150000017:教學實習"));

    ed.search("教育");
    QListWidget* found = ui(ed.p).list_pre_subj;
    found->setFocus();
    QTest::keyClick(found, Qt::Key_Home);
    QTest::keyClick(found, Qt::Key_Down);
    QTest::keyClick(found, Qt::Key_Return);
    QCOMPARE(items(ui(ed.p).list_pre_subj2).last(), QString("[教育基礎課程]1150000002:教育心理學"));

    ed.dialogs.clear();
    ed.search("教學實習");
    ed.pick("[教材教法及教學實習課程]1150000017:教學實習", false);
    QCOMPARE(ed.dialogs.texts(),
             QStringList{"[教材教法及教學實習課程]1150000017:教學實習 "
                         "是本科目自己，不可列為本科目的先修科目或背景科目!!"});
    QCOMPARE(ui(ed.p).list_pre_subj3->count(), 1);

    ui(ed.p).ColorButton1->click();
    QCOMPARE(QApplication::focusWidget(), ui(ed.s).adg_bs_det);
    ed.change(teaching, practicum);
    ed.open_tab();
    ui(ed.p).ColorButton2->click();
    QCOMPARE(QApplication::focusWidget(), ui(ed.s).adg_bs_det);
  }

  // The subject-line page stays reachable while this page is open; once it
  // has loaded another line, the lists are that line's and are neither
  // stored nor removed from under the line the page was opened for.
  void lists_refilled_for_another_line_write_nothing() {
    Editor ed(curric);
    ed.change(teaching, practicum);
    ed.open_tab();
    ed.change(teaching, "數學教材教法");
    QCOMPARE(items(ui(ed.p).list_pre_subj3),
             QStringList{"[教材教法及教學實習課程]1150000019:數學概論"});
    const QString message =
        "科目明細已變更，目前清單非本科目之先修資料；請回『科目明細維護』重新按『先修科目維護』!!";
    const qlonglong rows = all_rows(ed.db);
    ed.dialogs.clear();
    ui(ed.p).ColorButton1->click();
    ed.press_delete(ui(ed.p).list_pre_subj3, "[教材教法及教學實習課程]1150000019:數學概論", true);
    QCOMPARE(ed.dialogs.texts(), QStringList(2, message));
    QCOMPARE(all_rows(ed.db), rows);
    QCOMPARE(stored(ed.db, teaching, 1150000017),
             (QStringList{"EP__|#|1150000014", "EP__|*|1150000008", "EP__|*|1150000009"}));
    QVERIFY(ed.tab_open());
    QCOMPARE(ui(ed.p).list_pre_subj3->count(), 1);
  }

  // Storing is all or nothing: a refused entry leaves none of the others.
  void a_failure_while_storing_leaves_no_new_row() {
    Editor ed(curric);
    if (TestDatabase::backend() == Backend::sqlite) {
      ed.db.admin().execute_direct(
          "CREATE TRIGGER vesk_dbase.refuse_entry BEFORE INSERT ON rule_subject_previous "
          "WHEN NEW.pre_subject_sysno = 1150000006 BEGIN SELECT RAISE(ABORT, 'entry refused'); "
          "END");
    } else {
      ed.db.admin().execute_direct(
          "CREATE FUNCTION vesk_dbase.refuse_entry() RETURNS trigger LANGUAGE plpgsql AS $$ "
          "BEGIN IF NEW.pre_subject_sysno = 1150000006 THEN RAISE EXCEPTION 'entry refused'; "
          "END IF; RETURN NEW; END $$");
      ed.db.admin().execute_direct(
          "CREATE TRIGGER refuse_entry BEFORE INSERT ON vesk_dbase.rule_subject_previous "
          "FOR EACH ROW EXECUTE FUNCTION vesk_dbase.refuse_entry()");
    }
    ed.change(teaching, practicum);
    ed.open_tab();
    ed.search("");
    ed.pick("[教育基礎選修課程]1150000005:教育史", true);
    ed.pick("[教育基礎選修課程]1150000006:比較教育", true);
    ed.pick("[教育基礎選修課程]1150000007:教育人類學", false);
    const QStringList before = stored(ed.db, teaching, 1150000017);
    ed.dialogs.clear();
    ui(ed.p).ColorButton1->click();
    QCOMPARE(ed.dialogs.shown.size(), 1);
    QCOMPARE(ed.dialogs.shown.first().kind, Dialogs::Kind::error);
    QVERIFY2(ed.dialogs.last_text().contains("entry refused"), qPrintable(ed.dialogs.last_text()));
    QCOMPARE(stored(ed.db, teaching, 1150000017), before);
    QVERIFY(ed.tab_open());
    QCOMPARE(ui(ed.p).list_pre_subj2->count(), 4);
    QCOMPARE(ui(ed.s).e_pre_name->text(), practicum_entries);
    QVERIFY(ui(ed.s).btn_pre_subj->isVisibleTo(ui(ed.s).p_bs_det));
  }
};

QTEST_MAIN(TestPrerequisiteEditor)
#include "test_prerequisite_editor.moc"
