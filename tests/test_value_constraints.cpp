// The value limits as the database keeps them: a value out of range written
// straight through SQL is refused with the text the user reads, on both
// engines; rows stored before the limits still upgrade and load; and when the
// screen's own check cannot see the clash (another user's new program), the
// database's refusal reaches the user and nothing is written.
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "datamodule/db_error.h"
#include "datamodule/schema_version.h"
#include "programs/program_screen.h"
#include "programs/rule_header_screen.h"
#include "support/admin_run.h"
#include "support/schema_v1_fixture.h"
#include "support/screen_fixture.h"
#include "ui/color_button.h"
#include "ui/grid.h"

namespace {
// Builds the whole sentence the user reads. The tests compare it for equality with
// DbError::message() and with the box, so a change of wording in the program has to be made here
// too.
QString refused(const QString& what) {
  return "資料庫拒絕存入：" + what + "，資料未存檔!!";
}
QString too_long(const QString& field, int limit) {
  return refused(QString("『%1』最多 %2 個字").arg(field).arg(limit));
}
// Fills in the field's label and its upper bound; the lower bound 0 and the step of 0.5 are fixed
// in the sentence.
QString credit(const QString& field, int max) {
  return refused(QString("『%1』須為 0 到 %2 之間、以 0.5 學分為單位的數字").arg(field).arg(max));
}
// Each of these characters takes three bytes in UTF-8, so 40 of them are 120 bytes. A limit that
// counted bytes would refuse the rows that must pass.
QString text_of(int n) {
  return QString(n, QChar(0x8AB2));  // 課
}

// These templates are filled in two stages: arg() puts in column names and ids, which SQL cannot
// bind, while the tested values go in through the question marks.
const QString program_of = "SELECT %1 FROM vesk_dbase.rule_program_basic WHERE program_id = %2";
const QString line_of =
    "SELECT %1 FROM vesk_dbase.rule_program_relation "
    "WHERE program_id = 1150000001 AND subject_sysno = 1150000001";
const QString subject_of =
    "SELECT %1 FROM vesk_dbase.rule_subject WHERE subject_sysno = 1150000005";
const QString header_of =
    "SELECT %1 FROM vesk_dbase.rule_basic_definition WHERE depyr_code = '115EP01'";
// Serves as the probe for inserts: a refused row cannot be selected, but the number of rows shows
// whether it was added.
const QString count_of = "SELECT count(*) FROM vesk_dbase.%1";
// Only unit, name and kind vary. The program id is fixed, so the statement can succeed just once
// in a database.
const QString add_program =
    "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
    "program_seq, program_name, program_must_sele) VALUES (115, 'EP__', ?, 1150000090, 90, ?, ?)";
}  // namespace

class TestValueConstraints : public QObject {
  Q_OBJECT

 private slots:
  // Each value beside the one it bounds: the bound is stored, one past it is
  // refused with its text and leaves the row as it was.
  void values_out_of_range_are_refused_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QString>("probe");    // what the statement would change
    QTest::addColumn<QString>("message");  // empty: accepted
    // Leaving out the message means the statement must succeed. In that case the probe has to give
    // a different value afterwards, so the new value must not be the one the demo data already
    // holds.
    const auto row = [](const char* name, const QString& sql, const QVariantList& params,
                        const QString& probe, const QString& message = {}) {
      QTest::newRow(name) << sql << params << probe << message;
    };
    const QString set_program =
        "UPDATE vesk_dbase.rule_program_basic SET %1 = ? WHERE program_id = %2";
    row("program name of 40", set_program.arg("program_name").arg(1150000001), {text_of(40)},
        program_of.arg("program_name").arg(1150000001));
    row("program name of 41", set_program.arg("program_name").arg(1150000001), {text_of(41)},
        program_of.arg("program_name").arg(1150000001), too_long("課程課群名稱", 40));
    row("program note of 100", set_program.arg("program_note").arg(1150000001), {text_of(100)},
        program_of.arg("program_note").arg(1150000001));
    row("program note of 101", set_program.arg("program_note").arg(1150000001), {text_of(101)},
        program_of.arg("program_note").arg(1150000001), too_long("課程課群備註", 100));
    const QString kind = refused("『必選修項目』只能是『必』或『選』");
    // This program is stored with the kind 必, so 選 is a real change and the probe can show it.
    row("program kind 選", set_program.arg("program_must_sele").arg(1150000003), {"選"},
        program_of.arg("program_must_sele").arg(1150000003));
    row("program kind abc", set_program.arg("program_must_sele").arg(1150000003), {"abc"},
        program_of.arg("program_must_sele").arg(1150000003), kind);
    // An empty kind is refused like a wrong one; it does not pass as not given.
    row("program kind empty", set_program.arg("program_must_sele").arg(1150000003), {""},
        program_of.arg("program_must_sele").arg(1150000003), kind);
    const QString same = refused("本單位已有同名、同必選修的課程課群");
    // Unit, name and kind together must be unique. This row repeats all three, and the next two
    // each change one of them, the kind and then the unit, and are accepted.
    row("a second 教育基礎課程 必 in the unit", add_program, {"115EP01", "教育基礎課程", "必"},
        count_of.arg("rule_program_basic"), same);
    row("教育基礎課程 選 beside it", add_program, {"115EP01", "教育基礎課程", "選"},
        count_of.arg("rule_program_basic"));
    row("教育基礎課程 必 in another unit", add_program, {"115EP02", "教育基礎課程", "必"},
        count_of.arg("rule_program_basic"));
    // The clash must be caught on an update as well as on an insert. Only the name changes here;
    // the kind is already 必.
    row("a program renamed to another's name and kind",
        set_program.arg("program_name").arg(1150000003), {"教育基礎課程"},
        program_of.arg("program_name").arg(1150000003), same);

