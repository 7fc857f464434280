/*
 * Exercises PictureCode both alone and inside a shown window. Codes are drawn with new_code, read
 * back with code and answered through check. The window case counts code_changed signals, which
 * tells a repaint that keeps the code from an event that replaces it.
 */
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include "signin/picture_code.h"

// The picture code of the sign-in: what it draws and when, and how it checks.
class TestPictureCode : public QObject {
  Q_OBJECT
 private slots:
  void draws_four_characters_of_its_alphabet() {
    PictureCode code;
    QCOMPARE(code.letters(), QString("345689drswxy"));
    QCOMPARE(code.char_count(), 4);
    QCOMPARE(code.font_family(), QString("Arial Black"));
    QSet<QChar> seen;
    bool repeated = false;
    // 400 codes make 1600 draws from 12 characters, so with even chances a missing one is
    // practically ruled out. About 43 codes in 100 would then hold a repeat.
    for (int i = 0; i < 400; ++i) {
      code.new_code();
      QCOMPARE(code.code().size(), 4);
      QSet<QChar> in_code;
      for (QChar c : code.code()) {
        QVERIFY2(code.letters().contains(c), qPrintable(code.code()));
        seen.insert(c);
        if (in_code.contains(c)) repeated = true;
        in_code.insert(c);
      }
    }
    QCOMPARE(seen.size(), 12);  // every character of the alphabet turns up
    QVERIFY(repeated);          // and a character may come twice
  }

  void check_data() {
    QTest::addColumn<QString>("typed");  // "%1" stands for the current code
    QTest::addColumn<bool>("passes");
    QTest::newRow("as shown") << "%1" << true;
    QTest::newRow("upper case") << "%U" << true;
    QTest::newRow("spaces around") << "  %1 " << true;
    QTest::newRow("tab, line break and control characters around")
        << QString("\t\u0001%1\r\n") << true;
    QTest::newRow("space inside") << "%H %T" << false;
    QTest::newRow("one character short") << "%H" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("full-width space around") << QString("\u3000%1") << true;
  }
  void check() {
    QFETCH(QString, typed);
    QFETCH(bool, passes);
    // A code of digits alone, such as 3456, equals its upper case and would make the upper-case
    // row prove nothing, so drawing goes on.
    PictureCode code;
    while (code.code() == code.code().toUpper()) code.new_code();  // one letter at least
    const QString c = code.code();
    // With the code 5dr8, "%H %T" becomes "5d r8". The alphabet has no percent sign, so a later
    // replacement cannot hit text put in by an earlier one.
    typed.replace("%1", c)
        .replace("%U", c.toUpper())
        .replace("%H", c.left(2))
        .replace("%T", c.mid(2));
    QCOMPARE(code.check(typed), passes);
    QCOMPARE(code.code(), c);  // a check, passed or failed, keeps the code
  }

  void new_code_on_first_paint_resize_and_button_only() {
    QWidget window;
    auto* code = new PictureCode(&window);
    code->setFixedSize(160, 50);
    auto* again = new QPushButton("重新產生", &window);
    again->move(0, 60);
    QObject::connect(again, &QPushButton::clicked, code, &PictureCode::new_code);
    // Attached before show, so that the codes drawn for the first size and paint are counted.
    QSignalSpy drawn(code, &PictureCode::code_changed);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(drawn.count() >= 1);  // first size and first paint
    const qsizetype shown_at_start = drawn.count();
    // repaint paints at once, while update only queues a paint that processEvents then delivers.
    code->repaint();
    code->update();
    QCoreApplication::processEvents();
    QCOMPARE(drawn.count(), shown_at_start);  // later paints keep the code

    code->setFixedSize(170, 50);
    QCoreApplication::processEvents();
    QCOMPARE(drawn.count(), shown_at_start + 1);

    const QString shown = code->code();
    // Cannot match: it is two characters long, and z is not in the alphabet.
    QVERIFY(!code->check("zz"));
    QCOMPARE(code->code(), shown);  // a failed check keeps it
    QCOMPARE(drawn.count(), shown_at_start + 1);

    again->click();
    QCOMPARE(drawn.count(), shown_at_start + 2);
  }

  void picture_has_noise_and_characters() {
    PictureCode code;
    code.resize(160, 50);
    code.new_code();
    const QImage picture = code.grab().toImage();
    QSet<QRgb> colours;
    // Every second pixel each way, about 80 by 25 points of a 160 by 50 picture.
    for (int y = 0; y < picture.height(); y += 2)
      for (int x = 0; x < picture.width(); x += 2) colours.insert(picture.pixel(x, y));
    QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));
  }
};

QTEST_MAIN(TestPictureCode)
#include "test_picture_code.moc"
