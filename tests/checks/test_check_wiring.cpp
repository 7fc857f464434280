/*
 * Drives the main window and checks that the check page, the status bar count and the where-used
 * dialog keep in step with the other screens. Window's constructor signs in, queries year 115 and
 * fetches one unit, in that order, so a test starts with the findings already listed. The tests
 * change rows through f.db behind the screens' back, then let a save, the refresh button or a
 * newly opened page bring the change to light. Message boxes collect in f.dialogs, where a test
 * reads whether a save reported or a jump stayed silent.
 */
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "checks/rule_check_panel.h"
#include "checks/where_used_dialog.h"
#include "support/screen_fixture.h"
#include "ui/grid.h"

namespace {
using fixture::rows;

// Searches the last column, which holds the message of a finding, and returns the first top-level
// match, or null when there is none.
QTreeWidgetItem* item_containing(QTreeWidget* list, const QString& text) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(list->columnCount() - 1).contains(text))
      return list->topLevelItem(i);
  return nullptr;
}

// The office in the demo's 115EP01, through the sign-in, the year query and the tree.
struct Window : ScreenFixture {
  Window() {
    sign_in("curric", fixture::curric_pw);
    query_year("115");
    fetch_unit("中等學校教育學程");
  }
  QTreeWidget* findings() const { return fixture::find_named<QTreeWidget>(w, "list_check_findings"); }
  QString count() const { return fixture::find_named<QLabel>(w, "sb1_checks")->text(); }
  // Double-clicks a finding as a mouse does, on the shown check page.
  void double_click(QTreeWidgetItem* item) {
    // The check page must be in front before the item's rectangle is read and clicked; an earlier
    // double-click in the same test has moved the window to another page.
    ui(w).Page_bs->setCurrentWidget(ui(w).Tab_bs);
    ui(w).desg_bs_page->setCurrentWidget(fixture::find_named<QWidget>(w, "tab_bs_chk"));
    QTreeWidget* list = findings();
    const QRect rect = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }
};
}  // namespace

class TestCheckWiring : public QObject {
  Q_OBJECT

 private slots:
  void the_findings_follow_the_fetch_the_saves_and_the_sign_out() {
    Window f;
    QCOMPARE(rows(f.findings()),
             (QList<QStringList>{{"錯誤", "專業必修 28 學分，但必修科目合計 24 學分"}}));
    QCOMPARE(f.count(), QString("課規檢查：錯誤 1 項、警告 0 項"));

    // A save of the header mends it: the page and the status bar follow.
    RuleHeaderScreen& h = *ui(f.w).rule_header;
    // setText moves no focus, so the exit handler is called by hand before the save button is
    // clicked.
    ui(h).e_ep_must_credit->setText("24");
    h.e_ep_must_creditExit();
    QTest::mouseClick(ui(h).ColorButton17, Qt::LeftButton);
    QCOMPARE(f.dialogs.texts(), QStringList({"修改成功"}));
    QCOMPARE(rows(f.findings()), QList<QStringList>());
    QCOMPARE(f.count(), QString("課規檢查：無問題"));

    // A line made required adds 2 credits beyond the 24: a save of the line finds it.
    f.dialogs.clear();
    // Written straight to the database, so the screens have not noticed it yet. The check that
    // follows the save below reads the scope again and counts this line as well.
    f.db.exec(
        "UPDATE vesk_dbase.rule_program_relation SET subject_must_sele = '必' WHERE "
        "depyr_code = '115EP01' AND subject_must_sele = '選' AND subject_sysno IN (SELECT "
        "subject_sysno FROM vesk_dbase.rule_subject WHERE subject_name = '教育研究法')");
    SubjectLineScreen& s = *ui(f.w).subject_lines;
    f.choose_program(1150000002);
    ui(s).adg_bs_det->set_current_row(1);
    s.btn_det_downClick();
    s.btn_det_saveClick();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(rows(f.findings()),
             (QList<QStringList>{{"錯誤", "專業必修 24 學分，但必修科目合計 27 學分"}}));
    QCOMPARE(f.count(), QString("課規檢查：錯誤 1 項、警告 0 項"));

    // After the sign-out the count is an empty text, which differs from the 無問題 of a scope that
    // was checked and has no findings.
    ui(f.w).btn_out->click();
    QCOMPARE(rows(f.findings()), QList<QStringList>());
    QCOMPARE(f.count(), QString());
  }

