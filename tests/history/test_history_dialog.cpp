/*
 * Checks the change-history dialog over a demo database that is built anew for each case. Two
 * signed-in clients first change the same line, then the dialog opened with the office's client
 * must list both changes and the demo's own rows. The other tests give the date boxes input that
 * is refused, and call the openers with empty keys or without office rights. Messages are
 * collected by the scripted dialogs, so a case compares the collected texts with the ones it
 * expects. The scope guards close a dialog before the client and session declared ahead of it are
 * destroyed.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "datamodule/data_module.h"
#include "datamodule/session_state.h"
#include "history/history_dialog.h"
#include "support/scripted_dialogs.h"
#include "support/test_database.h"

// The history dialog over the demo data: the office opens a line's history
// after two users edited it and sees both changes, newest first; the checks
// of its date boxes and of who may read a whole scope.
class TestHistoryDialog : public QObject {
  Q_OBJECT
  std::unique_ptr<TestDatabase> db;
  ScriptedDialogs dialogs;

  // A cell without an item becomes an empty string, so the result has one entry per column and the
  // offsets used with mid() keep matching the headers.
  static QStringList row(QTableWidget* t, int r) {
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c)
      cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return cells;
  }

  // A client signed in as `account`, its session as the sign-in leaves it.
  struct Signed {
    DataModule dm;
    SessionState session;
    Signed(const Settings& s, const QString& account, const QString& password, const char* ident,
           bool office)
        : dm(s) {
      // A QVERIFY here would only return from the constructor and let the test run on with a
      // client that is not signed in, so a failed sign-in stops the whole program.
      if (!dm.connect_server(account, password)) qFatal("no sign-in");
      // The session is filled by hand, as no main window takes part. open_header is given no key
      // of its own, so the year and department set here are what tells it which scope to show.
      session.user_ident = ident;
      session.user_is_admin = office;
      session.cur_rule_year = "115";
      session.cur_dep_id = "EP__";
      session.cur_depyr_code = "115EP01";
    }
  };

 private slots:
  // QtTest calls this before each test function and again before each data row, so edits and
  // messages of one case do not reach the next.
  void init() {
    db = std::make_unique<TestDatabase>(TestDatabase::Content::demo);
    dialogs.clear();
  }

  void the_office_sees_both_users_changes_of_a_line() {
    Signed dept(db->settings(), "deptuser", "dept-demo-115", "1002", false);
    Signed office(db->settings(), "curric", "curric-demo-115", "1001", true);
    // Plain SQL makes the changes, so no editor screen takes part. %1 takes the assignment: the
    // users change different columns of one row, which gives two separate history rows.
    const QString line =
        "UPDATE vesk_dbase.rule_program_relation SET %1 "
        "WHERE program_id = 1150000001 AND subject_sysno = 1150000003";
    dept.dm.execute(line.arg("subject_note = '依新制'")).finish();
    // Runs second on purpose: the list is newest first, so this change must be row 0 and the
    // department user's row 1.
    office.dm.execute(line.arg("subject_must_sele = '選'")).finish();

    HistoryDialog* d = HistoryDialog::open_line({office.dm, dialogs, office.session}, nullptr,
                                                "1150000001", "1150000003", "教育社會學");
    QVERIFY(d);
    const auto close = qScopeGuard([d] { d->close(); });
    QCOMPARE(dialogs.texts(), QStringList());
    QVERIFY(d->isVisible());
    QCOMPARE(d->lbl_history_subject->text(),
             QString("科目明細：教育社會學（課程課群 1150000001，科目系統號 1150000003）"));
    QTableWidget* t = d->adg_history;
    QStringList head;
    for (int c = 0; c < t->columnCount(); ++c) head << t->horizontalHeaderItem(c)->text();
    QCOMPARE(head,
             QStringList({"時間", "帳號", "動作", "項目", "系所年度代碼", "欄位", "舊值", "新值"}));
    // Newest first: the office's change, the department user's, then the
    // demo's own rows (line and subject added).
    QCOMPARE(row(t, 0).mid(1),
             QStringList({"curric", "修改", "科目明細", "115EP01", "必選修", "必", "選"}));
    QCOMPARE(row(t, 1).mid(1), QStringList({"deptuser", "修改", "科目明細", "115EP01", "科目備註",
                                            "原名「教育社會學導論」", "依新制"}));
    // Two updates plus the two rows the demo data brought (the line and its subject) make four.
    QCOMPARE(t->rowCount(), 4);
    // mid(2, 4) takes columns 2 to 5, action to field; time, account and the two values are left
    // out.
    QCOMPARE(row(t, 2).mid(2, 4), QStringList({"新增", "科目明細", "115EP01", "（整筆）"}));
    QCOMPARE(row(t, 3).mid(2, 4), QStringList({"新增", "科目", "115EP01", "（整筆）"}));
    QVERIFY2(
        row(t, 3)[7].contains("科目名稱：教育社會學；英文名稱：Sociology of Education；學分數：2"),
        qPrintable(row(t, 3)[7]));
    QCOMPARE(d->lbl_history_count->text(), QString("共 4 筆異動"));
    QVERIFY(QDateTime::fromString(row(t, 0)[0], "yyyy-MM-dd HH:mm:ss").isValid());

    // A range that ends before today leaves nothing.
    d->e_history_until->setText(QDate::currentDate().addDays(-1).toString("yyyy-MM-dd"));
    // The demo rows were also written when init built the database, so an end date of yesterday
    // drops all four rows, not just the two updates.
    d->btn_history_queryClick();
    QCOMPARE(t->rowCount(), 0);
    QCOMPARE(d->lbl_history_count->text(), QString("沒有異動紀錄"));
  }

  void date_boxes_are_checked_data() {
    QTest::addColumn<QString>("since");
    QTest::addColumn<QString>("until");
    QTest::addColumn<QString>("text");
    const QString format = "日期格式不正確，請以 yyyy-mm-dd 輸入，例如 2026-09-01!!";
    QTest::newRow("no date") << "115/9/1"
                             << "" << format;
    // Well formed, but February has no 30th day: the check must look at the calendar as well as
    // the pattern.
    QTest::newRow("no such day") << ""
                                 << "2026-02-30" << format;
    QTest::newRow("reversed") << "2026-09-02"
                              << "2026-09-01"
                              << "起始日期不可晚於結束日期，請確認!!";
  }
  void date_boxes_are_checked() {
    QFETCH(QString, since);
    QFETCH(QString, until);
    QFETCH(QString, text);
    Signed office(db->settings(), "curric", "curric-demo-115", "1001", true);
    HistoryDialog* d = HistoryDialog::open_header({office.dm, dialogs, office.session}, nullptr);
    QVERIFY(d);
    const auto close = qScopeGuard([d] { d->close(); });
    const int rows = d->adg_history->rowCount();
    // With an empty list, the last comparison would hold even if the refused query had cleared the
    // table.
    QVERIFY(rows > 0);
    d->e_history_since->setText(since);
    d->e_history_until->setText(until);
    d->btn_history_queryClick();
    QCOMPARE(dialogs.texts(), QStringList{text});
    QCOMPARE(d->adg_history->rowCount(), rows);  // the list stays as it was
  }

  void openers_refuse_what_they_cannot_show_data() {
    QTest::addColumn<bool>("office");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("text");  // empty: the dialog opens
    // The three cases with empty keys run as the office, so the refusal can come only from the
    // missing key and not from missing rights.
    QTest::newRow("a line not loaded") << true << "line"
                                       << "目前無科目明細資料，無法查詢異動紀錄!!";
    QTest::newRow("a program not loaded") << true << "program"
                                          << "目前無課程課群資料，無法查詢異動紀錄!!";
    QTest::newRow("a group not loaded") << true << "group"
                                        << "目前無科目N選M資料，無法查詢異動紀錄!!";
    QTest::newRow("dept: a scope") << false << "scope"
                                   << "整個系所或年度的異動紀錄只有課務組可以查詢!!";
    QTest::newRow("dept: a year") << false << "year"
                                  << "整個系所或年度的異動紀錄只有課務組可以查詢!!";
    QTest::newRow("office: a scope") << true << "scope"
                                     << "";
    QTest::newRow("office: a year") << true << "year"
                                    << "";
  }
  void openers_refuse_what_they_cannot_show() {
    QFETCH(bool, office);
    QFETCH(QString, which);
    QFETCH(QString, text);
    Signed who(db->settings(), office ? "curric" : "deptuser",
               office ? "curric-demo-115" : "dept-demo-115", office ? "1001" : "1002", office);
    const ScreenContext ctx{who.dm, dialogs, who.session};
    // Empty ids stand for an editor that holds nothing. Leaving out the last argument of
    // open_scope widens it from one department to the whole year.
    HistoryDialog* d = which == "line"      ? HistoryDialog::open_line(ctx, nullptr, "", "", "")
                       : which == "program" ? HistoryDialog::open_program(ctx, nullptr, "", "")
                       : which == "group"   ? HistoryDialog::open_group(ctx, nullptr, "")
                       : which == "scope"
                           ? HistoryDialog::open_scope(ctx, nullptr, "115", "115EP01")
                           : HistoryDialog::open_scope(ctx, nullptr, "115");
    const auto close = qScopeGuard([d] {
      if (d) d->close();
    });
    QCOMPARE(dialogs.texts(), text.isEmpty() ? QStringList() : QStringList{text});
    // A refusal is a message and a null pointer together; an opened dialog gives no message. The
    // guard above therefore tests d before closing it.
    QCOMPARE(d != nullptr, text.isEmpty());
    if (d) QVERIFY(d->adg_history->rowCount() > 0);
  }
};

QTEST_MAIN(TestHistoryDialog)
#include "test_history_dialog.moc"
