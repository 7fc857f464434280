#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include "history/history_dialog.h"
#include "subjects/subject_fixture.h"

using namespace fixture;

namespace {
QStringList row(QTableWidget* t, int r) {
  QStringList cells;
  for (int c = 0; c < t->columnCount(); ++c)
    cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
  return cells;
}

ColorButton* history_button(const QObject& screen) {
  return find_named<ColorButton>(*screen.parent(), "btn_history");
}

// The history dialog the screen's button opened over the window; closed by the guard.
HistoryDialog* opened(Tf_mirado& w) {
  const QList<HistoryDialog*> found = w.findChildren<HistoryDialog*>();
  return found.size() == 1 ? found.first() : nullptr;
}

// Changes the demo line "教育社會學" of the program 1150000001 through the
// subject-line editor, as `account`.
void change_line(Env& env, const QString& account, const QString& note, int must) {
  env.client.dm.close_connection();
  env.open(account, "115", "EP__", "115EP01");
  SubjectLineScreen& s = env.s;
  choose(s, 1150000001);
  const int index = static_cast<int>(grid_column(s, 2).indexOf("教育社會學"));
  QVERIFY(index >= 0);
  emit ui(s).adg_bs_det->click_cell(index + 1, 2);
  s.det_btn_updClick();
  if (!note.isNull()) ui(s).e_subject_note->setText(note);
  if (must >= 0) ui(s).e_subject_must->setCurrentIndex(must);
  env.dialogs.clear();
  ui(s).det_btn_sure->click();
  QCOMPARE(env.dialogs.texts(), QStringList{"修改完成!!"});
}
}  // namespace

// The screens' "異動紀錄" buttons: what two users changed through the editor is
// what the office then reads from the line's button; the office's year button;
// and each button's message when its editor holds nothing.
class TestHistoryButtons : public QObject {
  Q_OBJECT

 private slots:
  void the_office_reads_two_users_changes_from_the_line_button() {
    Env env;
    change_line(env, deptuser, "依新制", -1);
    change_line(env, curric, QString(), 1);  // 選
    SubjectLineScreen& s = env.s;
    env.dialogs.clear();
    history_button(s)->click();
    QCOMPARE(env.dialogs.texts(), QStringList());
    HistoryDialog* d = opened(env.w);
    QVERIFY(d);
    const auto close = qScopeGuard([d] { d->close(); });
    QCOMPARE(d->lbl_history_subject->text(),
             QString("科目明細：教育社會學（課程課群 1150000001，科目系統號 1150000003）"));
    QTableWidget* t = d->adg_history;
    QVERIFY(t->rowCount() >= 2);
    // Newest first, each under the account that saved it.
    QCOMPARE(row(t, 0).mid(1),
             QStringList({"curric", "修改", "科目明細", "115EP01", "必選修", "必", "選"}));
    QCOMPARE(row(t, 1).mid(1), QStringList({"deptuser", "修改", "科目明細", "115EP01", "科目備註",
                                            "原名「教育社會學導論」", "依新制"}));
    QVERIFY(row(t, 0)[0] >= row(t, 1)[0]);
  }

  void the_year_button_is_the_offices_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("shown");
    QTest::newRow("office") << curric << true;
    QTest::newRow("department user") << deptuser << false;
  }

  void the_year_button_is_the_offices() {
    QFETCH(QString, account);
    QFETCH(bool, shown);
    ScreenFixture f;
    f.sign_in(account, demo_password(account));
    ColorButton* year = find_named<ColorButton>(f.w, "btn_year_history");
    QCOMPARE(year->text(), QString("年度異動紀錄"));
    QCOMPARE(!year->isHidden(), shown);
    if (!shown) return;
    f.query_year("115");
    f.dialogs.clear();
    year->click();
    QCOMPARE(f.dialogs.texts(), QStringList());
    HistoryDialog* d = opened(f.w);
    QVERIFY(d);
    const auto close = qScopeGuard([d] { d->close(); });
    QCOMPARE(d->lbl_history_subject->text(), QString("115 學年度全部系所"));
    QVERIFY(d->adg_history->rowCount() > 0);
  }

  void a_button_with_nothing_loaded_says_so() {
    ScreenFixture f;
    f.sign_in(curric, curric_pw);  // signed in, no department fetched
    Tf_mirado& w = f.w;
    const QList<std::pair<QObject*, QString>> cases{
        {ui(w).subject_lines, "目前無科目明細資料，無法查詢異動紀錄!!"},
        {ui(w).programs, "目前無課程課群資料，無法查詢異動紀錄!!"},
        {ui(w).rule_header, "請先選取系所，再查詢異動紀錄!!"},
        {ui(w).groups, "目前無科目N選M資料，無法查詢異動紀錄!!"},
    };
    for (const auto& [screen, message] : cases) {
      f.dialogs.clear();
      history_button(*screen)->click();
      QCOMPARE(f.dialogs.texts(), QStringList{message});
      QVERIFY(!opened(w));
    }
  }
};

QTEST_MAIN(TestHistoryButtons)
#include "test_history_buttons.moc"