    const QString set_line =
        "UPDATE vesk_dbase.rule_program_relation SET %1 = ? "
        "WHERE program_id = 1150000001 AND subject_sysno = 1150000001";
    row("line kind 選", set_line.arg("subject_must_sele"), {"選"},
        line_of.arg("subject_must_sele"));
    row("line kind x", set_line.arg("subject_must_sele"), {"x"}, line_of.arg("subject_must_sele"),
        refused("『必選修』只能是『必』或『選』"));
    row("line note of 100", set_line.arg("subject_note"), {text_of(100)},
        line_of.arg("subject_note"));
    row("line note of 101", set_line.arg("subject_note"), {text_of(101)},
        line_of.arg("subject_note"), too_long("備註", 100));
    // Inserts are held to the same rule as the updates above.
    row("a new line of kind abc",
        "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, subject_must_sele, subject_seq) "
        "VALUES (115, 'EP__', '115EP01', 1150000001, 1150000005, ?, 90)",
        {"abc"}, count_of.arg("rule_program_relation"), refused("『必選修』只能是『必』或『選』"));

    const QString set_subject =
        "UPDATE vesk_dbase.rule_subject SET %1 = ? WHERE subject_sysno = 1150000005";
    row("subject code of 20", set_subject.arg("subject_id"), {QString(20, 'E')},
        subject_of.arg("subject_id"));
    row("subject code of 21", set_subject.arg("subject_id"), {QString(21, 'E')},
        subject_of.arg("subject_id"), too_long("科目代碼", 20));
    row("subject name of 41", set_subject.arg("subject_name"), {text_of(41)},
        subject_of.arg("subject_name"), too_long("科目名稱", 40));
    row("English name of 120", set_subject.arg("subject_engname"), {QString(120, 'e')},
        subject_of.arg("subject_engname"));
    row("English name of 121", set_subject.arg("subject_engname"), {QString(121, 'e')},
        subject_of.arg("subject_engname"), too_long("科目英文名稱", 120));
    const QString line_credit = credit("科目學分數", 20);
    // The refused values each break one part of the rule: -3 is a whole number but below 0, 2.25
    // lies in the range but is 4.5 half credits, and 20.5 fits the step but is one step past 20.
    for (const auto& [value, ok] : {std::pair{0.0, true},
                                    {0.5, true},
                                    {20.0, true},
                                    {-3.0, false},
                                    {2.25, false},
                                    {20.5, false}}) {
      // The name is kept in a variable because row takes a bare pointer, which must stay valid
      // during the call.
      const QByteArray name = "subject credit " + QByteArray::number(value);
      row(name.constData(), set_subject.arg("subject_credit"), {value},
          subject_of.arg("subject_credit"), ok ? QString() : line_credit);
    }
    row("a new subject of -3 credits",
        "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
        "subject_name, subject_credit) VALUES (1150000090, 115, 'EP__', '115EP01', '新科目', ?)",
        {-3.0}, count_of.arg("rule_subject"), line_credit);

