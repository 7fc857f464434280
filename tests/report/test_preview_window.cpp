#include <QAction>
#include <QGraphicsView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "mainform/client.h"
#include "report/engine/preview_window.h"
#include "report/preview_dialogs.h"
#include "summary_fixture.h"
#include "support/scripted_dialogs.h"

using report::PreparedReport;
using report::PreviewWindow;

namespace {

// A summary of 120 lines over two programs: three pages or more.
PreparedReport long_summary() {
  SummaryFixture f;
  f.header(28, 12, 40, "memo");
  f.program(970000001, 10, "教育基礎課程", "必");
  f.program(970000002, 20, "教育選修課程", "選");
  f.many_lines(970000001, 970000002, 970100000, 120);
  return f.prepare();
}

// The free area of a 1366×768 screen under a desktop panel.
const QSize laptop_screen(1366, 738);

// Pixels of the find mark's colour (over white paper) in what the view shows.
int marked_pixels(PreviewWindow& w) {
  const QImage shot = w.findChild<QGraphicsView*>()->viewport()->grab().toImage();
  int marked = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      marked +=
          c.red() > 240 && c.green() > 215 && c.green() < 245 && c.blue() > 115 && c.blue() < 175;
    }
  return marked;
}

QString item_text(const PreparedReport& r, const PreviewWindow::Found& found) {
  return r.pages.at(found.page - 1).items.at(found.item).text();
}

}  // namespace

class TestPreviewWindow : public QObject {
  Q_OBJECT
 private slots:
  // The window's fonts and style, so that widths are the user's.
  void initTestCase() { prepare_application(); }

