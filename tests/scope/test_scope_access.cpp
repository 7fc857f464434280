/*
 * Checks scope_access() against a table: decides_data() lists role, plan control and year with the
 * expected answer, and decides() runs once per row on a new session whose planning year is 115.
 * For a department user, year and plan control count separately: another year brings the notice, a
 * closed plan the banner, and either one takes maintenance away. Rows with the flag "true" or
 * empty maintain regardless of both.
 */
#include <QtTest>

#include "datamodule/session_state.h"
#include "scope/scope_access.h"
#include "support/test_database.h"

namespace {
const QString closed = "課務組尚未開放維護權限，目前僅有報表查詢功能!!";
// The planning year is written into the text as 115 and must agree with the plan_year set in
// decides(). The given year goes in unchanged, spaces included, and the line break is \n\r in that
// order.
QString year_notice(const QString& year) {
  return "目前規劃年為115年，您取出的資料為" + year + "年；\n\r因此僅有報表查詢功能，請確認!!";
}
}  // namespace

// The access decision without a window or a database: who maintains a scope,
// who only reads its report, and what they are told.
class TestScopeAccess : public QObject {
  Q_OBJECT
 private slots:
  // QtTest pairs this with decides() through the _data suffix. Values are streamed in column
  // order, and their types must match those fetched there.
  void decides_data() {
    QTest::addColumn<QString>("role");  // the administrator flag: "true", "false" or empty
    QTest::addColumn<QString>("plan_control");
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("maintain");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("banner");
    QTest::newRow("department user, planning year, open") << "false"
                                                          << "ON"
                                                          << "115" << true << ""
                                                          << "";
    QTest::newRow("department user, a year before") << "false"
                                                    << "ON"
                                                    << "114" << false << year_notice("114") << "";
    QTest::newRow("department user, planning closed") << "false"
                                                      << "OFF"
                                                      << "115" << false << "" << closed;
    // Both reasons apply, so both texts are expected; neither hides the other.
    QTest::newRow("department user, another year, planning closed")
        << "false"
        << "OFF"
        << "114" << false << year_notice("114") << closed;
    // The leading blank makes " 115" a different year from 115, and the notice repeats it as
    // typed.
    QTest::newRow("department user, the year as typed")
        << "false"
        << "ON"
        << " 115" << false << year_notice(" 115") << "";
    // Only the exact text OFF closes planning; lower-case off leaves it open.
    QTest::newRow("department user, control not exactly OFF") << "false"
                                                              << "off"
                                                              << "115" << true << ""
                                                              << "";
    QTest::newRow("office, another year, planning closed") << "true"
                                                           << "OFF"
                                                           << "114" << true << ""
                                                           << "";
    QTest::newRow("office, planning year") << "true"
                                           << "ON"
                                           << "115" << true << ""
                                           << "";
    // An empty flag is not the same as "false": it gets the office's result, without notice or
    // banner.
    QTest::newRow("neither role, another year, planning closed") << ""
                                                                 << "OFF"
                                                                 << "114" << true << ""
                                                                 << "";
  }
  void decides() {
    QFETCH(QString, role);
    QFETCH(QString, plan_control);
    QFETCH(QString, year);
    QFETCH(bool, maintain);
    QFETCH(QString, notice);
    QFETCH(QString, banner);
    SessionState session;
    session.plan_year = 115;
    session.plan_control = plan_control;
    session.user_is_admin = admin_flag(role);
    // The extra parentheses are needed because the preprocessor would otherwise split the braced
    // list at its commas into further macro arguments.
    QCOMPARE(scope_access(session, year), (ScopeAccess{maintain, notice, banner}));
  }
};

QTEST_MAIN(TestScopeAccess)
#include "test_scope_access.moc"
