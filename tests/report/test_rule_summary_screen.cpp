/*
 * Drives the rule summary print page through its widgets and checks what reaches the labels, the
 * preview window, the dialogs and the disk. The first and last tests press ColorButton14 after a
 * ProgramFixture fetch: one follows the preview through paging, search, export, save and reload,
 * the other makes a statement fail. The two between use ScreenFixture to sign in and enter a
 * scope, then test the page's texts and the batch dialog. Messages collect in the fixture's
 * dialogs, which a test clears before it checks the next one. Expected texts and counts depend on
 * the rows the fixtures store.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "programs/program_fixture.h"
#include "programs/rule_header_screen.h"
#include "report/engine/preview_window.h"
#include "report/rule_summary_batch_dialog.h"
#include "report/rule_summary_screen.h"
#include "support/screen_fixture.h"
#include "ui/color_button.h"

class TestRuleSummaryScreen : public QObject {
  Q_OBJECT
 private slots:
  void prints_the_scope_with_the_memo_on_screen() {
    ProgramFixture f;
    f.fetch();
    Tf_mirado& w = f.client.f_mirado;
    ui(w).login_class->clear();
    // In a combo box just cleared, the first entry added becomes the current one, so no separate
    // selection is needed.
    ui(w).login_class->addItem("中等學校教育學程");
    RuleSummaryScreen& screen = *ui(w).rule_summary;
    QCOMPARE(ui(screen).ColorButton14->parentWidget(), ui(w).Tab_prt);
    QCOMPARE(ui(screen).ColorButton14->text(), QString("列印學程總表"));
    // The memo is typed but not saved, so the stored memo and the one on screen differ, and the
    // page text below can tell which of them was printed.
    ui(*ui(w).rule_header).e_rule_memo->setPlainText("尚未儲存的事項\n第二行");

    // Resetting after the fetch leaves the two statements expected below to the click alone.
    f.client.dm.reset_statement_count();
    ui(screen).ColorButton14->click();
    QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.last_text()));
    QCOMPARE(f.client.dm.statement_count(), qint64(2));
    report::PreviewWindow* preview = screen.preview();
    QVERIFY(preview && preview->isVisible());
    QCOMPARE(preview->windowTitle(), QString("115學年度教育專業課程規劃表"));
    QCOMPARE(preview->zoom(), 1.0);
    const QString text = preview->prepared().page_text(0);
    QVERIFY(text.contains("中  等  學  校  教  育  學  程"));
    QVERIFY(text.contains("尚未儲存的事項\n第二行"));
    QVERIFY(!text.contains("Student Teacher"));  // the stored memo is not what prints

    QCOMPARE(preview->current_page(), 1);
    preview->go_to_page(9);  // beyond the last page: stays on the last
    // Comparing with page_count() instead of a fixed number keeps the check valid while the report
    // has no more than nine pages.
    QCOMPARE(preview->current_page(), preview->prepared().page_count());
    QVERIFY(preview->find_next("教育心理學"));
    QVERIFY(!preview->find_next("不在報表裡"));
    preview->set_zoom(1.5);
    QCOMPARE(preview->zoom(), 1.5);
    QTemporaryDir dir;
    // The preview's commands answer through the client's boxes.
    f.dialogs.paths = {dir.filePath("總表")};
    // The path supplied above has no suffix and the export adds it: 總表 is reported as 總表.pdf.
    preview->findChild<QAction*>("act_export_pdf")->trigger();
    QCOMPARE(f.dialogs.texts(), QStringList{"已匯出 PDF 檔案：" + dir.filePath("總表.pdf")});
    f.dialogs.clear();
    QVERIFY(preview->export_to(report::ExportFormat::pdf, dir.filePath("r.pdf")));
    QVERIFY(QFileInfo(dir.filePath("r.pdf")).size() > 1000);
    // The spreadsheet comes from the summary's own records.
    QVERIFY(preview->findChild<QAction*>("act_export_xlsx")->isVisible());
    QVERIFY(preview->export_to(report::ExportFormat::xlsx, dir.filePath("r.xlsx")));
    QFile book(dir.filePath("r.xlsx"));
    // An xlsx workbook is a zip archive, which begins with the bytes PK.
    QVERIFY(book.open(QIODevice::ReadOnly) && book.read(2) == "PK");
    // A saved preview opens again as it was.
    preview->save_to(dir.filePath("r.cuili-report"));
    preview->load_from(dir.filePath("r.cuili-report"));
    QCOMPARE(preview->prepared().page_text(0), text);
    // A PDF is not a saved report, so loading it throws. The page text compared next shows that a
    // failed load leaves the current report in place.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, preview->load_from(dir.filePath("r.pdf")));
    QCOMPARE(preview->prepared().page_text(0), text);

    // Each run discards the previous result.
    QPointer<report::PreviewWindow> first = preview;
    ui(screen).ColorButton14->click();
    QVERIFY(screen.preview() && screen.preview() != first);
    // A deferred delete takes effect only when its event is delivered, and no event loop runs
    // between these lines, so the posted deletions are flushed by hand. The QPointer then reads
    // null once the old window is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
  }

  // Above the buttons, the page says what will print, for the scope of the last
  // fetch; showing the page costs one statement.
  void the_page_names_what_will_print() {
    ScreenFixture f;
    Tf_mirado& w = f.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    RuleSummaryScreen& screen = *ui(w).rule_summary;
    // Returns five texts, or six while the note is showing, so expecting five also checks that the
    // note is hidden. isVisibleTo() asks relative to the page and therefore works while another
    // tab is in front.
    const auto shown = [&] {
      const RuleSummaryControls c = ui(screen);
      QStringList texts{c.lbl_prt_title->text(), c.lbl_prt_year->text(), c.lbl_prt_unit->text(),
                        c.lbl_prt_rule->text(), c.lbl_prt_programs->text()};
      if (c.lbl_prt_note->isVisibleTo(ui(w).Tab_prt)) texts << c.lbl_prt_note->text();
      return texts;
    };
    const QStringList secondary{"115學年度教育專業課程規劃表（中等學校教育學程）", "115",
                                "中等學校教育學程", "EP__:115EP01", "4 個（必修 2、選修 2）"};
    f.sign_in("curric", fixture::curric_pw);
    f.query_year("115");
    f.fetch_unit("中等學校教育學程");
    f.client.dm.reset_statement_count();
    ui(w).Page_bs->setCurrentWidget(ui(w).Tab_prt);
    QCOMPARE(shown(), secondary);
    QCOMPARE(f.client.dm.statement_count(), qint64(1));
    // The report row: every report action of the page, side by side.
    const RuleSummaryControls c = ui(screen);
    QPushButton* compare = ui(w).comparison->button();
    QCoreApplication::processEvents();  // the office's button, just shown, takes its place
    QVERIFY(c.btn_all_summaries->isVisible());
    // Equal y values and rising x values together prove one row, in the order ColorButton14,
    // btn_all_summaries, comparison button.
    QCOMPARE(c.btn_all_summaries->y(), c.ColorButton14->y());
    QCOMPARE(compare->y(), c.ColorButton14->y());
    QVERIFY(c.ColorButton14->x() < c.btn_all_summaries->x());
    QVERIFY(c.btn_all_summaries->x() < compare->x());
    QVERIFY(!ui(w).show1->isVisibleTo(ui(w).Tab_prt));  // no notice, no empty box

    // Another unit: the page empties with the tree click and shows the new scope.
    f.fetch_unit("國民小學教育學程");
    QCOMPARE(ui(w).Page_bs->currentWidget(), ui(w).Tab_program);
    QCOMPARE(shown(), QStringList({"", "", "", "", ""}));
    ui(w).Page_bs->setCurrentWidget(ui(w).Tab_prt);
    // The title says 小學教育學程 while the unit label keeps 國民小學教育學程, so one text cannot stand in for
    // the other. The sixth text is the note about missing rule data.
    QCOMPARE(shown(),
             QStringList({"115學年度教育專業課程規劃表（小學教育學程）", "115", "國民小學教育學程",
                          "EP__:115EP02", "0 個", "尚無課規基本資料，總表只會印出標題。"}));
    // A program added meanwhile counts when the page shows again.
    f.db.admin().execute_direct(
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, program_id, dep_id, depyr_code, "
        "program_name, program_must_sele, program_seq) "
        "VALUES (115, 1159999999, 'EP__', '115EP02', '測試學程', '選', 10)");
    // Selecting the page already in front would change nothing, so the test leaves Tab_prt and
    // returns to make it show, and count, again.
    ui(w).Page_bs->setCurrentWidget(ui(w).Tab_program);
    ui(w).Page_bs->setCurrentWidget(ui(w).Tab_prt);
    // mid(4) drops title, year, unit and rule. The inserted row is marked 選, so 0 個 becomes 1 個（必修
    // 0、選修 1）; the note stays, because a program was added and not the rule's basic data.
    QCOMPARE(shown().mid(4),
             QStringList({"1 個（必修 0、選修 1）", "尚無課規基本資料，總表只會印出標題。"}));

    // A user who may only read the scope lands on the page, filled by the fetch.
    ui(w).btn_out->click();
    f.sign_in("deptuser", fixture::dept_pw);
    f.query_year("114");
    f.client.dm.reset_statement_count();
    f.fetch_unit("中等學校教育學程");
    QCOMPARE(ui(w).Page_bs->currentWidget(), ui(w).Tab_prt);
    QCOMPARE(shown(), QStringList({"114學年度教育專業課程規劃表（中等學校教育學程）", "114",
                                   "中等學校教育學程", "EP__:114EP01", "1 個（必修 1、選修 0）"}));
  }

  // 全部系所總表: for the office only, into a chosen folder, with cancel.
  void every_scope_at_once_for_the_office() {
    for (const QString account : {"deptuser", "curric"}) {
      ScreenFixture f;
      RuleSummaryScreen& screen = *ui(f.w).rule_summary;
      f.enter_scope(account, {"114", "EP__", "114EP01"});
      QShowEvent show;
      // Sending the show event directly makes the page react without being on screen. isHidden()
      // suits this: it tells the button's own state, whereas isVisible() also needs visible
      // parents.
      QCoreApplication::sendEvent(ui(f.w).Tab_prt, &show);
      QCOMPARE(!ui(screen).btn_all_summaries->isHidden(), account == "curric");
      QCOMPARE(ui(screen).btn_all_summaries->text(), QString("全部系所總表"));
    }
    ScreenFixture f;
    f.enter_scope("curric", {"114", "EP__", "114EP01"});
    RuleSummaryBatchDialog dialog(f.client.dm, f.dialogs, 114);
    // No folder is set yet, so starting has to end in the request for one.
    dialog.btn_startClick();
    QCOMPARE(f.dialogs.last_text(), QString("請選擇一個存在的資料夾!!"));

    QTemporaryDir dir;
    dialog.set_folder(dir.path());
    dialog.findChild<QCheckBox*>("chk_xlsx")->setChecked(true);
    f.dialogs.clear();
    dialog.btn_startClick();
    // Two scopes in two formats make 2 × 2 = 4 files. The folder holds a fifth, 全部系所總表.pdf, which
    // the message leaves out; the progress bar counts scopes and ends at 2.
    QCOMPARE(f.dialogs.last_text(), QString("已完成 2 個系所，4 個檔案。"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             QStringList({"114EP01.pdf", "114EP01.xlsx", "114ET01.pdf", "114ET01.xlsx",
                          "全部系所總表.pdf"}));
    QCOMPARE(dialog.findChild<QProgressBar*>("bar")->value(), 2);

    // Cancel, pressed while it works, stops before the next scope.
    QTemporaryDir other;
    dialog.set_folder(other.path());
    f.dialogs.clear();
    // The zero timer only queues the click, which arrives when btn_startClick() processes events
    // during its run. It must be queued first, because the call returns only after the run has
    // ended.
    QTimer::singleShot(0, dialog.findChild<QPushButton*>("btn_cancel"), &QPushButton::click);
    dialog.btn_startClick();
    QCOMPARE(f.dialogs.last_text(), QString("已取消：完成 0 個系所，0 個檔案。"));
    QVERIFY(QDir(other.path()).entryList(QDir::Files).isEmpty());
    // A cancelled run has to leave the dialog ready for another start.
    QVERIFY(dialog.findChild<QPushButton*>("btn_start")->isEnabled());
  }

  void a_failing_statement_shows_its_error_and_no_report() {
    ProgramFixture f;
    f.fetch();
    // The table goes after the fetch, so the fetch still succeeds and printing is the step that
    // fails.
    f.db.admin().execute_direct("DROP TABLE vesk_dbase.rule_subject_seldet");
    RuleSummaryScreen& screen = *ui(f.client.f_mirado).rule_summary;
    ui(screen).ColorButton14->click();
    // QCOMPARE leaves the test when it fails, so first() below is not reached with an empty list.
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::error);
    QVERIFY2(f.dialogs.last_text().contains("rule_subject_seldet"),
             qPrintable(f.dialogs.last_text()));
    QVERIFY(!screen.preview());
  }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestRuleSummaryScreen)
#include "test_rule_summary_screen.moc"
