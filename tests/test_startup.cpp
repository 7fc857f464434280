#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include "mainform/client.h"
#include "mainform/sign_in_panel.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"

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
    QVERIFY(w.is_tab_visible(w.Tab_login));
    QVERIFY(!w.is_tab_visible(w.Tab_program));
    QVERIFY(!w.is_tab_visible(w.Tab_bs));
    QVERIFY(!w.is_tab_visible(w.Tab_prt));
    QVERIFY(w.Page_bs->isVisible());
    QVERIFY(!w.p_get->isVisible());
    QVERIFY(!w.p_tr->isVisible());
    QVERIFY(!w.btn_get->isVisible());
    QCOMPARE(w.status_text(0), QString("版本:1.0.2.6"));
    QCOMPARE(w.sign_in->e_account->text(), QString());
    QCOMPARE(w.sign_in->e_pwd->echoMode(), QLineEdit::Password);
    QCOMPARE(w.sign_in->Label27->text(), QString("@mail.example.edu.tw"));
    QVERIFY(!w.login_college->isEnabled());
    QVERIFY(dialogs.shown.isEmpty());
    QVERIFY(!client.dm.is_connected());
    QVERIFY(client.dm.login_verified);
  }

  void every_tab_carries_its_caption() {
    ScriptedDialogs dialogs;
    Client client(settings(), dialogs);
    Tf_mirado& w = client.f_mirado;
    const QList<QPair<QWidget*, QString>> tabs{{w.Tab_login, "登入&L"},
                                               {w.Tab_program, "學程資料維護"},
                                               {w.Tab_bs, "課規資料維護"},
                                               {w.Tab_prt, "報表"},
                                               {w.tab_bs_mas, "基本資料維護"},
                                               {w.tab_bs_det, "科目明細維護"},
                                               {w.Tab_bs_pre_subj, "先修科目或背景科目"},
                                               {w.TabSheet1, "科目N選M"}};
    for (const auto& [tab, caption] : tabs) {
      auto* owner = w.Page_bs->indexOf(tab) >= 0 ? w.Page_bs : w.desg_bs_page;
      QCOMPARE(owner->tabText(owner->indexOf(tab)), caption);
    }
  }

  void cancel_closes_without_touching_the_database() {
    ScriptedDialogs dialogs;
    Client client(settings(), dialogs);
    client.f_mirado.show();
    QVERIFY(QTest::qWaitForWindowExposed(&client.f_mirado));
    QTest::mouseClick(client.f_mirado.sign_in->ColorButton10, Qt::LeftButton);
    QVERIFY(!client.f_mirado.isVisible());
    QVERIFY(!client.dm.is_connected());
    QVERIFY(QDir(dir_.path()).isEmpty());
  }

  // What a user reads in a real box: Qt's buttons in Chinese and a "\n\r"
  // line join as one line break.
  void boxes_speak_chinese_and_join_lines_once() {
    QVERIFY(install_translations());
    MessageBoxDialogs dialogs;
    QString text, yes, no;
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

 private:
  QTemporaryDir dir_;
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
