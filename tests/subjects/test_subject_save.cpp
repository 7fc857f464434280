/*
 * Drives the subject editor through SubjectLineScreen against a test database, then compares the
 * dialogs raised, the state of the widgets and the rows stored. A test creates its own Env, seeds
 * extra rows before env.open, picks a program with choose and starts an add, change or delete
 * through the matching det_btn handler; press_sure then carries it out. det_mode follows that
 * path: 0 at rest, 1 adding, 2 changing, 3 deleting. A finished save or an answer of No returns it
 * to 0, while a refused or failed save leaves the mode, and so the user's input, in place. Dialogs
 * pile up in env.dialogs, so tests clear it when only the messages of the save matter, and answers
 * to questions must be queued before press_sure.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "subject_fixture.h"
#include "ui/grid.h"

using namespace fixture;

namespace {
// Has the form year * 10000000 + 101, the same sum that adding_new_subjects_to_an_empty_program
// works out per year. Subject system numbers look alike but live in another column, so 1150000101
// can be both a program and a subject, as in a_failing_line_insert_leaves_no_subject.
constexpr qlonglong new_program = 1150000101;

// What a user enters in the editor. The tests fill it by position, so a change in the order of the
// fields silently moves values between them. Credit is text so that a blank or "two" can be
// entered too.
struct Typed {
  QString name, engname, credit;
  // An index into the combo box; -1 leaves nothing selected, which is how a missing choice is
  // entered.
  int must;  // 0 必, 1 選
  // The code comes last here although type_in sets it first; it is the value stored as subject_id.
  QString eptype, note, code;
};

}  // namespace

// Has to stand at global scope, because the macro specialises a Qt template; hence the unnamed
// namespace is closed before it and opened again after it. addColumn<Typed> and QFETCH need it to
// carry the struct in a QVariant.
Q_DECLARE_METATYPE(Typed)

namespace {
// Overwrites all seven fields, so an empty member clears what the editor showed. setText also
// works on a read-only or disabled field, so this can enter values that a user could not type.
void type_in(SubjectLineScreen& s, const Typed& t) {
  ui(s).e_subject_id->setText(t.code);
  ui(s).e_subject_name->setText(t.name);
  ui(s).e_subject_engname->setText(t.engname);
  ui(s).e_subject_credit->setText(t.credit);
  ui(s).e_subject_must->setCurrentIndex(t.must);
  // Sets free text instead of an index, so the category need not be an item of the list.
  ui(s).e_subject_eptype->setEditText(t.eptype);
  ui(s).e_subject_note->setText(t.note);
}

// Presses "確定" as the user does, through the error boundary.
void press_sure(SubjectLineScreen& s) {
  // click() does nothing on a disabled button, so a test that expects a result here also relies on
  // the button being enabled.
  ui(s).det_btn_sure->click();
}

// The params bind to the question marks of the statement in order.
int count(TestDatabase& db, const QString& sql, const QVariantList& params = {}) {
  return db.value(sql, params).toInt();
}

// Returns the stored subject in a fixed column order that callers index: [2] is the name. The
// department comes first and the code second.
QStringList subject_row(TestDatabase& db, qlonglong sysno) {
  QStringList row;
  // Reads one column per query, as db.value yields a single value. Column names cannot be bound as
  // parameters, so they are put into the text with arg, while the number is bound.
  for (const char* col : {"dep_id", "subject_id", "subject_name", "subject_engname",
                          "subject_credit", "subject_eptype"}) {
    const QVariant v = db.value(QString("SELECT %1 FROM vesk_dbase.rule_subject "
                                        "WHERE subject_sysno = ?")
                                    .arg(col),
                                {sysno});
    // Numbers are turned to text without trailing zeros, so 2.0 compares as "2" and 2.5 as "2.5".
    row << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
  }
  return row;
}

// The line of a subject in a program of the scope: ident, must/select, note, sequence.
QStringList line_row(TestDatabase& db, const QString& depyr_code, qlonglong program,
                     qlonglong sysno) {
  // The result is indexed by position: [0] ident, [1] must/select, [2] note, [3] sequence. Callers
  // skip the generated ident with mid(1), and take an empty [0] to mean that the line does not
  // exist.
  QStringList row;
  for (const char* col : {"ident", "subject_must_sele", "subject_note", "subject_seq"})
    row << db.value(QString("SELECT %1 FROM vesk_dbase.rule_program_relation WHERE "
                            "depyr_code = ? AND program_id = ? AND subject_sysno = ?")
                        .arg(col),
                    {depyr_code, program, sysno})
               .toString();
  return row;
}

// Selects a line by its subject name and checks that the editor shows it. A failing check returns
// from this helper only, not from the test that called it, and the macros require the function to
// return void. With equal names the first line is taken.
void click_subject(SubjectLineScreen& s, const QString& name) {
  const QStringList names = grid_column(s, 2);
  const int index = static_cast<int>(names.indexOf(name));
  QVERIFY2(index >= 0, qPrintable(name));
  // The grid's first row is its heading, which grid_column leaves out: the name at index 0 is in
  // grid row 1. The signal is emitted directly, so the grid need not be visible.
  emit ui(s).adg_bs_det->click_cell(index + 1, 2);
  QCOMPARE(ui(s).e_subject_name->text(), name);
}
}  // namespace

// Saving a subject line: adding (joining a subject or creating one), changing, deleting.
class TestSubjectSave : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs a slot ending in _data first, to fill the table for the slot named without that
  // ending. The English name and credits rows leave the later fields empty as well, so the one
  // message they expect proves the order: with English name, credits and must/select all missing,
  // the English name is reported.
  void the_checks_come_first_in_order_data() {
    QTest::addColumn<Typed>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    // Two spaces count as not filled in, as does the single space in the credits row.
    QTest::newRow("name") << Typed{"  ", "E", "2", 0, "", "", ""} << "請填寫『科目名稱』!!"
                          << "e_subject_name";
    QTest::newRow("English name") << Typed{"甲", "", "", -1, "", "", ""}
                                  << "請填寫『科目英文名稱』!!"
                                  << "e_subject_engname";
    QTest::newRow("credits") << Typed{"甲", "E", " ", -1, "", "", ""} << "請填寫『科目學分數』!!"
                             << "e_subject_credit";
    QTest::newRow("must/select") << Typed{"甲", "E", "2", -1, "", "", ""} << "請填寫『必選修』!!"
                                 << "e_subject_must";
  }

  void the_checks_come_first_in_order() {
    QFETCH(Typed, typed);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    Tf_mirado& w = env.client.f_mirado;
    // A widget only gets the focus when it is visible, so the tab and the detail page holding the
    // editor are brought to the front before the window is shown.
    ui(w).set_tab_visible(ui(w).Tab_bs, true);
    ui(w).Page_bs->setCurrentWidget(ui(w).Tab_bs);
    ui(w).desg_bs_page->setCurrentWidget(ui(w).tab_bs_det);
    w.show();
    QApplication::setActiveWindow(&w);
    // Without an active window QApplication::focusWidget() is null and the focus check at the end
    // could not pass.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    choose(s, 1150000001);
    s.det_btn_addClick();
    type_in(s, typed);
    // Drops whatever opening and choosing raised, so the list below holds the message of the save
    // alone.
    env.dialogs.clear();
    // Counting from here shows that the checks refuse the input before a single statement goes
    // through the data module.
    env.client.dm.reset_statement_count();
    press_sure(s);
    QCOMPARE(env.dialogs.texts(), QStringList{message});
    QCOMPARE(env.client.dm.statement_count(), 0);
    QCOMPARE(s.det_mode(), EditMode(1));
    QVERIFY(ui(s).det_btn_sure->isEnabled());
    // The text stays exactly as typed, blanks included: the name row still reads two spaces.
    QCOMPARE(ui(s).e_subject_name->text(), typed.name);
    // Focus may arrive only after further events, so the comparison is retried until it holds or
    // times out. The conditional covers the moments when no widget has the focus.
    QTRY_COMPARE(
        QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
        focused);
  }

  // Same name and credits in a department year of type "B", or "G" under a
  // "B", join the existing subject; any other type makes a new subject.
  void adding_joins_or_creates_by_department_year_type_data() {
    QTest::addColumn<QString>("dep_id");
    QTest::addColumn<QString>("depyr_code");
    QTest::addColumn<bool>("joins");
    QTest::newRow("B") << "EP__"
                       << "115EP01" << true;
    QTest::newRow("G under B") << "EP__"
                               << "115EP11" << true;
    QTest::newRow("M") << "ETH_"
                       << "115ET03" << false;
  }

  void adding_joins_or_creates_by_department_year_type() {
    QFETCH(QString, dep_id);
    QFETCH(QString, depyr_code);
    QFETCH(bool, joins);
    Env env;
    // The new program starts without lines, which is why the line saved below gets sequence 10.
    add_program(env.db, 115, dep_id, depyr_code, new_program, 90, "新學程");
    const qlonglong existing = 1150000090;
    // For 115EP01 the subject to be joined is 1150000001, already there; the two other department
    // years get their own 教育概論 with 2 credits, so that each case has a candidate to join.
    if (depyr_code != "115EP01")
      add_subject(env.db, existing, 115, dep_id, depyr_code, "OLD1", "教育概論",
                  "Introduction to Education", 2, "教育基礎課程");
    const qlonglong sysno = depyr_code == "115EP01" ? 1150000001 : existing;
    // Taken before the save to show that joining leaves the existing subject as it was, although
    // another English name, category and code are typed below.
    const QStringList before = subject_row(env.db, sysno);
    const int subjects = count(env.db, "SELECT count(*) FROM vesk_dbase.rule_subject");
    env.open(curric, "115", dep_id, depyr_code);
    SubjectLineScreen& s = env.s;
    choose(s, new_program);
    s.det_btn_addClick();
    // Only name and credits decide the match. The blanks around the name must be trimmed before
    // comparing and storing, or " 教育概論 " would match nothing and be saved with its spaces.
    type_in(s, {" 教育概論 ", "Other name", "2", 1, "教學實習課程", "併入", "ZZ9"});
    env.dialogs.clear();
    press_sure(s);
    QCOMPARE(env.dialogs.texts(), QStringList{"新增完成!!"});
    QCOMPARE(env.dialogs.shown.last().kind, Dialogs::Kind::information);
    QCOMPARE(subject_row(env.db, sysno), before);
    // When joining, the line must point to the subject that was there; otherwise the new one is
    // found by ZZ9, a code that this save alone has written.
    const QString made = joins ? QString::number(sysno)
                               : env.db
                                     .value(
                                         "SELECT subject_sysno FROM vesk_dbase.rule_subject "
                                         "WHERE subject_id = 'ZZ9'")
                                     .toString();
    QCOMPARE(count(env.db, "SELECT count(*) FROM vesk_dbase.rule_subject"),
             subjects + (joins ? 0 : 1));
    if (!joins) {
      QCOMPARE(subject_row(env.db, made.toLongLong()),
               (QStringList{dep_id, "ZZ9", "教育概論", "Other name", "2", "教學實習課程"}));
      // In the "M" case a subject with the same name and credits exists, yet a second one with its
      // own number has to be made.
      QVERIFY(made != QString::number(sysno));
    }
    const QStringList line = line_row(env.db, depyr_code, new_program, made.toLongLong());
    // Leaves out the ident, which the next comparison matches with the editor. Index 1 of the
    // combo box is stored as 選.
    QCOMPARE(line.mid(1), (QStringList{"選", "併入", "10"}));
    QCOMPARE(ui(s).e_rel_ident->text(), line[0]);
    QCOMPARE(ui(s).e_subject_sysno->text(), made);
    QCOMPARE(s.det_mode(), EditMode(0));
    QVERIFY(ui(s).e_subject_name->isReadOnly());
    QVERIFY(ui(s).det_btn_add->isEnabled());
    QCOMPARE(grid_column(s, 2), QStringList{"教育概論"});
  }

  // The name and credits match a subject that is already a line of this program, so neither a line
  // nor a join is made. The edit stays open with the typed text, ready to be corrected.
  void adding_a_subject_the_program_has() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000001);
    const int lines = count(env.db, "SELECT count(*) FROM vesk_dbase.rule_program_relation");
    s.det_btn_addClick();
    type_in(s, {"教育概論", "X", "2", 0, "", "", ""});
    press_sure(s);
    QCOMPARE(env.dialogs.texts(),
             QStringList{"115年度教育基礎課程學程教育概論科目已維護，請確認!!"});
    QCOMPARE(count(env.db, "SELECT count(*) FROM vesk_dbase.rule_program_relation"), lines);
    QCOMPARE(s.det_mode(), EditMode(1));
    QVERIFY(!ui(s).e_subject_name->isReadOnly());
    QVERIFY(ui(s).det_btn_sure->isEnabled());
    QCOMPARE(ui(s).e_subject_name->text(), QString("教育概論"));
  }

  // New subjects: sequence 10 then 20, the year's ten-digit system number, credit "0".
  void adding_new_subjects_to_an_empty_program_data() {
    QTest::addColumn<QString>("rule_year");
    QTest::addColumn<QString>("depyr_code");
    QTest::newRow("115") << "115"
                         << "115EP02";
    QTest::newRow("109") << "109"
                         << "109EP01";
  }

  void adding_new_subjects_to_an_empty_program() {
    QFETCH(QString, rule_year);
    QFETCH(QString, depyr_code);
    Env env;
    // Year 109 gives 1090000101 and year 115 gives 1150000101, so both years run the same steps.
    const qlonglong program = rule_year.toLongLong() * 10000000 + 101;
    add_program(env.db, rule_year.toInt(), "EP__", depyr_code, program, 10, "空學程");
    env.open(curric, rule_year, "EP__", depyr_code);
    SubjectLineScreen& s = env.s;
    choose(s, program);
    // The second pass starts from the state the first save left, which shows that another addition
    // can follow at once. The credit "0" has to count as filled in and valid.
    for (const QString credit : {"3", "0"}) {
      s.det_btn_addClick();
      type_in(s, {"科目" + credit, "Subject", credit, 0, "自訂分類", "", ""});
      press_sure(s);
    }
    // The list is not cleared after choose, so its first entry is the notice about a program
    // without lines, followed by one success message per pass.
    QCOMPARE(env.dialogs.texts(),
             (QStringList{"目前『" + ui(s).cmb_program_id->currentText() + "』無科目資料!!",
                          "新增完成!!", "新增完成!!"}));
    env.client.dm.run_select(
        DatasetName::q_tmp,
        "SELECT r.subject_sysno, r.subject_seq, s.subject_credit, "
        "s.subject_eptype, s.subject_id FROM vesk_dbase.rule_program_relation r "
        "JOIN vesk_dbase.rule_subject s ON s.subject_sysno = r.subject_sysno "
        "WHERE r.program_id = ? ORDER BY r.subject_seq",
        {program});
    DataModule& dm = env.client.dm;
    QCOMPARE(dm.record_count(DatasetName::q_tmp), 2);
    // The rows are ordered by sequence, so the first line must hold 10 and the second 20. Each
    // system number has ten digits and begins with the year, which leaves seven digits after 109
    // or 115.
    for (int seq : {10, 20}) {
      const QString sysno = dm.field_text(DatasetName::q_tmp, "subject_sysno");
      QCOMPARE(sysno.size(), 10);
      QVERIFY2(sysno.startsWith(rule_year), qPrintable(sysno));
      QCOMPARE(dm.field_int(DatasetName::q_tmp, "subject_seq"), seq);
      QCOMPARE(dm.field_text(DatasetName::q_tmp, "subject_eptype"), QString("自訂分類"));
      QCOMPARE(dm.field_text(DatasetName::q_tmp, "subject_id"), QString());
      dm.next_row(DatasetName::q_tmp);
    }
    QCOMPARE(grid_column(s, 4), (QStringList{"3", "0"}));
    // The editor shows the line of the last pass, the one with credit "0".
    QCOMPARE(ui(s).e_subject_name->text(), QString("科目0"));
  }

  // The editor shows the line this addition made, even when the program's
  // highest line ident belongs to another line.
  void adding_shows_the_line_just_added() {
    Env env;
    // This line has the same program number but belongs to department year 115EP03 and to another
    // subject. Looking up the new line by the highest ident of the program would show this one
    // instead of 教育概論.
    env.db.exec(
        "INSERT INTO vesk_dbase.rule_program_relation (ident, rule_year, dep_id, "
        "depyr_code, program_id, subject_sysno, subject_must_sele, subject_seq) "
        "VALUES (900000, 115, 'EP__', '115EP03', 1150000003, 1150000002, '必', 10)");
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000003);
    s.det_btn_addClick();
    type_in(s, {"教育概論", "X", "2", 0, "", "", ""});
    press_sure(s);
    QCOMPARE(env.dialogs.last_text(), QString("新增完成!!"));
    QCOMPARE(ui(s).e_rel_ident->text(), line_row(env.db, "115EP01", 1150000003, 1150000001)[0]);
    QCOMPARE(ui(s).e_subject_name->text(), QString("教育概論"));
    QCOMPARE(line_row(env.db, "115EP01", 1150000003, 1150000001)[3], QString("80"));
  }

  // Adding a new subject writes two rows, the subject and its line. When the line is refused the
  // subject must go as well, or it would stay behind with no line using it.
  void a_failing_line_insert_leaves_no_subject() {
    Env env;
    add_program(env.db, 115, "EP__", "115EP02", new_program, 10, "空學程");
    // The next issued key makes 1150000101, whose line is already there.
    add_line(env.db, 115, "EP__", "115EP02", new_program, 1150000101, "必", 10);
    env.open(curric, "115", "EP__", "115EP02");
    SubjectLineScreen& s = env.s;
    choose(s, new_program);
    s.det_btn_addClick();
    type_in(s, {"新科目", "New", "2", 0, "", "", ""});
    env.dialogs.clear();
    press_sure(s);
    // One error dialog and no success message: the failure reaches the user through the button's
    // error boundary.
    QCOMPARE(env.dialogs.shown.size(), 1);
    QCOMPARE(env.dialogs.shown[0].kind, Dialogs::Kind::error);
    QCOMPARE(count(env.db, "SELECT count(*) FROM vesk_dbase.rule_subject WHERE subject_name = ?",
                   {"新科目"}),
             0);
    // The one line left is the seeded one.
    QCOMPARE(count(env.db,
                   "SELECT count(*) FROM vesk_dbase.rule_program_relation "
                   "WHERE program_id = ?",
                   {new_program}),
             1);
    // The editor keeps its mode and text, so the user can try again without typing everything
    // anew.
    QCOMPARE(s.det_mode(), EditMode(1));
    QVERIFY(ui(s).det_btn_sure->isEnabled());
    QCOMPARE(ui(s).e_subject_name->text(), QString("新科目"));
  }

  void a_credit_that_is_not_a_number_is_refused() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000001);
    const int subjects = count(env.db, "SELECT count(*) FROM vesk_dbase.rule_subject");
    s.det_btn_addClick();
    // "two" passes the check for an empty field and is refused only by the one for a number.
    type_in(s, {"新科目", "New", "two", 0, "", "", ""});
    press_sure(s);
    // Bad input is reported as a plain message, unlike the error kind that a failed insert gives.
    QCOMPARE(env.dialogs.shown.last().kind, Dialogs::Kind::message);
    QCOMPARE(env.dialogs.last_text(),
             QString("『科目學分數』須為 0 到 20 之間、以 0.5 學分為單位的數字，請確認!!"));
    QCOMPARE(count(env.db, "SELECT count(*) FROM vesk_dbase.rule_subject"), subjects);
    QCOMPARE(s.det_mode(), EditMode(1));
  }

  // A department user changing another department's subject sees whose it is
  // and writes only the line's must/select and note.
  void changing_another_departments_subject_data() {
    QTest::addColumn<bool>("known_department");
    QTest::newRow("short name") << true;
    QTest::newRow("department not in sub_class") << false;
  }

  void changing_another_departments_subject() {
    QFETCH(bool, known_department);
    Env env;
    // Without this row the department has no short name to show. The message then has an empty
    // pair of brackets, but the locks below must hold all the same.
    if (!known_department) env.db.exec("DELETE FROM vesk_dbase.sub_class WHERE class_id = 'ETH_'");
    const QStringList before = subject_row(env.db, 1150000021);
    env.open(deptuser, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000002);
    click_subject(s, "教育研究法");
    s.det_btn_updClick();
    QCOMPARE(env.dialogs.texts(),
             QStringList{"此科目有多系所共同使用，科目代碼、科目名稱、科目英文名稱、學分四"
                         "欄位由『" +
                         QString(known_department ? "教育系" : "") +
                         "』有維護權，其餘欄位皆可自行修改，有任何問題，請參考共同使用科目資料或洽"
                         "課務組!!"});
    QCOMPARE(s.det_maintainer(), false);
    for (QLineEdit* e : {ui(s).e_subject_id, ui(s).e_subject_name, ui(s).e_subject_engname,
                         ui(s).e_subject_credit})
      QVERIFY2(e->isReadOnly(), qPrintable(e->objectName()));
    // A combo box has no read-only state, so the category is locked by disabling it.
    QVERIFY(!ui(s).e_subject_eptype->isEnabled());
    QVERIFY(ui(s).e_subject_must->isEnabled());
    QVERIFY(!ui(s).e_subject_note->isReadOnly());
    // Leaving the must/select field does not free the category.
    ui(s).e_subject_must->setCurrentIndex(0);
    // Called directly, since no focus moves in this test.
    s.e_subject_mustExit();
    QVERIFY(!ui(s).e_subject_eptype->isEnabled());
    // The values go in past the read-only flags, so the unchanged row below proves that the save
    // itself leaves these columns out and does not rely on the widgets.
    ui(s).e_subject_name->setText("竄改");
    ui(s).e_subject_credit->setText("9");
    ui(s).e_subject_note->setText("新註");
    env.dialogs.clear();
    press_sure(s);
    QCOMPARE(env.dialogs.texts(), QStringList{"修改完成!!"});
    QCOMPARE(env.dialogs.shown.last().kind, Dialogs::Kind::information);
    QCOMPARE(subject_row(env.db, 1150000021), before);
    QCOMPARE(line_row(env.db, "115EP01", 1150000002, 1150000021).mid(1, 2),
             (QStringList{"必", "新註"}));
    // The editor shows the stored name again after the save, not the text put in above.
    QCOMPARE(ui(s).e_subject_name->text(), QString("教育研究法"));
    QCOMPARE(s.det_mode(), EditMode(0));
  }

  void changing_the_own_subject_never_writes_the_code() {
    Env env;
    env.open(deptuser, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000001);
    click_subject(s, "教育社會學");
    s.det_btn_updClick();
    QVERIFY(env.dialogs.shown.isEmpty());
    // The subject belongs to EP__, the department the user works in, so the name, credits and
    // category are open and no message appears.
    QCOMPARE(s.det_maintainer(), true);
    QVERIFY(!ui(s).e_subject_id->isEnabled());
    QVERIFY(!ui(s).e_subject_name->isReadOnly());
    QVERIFY(!ui(s).e_subject_credit->isReadOnly());
    QVERIFY(ui(s).e_subject_eptype->isEnabled());
    ui(s).e_subject_id->setText("HACK");  // the field takes no typing; the save ignores it anyway
    ui(s).e_subject_name->setText("教育社會學概論");
    ui(s).e_subject_engname->setText("Sociology");
    ui(s).e_subject_credit->setText("2.5");
    ui(s).e_subject_eptype->setEditText("教學基本學科");
    ui(s).e_subject_must->setCurrentIndex(1);
    press_sure(s);
    QCOMPARE(env.dialogs.texts(), QStringList{"修改完成!!"});
    // The code is still empty although HACK stood in the field. The other five columns show that
    // the remaining changes did get through.
    QCOMPARE(subject_row(env.db, 1150000003),
             (QStringList{"EP__", "", "教育社會學概論", "Sociology", "2.5", "教學基本學科"}));
    QCOMPARE(line_row(env.db, "115EP01", 1150000001, 1150000003)[1], QString("選"));
    // The renamed subject keeps its place as the third line, index 2.
    QCOMPARE(grid_column(s, 2)[2], QString("教育社會學概論"));
  }

  // A category typed in when the subject was made survives a change of the
  // line's note, by the office and by the maintaining department.
  void changing_keeps_a_typed_category_data() {
    QTest::addColumn<QString>("account");
    QTest::newRow("office") << curric;
    QTest::newRow("maintaining department") << deptuser;
  }

  void changing_keeps_a_typed_category() {
    QFETCH(QString, account);
    Env env;
    add_program(env.db, 115, "EP__", "115EP02", new_program, 10, "學程");
    add_subject(env.db, 1150000500, 115, "EP__", "115EP02", "", "自訂科目", "Own", 2, "通識");
    add_line(env.db, 115, "EP__", "115EP02", new_program, 1150000500, "必", 10);
    env.open(account, "115", "EP__", "115EP02");
    SubjectLineScreen& s = env.s;
    // Choosing a program also loads its first line into the editor, so the change can start
    // without a click in the grid.
    choose(s, new_program);
    s.det_btn_updClick();
    ui(s).e_subject_note->setText("只改備註");
    press_sure(s);
    QCOMPARE(env.dialogs.texts(), QStringList{"修改完成!!"});
    QCOMPARE(subject_row(env.db, 1150000500),
             (QStringList{"EP__", "", "自訂科目", "Own", "2", "通識"}));
    QCOMPARE(line_row(env.db, "115EP02", new_program, 1150000500)[2], QString("只改備註"));
    // Checked after the save has reloaded the line: the combo box must show the stored category
    // even where its list does not offer it.
    QCOMPARE(ui(s).e_subject_eptype->currentText(), QString("通識"));
  }

  // The edit stays open when another program without lines is chosen; its
  // save writes nothing, to neither program, and says why.
  void changing_after_choosing_another_program() {
    Env env;
    add_program(env.db, 115, "EP__", "115EP01", new_program, 50, "空學程");
    const QStringList before = subject_row(env.db, 1150000003);
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000001);
    click_subject(s, "教育社會學");
    s.det_btn_updClick();
    // The new program has no lines, so the open edit still refers to a line of 1150000001. The
    // save has to look for that line in the program now chosen, where it finds none.
    choose(s, new_program);
    QCOMPARE(s.det_mode(), EditMode(2));
    type_in(s, {"改名", "Renamed", "3", 1, "", "新註", ""});
    env.dialogs.clear();
    press_sure(s);
    QCOMPARE(env.dialogs.shown.size(), 1);
    QCOMPARE(env.dialogs.shown[0].kind, Dialogs::Kind::error);
    QCOMPARE(env.dialogs.shown[0].text,
             QString("所選課程中已無此科目明細，無法修改，請重新取出資料!!"));
    QCOMPARE(subject_row(env.db, 1150000003), before);
    // The old line keeps its must/select and its note; 選 and 新註 typed above must not reach it.
    QCOMPARE(line_row(env.db, "115EP01", 1150000001, 1150000003).mid(1, 2),
             (QStringList{"必", "原名「教育社會學導論」"}));
    // No line may appear in the newly chosen program either.
    QCOMPARE(
        count(env.db, "SELECT count(*) FROM vesk_dbase.rule_program_relation WHERE program_id = ?",
              {new_program}),
        0);
    QCOMPARE(s.det_mode(), EditMode(2));
    // The user can still leave the edit through the cancel button.
    QVERIFY(ui(s).det_btn_cls->isEnabled());
  }

  // A refused credit ends the change with neither the line nor the subject written.
  void changing_with_a_credit_that_is_not_a_number() {
    Env env;
    const QStringList before = subject_row(env.db, 1150000003);
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000001);
    click_subject(s, "教育社會學");
    s.det_btn_updClick();
    // A valid change beside the bad credit: if the line were written before the credit is refused,
    // the new note would show up in the check below.
    ui(s).e_subject_note->setText("新註");
    ui(s).e_subject_credit->setText("two");
    press_sure(s);
    QCOMPARE(env.dialogs.shown.last().kind, Dialogs::Kind::message);
    QCOMPARE(env.dialogs.last_text(),
             QString("『科目學分數』須為 0 到 20 之間、以 0.5 學分為單位的數字，請確認!!"));
    QCOMPARE(subject_row(env.db, 1150000003), before);
    QCOMPARE(line_row(env.db, "115EP01", 1150000001, 1150000003)[2],
             QString("原名「教育社會學導論」"));
    QCOMPARE(s.det_mode(), EditMode(2));
  }

  // The three flags differ because two rules meet here: an opened course locks code and credits
  // for a department user, and another department's subject locks the names and the category too.
  // The office is bound by neither.
  void changing_an_opened_course_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<qlonglong>("program");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("message");
    QTest::addColumn<bool>("names_locked");
    QTest::addColumn<bool>("code_and_credit_locked");
    QTest::newRow("department user, own subject")
        << deptuser << 1150000001LL << "教育概論" << true << false << true;
    QTest::newRow("department user, another department's subject")
        << deptuser << 1150000003LL << "教育測驗與評量" << true << true << true;
    QTest::newRow("office") << curric << 1150000001LL << "教育概論" << false << false << false;
  }

  void changing_an_opened_course() {
    QFETCH(QString, account);
    QFETCH(qlonglong, program);
    QFETCH(QString, subject);
    QFETCH(bool, message);
    QFETCH(bool, names_locked);
    QFETCH(bool, code_and_credit_locked);
    Env env;
    env.open(account, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, program);
    click_subject(s, subject);
    s.det_btn_updClick();
    // One message at most is expected, so for another department's opened course the notice about
    // shared subjects does not appear as well.
    QCOMPARE(env.dialogs.texts(),
             message ? QStringList{"此科目已開過課，科目代碼、學分不得修改，若要修改，請洽課務組!!"
                                   "\n\r其餘欄位可自行修改!!"}
                     : QStringList{});
    QCOMPARE(ui(s).e_subject_id->isReadOnly(), code_and_credit_locked);
    // Enabled and read-only are separate: a department user's code field is disabled whether or
    // not the course was opened, while the office can type in it.
    QCOMPARE(ui(s).e_subject_id->isEnabled(), account == curric);
    QCOMPARE(ui(s).e_subject_credit->isReadOnly(), code_and_credit_locked);
    QCOMPARE(ui(s).e_subject_name->isReadOnly(), names_locked);
    QCOMPARE(ui(s).e_subject_engname->isReadOnly(), names_locked);
    QCOMPARE(ui(s).e_subject_eptype->isEnabled(), !names_locked);
    QCOMPARE(s.det_mode(), EditMode(2));
  }

  void the_office_writes_the_code() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000002);
    click_subject(s, "教育研究法");  // another department's subject: no rule for the office
    s.det_btn_updClick();
    QVERIFY(env.dialogs.shown.isEmpty());
    // The blanks around the code must be trimmed: " ETH3001 " is stored as "ETH3001".
    ui(s).e_subject_id->setText(" ETH3001 ");
    ui(s).e_subject_credit->setText("2");
    press_sure(s);
    QCOMPARE(subject_row(env.db, 1150000021),
             (QStringList{"ETH_", "ETH3001", "教育研究法", "Educational Research Methods", "2",
                          "教育基礎課程"}));
  }

  // Rights neither "true" nor "false": free of the department rules, but the
  // code cannot be typed, and a change keeps the stored code.
  void an_unrestricted_user_without_the_office_right() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    // Empties the right after the session was opened as curric, which gives the third state beside
    // true and false.
    env.client.session.user_is_admin.reset();
    SubjectLineScreen& s = env.s;
    choose(s, 1150000002);
    click_subject(s, "教育研究法");
    s.det_btn_updClick();
    QVERIFY(env.dialogs.shown.isEmpty());
    QVERIFY(!ui(s).e_subject_id->isEnabled());
    QVERIFY(!ui(s).e_subject_name->isReadOnly());
    ui(s).e_subject_name->setText("教育研究方法");
    press_sure(s);
    QCOMPARE(subject_row(env.db, 1150000021)[2], QString("教育研究方法"));
    click_subject(s, "教育研究方法");
    s.det_btn_updClick();
    s.det_btn_clsClick();
    // Stores a code directly, as this user cannot type one. The save at the end must bring it
    // through as ETH9 and not blank it.
    env.db.exec(
        "UPDATE vesk_dbase.rule_subject SET subject_id = 'ETH9' "
        "WHERE subject_sysno = 1150000021");
    click_subject(s, "教育研究方法");
    s.det_btn_updClick();
    QVERIFY(env.dialogs.texts().size() == 1);  // "修改完成!!" only: no opened-course message
    ui(s).e_subject_engname->setText("Research Methods");
    press_sure(s);
    QCOMPARE(
        subject_row(env.db, 1150000021),
        (QStringList{"ETH_", "ETH9", "教育研究方法", "Research Methods", "3", "教育基礎課程"}));
  }

  // Lines whose subject has prerequisite rows, or is the required subject of
  // a line, cannot be deleted.
  void deleting_is_guarded_data() {
    QTest::addColumn<qlonglong>("program");
    QTest::addColumn<QString>("subject");
    QTest::newRow("line with prerequisites") << 1150000003LL << "教學原理";
    QTest::newRow("prerequisite of another line") << 1150000001LL << "教育概論";
  }

  // This refusal comes as soon as the deletion is started: no question is asked, the mode stays 0
  // and the confirm button stays disabled.
  void deleting_is_guarded() {
    QFETCH(qlonglong, program);
    QFETCH(QString, subject);
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, program);
    click_subject(s, subject);
    s.det_btn_delClick();
    QCOMPARE(env.dialogs.texts(),
             QStringList{"課規科目先修明細已維護『" + subject + "』資料，不可刪除!!\n\r若想刪除『" +
                         subject + "』，\n\r請先刪除『" + subject + "』先修科目相關資料!!"});
    QCOMPARE(s.det_mode(), EditMode(0));
    QVERIFY(ui(s).det_btn_add->isEnabled());
    QVERIFY(!ui(s).det_btn_sure->isEnabled());
  }

  // A member of a group is not deleted: its row would stay in the group unseen.
  void a_group_member_is_not_deleted() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000002);
    click_subject(s, "教育史");
    s.det_btn_delClick();
    // Queues a Yes for the confirmation. Unlike the prerequisite guard, the group is checked only
    // after the user has confirmed, so two dialogs are expected.
    env.dialogs.answers = {true};
    press_sure(s);
    QCOMPARE(env.dialogs.texts(),
             (QStringList{"確定要刪除『教育史』資料嗎??",
                          "此科目已列入科目N選M組合，不可刪除!!\n\r請先於『科目N選M』中刪除此科目!!"}));
    // Both the line and the group entry must still be there.
    QVERIFY(!line_row(env.db, "115EP01", 1150000002, 1150000005)[0].isEmpty());
    QCOMPARE(count(env.db,
                   "SELECT count(*) FROM vesk_dbase.rule_subject_seldet WHERE subject_sysno = ?",
                   {1150000005}),
             1);
  }

  // Which rows a confirmed deletion removes.
  void deleting_data() {
    // The subject row goes only if no other line uses it and it belongs to the department of the
    // scope. A subject of ETH_ stays even when its only line is deleted, for the office as well as
    // for a department user.
    QTest::addColumn<QString>("account");
    QTest::addColumn<qlonglong>("program");
    QTest::addColumn<qlonglong>("sysno");
    QTest::addColumn<bool>("second_use");
    QTest::addColumn<bool>("subject_removed");
    QTest::newRow("only line, own department")
        << curric << 1150000001LL << 1150000003LL << false << true;
    QTest::newRow("department user, own subject")
        << deptuser << 1150000001LL << 1150000003LL << false << true;
    QTest::newRow("subject used by another line")
        << curric << 1150000001LL << 1150000003LL << true << false;
    QTest::newRow("shared subject of another department")
        << curric << 1150000002LL << 1150000095LL << false << false;
    QTest::newRow("department user, another department's subject")
        << deptuser << 1150000002LL << 1150000095LL << false << false;
  }

  void deleting() {
    QFETCH(QString, account);
    QFETCH(qlonglong, program);
    QFETCH(qlonglong, sysno);
    QFETCH(bool, second_use);
    QFETCH(bool, subject_removed);
    Env env;
    // A subject of 教育系 that a line of this scope uses and no prerequisite names.
    add_subject(env.db, 1150000095, 115, "ETH_", "115ET01", "", "共同科目", "Shared", 2, "");
    add_line(env.db, 115, "EP__", "115EP01", 1150000002, 1150000095, "選", 60);
    // Puts the subject into a second program too, so the line being deleted is no longer its only
    // one.
    if (second_use) add_line(env.db, 115, "EP__", "115EP01", 1150000002, sysno, "選", 50);
    // Read before the deletion, which may remove the subject row and its name with it.
    const QString name = subject_row(env.db, sysno)[2];
    env.open(account, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, program);
    const int rows = ui(s).adg_bs_det->row_count();
    click_subject(s, name);
    s.det_btn_delClick();
    QCOMPARE(s.det_mode(), EditMode(3));
    QVERIFY(ui(s).det_btn_sure->isEnabled());
    QVERIFY(ui(s).e_subject_name->isReadOnly());
    env.dialogs.answers = {true};
    press_sure(s);
    QCOMPARE(env.dialogs.texts(),
             (QStringList{"確定要刪除『" + name + "』資料嗎??", "刪除完成!!"}));
    QCOMPARE(env.dialogs.shown[0].kind, Dialogs::Kind::question);
    QCOMPARE(env.dialogs.shown[1].kind, Dialogs::Kind::information);
    QCOMPARE(line_row(env.db, "115EP01", program, sysno)[0], QString());
    QCOMPARE(count(env.db, "SELECT count(*) FROM vesk_dbase.rule_subject WHERE subject_sysno = ?",
                   {sysno}),
             subject_removed ? 0 : 1);
    QCOMPARE(ui(s).adg_bs_det->row_count(), rows - 1);
    QVERIFY(!grid_column(s, 2).contains(name));
    // Another line of the program remains, so the editor is loaded again instead of left empty.
    QCOMPARE(s.det_loaded(), true);
    QCOMPARE(s.det_mode(), EditMode(0));
    QVERIFY(ui(s).det_btn_add->isEnabled());
  }

  // The line disappears between "刪除" and "確定" (another user removed it):
  // an error instead of "刪除完成!!", and the subject row stays.
  void deleting_a_line_removed_meanwhile_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<qlonglong>("program");
    QTest::addColumn<qlonglong>("sysno");
    QTest::newRow("office, the subject's only line") << curric << 1150000001LL << 1150000003LL;
    QTest::newRow("department user, another department's subject")
        << deptuser << 1150000002LL << 1150000095LL;
  }

  void deleting_a_line_removed_meanwhile() {
    QFETCH(QString, account);
    QFETCH(qlonglong, program);
    QFETCH(qlonglong, sysno);
    Env env;
    add_subject(env.db, 1150000095, 115, "ETH_", "115ET01", "", "共同科目", "Shared", 2, "");
    add_line(env.db, 115, "EP__", "115EP01", 1150000002, 1150000095, "選", 60);
    env.open(account, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, program);
    click_subject(s, subject_row(env.db, sysno)[2]);
    s.det_btn_delClick();
    QCOMPARE(s.det_mode(), EditMode(3));
    // Takes the line away by the ident the editor holds, after the delete mode has begun and
    // before it is confirmed.
    env.db.exec("DELETE FROM vesk_dbase.rule_program_relation WHERE ident = ?",
                {ui(s).e_rel_ident->text().toLongLong()});
    env.dialogs.clear();
    env.dialogs.answers = {true};
    press_sure(s);
    QCOMPARE(env.dialogs.shown.size(), 2);
    QCOMPARE(env.dialogs.shown[1].kind, Dialogs::Kind::error);
    QCOMPARE(env.dialogs.shown[1].text, QString("此科目明細已不存在，請重新取出資料!!"));
    // In the office row the subject has no line left at this point and would look unused. Deleting
    // nothing must therefore stop the save before the subject is removed.
    QCOMPARE(count(env.db, "SELECT count(*) FROM vesk_dbase.rule_subject WHERE subject_sysno = ?",
                   {sysno}),
             1);
    QCOMPARE(s.det_mode(), EditMode(3));
    QVERIFY(ui(s).det_btn_cls->isEnabled());
  }

  void deleting_answered_no() {
    Env env;
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000001);
    click_subject(s, "教育社會學");
    s.det_btn_delClick();
    press_sure(s);  // the queue is empty: No
    QCOMPARE(env.dialogs.texts(), QStringList{"確定要刪除『教育社會學』資料嗎??"});
    QVERIFY(!line_row(env.db, "115EP01", 1150000001, 1150000003)[0].isEmpty());
    // An answer of No ends the deletion, unlike an error, which leaves mode 3 open.
    QCOMPARE(s.det_mode(), EditMode(0));
    QVERIFY(ui(s).det_btn_del->isEnabled());
    QVERIFY(!ui(s).det_btn_sure->isEnabled());
  }

  void deleting_runs_the_checks_first() {
    Env env;
    // 1150000004 is the subject of the line that choose loads, so the editor opens with a blank
    // English name.
    env.db.exec(
        "UPDATE vesk_dbase.rule_subject SET subject_engname = '' "
        "WHERE subject_sysno = 1150000004");
    env.open(curric, "115", "EP__", "115EP01");
    SubjectLineScreen& s = env.s;
    choose(s, 1150000001);
    s.det_btn_delClick();
    env.dialogs.answers = {true};
    press_sure(s);
    // A Yes is queued, but the question never appears: the field checks come before the
    // confirmation and apply to a deletion too.
    QCOMPARE(env.dialogs.texts(), QStringList{"請填寫『科目英文名稱』!!"});
    QVERIFY(!line_row(env.db, "115EP01", 1150000001, 1150000004)[0].isEmpty());
    QCOMPARE(s.det_mode(), EditMode(3));
  }

  void deleting_the_last_line_of_a_program() {
    Env env;
    add_program(env.db, 115, "EP__", "115EP02", new_program, 10, "單科學程");
    add_subject(env.db, 1150000500, 115, "EP__", "115EP02", "", "唯一", "Only", 2, "");
    add_line(env.db, 115, "EP__", "115EP02", new_program, 1150000500, "必", 10);
    env.open(curric, "115", "EP__", "115EP02");
    SubjectLineScreen& s = env.s;
    choose(s, new_program);
    s.det_btn_delClick();
    env.dialogs.answers = {true};
    press_sure(s);
    QCOMPARE(env.dialogs.last_text(), QString("刪除完成!!"));
    // Only the heading row is left, and with no line to show the editor counts as not loaded.
    QCOMPARE(ui(s).adg_bs_det->row_count(), 1);
    QCOMPARE(s.det_loaded(), false);
    QCOMPARE(count(env.db, "SELECT count(*) FROM vesk_dbase.rule_subject WHERE subject_sysno = ?",
                   {1150000500LL}),
             0);
  }
};

// Supplies main() with an application object and runs the slots. The class with Q_OBJECT is
// declared in this source file, so the moc output has to be included after it.
QTEST_MAIN(TestSubjectSave)
#include "test_subject_save.moc"
