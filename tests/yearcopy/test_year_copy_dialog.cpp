#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QtTest>

#include "mainform/client.h"
#include "mainform/mainform_fixture.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "year_copy_fixture.h"
#include "yearcopy/year_copy_dialog.h"

// The office opens a year from the side panel of the demo: preview, copy,
// cancel between scopes; a department user never gets the dialog.
class TestYearCopyDialog : public QObject {
  Q_OBJECT

  struct Env {
    TestDatabase db{TestDatabase::Content::demo};
    ScriptedDialogs dialogs;
    Client client{db.settings(), dialogs};
    Tf_mirado& w = client.f_mirado;
    explicit Env(const QString& account) {
      w.show();
      fixture::sign_in(w, account, account == "curric" ? fixture::curric_pw : fixture::dept_pw);
    }
    // Presses the side panel's button and returns the dialog it opened.
    YearCopyDialog* open() {
      ui(w).btn_copy_year->click();
      return w.findChild<YearCopyDialog*>();
    }
  };

  static QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }

  static void choose_scope(YearCopyDialog* d, const QString& code) {
    const int at = d->cmb_copy_scope->findData(code);
    QVERIFY(at > 0);
    d->cmb_copy_scope->setCurrentIndex(at);
  }

  const QString copy_et01_115 =
      "複製　教育學系學士班 ETH_ 114ET01 → 115ET01：課規基本定義 1、課程課群 2、科目明細 5、"
      "先修／背景科目 2";

 private slots:
  void office_copies_114_into_115() {
    Env e("curric");
    QVERIFY(ui(e.w).btn_copy_year->isVisible());
    YearCopyDialog* d = e.open();
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->windowTitle(), QString("由前一年度複製課規"));
    QCOMPARE(fixture::items(d->cmb_copy_from), QStringList({"115", "114"}));
    QCOMPARE(d->cmb_copy_from->currentText(), QString("114"));
    QCOMPARE(d->e_copy_to->text(), QString("115"));
    QVERIFY(!d->btn_copy_start->isEnabled());

    d->btn_copy_preview->click();
    QCOMPARE(texts(d->list_copy_plan),
             QStringList({copy_et01_115,
                          "略過　中等學校教育學程 EP__ 114EP01 → "
                          "115EP01：115年度的「115EP01」已有課規資料，不覆蓋"}));
    QCOMPARE(fixture::items(d->cmb_copy_scope),
             QStringList({"全部範圍", "教育學系學士班 ETH_ 114ET01 → 115ET01",
                          "中等學校教育學程 EP__ 114EP01 → 115EP01"}));
    QVERIFY(d->btn_copy_start->isEnabled());

    d->btn_copy_start->click();
    QCOMPARE(e.dialogs.texts(), QStringList{"複製完成!!"});
    const QStringList result = texts(d->list_copy_result);
    QCOMPARE(result.size(), 2);
    QVERIFY(result[0].startsWith("完成　教育學系學士班 ETH_ 114ET01 → 115ET01："));
    QVERIFY(result[1].startsWith("略過　中等學校教育學程"));
    QCOMPARE(d->bar_copy->value(), d->bar_copy->maximum());
    QVERIFY(!d->btn_copy_start->isEnabled());
    QCOMPARE(yc::screens(e.db.admin(), {"115", "ETH_", "115ET01"}),
             yc::screens(e.db.admin(), {"114", "ETH_", "114ET01"}));
    QCOMPARE(yc::dangling(e.db, 115), QStringList());
    // The demo's own 115EP01 is untouched.
    QCOMPARE(e.db.value("SELECT count(*) FROM vesk_dbase.rule_program_basic "
                        "WHERE depyr_code = '115EP01'")
                 .toInt(),
             4);

    d->btn_copy_close->click();
    QVERIFY(!e.w.findChild<YearCopyDialog*>() || !e.w.findChild<YearCopyDialog*>()->isVisible());
  }

  void one_scope_then_the_rest_into_a_new_year() {
    Env e("curric");
    YearCopyDialog* d = e.open();
    QVERIFY(d);
    d->e_copy_to->setText("116");
    d->btn_copy_preview->click();
    QCOMPARE(d->list_copy_plan->count(), 2);
    choose_scope(d, "114EP01");
    QVERIFY(!d->btn_copy_start->isEnabled());  // the preview no longer fits the choice
    d->btn_copy_preview->click();
    QCOMPARE(texts(d->list_copy_plan),
             QStringList{"複製　中等學校教育學程 EP__ 114EP01 → 116EP01：課規基本定義 1、"
                         "課程課群 1、科目明細 2"});
    d->btn_copy_start->click();
    QCOMPARE(e.dialogs.texts(), QStringList{"複製完成!!"});

    d->cmb_copy_scope->setCurrentIndex(0);
    d->btn_copy_preview->click();
    QCOMPARE(texts(d->list_copy_plan),
             QStringList({"複製　教育學系學士班 ETH_ 114ET01 → 116ET01：課規基本定義 1、課程課群 "
                          "2、科目明細 5、先修／背景科目 2",
                          "略過　中等學校教育學程 EP__ 114EP01 → "
                          "116EP01：116年度的「116EP01」已有課規資料，不覆蓋"}));
    d->btn_copy_start->click();
    for (const auto& [dep, code] : {std::pair{"EP__", "EP01"}, std::pair{"ETH_", "ET01"}})
      QCOMPARE(yc::screens(e.db.admin(), {"116", dep, QString("116") + code}),
               yc::screens(e.db.admin(), {"114", dep, QString("114") + code}));
    QCOMPARE(yc::dangling(e.db, 116), QStringList());
  }

  void cancel_stops_between_scopes() {
    Env e("curric");
    YearCopyDialog* d = e.open();
    QVERIFY(d);
    d->e_copy_to->setText("116");
    d->btn_copy_preview->click();
    QCOMPARE(d->bar_copy->maximum(), 2);
    QList<int> started;
    connect(d, &YearCopyDialog::scope_started, d, [&](int done, int) {
      started << done;
      QVERIFY(d->btn_copy_cancel->isEnabled());
      QVERIFY(!d->btn_copy_preview->isEnabled() && !d->btn_copy_close->isEnabled());
      if (done == 1) d->btn_copy_cancel->click();
    });
    d->btn_copy_start->click();
    QCOMPARE(started, QList<int>({0, 1}));
    const QStringList result = texts(d->list_copy_result);
    QCOMPARE(result.size(), 2);
    QVERIFY(result[0].startsWith("完成"));
    QVERIFY(result[1].startsWith("取消"));
    QCOMPARE(e.dialogs.texts(), QStringList{"已取消複製，其餘範圍未複製!!"});
    QVERIFY(!d->btn_copy_cancel->isEnabled() && d->btn_copy_close->isEnabled());
    QCOMPARE(e.db.value("SELECT count(DISTINCT depyr_code) FROM vesk_dbase.rule_program_basic "
                        "WHERE rule_year = 116")
                 .toInt(),
             1);
  }

  void bad_year_is_refused_before_any_plan() {
    Env e("curric");
    YearCopyDialog* d = e.open();
    QVERIFY(d);
    d->e_copy_to->setText("11六");
    d->btn_copy_preview->click();
    QCOMPARE(e.dialogs.texts(), QStringList{"『目標年度』須為 1 到 214 的整數!!"});
    QCOMPARE(d->list_copy_plan->count(), 0);
    QVERIFY(!d->btn_copy_start->isEnabled());
  }

  void department_user_cannot_start_it() {
    Env e("deptuser");
    QVERIFY(ui(e.w).p_tr->isVisible());
    QVERIFY(!ui(e.w).btn_copy_year->isVisible());
    e.w.btn_copy_yearClick();
    QVERIFY(!e.w.findChild<YearCopyDialog*>());
    // Even a dialog built for the session refuses to plan.
    YearCopyDialog d(e.client.dm, e.dialogs, e.client.session, &e.w);
    d.btn_copy_preview->click();
    QCOMPARE(e.dialogs.texts(), QStringList{"僅課務組可由前一年度複製課規!!"});
    QVERIFY(!d.btn_copy_start->isEnabled());
  }
};

QTEST_MAIN(TestYearCopyDialog)
#include "test_year_copy_dialog.moc"
