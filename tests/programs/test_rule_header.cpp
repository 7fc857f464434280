/*
 * Drives the rule header editor inside the client window and checks both what the widgets show and
 * what ends up in rule_basic_definition. Each run builds its own ProgramFixture, prepares stored
 * data if it needs any, calls fetch(), and only then works on the RuleHeaderScreen. The default
 * scope 115EP01 already has a header, so saving there updates; 115EP02 has none, so its first save
 * inserts. Setting a field from code does not recompute the total, so tests that do not move the
 * focus call an exit handler themselves. Results are read back with separate queries rather than
 * from the screen.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest>

#include "program_fixture.h"
#include "programs/rule_header_screen.h"
#include "ui/color_button.h"

namespace {
// Year and department are fixed in the text, so only depyr_code is bound; a row written under
// another year or department would not be found.
const QString memo_of =
    "SELECT rule_memo FROM vesk_dbase.rule_basic_definition WHERE rule_year = 115 AND "
    "dep_id = 'EP__' AND depyr_code = ?";
// Filters on depyr_code alone, so a second row saved under a different year or department would
// still raise the count.
const QString count_of =
    "SELECT COUNT(*) FROM vesk_dbase.rule_basic_definition WHERE depyr_code = ?";

// The order is required, elective, total, and every expected list follows it. The raw field text
// is compared, so "10.5" and "10.50" would differ.
QStringList credits(const RuleHeaderScreen& h) {
  return {ui(h).e_ep_must_credit->text(), ui(h).e_ep_sele_credit->text(),
          ui(h).e_graduate_credit->text()};
}

// The stored figures as numbers, whatever text form the engine gives them.
QString stored_credits(ProgramFixture& f, const QString& depyr_code) {
  // Reuses the q_tmp dataset of the admin connection, so the result has to be copied out before
  // another query is run on it.
  f.db.admin().run_select(DatasetName::q_tmp,
                          "SELECT ep_must_credit, ep_sele_credit, graduate_credit FROM "
                          "vesk_dbase.rule_basic_definition WHERE depyr_code = ?",
                          {depyr_code});
  QStringList out;
  // Fixes the order of the joined text: 20 required, 10.5 elective and 30.5 in total read
  // "20/10.5/30.5".
  for (const char* c : {"ep_must_credit", "ep_sele_credit", "graduate_credit"})
    out << f.db.admin().field_text(DatasetName::q_tmp, c);
  return out.join("/");
}
}  // namespace

class TestRuleHeader : public QObject {
  Q_OBJECT
 private slots:
  void shows_the_stored_header_and_resets() {
    ProgramFixture f;
    // Makes the stored total disagree with its parts (28 + 12 = 40, stored 45), so a screen that
    // added them up while loading would be caught. It must run before fetch(), which reads the
    // row.
    f.db.exec(
        "UPDATE vesk_dbase.rule_basic_definition SET graduate_credit = 45 "
        "WHERE depyr_code = '115EP01'");
    f.fetch();
    RuleHeaderScreen& h = *ui(f.client.f_mirado).rule_header;
    // The stored total shows as stored, not recomputed.
    QCOMPARE(credits(h), QStringList({"28", "12", "45"}));
    QCOMPARE(ui(h).e_rule_memo->toPlainText(), f.stored(memo_of, {"115EP01"}).toString());
    QVERIFY(ui(h).e_rule_memo->toPlainText().contains("Student Teacher's Handbook"));
    QVERIFY(!ui(h).e_graduate_credit->isEnabled());
    // Leaving the field does recompute: 28 + 12 replaces the 45 on screen with 40.
    h.e_ep_sele_creditExit();
    QCOMPARE(ui(h).e_graduate_credit->text(), QString("40"));
    h.reset_rule_header();
    QCOMPARE(credits(h), QStringList({"0", "0", "0"}));
    QCOMPARE(ui(h).e_rule_memo->toPlainText(), QString());
  }

  void first_save_inserts_and_the_second_updates() {
    ProgramFixture f("115EP02");
    f.fetch();
    RuleHeaderScreen& h = *ui(f.client.f_mirado).rule_header;
    QCOMPARE(credits(h), QStringList({"0", "0", "0"}));
    QCOMPARE(ui(h).e_rule_memo->toPlainText(), QString());
    ui(h).e_ep_must_credit->setText("20");
    ui(h).e_ep_sele_credit->setText("10.5");
    // setText() does not trigger the exit handler, so without this call the total field would
    // still hold 0 instead of 20 + 10.5 = 30.5 when the save reads it.
    h.e_ep_sele_creditExit();
    ui(h).e_rule_memo->setPlainText("第一版");
    QTest::mouseClick(ui(h).ColorButton17, Qt::LeftButton);
    QCOMPARE(f.dialogs.texts(), QStringList({"新增成功!!"}));
    QCOMPARE(f.dialogs.shown.last().kind, Dialogs::Kind::information);
    QCOMPARE(stored_credits(f, "115EP02"), QString("20/10.5/30.5"));
    QCOMPARE(f.stored(memo_of, {"115EP02"}).toString(), QString("第一版"));

    // Saving again on the same screen, without another fetch, must notice that the header now
    // exists. The different message and the row count of 1 below tell an update from a second
    // insert.
    ui(h).e_ep_must_credit->setText("22");
    h.e_ep_must_creditExit();
    ui(h).e_rule_memo->setPlainText("第二版");
    QTest::mouseClick(ui(h).ColorButton17, Qt::LeftButton);
    QCOMPARE(f.dialogs.last_text(), QString("修改成功"));
    QCOMPARE(f.dialogs.shown.last().kind, Dialogs::Kind::information);
    QCOMPARE(f.stored(count_of, {"115EP02"}).toInt(), 1);
    QCOMPARE(stored_credits(f, "115EP02"), QString("22/10.5/32.5"));
    QCOMPARE(f.stored(memo_of, {"115EP02"}).toString(), QString("第二版"));
    // The screen keeps what was typed.
    QCOMPARE(credits(h), QStringList({"22", "10.5", "32.5"}));
  }

  void typing_28_and_12_and_leaving_gives_40() {
    ProgramFixture f("115EP02");
    f.fetch();
    Tf_mirado& w = f.client.f_mirado;
    // A widget takes keyboard focus only when it is visible in an active window, so the outer tab,
    // the inner tab and the window are all brought up before any key is sent.
    ui(w).set_tab_visible(ui(w).Tab_bs, true);
    ui(w).Page_bs->setCurrentWidget(ui(w).Tab_bs);
    ui(w).desg_bs_page->setCurrentWidget(ui(w).tab_bs_mas);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    RuleHeaderScreen& h = *ui(w).rule_header;
    ui(h).e_ep_must_credit->setFocus();
    // Focus can arrive through the event loop, so this polls instead of checking once.
    QTRY_VERIFY(ui(h).e_ep_must_credit->hasFocus());
    // Selects the 0 already in the field so that typing replaces it; otherwise the digits would be
    // added to it.
    ui(h).e_ep_must_credit->selectAll();
    QTest::keyClicks(ui(h).e_ep_must_credit, "28");
    QTest::keyClick(ui(h).e_ep_must_credit, Qt::Key_Return);  // Enter moves on like Tab
    QVERIFY(ui(h).e_ep_sele_credit->hasFocus());
    // The total is already updated after the first field: 28 plus the elective field's initial 0.
    QCOMPARE(ui(h).e_graduate_credit->text(), QString("28"));
    ui(h).e_ep_sele_credit->selectAll();
    QTest::keyClicks(ui(h).e_ep_sele_credit, "12");
    // Key_Enter is the keypad key, a different code from the Key_Return used above; both have to
    // move the focus on.
    QTest::keyClick(ui(h).e_ep_sele_credit, Qt::Key_Enter);
    QVERIFY(ui(h).e_rule_memo->hasFocus());  // the disabled total is skipped
    QCOMPARE(ui(h).e_graduate_credit->text(), QString("40"));
    QVERIFY(f.dialogs.shown.isEmpty());
    h.ColorButton17Click();
    QCOMPARE(stored_credits(f, "115EP02"), QString("28/12/40"));
  }

  // An empty error means the sum succeeds. In the failing rows the total is 7, the value the test
  // puts there beforehand, which shows that a failed sum leaves the old total alone.
  void graduate_total_is_the_sum_in_shortest_form_data() {
    QTest::addColumn<QString>("must");
    QTest::addColumn<QString>("sele");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("error");
    QTest::newRow("whole") << "30"
                           << "10"
                           << "40"
                           << "";
    QTest::newRow("half") << "30.5"
                          << "10"
                          << "40.5"
                          << "";
    // In binary floating point 0.1 + 0.2 gives 0.30000000000000004 at full precision, so this row
    // fails if the sum is printed without being shortened.
    QTest::newRow("tenths") << "0.1"
                            << "0.2"
                            << "0.3"
                            << "";
    QTest::newRow("not a number") << "abc"
                                  << "10"
                                  << "7"
                                  << "『abc』不是有效的數字，無法計算最低畢業學分數!!";
    QTest::newRow("empty") << "30"
                           << ""
                           << "7"
                           << "『』不是有效的數字，無法計算最低畢業學分數!!";
  }
  void graduate_total_is_the_sum_in_shortest_form() {
    QFETCH(QString, must);
    QFETCH(QString, sele);
    QFETCH(QString, total);
    QFETCH(QString, error);
    ProgramFixture f("115EP02");
    f.fetch();
    RuleHeaderScreen& h = *ui(f.client.f_mirado).rule_header;
    ui(h).e_graduate_credit->setText("7");
    ui(h).e_ep_must_credit->setText(must);
    ui(h).e_ep_sele_credit->setText(sele);
    // The handler of the required field reads both credits, so one call covers a bad value in
    // either of them.
    h.e_ep_must_creditExit();
    QCOMPARE(ui(h).e_graduate_credit->text(), total);
    if (error.isEmpty()) {
      QVERIFY(f.dialogs.shown.isEmpty());
    } else {
      QCOMPARE(f.dialogs.texts(), QStringList({error}));
      QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::error);
    }
  }

  // The rows also pin the order of the checks: required, elective, total. With all three empty
  // only the first is reported, since the test accepts exactly one message.
  void save_refuses_missing_or_non_numeric_credits_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("message");
    QTest::newRow("all empty") << QStringList({"", "", ""}) << "請填寫『專業必修學分』!!";
    QTest::newRow("elective and total empty")
        << QStringList({"1", "", ""}) << "請填寫『專業選修學分』!!";
    QTest::newRow("total empty") << QStringList({"1", "2", ""}) << "請填寫『最低畢業學分』!!";
    QTest::newRow("must not a number")
        << QStringList({"二十", "2", "3"}) << "『專業必修學分』必須是數字，請確認!!";
    QTest::newRow("elective not a number")
        << QStringList({"1", "2x", "3"}) << "『專業選修學分』必須是數字，請確認!!";
    // A single space is not treated as empty: it gets the "must be a number" message, not the
    // "please fill in" one.
    QTest::newRow("total not a number")
        << QStringList({"1", "2", " "}) << "『最低畢業學分』必須是數字，請確認!!";
  }
  void save_refuses_missing_or_non_numeric_credits() {
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    for (const char* scope : {"115EP02", "115EP01"}) {  // insert and update alike
      ProgramFixture f(scope);
      f.fetch();
      RuleHeaderScreen& h = *ui(f.client.f_mirado).rule_header;
      // Taken before any field is touched, as the reference for showing that the refused save
      // changed none of the figures.
      const QString before = stored_credits(f, scope);
      ui(h).e_ep_must_credit->setText(texts[0]);
      ui(h).e_ep_sele_credit->setText(texts[1]);
      ui(h).e_graduate_credit->setText(texts[2]);
      // The memo itself is acceptable, so finding it stored would mean that part of a refused save
      // had been written.
      ui(h).e_rule_memo->setPlainText("不該寫入");
      QTest::mouseClick(ui(h).ColorButton17, Qt::LeftButton);
      QCOMPARE(f.dialogs.texts(), QStringList({message}));
      QCOMPARE(f.dialogs.shown.first().kind, Dialogs::Kind::message);
      QCOMPARE(stored_credits(f, scope), before);
      QVERIFY(f.stored(memo_of, {scope}).toString() != "不該寫入");
    }
  }

  void a_long_memo_with_quotes_and_lines_round_trips() {
    QString memo;
    // The loop counts UTF-8 bytes, not characters. Each CJK character takes three bytes, so
    // passing 9000 bytes needs only about 4,900 characters, which stays under the 6000-character
    // memo limit.
    for (int n = 1; QByteArray(memo.toUtf8()).size() <= 9000; ++n)
      memo += QString("%1. 他說：\"請先修『教育概論』\"，O'Brien 的 'note'；\t結束\n").arg(n);
    memo += "最後一行沒有換行";
    ProgramFixture f("115EP02");
    f.fetch();
    RuleHeaderScreen& h = *ui(f.client.f_mirado).rule_header;
    ui(h).e_rule_memo->setPlainText(memo);
    h.ColorButton17Click();
    QCOMPARE(f.stored(memo_of, {"115EP02"}).toString(), memo);
    // Emptying the editor first ensures that the text compared below was put there by
    // show_rule_header() and is not left over from setPlainText().
    h.reset_rule_header();
    h.show_rule_header();
    QCOMPARE(ui(h).e_rule_memo->toPlainText(), memo);
    // Saved again untouched, it stays the same.
    h.ColorButton17Click();
    QCOMPARE(f.stored(memo_of, {"115EP02"}).toString(), memo);
  }

  // Enter and Shift+Enter both start a new line on screen; both are stored as
  // the memo's own kind of line break.
  void typed_line_breaks_are_stored_as_line_breaks_data() {
    QTest::addColumn<QString>("depyr_code");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    // A null stored value skips the UPDATE below. With no earlier memo to follow, typed breaks are
    // saved as a plain \n.
    QTest::newRow("new header") << "115EP02" << QString() << "a\nb\nc";
    // The existing memo uses \r\n, so the breaks typed after it must be saved as \r\n too.
    QTest::newRow("Windows line breaks") << "115EP01"
                                         << "零\r\n"
                                         << "零\r\na\r\nb\r\nc";
  }
  void typed_line_breaks_are_stored_as_line_breaks() {
    QFETCH(QString, depyr_code);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    ProgramFixture f(depyr_code);
    if (!stored.isEmpty())
      f.db.exec("UPDATE vesk_dbase.rule_basic_definition SET rule_memo = ? WHERE depyr_code = ?",
                {stored, depyr_code});
    f.fetch();
    RuleHeaderScreen& h = *ui(f.client.f_mirado).rule_header;
    // The stored "零\r\n" ends in a break, so the end of the text is an empty last line and the
    // typed "a" lands there.
    ui(h).e_rule_memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(ui(h).e_rule_memo, "a");
    // Qt inserts a line separator character for Shift+Enter but starts a new paragraph for plain
    // Enter, so the two breaks differ inside the editor although they must be stored alike.
    QTest::keyClick(ui(h).e_rule_memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(ui(h).e_rule_memo, "b");
    QTest::keyClick(ui(h).e_rule_memo, Qt::Key_Return);
    QTest::keyClicks(ui(h).e_rule_memo, "c");
    h.ColorButton17Click();
    QCOMPARE(f.stored(memo_of, {depyr_code}).toString(), expected);
  }

  // A memo with Windows line breaks and a no-break space is written back as it
  // was read, edited or not.
  void stored_line_breaks_are_kept_data() {
    QTest::addColumn<QString>("appended");
    QTest::newRow("untouched") << "";
    QTest::newRow("edited") << "三";
  }
  void stored_line_breaks_are_kept() {
    QFETCH(QString, appended);
    // Both details are lost by a plain toPlainText(): Qt returns line breaks as \n and turns a
    // no-break space into an ordinary one. Comparing with the exact original therefore shows that
    // the save restores them.
    const QString memo = QString("一\r\n二") + QChar(0xA0) + "之一\r\n";
    ProgramFixture f;
    f.db.exec("UPDATE vesk_dbase.rule_basic_definition SET rule_memo = ? WHERE depyr_code = ?",
              {memo, "115EP01"});
    f.fetch();
    RuleHeaderScreen& h = *ui(f.client.f_mirado).rule_header;
    if (!appended.isEmpty()) {
      ui(h).e_rule_memo->moveCursor(QTextCursor::End);
      // Added at the very end, so the expected result is simply the old memo followed by the new
      // text, with everything before it unchanged.
      ui(h).e_rule_memo->insertPlainText(appended);
    }
    h.ColorButton17Click();
    QCOMPARE(f.stored(memo_of, {"115EP01"}).toString(), memo + appended);
  }
};

QTEST_MAIN(TestRuleHeader)
#include "test_rule_header.moc"
