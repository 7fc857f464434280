// Whatever the user does once the database has gone away, the one message is
// the connection's: no action shows another text (an empty code, a row count
// "changed by another user", a missing row) for what the loss caused.
#include <QElapsedTimer>
#include <QtTest>
#include <functional>

#include "mainform_fixture.h"
#include "support/screen_controls.h"

namespace {
// Compared as a whole with the texts shown, so a message that merely contains it counts as another
// one.
const QString lost = "與資料庫的連線已中斷，請登出後重新登入";

// An office user on the fetched unit of 中等學校教育學程, the first program's
// lines on the subject-line page.
struct LostFixture : ScreenFixture {
  // Runs while the database is still up, so the screens hold loaded rows and a chosen program when
  // the connection is cut.
  LostFixture() {
    sign_in("curric", fixture::curric_pw);
    query_year("115");
    fetch_unit("中等學校教育學程");
    choose_program(1150000001);
    // Nothing may have been shown so far: the test reads the whole list at the end and takes every
    // text in it as a result of the loss.
    QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join("|")));
  }

  // The session's server process is ended and the database takes no new
  // connection, so that the reconnect of the next action fails as well.
  void break_connection() {
    // The limit comes before the termination, or a new session could open between the two. It does
    // not end sessions that are already open, hence the second statement.
    db.admin().execute_direct("ALTER DATABASE " + db.settings().name + " CONNECTION LIMIT 0");
    db.exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE usename = 'curric' AND datname = current_database()");
    // pg_terminate_backend signals the process and does not wait for its end, so the session is
    // polled about every 20 ms until it is gone, for 5 seconds at most.
    QElapsedTimer waited;
    waited.start();
    while (db.value("SELECT count(*) FROM pg_stat_activity WHERE usename = 'curric' AND "
                    "datname = current_database()")
                   .toInt() > 0 &&
           waited.elapsed() < 5000)
      QTest::qWait(20);
  }
  // In PostgreSQL -1 means no limit. This lets new sessions in again but does not bring back the
  // ended ones.
  void mend_connection() {
    db.admin().execute_direct("ALTER DATABASE " + db.settings().name + " CONNECTION LIMIT -1");
  }
  SubjectLineScreen& lines() { return *ui(w).subject_lines; }
  ProgramScreen& programs() { return *ui(w).programs; }
};

using Action = std::function<void(LostFixture&)>;
// One user action: name labels the data row in the test report, run is called with the connection
// already cut.
struct Case {
  const char* name;
  Action run;
};

// setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
// signal is sent by hand. The index counts from 0.
void pick_program(LostFixture& f, int index) {
  QComboBox* box = ui(f.lines()).cmb_program_id;
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// Built once and kept in a fixed order, because the data rows carry an index into this list and
// not the entry itself. An entry gets a fresh LostFixture and relies on nothing an earlier one
// did.
const QList<Case>& actions() {
  static const QList<Case> list{
      {"年度查詢", [](LostFixture& f) { ui(f.w).btn_supper->click(); }},
      {"點選系所",
       [](LostFixture& f) {
         ui(f.w).tr_->setCurrentItem(fixture::node_named(ui(f.w).tr_, "國民小學教育學程"));
         QTest::keyClick(ui(f.w).tr_, Qt::Key_Return);  // as a click does
       }},
      {"新增學程",
       [](LostFixture& f) {
         ui(f.programs()).btn_add->click();
         // Without a kind 確定 refuses with a text of its own, and the step would not get as far as
         // the database.
         ui(f.programs()).e_program_must_sele->setEditText("選");
         ui(f.programs()).e_program_name->setText("斷線時新增");
         ui(f.programs()).btn_sure->click();
       }},
      {"修改學程",
       [](LostFixture& f) {
         ui(f.programs()).btn_upd->click();
         ui(f.programs()).e_program_note->setText("斷線時修改");
         ui(f.programs()).btn_sure->click();
       }},
      {"刪除學程",
       [](LostFixture& f) {
         // The confirmation is answered with yes in advance, so that the deletion goes on to the
         // database.
         f.dialogs.answers = {true};
         ui(f.programs()).btn_del->click();
       }},
      {"學程排序存檔", [](LostFixture& f) { ui(f.programs()).btn_save->click(); }},
      {"學程異動紀錄", [](LostFixture& f) { f.w.findChild<QPushButton*>("btn_history")->click(); }},
      {"基本資料儲存", [](LostFixture& f) { ui(*ui(f.w).rule_header).ColorButton17->click(); }},
      {"選擇學程", [](LostFixture& f) { pick_program(f, 1); }},
      {"修改科目明細",
       [](LostFixture& f) {
         ui(f.lines()).det_btn_upd->click();
         ui(f.lines()).e_subject_note->setText("斷線時修改");
         ui(f.lines()).det_btn_sure->click();
       }},
      {"刪除科目明細",
       [](LostFixture& f) {
         f.dialogs.answers = {true};
         ui(f.lines()).det_btn_del->click();
       }},
      {"科目明細排序存檔", [](LostFixture& f) { ui(f.lines()).btn_det_save->click(); }},
      {"先修科目維護", [](LostFixture& f) { ui(f.lines()).btn_pre_subj->click(); }},
      {"取出科目N選M", [](LostFixture& f) { ui(*ui(f.w).groups).btn_getsele->click(); }},
      {"列印學程總表", [](LostFixture& f) { ui(*ui(f.w).rule_summary).ColorButton14->click(); }},
      // What a failed load left on the screen is not taken for data.
      {"選擇學程後修改科目明細",
       [](LostFixture& f) {
         // The pick already fails to load its lines; the change is then tried on what that left in
         // the grid and the editor.
         pick_program(f, 1);
         ui(f.lines()).det_btn_upd->click();
         ui(f.lines()).e_subject_note->setText("斷線時修改");
         ui(f.lines()).det_btn_sure->click();
       }},
      {"選擇學程後刪除科目明細",
       [](LostFixture& f) {
         pick_program(f, 1);
         f.dialogs.answers = {true};
         ui(f.lines()).det_btn_del->click();
       }},
      {"選擇學程後排序存檔",
       [](LostFixture& f) {
         pick_program(f, 1);
         ui(f.lines()).btn_det_save->click();
       }},
      {"取消新增後學程排序存檔",
       [](LostFixture& f) {
         // The addition is given up again without 確定, so the save that follows works on whatever
         // the cancel left in the grid.
         ui(f.programs()).btn_add->click();
         ui(f.programs()).btn_cls->click();
         ui(f.programs()).btn_save->click();
       }},
      {"取消新增後修改學程",
       [](LostFixture& f) {
         ui(f.programs()).btn_add->click();
         ui(f.programs()).btn_cls->click();
         ui(f.programs()).btn_upd->click();
         ui(f.programs()).e_program_note->setText("斷線時修改");
         ui(f.programs()).btn_sure->click();
       }},
      {"點選系所後新增科目N選M",
       [](LostFixture& f) {
         // Moves to another unit, whose data cannot be loaded any more, before an addition is
         // started on it.
         ui(f.w).tr_->setCurrentItem(fixture::node_named(ui(f.w).tr_, "國民小學教育學程"));
         QTest::keyClick(ui(f.w).tr_, Qt::Key_Return);
         ui(*ui(f.w).groups).sel_btn_add->click();
       }},
  };
  return list;
}
}  // namespace

// Cuts the connection of a freshly signed-in user just before the action and judges it by the
// messages shown and by the number of stored programs.
class TestLostConnection : public QObject {
  Q_OBJECT
 private slots:
  void every_action_names_the_connection_data() {
    QTest::addColumn<int>("action");
    for (int i = 0; i < actions().size(); ++i) QTest::newRow(actions()[i].name) << i;
  }
  void every_action_names_the_connection() {
    if (TestDatabase::backend() != Backend::postgres)
      QSKIP(
          "the embedded files stay open for reading when moved; their loss on a write is "
          "in test_save_faults and test_reconnect");
    QFETCH(int, action);
    LostFixture f;
    // Taken before the cut, and compared at the end to show that neither an addition nor a
    // deletion got through.
    const int programs = f.db.value("SELECT count(*) FROM vesk_dbase.rule_program_basic").toInt();
    f.break_connection();
    actions()[action].run(f);
    // One message for each step that needed the database.
    const QStringList texts = f.dialogs.texts();
    // An action of two failing steps shows the text twice and passes, 2 of 2; one other text among
    // them makes it 1 of 2. The empty list is ruled out first, since 0 of 0 would pass.
    QVERIFY2(!texts.isEmpty() && texts.count(lost) == texts.size(), qPrintable(texts.join(" | ")));
    QVERIFY(!f.w.is_tab_visible(ui(f.w).Tab_login));  // still signed in, as the message says
    QCOMPARE(f.db.value("SELECT count(*) FROM vesk_dbase.rule_program_basic").toInt(), programs);
    f.mend_connection();
  }
};

QTEST_MAIN(TestLostConnection)
#include "test_lost_connection.moc"