  void find_marks_the_match_and_shows_it() {
    ScriptedDialogs dialogs;
    PreviewWindow w(long_summary(), "總表", 100);
    use_dialogs(w, dialogs);
    w.resize(PreviewWindow::default_size(laptop_screen));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const PreparedReport& r = w.prepared();
    QVERIFY(r.page_count() >= 3);
    // A subject code in the lower half of the second page, out of sight at first.
    QString code;
    for (const report::PageItem& item : r.pages[1].items)
      if (code.isEmpty() && item.rect.top() > r.page.height / 2 &&
          QRegularExpression("^EP\\d\\d$").match(item.text()).hasMatch())
        code = item.text();
    QVERIFY(!code.isEmpty());
    QCOMPARE(w.current_page(), 1);
    QCOMPARE(marked_pixels(w), 0);

    auto* box = w.findChild<QLineEdit*>("find_box");
    QAction* find = w.findChild<QAction*>("act_find");
    box->setText(code);
    find->trigger();
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.last_text()));
    QVERIFY(w.found());
    QCOMPARE(w.found()->page, 2);
    QCOMPARE(item_text(r, *w.found()), code);
    QCOMPARE(w.current_page(), 2);
    const QList<QRectF> marks = w.found_marks();
    QCOMPARE(marks.size(), 1);
    QVERIFY(r.pages[1].items[w.found()->item].rect.contains(marks[0].center()));
    QVERIFY(w.in_view(2, marks[0]));
    QVERIFY(marked_pixels(w) > 100);

    // Find again walks on from the match, over the page's end; after the last
    // page it starts at the first.
    box->setText("科目");
    std::pair last(w.found()->page, w.found()->item);
    for (int i = 0; i < 40; ++i) {
      find->trigger();
      QVERIFY(w.found());
      const std::pair now(w.found()->page, w.found()->item);
      QVERIFY(now > last);
      QVERIFY(item_text(r, *w.found()).contains("科目"));
      QVERIFY(w.in_view(now.first, w.found_marks().first()));
      last = now;
    }
    QVERIFY(last.first > 2);
    box->setText("澄    峰");  // the title, on the first page only
    find->trigger();
    QCOMPARE(w.found()->page, 1);
    QCOMPARE(w.current_page(), 1);

    // A page chosen by hand drops the mark; the next find starts at its top.
    w.findChild<QAction*>("act_last")->trigger();
    QVERIFY(!w.found());
    QCOMPARE(marked_pixels(w), 0);
    box->setText("科目");
    find->trigger();
    QCOMPARE(w.found()->page, r.page_count());

    box->setText("不在報表裡");
    find->trigger();
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].kind, Dialogs::Kind::message);
    QCOMPARE(dialogs.shown[0].text, QString("找不到「不在報表裡」"));
    QVERIFY(!w.found());
    QCOMPARE(marked_pixels(w), 0);
  }

  // At the width it opens with on a 1366×768 screen, no command is hidden in
  // a tool row's overflow.
  void every_command_on_show_at_the_default_width() {
    PreviewWindow w(long_summary(), "總表", 100);
    w.resize(PreviewWindow::default_size(laptop_screen));
    QCOMPARE(w.width(), 1000);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int shown = 0;
    for (QToolBar* bar : w.findChildren<QToolBar*>()) {
      for (QAction* a : bar->actions())
        if (a->isVisible() && !a->isSeparator()) {
          QWidget* button = bar->widgetForAction(a);
          QVERIFY2(button && button->isVisible(), qPrintable(a->objectName()));
          QVERIFY(button->geometry().right() < bar->width());
          ++shown;
        }
      for (QToolButton* more : bar->findChildren<QToolButton*>("qt_toolbar_ext_button"))
        QVERIFY(!more->isVisible());
    }
    QCOMPARE(shown, 20);  // the spacer before find as well; no Excel without a workbook
    QToolBar* row = w.findChild<QToolBar*>("preview_tools");
    QVERIFY(row->widgetForAction(w.findChild<QAction*>("act_find"))->isVisible());
    QVERIFY(w.findChild<QLineEdit*>("find_box")->isVisible());
  }

  void writing_a_file_names_it_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("pdf") << "act_export_pdf"
                         << "總表.pdf"
                         << "總表.pdf"
                         << "已匯出 PDF 檔案：" << QByteArray("%PDF");
    QTest::newRow("html, typed without its ending") << "act_export_html"
                                                    << "總表"
                                                    << "總表.html"
                                                    << "已匯出 HTML 檔案：" << QByteArray("<?xml");
    QTest::newRow("rtf") << "act_export_rtf"
                         << "r.rtf"
                         << "r.rtf"
                         << "已匯出 RTF 檔案：" << QByteArray("{\\rtf1");
    QTest::newRow("prepared report") << "act_save"
                                     << "r"
                                     << "r.cuili-report"
                                     << "已儲存報表檔：" << QByteArray("{");
  }
  void writing_a_file_names_it() {
    QFETCH(QString, action);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, confirmation);
    QFETCH(QByteArray, start);
    ScriptedDialogs dialogs;
    PreviewWindow w(long_summary(), "總表", 100);
    use_dialogs(w, dialogs);
    QTemporaryDir dir;
    dialogs.paths = {dir.filePath(typed)};
    w.findChild<QAction*>(action)->trigger();
    QCOMPARE(dialogs.path_captions.size(), 1);
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].kind, Dialogs::Kind::information);
    QCOMPARE(dialogs.shown[0].text, confirmation + dir.filePath(written));
    QFile file(dir.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(start));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});

    // Cancelled: nothing written, nothing said.
    dialogs.clear();
    w.findChild<QAction*>(action)->trigger();
    QVERIFY(dialogs.shown.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});

    // A folder that is not there: the failure says so, and nothing is confirmed.
    const QString nowhere = dir.filePath("missing/" + written);
    dialogs.paths = {nowhere};
    w.findChild<QAction*>(action)->trigger();
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].kind, Dialogs::Kind::error);
    QVERIFY2(dialogs.shown[0].text.startsWith("無法寫入 " + nowhere + "："),
             qPrintable(dialogs.shown[0].text));
    QVERIFY(!QFileInfo::exists(nowhere));
  }
};

QTEST_MAIN(TestPreviewWindow)
#include "test_preview_window.moc"
