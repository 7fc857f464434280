/*
 * Clicks the grid's Excel button for three outcomes: a cancelled file dialog, a written workbook
 * and a folder that does not exist. The dialog answers come from f.dialogs, and the workbook is
 * read back by a Python script, so the test needs /usr/bin/python3 with openpyxl.
 */
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "support/screen_fixture.h"
#include "ui/grid.h"

namespace {
// The subject names below the workbook's header row, one a line.
QString workbook_subjects(const QString& path) {
  // The script tests seen before it sets it, so the header row itself is not printed. Blank names
  // are skipped.
  QProcess p;
  p.start("/usr/bin/python3",
          {"-c",
           "import openpyxl,sys\n"
           "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
           "seen=False\n"
           "for r in ws.iter_rows(values_only=True):\n"
           "  if seen and len(r)>2 and r[2]: print(r[2])\n"
           "  if len(r)>2 and r[2]=='科目名稱': seen=True\n",
           path});
  // waitForFinished also returns false when Python could not be started. qFatal ends the whole
  // run, so a missing openpyxl cannot look like an empty workbook.
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    qFatal("openpyxl failed: %s", p.readAllStandardError().constData());
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

class TestSubjectExcel : public QObject {
  Q_OBJECT

 private slots:
  void the_grid_exports_the_program_it_shows() {
    ScreenFixture f;
    f.sign_in("curric", fixture::curric_pw);
    f.query_year("115");
    f.fetch_unit("中等學校教育學程");
    SubjectLineScreen& s = *ui(f.w).subject_lines;
    auto* excel = fixture::find_named<QPushButton>(f.w, "btn_det_excel");
    f.choose_program(1150000002);
    f.dialogs.clear();
    const Grid* grid = ui(s).adg_bs_det;
    QStringList shown;
    for (int row = 1; row < grid->row_count(); ++row)
      if (!grid->cell(2, row).isEmpty()) shown << grid->cell(2, row);
    QVERIFY(shown.size() >= 2);
    // Grid and workbook may list the lines in different orders, so both sides are sorted and only
    // the names are compared.
    shown.sort();

    // Cancelled: nothing written, nothing said.
    excel->click();
    // No path has been queued yet, which the scripted dialog answers as a cancel.
    QCOMPARE(f.dialogs.path_captions, QStringList({"匯出 Excel"}));
    QVERIFY(f.dialogs.shown.isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath("教育基礎選修課程.xlsx");
    f.dialogs.paths << path;
    excel->click();
    QCOMPARE(f.dialogs.texts(), QStringList({"已匯出至 " + QDir::toNativeSeparators(path)}));
    // Every line of the program, in the summary's own order.
    QStringList written = workbook_subjects(path).split('\n', Qt::SkipEmptyParts);
    written.sort();
    QCOMPARE(written, shown);

    // A folder that is not there: an error box, and no file.
    f.dialogs.clear();
    f.dialogs.paths << dir.filePath("沒有/x.xlsx");
    excel->click();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::error);
    QVERIFY(!QFile::exists(dir.filePath("沒有/x.xlsx")));
  }
};

QTEST_MAIN(TestSubjectExcel)
#include "test_subject_excel.moc"
