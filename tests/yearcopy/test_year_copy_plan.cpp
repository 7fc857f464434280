#include <QtTest>

#include "datamodule/db_error.h"
#include "yearcopy/year_copy_store.h"

namespace {
using Reads = YearCopyReads;

// Scopes of 114 by department: EP__ 114EP01, TC__ 114TC01, TH__ 114TH01, each
// holding a header; their units in 114, and in 115 those named in `targets`.
Reads three_scopes(const QStringList& targets) {
  Reads r;
  for (const QString dep : {"EP__", "TC__", "TH__"}) {
    const QString code = "114" + dep.left(2) + "01";
    r.held << Reads::Held{dep, code, "header", 1};
    r.units << Reads::Unit{114, dep, code, dep + "學程"};
  }
  for (const QString& code : targets) r.units << Reads::Unit{115, code.mid(3, 2) + "__", code, {}};
  return r;
}

Reads::SharedUse use(const QString& user, const QString& owner, const QString& program) {
  return {user.mid(3, 2) + "__", user, program, owner.mid(3, 2) + "__", owner};
}

// The plan's scopes in copy order as "from code:skip reason".
QStringList outline(const YearCopyPlan& plan) {
  QStringList out;
  for (const YearCopyScope& s : plan.scopes) out << s.from_code + ":" + s.skip_reason;
  return out;
}
}  // namespace

Q_DECLARE_METATYPE(YearCopyReads)

// The planning step of the year copy on what its reads gave, without a database.
class TestYearCopyPlan : public QObject {
  Q_OBJECT
 private slots:
  void plans_data() {
    QTest::addColumn<YearCopyReads>("reads");
    QTest::addColumn<QString>("only");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"115EP01", "115TC01", "115TH01"};
    QTest::newRow("every scope with a unit in the target year")
        << three_scopes(all) << "" << QStringList{"114EP01:", "114TC01:", "114TH01:"};
    QTest::newRow("one code only") << three_scopes(all) << "114TC01" << QStringList{"114TC01:"};
    QTest::newRow("no unit in the target year")
        << three_scopes({"115EP01", "115TH01"}) << ""
        << QStringList{"114EP01:", "114TH01:", "114TC01:115年度無對應單位「115TC01」"};
    {
      Reads r = three_scopes(all);
      r.held << Reads::Held{"CBTH", "CBTH01", "lines", 3};  // a code without its year
      QTest::newRow("a code that does not begin with the year")
          << r << "CBTH01" << QStringList{"CBTH01:115年度無對應單位"};
      r = three_scopes(all);
      r.filled_targets << Reads::ScopeId{"TC__", "115TC01"};
      QTest::newRow("a target that holds rows already")
          << r << ""
          << QStringList{
                 "114EP01:", "114TH01:", "114TC01:115年度的「115TC01」已有課規資料，不覆蓋"};
    }
    {
      // EP uses a program of TH: TH is copied first.
      Reads r = three_scopes(all);
      r.uncopied_uses << use("114EP01", "114TH01", "教育方法");
      QTest::newRow("a scope after the owner of the program it uses")
          << r << "" << QStringList{"114TC01:", "114TH01:", "114EP01:"};
      // TH has no unit in 115: EP cannot be copied, nor TC, which uses EP's.
      r = three_scopes({"115EP01", "115TC01"});
      r.uncopied_uses << use("114EP01", "114TH01", "教育方法") << use("114TC01", "114EP01", "基礎");
      QTest::newRow("a skipped owner holds back its users, in a chain")
          << r << ""
          << QStringList{"114EP01:使用的課程課群「教育方法」尚未複製到115年度",
                         "114TC01:使用的課程課群「基礎」尚未複製到115年度",
                         "114TH01:115年度無對應單位「115TH01」"};
      // Copying only the user leaves the owner's program uncopied.
      r = three_scopes(all);
      r.uncopied_uses << use("114EP01", "114TH01", "教育方法");
      QTest::newRow("one code whose owner is not copied with it")
          << r << "114EP01" << QStringList{"114EP01:使用的課程課群「教育方法」尚未複製到115年度"};
    }
  }
  void plans() {
    QFETCH(YearCopyReads, reads);
    QFETCH(QString, only);
    QFETCH(QStringList, expected);
    QCOMPARE(outline(plan_year_copy(114, 115, only, reads)), expected);
  }

  void scope_carries_its_counts_codes_and_name() {
    Reads r = three_scopes({"115EP01"});
    r.held << Reads::Held{"EP__", "114EP01", "programs", 2}
           << Reads::Held{"EP__", "114EP01", "lines", 9} << Reads::Held{"EP__", "114EP01", "?", 5};
    const YearCopyPlan plan = plan_year_copy(114, 115, "114EP01", r);
    QCOMPARE(plan.from_year, 114);
    QCOMPARE(plan.to_year, 115);
    QCOMPARE(plan.copy_count(), 1);
    const YearCopyScope& s = plan.scopes.value(0);
    QCOMPARE(s.label(), QString("EP__學程 EP__ 114EP01 → 115EP01"));
    QCOMPARE((QList<int>{s.counts.header, s.counts.programs, s.counts.lines, s.counts.groups}),
             (QList<int>{1, 2, 9, 0}));
  }

  void unknown_code_is_refused() {
    try {
      plan_year_copy(114, 115, "114XX01", three_scopes({}));
      QFAIL("planned a code the year does not hold");
    } catch (const DbError& e) {
      QCOMPARE(e.message(), QString("114年度沒有單位代碼 114XX01 的課規"));
    }
  }
};

QTEST_MAIN(TestYearCopyPlan)
#include "test_year_copy_plan.moc"
