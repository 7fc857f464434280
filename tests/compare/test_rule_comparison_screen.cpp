/*
 * Drives the comparison from its button through the dialog to the preview, with a fresh
 * ScreenFixture in each test run. A test enters a scope first, as that is the later rule to
 * compare, then clicks the button and reads the dialog or the message that results. Messages land
 * in f.dialogs, so an empty list there means that nothing was refused.
 */
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "compare/rule_comparison_screen.h"
#include "report/rule_summary_screen.h"
#include "support/screen_fixture.h"
#include "support/window_controls.h"
#include "ui/color_button.h"

// Lets a Scope be stored in a column of test data, as the refusal test does.
Q_DECLARE_METATYPE(Scope)

// "新舊課規對照表" on the report page of the demo: the choice of the earlier
// scope, the preview, and the scopes it refuses.
class TestRuleComparisonScreen : public QObject {
  Q_OBJECT

  static RuleComparisonScreen& screen(ScreenFixture& f) { return *ui(f.w).comparison; }

 private slots:
  // Both accounts enter the same scope; only the earlier scopes offered to them differ.
  void compares_with_the_previous_years_scope_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("scopes");
    QTest::newRow("office") << "curric"
                            << QStringList{"114學年度 中等學校教育學程（114EP01）",
                                           "114學年度 教育學系學士班（114ET01）"};
    // A department user compares within the department.
    QTest::newRow("department user")
        << "deptuser" << QStringList{"114學年度 中等學校教育學程（114EP01）"};
  }
  void compares_with_the_previous_years_scope() {
    QFETCH(QString, account);
    QFETCH(QStringList, scopes);
    ScreenFixture f;
    f.enter_scope(account, {"115", "EP__", "115EP01"});
    RuleComparisonScreen& s = screen(f);
    QCOMPARE(s.button()->parentWidget(), ui(f.w).Tab_prt);
    QCOMPARE(s.button()->text(), QString("新舊課規對照表"));

    s.button()->click();
    // Checked before the dialog is used, so that a refusal fails with its own text.
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.last_text()));
    RuleComparisonDialog* d = s.dialog();
    QVERIFY(d && d->isVisible());
    QCOMPARE(fixture::items(d->cmb_compare_year), QStringList{"114"});
    QCOMPARE(fixture::items(d->cmb_compare_scope), scopes);
    // 115EP01 has its counterpart 114EP01, which is preselected, so the note about a missing match
    // stays hidden.
    QCOMPARE(d->cmb_compare_scope->currentIndex(), 0);
    QVERIFY(d->lbl_compare_note->isHidden());

    // Leaves out the statements spent on opening the dialog. The 12 belong to the comparison
    // alone, and an added query on that path changes the count.
    f.client.dm.reset_statement_count();
    d->btn_compare_ok->click();
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.last_text()));
    QCOMPARE(f.client.dm.statement_count(), qint64(12));
    report::PreviewWindow* preview = s.preview();
    QVERIFY(preview && preview->isVisible());
    QCOMPARE(preview->windowTitle(), QString("115學年度教育專業課程規劃表新舊課規對照表"));
    const QString text = preview->prepared().page_text(0);
    for (const char* e : {"中  等  學  校  教  育  學  程", "新舊課規對照表", "修正後", "現行",
                          "說明", "專業必修 28 學分", "專業必修 26 學分", "修正專業必修學分數"})
      QVERIFY2(text.contains(QString::fromUtf8(e)), e);
    // Its preview answers through the client's boxes.
    QTemporaryDir dir;
    // The path has no extension; the message shows that the export appends ".pdf". It is also the
    // only message of the whole run.
    f.dialogs.paths = {dir.filePath("對照表")};
    preview->findChild<QAction*>("act_export_pdf")->trigger();
    QCOMPARE(f.dialogs.texts(), QStringList{"已匯出 PDF 檔案：" + dir.filePath("對照表.pdf")});
  }

  void another_scope_when_the_previous_year_has_no_match() {
    ScreenFixture f;
    // A scope without a rule is refused, so 115EP03 is given one. Its counterpart is sought by
    // replacing the year, as 114EP03, which has none.
    f.db.exec(
        "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
        "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) "
        "VALUES (115, 'EP__', '115EP03', 10, 10, 20, '')");
    f.enter_scope("curric", {"115", "EP__", "115EP03"});
    screen(f).button()->click();
    RuleComparisonDialog* d = screen(f).dialog();
    QVERIFY(d);
    QCOMPARE(d->lbl_compare_note->text(),
             QString("114學年度沒有對應的課規「114EP03」，請選擇要對照的學年度與範圍。"));
    QVERIFY(!d->lbl_compare_note->isHidden());
    // The department's own scope comes first.
    QCOMPARE(d->cmb_compare_scope->currentText(), QString("114學年度 中等學校教育學程（114EP01）"));
    d->cmb_compare_scope->setCurrentIndex(1);
    // The label shows only 114ET01, so the department ETH_ has to come from the entry behind it.
    QCOMPARE(d->chosen(), Scope({"114", "ETH_", "114ET01"}));
    // Cancelling opens no preview and shows no message.
    d->btn_compare_cancel->click();
    QVERIFY(!screen(f).preview());
    QVERIFY(f.dialogs.shown.isEmpty());
  }

  void refuses_a_scope_it_cannot_compare_data() {
    QTest::addColumn<Scope>("scope");
    QTest::addColumn<QString>("message");
    // 114ET01 fails for want of an earlier rule, 115EP02 because it has no rule itself.
    QTest::newRow("no earlier rule")
        << Scope{"114", "ETH_", "114ET01"} << "114學年度「114ET01」之前沒有可對照的課規!!";
    QTest::newRow("no rule") << Scope{"115", "EP__", "115EP02"}
                             << "115學年度「115EP02」沒有課規資料，無法製作對照表!!";
  }
  void refuses_a_scope_it_cannot_compare() {
    QFETCH(Scope, scope);
    QFETCH(QString, message);
    ScreenFixture f;
    f.enter_scope("curric", scope);
    screen(f).button()->click();
    QCOMPARE(f.dialogs.texts(), QStringList{message});
    QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::message);
    // The refusal comes before the dialog is made, not from within it.
    QVERIFY(!screen(f).dialog());
  }
};

// The moc output needs the full class, so its include stays last.
QTEST_MAIN(TestRuleComparisonScreen)
#include "test_rule_comparison_screen.moc"