    const QString set_header =
        "UPDATE vesk_dbase.rule_basic_definition SET %1 = ? WHERE depyr_code = '115EP01'";
    // Three columns share the limit of 300 and differ only in the label shown to the user, which
    // gives twelve rows. Of the values, 300 is the bound itself, 300.5 the first step past it, and
    // 0.3 falls between two steps.
    for (const auto& [column, field] : {std::pair{"ep_must_credit", "專業必修學分"},
                                        {"ep_sele_credit", "專業選修學分"},
                                        {"graduate_credit", "最低畢業學分"}}) {
      for (const auto& [value, ok] :
           {std::pair{300.0, true}, {-5.0, false}, {0.3, false}, {300.5, false}}) {
        const QByteArray name = QByteArray(column) + " " + QByteArray::number(value);
        row(name.constData(), set_header.arg(column), {value}, header_of.arg(column),
            ok ? QString() : credit(field, 300));
      }
    }
    // The longest text allowed here, 6000 characters, is 18000 bytes in UTF-8.
    row("memo of 6000", set_header.arg("rule_memo"), {text_of(6000)}, header_of.arg("rule_memo"));
    row("memo of 6001", set_header.arg("rule_memo"), {text_of(6001)}, header_of.arg("rule_memo"),
        too_long("課規備註", 6000));

    const QString set_group =
        "UPDATE vesk_dbase.rule_subject_selmas SET least_credit = ? "
        "WHERE subject_selmas_id = 1150000001";
    const QString group_of =
        "SELECT least_credit FROM vesk_dbase.rule_subject_selmas "
        "WHERE subject_selmas_id = 1150000001";
    // Group credits follow the same half-credit step with 300 as the upper bound: 2.5 is five
    // steps, -1 is below 0.
    row("group least credits 2.5", set_group, {2.5}, group_of);
    row("group least credits -1", set_group, {-1.0}, group_of, credit("至少需修習學分", 300));

