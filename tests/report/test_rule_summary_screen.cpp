#include <QComboBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "programs/program_fixture.h"
#include "programs/rule_header_screen.h"
#include "report/engine/preview_window.h"
#include "report/rule_summary_screen.h"
#include "ui/color_button.h"

class TestRuleSummaryScreen : public QObject {
  Q_OBJECT
 private slots:
  void prints_the_scope_with_the_memo_on_screen() {
    ProgramFixture f;
    f.fetch();
    Tf_mirado& w = f.client.f_mirado;
    ui(w).login_class->clear();
    ui(w).login_class->addItem("中等學校教育學程");
    RuleSummaryScreen& screen = *ui(w).rule_summary;
    QCOMPARE(ui(screen).ColorButton14->parentWidget(), ui(w).Tab_prt);
    QCOMPARE(ui(screen).ColorButton14->text(), QString("列印學程總表"));
    ui(*ui(w).rule_header).e_rule_memo->setPlainText("尚未儲存的事項\n第二行");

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
    QCOMPARE(preview->current_page(), preview->prepared().page_count());
    QVERIFY(preview->find_next("教育心理學"));
    QVERIFY(!preview->find_next("不在報表裡"));
    preview->set_zoom(1.5);
    QCOMPARE(preview->zoom(), 1.5);
    QTemporaryDir dir;
    QVERIFY(preview->export_to(report::ExportFormat::pdf, dir.filePath("r.pdf")));
    QVERIFY(QFileInfo(dir.filePath("r.pdf")).size() > 1000);
    // A saved preview opens again as it was.
    preview->save_to(dir.filePath("r.cuili-report"));
    preview->load_from(dir.filePath("r.cuili-report"));
    QCOMPARE(preview->prepared().page_text(0), text);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, preview->load_from(dir.filePath("r.pdf")));
    QCOMPARE(preview->prepared().page_text(0), text);

    // Each run discards the previous result.
    QPointer<report::PreviewWindow> first = preview;
    ui(screen).ColorButton14->click();
    QVERIFY(screen.preview() && screen.preview() != first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
  }

  void a_failing_statement_shows_its_error_and_no_report() {
    ProgramFixture f;
    f.fetch();
    f.db.admin().execute_direct("DROP TABLE vesk_dbase.rule_subject_seldet");
    RuleSummaryScreen& screen = *ui(f.client.f_mirado).rule_summary;
    ui(screen).ColorButton14->click();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::error);
    QVERIFY2(f.dialogs.last_text().contains("rule_subject_seldet"),
             qPrintable(f.dialogs.last_text()));
    QVERIFY(!screen.preview());
  }
};

QTEST_MAIN(TestRuleSummaryScreen)
#include "test_rule_summary_screen.moc"
