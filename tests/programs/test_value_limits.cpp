/*
 * Puts one value at a time into the program, subject line or rule header editor and checks that
 * saving either changes the stored rows or shows exactly one refusal and leaves them as they were.
 * Each data row names the editor, the widget, the value and the expected refusal. The single test
 * body opens the matching editor, finds the widget by its object name, sets the value and clicks
 * that editor's save button. Snapshots of the rows taken before and after the click through the
 * admin connection decide the outcome.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "programs/program_screen.h"
#include "programs/rule_header_screen.h"
#include "subjects/subject_line_screen.h"
#include "support/screen_fixture.h"
#include "ui/color_button.h"
#include "ui/editor_mode.h"
#include "ui/grid.h"

namespace {
// What each editor may write, read back as one text.
const QString program_row =
    "SELECT program_name || '|' || program_must_sele || '|' || coalesce(program_note, '') AS v "
    "FROM vesk_dbase.rule_program_basic WHERE depyr_code = '115EP01' ORDER BY program_id";
// Every nullable column is wrapped in coalesce because joining NULL with || would make the whole
// text NULL and hide changes in the other columns. The program id must match the one chosen in the
// test body.
const QString line_rows =
    "SELECT coalesce(r.subject_must_sele, '') || '|' || coalesce(r.subject_note, '') || '|' || "
    "coalesce(s.subject_id, '') || '|' || coalesce(s.subject_name, '') || '|' || "
    "coalesce(s.subject_engname, '') || '|' || coalesce(cast(s.subject_credit AS text), '') AS v "
    "FROM vesk_dbase.rule_program_relation r JOIN vesk_dbase.rule_subject s "
    "ON s.subject_sysno = r.subject_sysno WHERE r.program_id = 1150000001 ORDER BY r.ident";
const QString header_row =
    "SELECT cast(ep_must_credit AS text) || '|' || cast(ep_sele_credit AS text) || '|' || "
    "coalesce(rule_memo, '') AS v FROM vesk_dbase.rule_basic_definition WHERE depyr_code = '115EP01'";

// The message reports the current length as limit + 1, so it fits only values exactly one
// character too long: 41 characters against a limit of 40.
QString too_long(const QString& name, int limit) {
  return QString("『%1』最多 %2 個字（目前 %3 個字），請確認!!").arg(name).arg(limit).arg(limit + 1);
}
const QString line_credit = "『科目學分數』須為 0 到 20 之間、以 0.5 學分為單位的數字，請確認!!";
// Same half-credit step as for a line, but with an upper bound of 300 instead of 20.
QString rule_credit(const QString& name) {
  return "『" + name + "』須為 0 到 300 之間、以 0.5 學分為單位的數字，請確認!!";
}
}  // namespace

// Each editor refuses a value out of bounds with its message before anything
// is written, and takes the value at the bound.
class TestValueLimits : public QObject {
  Q_OBJECT

 private slots:
  void out_of_bounds_values_are_refused_data() {
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");  // empty: stored
    // Repeats a character that takes three bytes in UTF-8, so the limits are shown to count
    // characters: 40 of them are 120 bytes and still accepted.
    const auto x = [](int n) { return QString(n, QChar(u'字')); };
    QTest::newRow("program name at 40") << "program" << "e_program_name" << x(40) << "";
    QTest::newRow("program name of 41")
        << "program" << "e_program_name" << x(41) << too_long("課程課群名稱", 40);
    QTest::newRow("program note of 101")
        << "program" << "e_program_note" << x(101) << too_long("課程課群備註", 100);
    QTest::newRow("program kind abc") << "program" << "e_program_must_sele" << "abc"
                                      << "『必選修項目』只能是『必』或『選』，請確認!!";
    // <another> and <kind> are placeholders; the test body fills them in from the program grid
    // once it is loaded.
    QTest::newRow("a second program of a name and kind")
        << "program" << "e_program_name" << "<another>" << "本單位已有『<kind>』的『<another>』，請確認!!";
    // These four rows separate the rules: 2.5 is on the half-credit step and in range, -3 is below
    // it, 2.3 is in range but off the step, and 21 is on the step but above 20.
    QTest::newRow("line credit 2.5") << "line" << "e_subject_credit" << "2.5" << "";
    QTest::newRow("line credit -3") << "line" << "e_subject_credit" << "-3" << line_credit;
    QTest::newRow("line credit 2.3") << "line" << "e_subject_credit" << "2.3" << line_credit;
    QTest::newRow("line credit 21") << "line" << "e_subject_credit" << "21" << line_credit;
    QTest::newRow("subject name of 41")
        << "line" << "e_subject_name" << x(41) << too_long("科目名稱", 40);
    QTest::newRow("subject English name of 121")
        << "line" << "e_subject_engname" << QString(121, 'e') << too_long("科目英文名稱", 120);
    QTest::newRow("subject code of 21")
        << "line" << "e_subject_id" << QString(21, '1') << too_long("科目代碼", 20);
    QTest::newRow("line note of 101") << "line" << "e_subject_note" << x(101) << too_long("備註", 100);
    QTest::newRow("professional required -5")
        << "header" << "e_ep_must_credit" << "-5" << rule_credit("專業必修學分");
    QTest::newRow("professional elective 1.3")
        << "header" << "e_ep_sele_credit" << "1.3" << rule_credit("專業選修學分");
    QTest::newRow("professional required 300.5")
        << "header" << "e_ep_must_credit" << "300.5" << rule_credit("專業必修學分");
    QTest::newRow("memo of 6001") << "header" << "e_rule_memo" << x(6001) << too_long("課規備註", 6000);
  }
  void out_of_bounds_values_are_refused() {
    QFETCH(QString, editor);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    ScreenFixture f;
    f.sign_in("curric", fixture::curric_pw);
    f.query_year("115");
    f.fetch_unit("中等學校教育學程");
    const QString rows = editor == "program" ? program_row : editor == "line" ? line_rows : header_row;
    // Runs the query afresh on each call, so calling it before and after the click gives two
    // independent snapshots.
    const auto stored = [&] {
      QStringList out;
      DataModule& dm = f.db.admin();
      dm.run_select(DatasetName::q_tmp, rows, {});
      for (dm.first_row(DatasetName::q_tmp); !dm.at_end(DatasetName::q_tmp);
           dm.next_row(DatasetName::q_tmp))
        out << dm.field_text(DatasetName::q_tmp, "v");
      return out;
    };
    QPushButton* save = nullptr;
    if (editor == "program") {
      ProgramScreen& p = *ui(f.w).programs;
      if (value == "<another>") {  // the name of another program of the unit and kind
        Grid* grid = ui(p).adg_program;
        const QString kind = ui(p).e_program_must_sele->currentText();
        // Row 0 is skipped as the heading. Column 1 is compared with the program's own id, column
        // 3 with its kind, and column 2 supplies the name. With several matches the last one is
        // used.
        for (int row = 1; row < grid->row_count(); ++row)
          if (grid->cell(1, row) != ui(p).e_program_id->text() && grid->cell(3, row) == kind)
            value = grid->cell(2, row);
        refusal.replace("<another>", value).replace("<kind>", kind);
        // Stops the test if the unit has no second program of the same kind; the literal
        // placeholder would otherwise be saved as an ordinary name.
        QVERIFY(value != "<another>");
      }
      ui(p).btn_upd->click();
      save = ui(p).btn_sure;
    } else if (editor == "line") {
      SubjectLineScreen& s = *ui(f.w).subject_lines;
      f.choose_program(1150000001LL);
      ui(s).det_btn_upd->click();
      save = ui(s).det_btn_sure;
    } else {
      // The header has no separate edit button to press first; its fields are saved directly.
      save = ui(*ui(f.w).rule_header).ColorButton17;
    }
    const QStringList before = stored();
    // The search covers all descendants of the window, so it relies on the object name belonging
    // to one widget only. A misspelt name in the data gives null and stops at the check below.
    auto* widget = f.w.findChild<QWidget*>(field);
    QVERIFY(widget);
    set_field_text(widget, value);
    // Drops anything shown while the editor was being opened, so the list compared below holds
    // only what the save produced.
    f.dialogs.clear();
    save->click();
    if (refusal.isEmpty()) {
      // Asks only that something changed, so an accepted value must differ from the stored one. On
      // failure the dialogs' texts are printed to show why the save did not happen.
      QVERIFY2(stored() != before, qPrintable(f.dialogs.texts().join("|")));
    } else {
      QCOMPARE(f.dialogs.texts(), QStringList{refusal});
      QCOMPARE(stored(), before);
    }
  }
};

QTEST_MAIN(TestValueLimits)
#include "test_value_limits.moc"
