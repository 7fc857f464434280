/*
 * Pins down that trim_spaces and its two one-sided halves remove the plain space U+0020 and no
 * other white space. A table gives each text with its expected result.
 */
#include <QtTest>

#include "datamodule/trim_spaces.h"

class TestTrimSpaces : public QObject {
  Q_OBJECT
 private slots:
  void trims_only_outer_spaces_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("outer spaces") << "  教育 概論  "
                                  << "教育 概論";
    QTest::newRow("inner spaces kept") << "a  b"
                                       << "a  b";
    QTest::newRow("spaces only") << "    "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    // QString::trimmed() would also drop the tab, the line break and the full-width space in these
    // last rows, so it cannot replace trim_spaces.
    QTest::newRow("leading tab kept") << "\t115 "
                                      << "\t115";
    // The trailing line break ends the trimming on the right; only the leading blank goes.
    QTest::newRow("line break kept") << " x\r\n"
                                     << "x\r\n";
    QTest::newRow("full-width space kept")
        << QString::fromUtf8("\u3000課規 ") << QString::fromUtf8("\u3000課規");
  }
  void trims_only_outer_spaces() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(trim_spaces(text), expected);
  }
  void halves_trim_one_side() {
    QCOMPARE(trim_right_spaces("  a  "), QString("  a"));
    QCOMPARE(trim_left_spaces("  a  "), QString("a  "));
  }
};

QTEST_APPLESS_MAIN(TestTrimSpaces)
#include "test_trim_spaces.moc"