    const QString add_pre =
        "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, pre_type, pre_subject_sysno) "
        "VALUES (115, 'EP__', '115EP01', 1150000001, 1150000002, ?, ?)";
    // The line is always subject 1150000002. Naming 1150000001 is accepted, so the two refusals
    // below come from the subject naming itself and not from some other column.
    row("another line as prerequisite", add_pre, {"*", 1150000001LL},
        count_of.arg("rule_subject_previous"));
    row("a line its own prerequisite", add_pre, {"*", 1150000002LL},
        count_of.arg("rule_subject_previous"), refused("科目不可列為自己的先修科目或背景科目"));
    // The rule holds for both values of pre_type and gives the same text.
    row("a line its own background subject", add_pre, {"#", 1150000002LL},
        count_of.arg("rule_subject_previous"), refused("科目不可列為自己的先修科目或背景科目"));
  }
  void values_out_of_range_are_refused() {
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(QString, probe);
    QFETCH(QString, message);
    // Every row gets its own demo database, so an accepted insert or update cannot affect the rows
    // after it.
    TestDatabase db(TestDatabase::Content::demo);
    const QVariant before = db.value(probe);
    QString refusal;
    // Only DbError is taken as a refusal. Without one the text stays empty, so the single
    // comparison below covers accepted and refused rows alike.
    try {
      db.exec(sql, params);
    } catch (const DbError& e) {
      refusal = e.message();
    }
    QCOMPARE(refusal, message);
    // An update that matches no row raises no error either. The changed probe proves that the
    // statement really wrote something.
    if (message.isEmpty())
      QVERIFY(db.value(probe) != before);
    else
      QCOMPARE(db.value(probe), before);
  }

  // Rows that break the limits, stored before them, do not stop the upgrade
  // and still load and show; the limits hold for what is written afterwards,
  // and a row kept as it was may still change elsewhere.
  void rows_stored_before_the_limits_upgrade_and_load() {
    TestDatabase db(TestDatabase::Content::empty);
    // The rows below break the present limits, so they have to be stored in the old schema before
    // the upgrade runs.
    build_version_1(db);
    const QString long_name = text_of(50);
    // The first program breaks two limits, with a name of 50 characters where 40 are allowed and
    // the kind abc. The second repeats the name and kind of a program already in the unit.
    db.exec(
        "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
        "program_seq, program_name, program_must_sele) VALUES "
        "(114, 'EP__', '114EP01', 1140000091, 91, ?, 'abc'), "
        "(114, 'EP__', '114EP01', 1140000092, 92, '教育基礎課程', '必')",
        {long_name});
    // Here a subject is its own prerequisite: 1140000013 stands in both columns.
    db.exec(
        "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
        "program_id, subject_sysno, pre_type, pre_subject_sysno) "
        "VALUES (114, 'EP__', '114EP01', 1140000002, 1140000013, '*', 1140000013)");
    db.exec(
        "UPDATE vesk_dbase.rule_basic_definition SET ep_must_credit = -5 "
        "WHERE depyr_code = '114EP01'");

    const AdminRun run = run_admin(db.settings(), {"upgrade"});
    // The error output is compared before the exit code, so a failed upgrade shows its own message
    // in the test log.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.code, 0);
    QCOMPARE(db.value("SELECT version FROM vesk_dbase.schema_info").toInt(),
             current_schema_version);

    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    fixture::sign_in(w, "curric", fixture::curric_pw);
    // The order follows the user's: sign in, choose the year, run the query that fills the tree,
    // then pick the unit. The node can be found only after the query.
    ui(w).e_rule_year->setCurrentText("114");
    ui(w).btn_supper->click();
    QTreeWidgetItem* unit = fixture::node_named(ui(w).tr_, "中等學校教育學程");
    QVERIFY(unit);
    ui(w).tr_->setCurrentItem(unit);
    ui(w).tr_->trClick();
    QCOMPARE(dialogs.texts(), QStringList());
    Grid* programs = ui(*ui(w).programs).adg_program;
    QStringList shown;
    // Row 0 is left out, so the programs are read from row 1. Columns 2 and 3 hold the name and
    // the kind.
    for (int row = 1; row < programs->row_count(); ++row)
      shown << programs->cell(2, row) + "/" + programs->cell(3, row);
    // Four programs are expected: the unit's own two, then the two added above. The long name and
    // the kind abc appear uncut, and the repeated program is listed twice.
    QCOMPARE(shown, (QStringList{"教育基礎課程/必", "教育方法課程/選", long_name + "/abc",
                                 "教育基礎課程/必"}));
    // The stored -5 is shown as it is, neither raised to 0 nor left blank.
    QCOMPARE(ui(*ui(w).rule_header).e_ep_must_credit->text(), QString("-5"));

    QString refusal;
    try {
      // This program kept the limits so far, and a new name of 41 characters is refused: after the
      // upgrade old rows are bound by them too.
      db.exec("UPDATE vesk_dbase.rule_program_basic SET program_name = ? WHERE program_id = ?",
              {text_of(41), 1140000001LL});
    } catch (const DbError& e) {
      refusal = e.message();
    }
    QCOMPARE(refusal, too_long("課程課群名稱", 40));
    // This program still clashes with its namesake, but the update leaves name and kind alone and
    // so passes. A check of the whole row on every update would lock such old data against any
    // change.
    db.exec(
        "UPDATE vesk_dbase.rule_program_basic SET program_note = '重複的舊資料' "
        "WHERE program_id = 1140000092");
    QCOMPARE(db.value(program_of.arg("program_note").arg(1140000092)).toString(),
             QString("重複的舊資料"));
  }

  // Another user added the program after the grid was read: the screen lets it
  // pass, the database refuses it, and the user reads why.
  void a_clash_the_screen_cannot_see_is_refused_by_the_database() {
    ScreenFixture f;
    f.sign_in("curric", fixture::curric_pw);
    f.query_year("115");
    f.fetch_unit("中等學校教育學程");
    ProgramScreen& p = *ui(f.w).programs;
    // The insert has to come after fetch_unit has read the programs. Done earlier, the screen
    // would know the program and its own check would stop the user first.
    f.db.exec(add_program, {"115EP01", "實地學習課程", "必"});
    ui(p).btn_add->click();
    // The kind must be 必 like that of the other user's program, since the same name with another
    // kind is no clash. The next line makes sure index 0 is that kind.
    ui(p).e_program_must_sele->setCurrentIndex(0);
    QCOMPARE(ui(p).e_program_must_sele->currentText(), QString("必"));
    ui(p).e_program_name->setText("實地學習課程");
    // Boxes from the steps so far are dropped, so the comparison sees only what btn_sure causes.
    f.dialogs.clear();
    ui(p).btn_sure->click();

    QCOMPARE(f.dialogs.texts(), QStringList{refused("本單位已有同名、同必選修的課程課群")});
    QCOMPARE(f.dialogs.shown.value(0).kind, Dialogs::Kind::error);
    // The one row is the other user's; a count of 2 would mean that the screen's program was
    // stored as well.
    QCOMPARE(f.db.value("SELECT count(*) FROM vesk_dbase.rule_program_basic "
                        "WHERE program_name = '實地學習課程'")
                 .toInt(),
             1);
    // After the refusal the screen stays in adding mode with the typed name in place, so the user
    // can change it and save again without starting over.
    QCOMPARE(p.program_edit_mode(), EditMode::adding);
    QCOMPARE(ui(p).e_program_name->text(), QString("實地學習課程"));
  }
};

QTEST_MAIN(TestValueConstraints)
#include "test_value_constraints.moc"
