/*
 * Tests the check panel and the where-used dialog on their own, without the main window, against
 * the demo database. PanelFixture signs in and enters one scope; a test then builds the widget on
 * the fixture's DataModule and finds its children by object name. What the widgets tell the
 * outside is caught with signal spies: counts after a check, and a scope or target when a row is
 * activated. Both are read as lists of texts, so wording and order are part of what is tested.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include "checks/rule_check_panel.h"
#include "checks/where_used_dialog.h"
#include "programs/rule_header_store.h"
#include "support/screen_fixture.h"

using Page = CheckTarget::Page;

namespace {
// Year, department and department year. The same value is signed in to, passed to refresh() and
// expected back from the dialog's signal.
const Scope demo_scope{"115", "EP__", "115EP01"};

using fixture::rows;

// The panel and the dialog as a department user sees them, signed in on the demo.
struct PanelFixture : ScreenFixture {
  PanelFixture() { enter_scope("deptuser", demo_scope); }
  DataModule& dm() { return client.dm; }
};
}  // namespace

class TestRuleCheckPanel : public QObject {
  Q_OBJECT

 private slots:
  void the_panel_lists_the_scopes_findings_and_their_counts() {
    PanelFixture f;
    RuleCheckPanel panel(f.dm(), f.dialogs);
    auto* list = panel.findChild<QTreeWidget*>("list_check_findings");
    auto* summary = panel.findChild<QLabel*>("lbl_check_summary");
    auto* again = panel.findChild<QPushButton*>("btn_check_refresh");
    QVERIFY(list && summary && again);
    QCOMPARE(summary->text(), QString("尚未選擇系所"));
    QVERIFY(!again->isEnabled());
    QCOMPARE(panel.count_text(), QString());

    QSignalSpy counts(&panel, &RuleCheckPanel::counts_changed);
    // Reset here so that the statements of the sign-in are not counted with those of the refresh.
    f.dm().reset_statement_count();
    panel.refresh(demo_scope);
    QCOMPARE(f.dm().statement_count(), qint64(5));
    QCOMPARE(rows(list),
             (QList<QStringList>{{"錯誤", "專業必修 28 學分，但必修科目合計 24 學分"}}));
    QCOMPARE(summary->text(), QString("錯誤 1 項、警告 0 項"));
    QCOMPARE(panel.count_text(), QString("課規檢查：錯誤 1 項、警告 0 項"));
    // The signal carries errors first, then warnings. takeLast looks at the newest emission and
    // does not fix how many came before it.
    QCOMPARE(counts.takeLast(), (QList<QVariant>{1, 0}));
    QVERIFY(again->isEnabled());

    // Mended by a save of the header; the panel's own button checks again.
    RuleHeaderStore(f.dm()).save(demo_scope, {24, 16, 40}, "");
    // The button passes no scope, so the panel repeats the check for the scope of its last
    // refresh. The saved header now agrees with the lines, 24 required credits against 24, and
    // with itself, 24 + 16 = 40.
    again->click();
    QCOMPARE(rows(list), QList<QStringList>());
    QCOMPARE(summary->text(), QString("未發現問題"));
    QCOMPARE(panel.count_text(), QString("課規檢查：無問題"));
    QCOMPARE(counts.takeLast(), (QList<QVariant>{0, 0}));

    // Errors before warnings, whatever check found them first.
    f.db.exec(
        "UPDATE vesk_dbase.rule_basic_definition SET graduate_credit = 41 "
        "WHERE depyr_code = '115EP01'");
    // Choosing 2 subjects gives at most 4 credits, so asking for 5 is an error, while 41 against
    // 40 for graduation is only a warning. The error has to be listed first although it concerns a
    // group and the warning the header.
    f.db.exec("UPDATE vesk_dbase.rule_subject_selmas SET least_credit = 5");
    panel.refresh(demo_scope);
    QCOMPARE(rows(list),
             (QList<QStringList>{
                 {"錯誤",
                  "學程「教育基礎選修課程」的科目3選2（系統碼 1150000001）：至少需修習 5 "
                  "學分，但選 2 科最多只有 4 學分"},
                 {"警告", "最低畢業學分數 41 學分多於專業必修與專業選修合計 40 學分"}}));
    QCOMPARE(panel.count_text(), QString("課規檢查：錯誤 1 項、警告 1 項"));

    // A refresh that fails says so in an error box and keeps what was listed.
    const QList<QStringList> listed = rows(list);
    // With the connection closed the next check must fail, which puts the error path of the
    // refresh to the test.
    f.dm().close_connection();
    again->click();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::error);
    QCOMPARE(rows(list), listed);
    QCOMPARE(panel.errors(), 1);
    f.dialogs.clear();

    // The connection is still closed, and yet no error box may appear. The counts drop to 0 and 0,
    // but the text is empty and not 無問題, since no scope is being judged any more.
    panel.clear();
    QCOMPARE(rows(list), QList<QStringList>());
    QCOMPARE(counts.takeLast(), (QList<QVariant>{0, 0}));
    QCOMPARE(panel.count_text(), QString());
    QVERIFY(f.dialogs.shown.isEmpty());
  }

  void activating_a_finding_asks_for_its_page_and_row() {
    PanelFixture f;
    f.db.exec("UPDATE vesk_dbase.rule_subject_selmas SET least_credit = 5");
    RuleCheckPanel panel(f.dm(), f.dialogs);
    panel.resize(800, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.refresh(demo_scope);
    auto* list = panel.findChild<QTreeWidget*>("list_check_findings");
    QSignalSpy open(&panel, &RuleCheckPanel::open_requested);

    // The header's finding is item 0 and the group's is item 1. The rectangle is valid only once
    // the panel has been shown and laid out, hence the wait above.
    const QRect second = list->visualItemRect(list->topLevelItem(1));
    // A double-click as a mouse sends it: a press and release, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    // The single click and the double-click together must ask only once.
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.takeFirst().first().value<CheckTarget>(),
             (CheckTarget{Page::groups, "1150000002", "1150000001"}));
    // The keyboard takes the same way as the mouse. A finding about the header has neither program
    // nor row, so both stay empty in its target.
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.takeFirst().first().value<CheckTarget>(), (CheckTarget{Page::header, "", ""}));
  }

  void where_used_lists_every_place_of_a_subject() {
    PanelFixture f;
    WhereUsedDialog dialog(f.dm(), f.dialogs);
    auto* list = dialog.findChild<QTreeWidget*>("list_where_used");
    auto* subject = dialog.findChild<QLabel*>("lbl_where_used_subject");
    QVERIFY(list && subject);
    // 教育研究法 belongs to 教育學系 and is placed, and named as a background
    // subject, in 教育學程's rule.
    f.dm().reset_statement_count();
    QVERIFY(dialog.load("1150000021"));
    QCOMPARE(f.dm().statement_count(), qint64(2));
    QCOMPARE(subject->text(),
             QString("「教育研究法」（3 學分，115 學年度，系統碼 1150000021）共有 2 處使用"));
    QCOMPARE(rows(list),
             (QList<QStringList>{{"115", "教育學程", "115EP01", "教育基礎選修課程", "科目列",
                                  "「教育研究法」（選）"},
                                 {"115", "教育學程", "115EP01", "教育方法課程", "背景科目",
                                  "「教育測驗與評量」的背景科目「教育研究法」"}}));
    QSignalSpy open(&dialog, &WhereUsedDialog::open_requested);
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first().at(0).value<Scope>(), demo_scope);
    // The subject is used here as a background subject of another line, so the target is the
    // prerequisites page and not the page of lines.
    QCOMPARE(open.first().at(1).value<CheckTarget>().page, Page::prerequisites);

    // An unknown number makes load() return false, show a message and empty the list, so the uses
    // of the previous subject do not stay behind. The panel's failed refresh does the opposite and
    // keeps its rows.
    QVERIFY(!dialog.load("1159999999"));
    QCOMPARE(f.dialogs.last_text(), QString("找不到系統碼 1159999999 的科目，可能已被刪除!!"));
    QCOMPARE(rows(list), QList<QStringList>());
  }
};

QTEST_MAIN(TestRuleCheckPanel)
#include "test_rule_check_panel.moc"