  void a_double_click_opens_the_page_and_the_row() {
    Window f;
    // A group that asks more than its members give.
    f.db.exec("UPDATE vesk_dbase.rule_subject_selmas SET least_credit = 5");
    f.w.resize(1366, 768);
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    // The UPDATE went past the screens, so the page still lists only the header error until this
    // button checks again: 1 from the header and 1 from the group make 2.
    fixture::find_named<QPushButton>(f.w, "btn_check_refresh")->click();
    QCOMPARE(f.count(), QString("課規檢查：錯誤 2 項、警告 0 項"));

    f.double_click(item_containing(f.findings(), "科目3選2"));
    QCOMPARE(ui(f.w).desg_bs_page->currentWidget(), ui(f.w).TabSheet1);
    GroupScreen& g = *ui(f.w).groups;
    QCOMPARE(ui(g).e_sel_no->text(), QString("1150000001"));
    const Grid* groups = ui(g).adg_subjsel;
    // The grid must stand on the same group as the editor; column 3 holds the group's number.
    QCOMPARE(groups->cell(3, groups->current_row()).trimmed(), QString("1150000001"));

    f.double_click(item_containing(f.findings(), "專業必修"));
    QCOMPARE(ui(f.w).Page_bs->currentWidget(), ui(f.w).Tab_bs);
    QCOMPARE(ui(f.w).desg_bs_page->currentWidget(), ui(f.w).tab_bs_mas);
    QVERIFY(f.dialogs.shown.isEmpty());
  }

  void a_prerequisite_finding_opens_the_editor_on_its_line() {
    Window f;
    // 教學原理 needs 教育概論; 教育概論 needing 教學原理 closes a circle.
    f.db.exec(
        "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, program_id, "
        "subject_sysno, pre_type, pre_subject_sysno) "
        "VALUES (115, 'EP__', '115EP01', 1150000001, 1150000001, '*', 1150000008)");
    f.w.resize(1366, 768);
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    fixture::find_named<QPushButton>(f.w, "btn_check_refresh")->click();
    f.double_click(item_containing(f.findings(), "循環"));
    // The circle has two lines, and the finding leads to the one of 1150000001. The label shows
    // its program, subject number and name.
    QCOMPARE(f.w.findChild<QLabel*>("lbl_pre_line")->text(), QString("維護先修科目或背景科目的科目：教育基礎課程 / 1150000001:教育概論"));
  }

  void where_used_opens_a_use_of_the_working_scope() {
    Window f;
    SubjectLineScreen& s = *ui(f.w).subject_lines;
    auto* button = fixture::find_named<QPushButton>(f.w, "btn_where_used");
    f.choose_program(1150000002);
    const Grid* grid = ui(s).adg_bs_det;
    // Rows are searched from 1 by the name in column 2. Without a match the loop stops at
    // row_count(), which the next check turns into a failure.
    int row = 1;
    while (row < grid->row_count() && grid->cell(2, row) != "教育研究法") ++row;
    QVERIFY(row < grid->row_count());
    // Column 10 holds the line's ident, the value e_rel_ident shows once the row is loaded.
    const QString rel = grid->cell(10, row);
    s.adg_bs_detClickCell(row);
    QVERIFY(button->isEnabled());
    button->click();
    auto* dialog = f.w.findChild<WhereUsedDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->uses().size(), 2);

    // Elsewhere meanwhile; the use as a line brings the line back.
    s.adg_bs_detClickCell(row == 1 ? 2 : 1);
    QVERIFY(ui(s).e_rel_ident->text() != rel);
    auto* list = fixture::find_named<QTreeWidget>(*dialog, "list_where_used");
    // Item 0 is the use as a line. The signal is emitted directly, so the test depends on neither
    // mouse positions nor the platform's way of activating an item.
    emit list->itemActivated(list->topLevelItem(0), 0);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(ui(f.w).desg_bs_page->currentWidget(), ui(f.w).tab_bs_det);
    QCOMPARE(ui(s).e_rel_ident->text(), rel);
    QCOMPARE(grid->cell(10, grid->current_row()), rel);
    QVERIFY(f.dialogs.shown.isEmpty());

    // Nothing loaded, nothing to look up.
    s.det_btn_addClick();
    QVERIFY(!button->isEnabled());
  }
};

QTEST_MAIN(TestCheckWiring)
#include "test_check_wiring.moc"
