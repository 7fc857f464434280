/*
 * Starts the client without a database and checks what a user meets before signing in: the tabs,
 * the text about missing database files, cancelling, real message boxes and the remembered window
 * state. Most cases build a Client on settings that point to an empty temporary folder and let
 * ScriptedDialogs record the boxes. The box test uses MessageBoxDialogs instead and answers it
 * from a timer. The last case runs two clients one after the other over the same stored window
 * state.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "mainform/client.h"
#include "signin/sign_in_panel.h"
#include "support/scripted_dialogs.h"
#include "support/window_controls.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/window_state.h"

// Start-up builds the data module and the main window exactly as the program does.
class TestStartup : public QObject {
  Q_OBJECT
  Settings settings() {
    Settings s;
    s.path = dir_.path();  // no database: start-up must not need one
    s.mail_domain = "@mail.example.edu.tw";
    return s;
  }

 private slots:
  void opens_on_the_sign_in_tab() {
    ScriptedDialogs dialogs;
    Client client(settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QString("翠籬_asta"));
    QVERIFY(w.is_tab_visible(ui(w).Tab_login));
    QVERIFY(!w.is_tab_visible(ui(w).Tab_program));
    QVERIFY(!w.is_tab_visible(ui(w).Tab_bs));
    QVERIFY(!w.is_tab_visible(ui(w).Tab_prt));
    // Page_bs is the tab control that holds the sign-in tab, so it shows even while its other tabs
    // are hidden.
    QVERIFY(ui(w).Page_bs->isVisible());
    QVERIFY(!ui(w).p_get->isVisible());
    QVERIFY(!ui(w).p_tr->isVisible());
    QVERIFY(!ui(w).btn_get->isVisible());
    QCOMPARE(w.status_text(0), QString("版本:1.0.2.6"));
    QCOMPARE(ui(w).sign_in->e_account->text(), QString());
    QCOMPARE(ui(w).sign_in->e_pwd->echoMode(), QLineEdit::Password);
    QCOMPARE(ui(w).sign_in->Label27->text(), QString("@mail.example.edu.tw"));
    QVERIFY(!ui(w).login_college->isEnabled());
    QVERIFY(dialogs.shown.isEmpty());
    QVERIFY(!client.dm.is_connected());
    // The flag is already true with no connection open, so on its own it does not tell that
    // someone has signed in.
    QVERIFY(client.dm.login_verified);
  }

  void every_tab_carries_its_caption() {
    ScriptedDialogs dialogs;
    Client client(settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    // The ampersand in the first caption marks the shortcut letter; tabText returns it with the
    // rest, so it belongs in the expected text.
    const QList<QPair<QWidget*, QString>> tabs{{ui(w).Tab_login, "登入&L"},
                                               {ui(w).Tab_program, "學程資料維護"},
                                               {ui(w).Tab_bs, "課規資料維護"},
                                               {ui(w).Tab_prt, "報表"},
                                               {ui(w).tab_bs_mas, "基本資料維護"},
                                               {ui(w).tab_bs_det, "科目明細維護"},
                                               {ui(w).Tab_bs_pre_subj, "先修科目或背景科目"},
                                               {ui(w).TabSheet1, "科目N選M"}};
    for (const auto& [tab, caption] : tabs) {
      // The tabs are spread over two tab controls, and indexOf gives -1 for a widget that is not a
      // page of the control asked. tab_bs_det, for example, is not found in Page_bs and is looked
      // up in desg_bs_page.
      auto* owner = ui(w).Page_bs->indexOf(tab) >= 0 ? ui(w).Page_bs : ui(w).desg_bs_page;
      QCOMPARE(owner->tabText(owner->indexOf(tab)), caption);
    }
  }

  // The message names the missing files and commands that can be pasted as they stand.
  void missing_database_tells_how_to_create_it_data() {
    QTest::addColumn<QString>("settings_file");
    QTest::addColumn<QString>("command");
    // The default file needs no --settings argument; any other file has to be named, or the
    // command would work on a different database.
    QTest::newRow("default settings") << Settings::default_file() << "cuili-admin";
    QTest::newRow("own settings") << "/srv/cuili/cuili.ini"
                                  << "cuili-admin --settings /srv/cuili/cuili.ini";
    // A relative path becomes absolute, so the command still works from another folder.
    QTest::newRow("relative") << "demo/cuili.ini"
                              << "cuili-admin --settings " +
                                     QDir::current().filePath("demo/cuili.ini");
    // Inside single quotes a shell cannot escape a single quote. The quoted text is therefore
    // closed, an escaped quote added and the quotes opened again; the blank alone would already
    // call for quoting.
    QTest::newRow("shell quoting") << "/tmp/it's mine.ini"
                                   << "cuili-admin --settings '/tmp/it'\\''s mine.ini'";
  }

  void missing_database_tells_how_to_create_it() {
    QFETCH(QString, settings_file);
    QFETCH(QString, command);
    QCOMPARE(missing_database_text(settings_file, {"/x/vesk_dbase.db", "/x/academic.db"}),
             "找不到資料庫檔案：\n/x/vesk_dbase.db\n/x/academic.db\n\n"
             "請先在終端機執行下列指令之一建立資料庫，再開啟翠籬：\n" +
                 command + " init（空白資料庫）\n" + command + " demo（示範資料與示範帳號）");
  }

  void cancel_closes_without_touching_the_database() {
    ScriptedDialogs dialogs;
    Client client(settings(), dialogs);
    client.f_mirado.show();
    QVERIFY(QTest::qWaitForWindowExposed(&client.f_mirado));
    QTest::mouseClick(ui(client.f_mirado).sign_in->ColorButton10, Qt::LeftButton);
    QVERIFY(!client.f_mirado.isVisible());
    QVERIFY(!client.dm.is_connected());
    // Opening an SQLite file for writing can create it, so a stray connection could leave a file
    // in this folder.
    QVERIFY(QDir(dir_.path()).isEmpty());
  }

  // What a user reads in a real box: Qt's buttons in Chinese and a "\n\r"
  // line join as one line break.
  void boxes_speak_chinese_and_join_lines_once() {
    QVERIFY(install_translations());
    MessageBoxDialogs dialogs;
    QString text, yes, no;
    // question() blocks in the box's own event loop. The timer has to be set beforehand: it fires
    // inside that loop, reads the texts and clicks Yes, which lets question() return.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      text = box->text();
      yes = box->button(QMessageBox::Yes)->text();
      no = box->button(QMessageBox::No)->text();
      box->button(QMessageBox::Yes)->click();
    });
    QVERIFY(dialogs.question("甲\n\r乙"));
    QCOMPARE(text, QString("甲\n乙"));
    QVERIFY2(yes.contains("是") && no.contains("否"), qPrintable(yes + " / " + no));
  }

  // Size and splitters come back in the next run, from the user's own settings.
  void window_state_is_remembered() {
    QTemporaryDir config;
    // The path counts only for QSettings objects made afterwards, so it is set before the first
    // restore. It also keeps the test away from the settings of whoever runs it.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    ScriptedDialogs dialogs;
    QList<int> sizes;
    {
      // The inner block destroys this client before the second one is built, as if the program had
      // been closed and started again.
      Client client(settings(), dialogs);
      window_state::restore(client.f_mirado);
      QVERIFY(client.f_mirado.width() <= 1366 && client.f_mirado.height() <= 768);
      client.f_mirado.resize(1000, 650);
      client.f_mirado.build_screens();  // as a sign-in does
      // The splitter lies on an inner page of a hidden tab. The tab is shown and both pages are
      // made current before the window appears, so that the splitter has a real size when it is
      // divided.
      ui(client.f_mirado).set_tab_visible(ui(client.f_mirado).Tab_bs, true);
      ui(client.f_mirado).Page_bs->setCurrentWidget(ui(client.f_mirado).Tab_bs);
      ui(client.f_mirado).desg_bs_page->setCurrentWidget(ui(client.f_mirado).tab_bs_det);
      client.f_mirado.show();
      QVERIFY(QTest::qWaitForWindowExposed(&client.f_mirado));
      auto* split = client.f_mirado.findChild<QSplitter*>("split_bs_det");
      QVERIFY(split);
      split->setSizes({300, 200});
      // setSizes treats 300 and 200 as a ratio when the splitter has another total size, so the
      // sizes it really took are read back for the comparison.
      sizes = split->sizes();
      window_state::save(client.f_mirado);
    }
    Client client(settings(), dialogs);
    window_state::restore(client.f_mirado);
    // The pages are built after the window's state is restored.
    QVERIFY(!client.f_mirado.findChild<QSplitter*>("split_bs_det"));
    // The splitter exists only from here on, so its saved sizes have to reach it after restore has
    // already returned.
    client.f_mirado.build_screens();
    ui(client.f_mirado).set_tab_visible(ui(client.f_mirado).Tab_bs, true);
    ui(client.f_mirado).Page_bs->setCurrentWidget(ui(client.f_mirado).Tab_bs);
    ui(client.f_mirado).desg_bs_page->setCurrentWidget(ui(client.f_mirado).tab_bs_det);
    client.f_mirado.show();
    QVERIFY(QTest::qWaitForWindowExposed(&client.f_mirado));
    QCOMPARE(client.f_mirado.size(), QSize(1000, 650));
    QCOMPARE(client.f_mirado.findChild<QSplitter*>("split_bs_det")->sizes(), sizes);
    // QSettings builds this path from the folder set above, the organisation cuili and the
    // application name window.
    QVERIFY(QFile::exists(config.path() + "/cuili/window.ini"));
  }

 private:
  // All slots share this folder, and the cancel test expects it to be empty, so no test may leave
  // a file in it.
  QTemporaryDir dir_;
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
