/*
 * Drives one session through the main window against a demo database, from sign-in through two
 * departments to logout. The steps of the single test build on each other: the second department
 * is opened only after the first has filled the screens, so anything left over from it would show.
 * The dialog texts must still be empty after each tree click, after the program choice and after
 * logout, so an unexpected message fails the test.
 */
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>

#include "mainform/client.h"
#include "mainform_fixture.h"
#include "scope/department_tree.h"
#include "support/scripted_dialogs.h"
#include "ui/grid.h"

// A scope through the real screens: the tree click resets them, the fetch loads
// them, choosing a program fills the subject lines, logout clears the editors.
class TestWorkflow : public QObject {
  Q_OBJECT

  static void click_node(Tf_mirado& w, const QString& caption) {
    QTreeWidgetItem* node = fixture::node_named(ui(w).tr_, caption);
    // QVERIFY returns from this helper only; the calling test records the failure but runs on.
    QVERIFY(node);
    ui(w).tr_->setCurrentItem(node);
    // trClick takes no argument, so the node has to be made current first.
    ui(w).tr_->trClick();
  }

 private slots:
  void fetch_loads_and_tree_click_resets_every_screen() {
    TestDatabase db(TestDatabase::Content::demo);
    ScriptedDialogs dialogs;
    Client client(db.settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fixture::sign_in(w, "curric", fixture::curric_pw);
    ui(w).btn_supper->click();

    auto* adg_program = w.findChild<Grid*>("adg_program");
    auto* adg_bs_det = w.findChild<Grid*>("adg_bs_det");
    auto* cmb_program_id = w.findChild<QComboBox*>("cmb_program_id");
    auto* e_ep_must_credit = w.findChild<QLineEdit*>("e_ep_must_credit");
    QVERIFY(adg_program && adg_bs_det && cmb_program_id && e_ep_must_credit);

    click_node(w, "中等學校教育學程");
    QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join("|")));
    QCOMPARE(adg_program->row_count(), 5);  // header and the four programs
    QCOMPARE(cmb_program_id->count(), 4);
    QCOMPARE(fixture::items(ui(w).cmb_program_sel), fixture::items(cmb_program_id));
    QCOMPARE(e_ep_must_credit->text(), QString("28"));

    // Choosing a program fills its lines.
    cmb_program_id->setCurrentIndex(0);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand.
    emit cmb_program_id->activated(0);
    QVERIFY(dialogs.texts().isEmpty());
    const int lines =
        db.value(
              "SELECT count(*) FROM vesk_dbase.rule_program_relation WHERE program_id = ? "
              "AND depyr_code = ?",
              {1150000001LL, "115EP01"})
            .toInt();
    QVERIFY(lines > 0);
    // One more than the stored lines, for the header row.
    QCOMPARE(adg_bs_det->row_count(), lines + 1);

    // Another department: the previous scope's screens are emptied and reloaded.
    click_node(w, "國民小學教育學程");
    QVERIFY(dialogs.texts().isEmpty());
    QCOMPARE(client.session.cur_depyr_code, QString("115EP02"));
    QCOMPARE(cmb_program_id->count(), 0);
    // Row 0 is the header, so this is the first data row.
    QCOMPARE(adg_bs_det->cell(1, 1), QString());
    QCOMPARE(e_ep_must_credit->text(), QString("0"));

    ui(w).btn_out->click();
    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(!client.dm.is_connected());
  }
};

QTEST_MAIN(TestWorkflow)
#include "test_workflow.moc"
