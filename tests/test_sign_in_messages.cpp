/*
 * Types a failing sign-in into the real panel and checks the single box it leads to. The table
 * gives the password, the box kind and its texts; the test then builds a demo database, a Client
 * and its window, fills the panel and clicks. ScriptedDialogs records the boxes, so no real one
 * blocks the run.
 */
#include <QLineEdit>
#include <QtTest>

#include "mainform/client.h"
#include "mainform/main_window.h"
#include "signin/picture_code.h"
#include "signin/sign_in_panel.h"
#include "support/scripted_dialogs.h"
#include "support/test_database.h"
#include "support/window_controls.h"
#include "ui/color_button.h"

// What the sign-in window shows for a refused connection: the cause's own
// message in its kind of box, the server's text as the box's details.
class TestSignInMessages : public QObject {
  Q_OBJECT
 private slots:
  void refusal_boxes_data() {
    QTest::addColumn<bool>("missing_database");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");
    const bool pg = TestDatabase::backend() == Backend::postgres;
    QTest::newRow("wrong password")
        << false << "wrong-pw-1" << int(Dialogs::Kind::message) << "帳號或密碼不正確，請確認!!"
        << (pg ? "28P01: password authentication failed for user \"curric\"" : "");
    // Only a database server can lack the named database, so SQLite runs just the first row.
    if (pg)
      QTest::newRow("missing database") << true << "curric-demo-115" << int(Dialogs::Kind::error)
                                        << "資料庫伺服器上沒有設定的資料庫，請洽系統管理者!!"
                                        << "3D000: database \"cuili_gone\" does not exist";
  }
  void refusal_boxes() {
    QFETCH(bool, missing_database);
    QFETCH(QString, password);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, details);
    TestDatabase db(TestDatabase::Content::demo);
    Settings settings = db.settings();
    // Only this copy of the settings changes. The account and password stay right, so the name
    // alone causes the refusal.
    if (missing_database) settings.name = "cuili_gone";
    ScriptedDialogs dialogs;
    Client client(settings, dialogs);
    Tf_mirado& w = client.f_mirado;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto panel = ui(w).sign_in;
    panel->e_account->setText("curric");
    panel->type_password(password);
    // The code comes from the picture itself, so the sign-in gets past that check and reaches the
    // connection.
    panel->edVerifyCode->setText(panel->Captchar->code());
    panel->ColorButton9->click();

    QCOMPARE(dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown& box = dialogs.shown.first();
    QCOMPARE(int(box.kind), kind);
    QCOMPARE(box.text, text);
    // Every string contains the empty one, so a row without details needs the isEmpty test.
    QVERIFY2(details.isEmpty() ? box.details.isEmpty() : box.details.contains(details),
             qPrintable(box.details));
    QVERIFY(!box.details.contains(password));
    QVERIFY(w.is_tab_visible(ui(w).Tab_login));
    QVERIFY(!client.dm.is_connected());
  }
};

QTEST_MAIN(TestSignInMessages)
#include "test_sign_in_messages.moc"
