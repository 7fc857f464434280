/*
 * Builds an earlier and a later rule as plain snapshots, hands both to compare_rules and checks
 * the ordered list of changes, mostly through the one-line texts of change_texts. The helpers fill
 * the rows, so a test spells out little more than the fields it is about. Lines and groups name
 * their program by id and groups name their members by subject_sysno, so these ids must agree
 * within a snapshot. Ids normally differ between the two sides, as with 1 and 11, so that a pair
 * has to come from copied_from, a code, a name or the members.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "change_texts.h"
#include "compare/rule_comparison.h"

using namespace compare;

// Pairing and the changes it yields, on rules built in memory.
class TestRuleComparison : public QObject {
  Q_OBJECT

  static ProgramRow program(const QString& id, const QString& name, const QString& must = "必",
                            const QString& copied_from = {}) {
    // The values go in by position, so a field inserted or reordered in ProgramRow would shift
    // them; each {} leaves its field empty.
    return {id, copied_from, {}, name, must, {}};
  }
  // sysno is what a group lists as a member and what a later row repeats in copied_from. As credit
  // stands before copied_from, a copied line has to state its credit too.
  static LineRow line(const QString& program, const QString& sysno, const QString& name,
                      const QString& code = {}, const QString& credit = "2",
                      const QString& copied_from = {}) {
    LineRow l;
    l.program_id = program;
    l.subject_sysno = sysno;
    l.copied_from = copied_from;
    l.name = name;
    l.code = code;
    l.credit = credit;
    l.must_sele = "必";
    return l;
  }
  static RuleSnapshot rule(const QString& year, std::vector<ProgramRow> programs,
                           std::vector<LineRow> lines, std::vector<GroupRow> groups = {}) {
    RuleSnapshot s;
    // The year also begins the third part of the scope: "98" gives "98EP01".
    s.scope = {year, "EP__", year + "EP01"};
    s.has_header = true;
    // Equal on both sides by default, so the header yields no change unless a test alters it.
    s.graduate_credit = "40";
    s.programs = std::move(programs);
    s.lines = std::move(lines);
    s.groups = std::move(groups);
    return s;
  }

 private slots:
  // The entries to keep form a longest rising sequence, which need not be adjacent; the rest count
  // as moved. In 0, 3, 1, 2 keeping 0, 1, 2 leaves one moved entry, while keeping 0, 3 would leave
  // two. Empty input gives an empty result.
  void kept_in_order_keeps_a_longest_run_data() {
    QTest::addColumn<std::vector<int>>("ranks");
    QTest::addColumn<std::vector<bool>>("kept");
    QTest::newRow("none") << std::vector<int>{} << std::vector<bool>{};
    QTest::newRow("same order") << std::vector<int>{0, 1, 2} << std::vector<bool>{1, 1, 1};
    QTest::newRow("last to first") << std::vector<int>{2, 0, 1} << std::vector<bool>{0, 1, 1};
    QTest::newRow("first to last") << std::vector<int>{1, 2, 3, 0} << std::vector<bool>{1, 1, 1, 0};
    QTest::newRow("one moved down")
        << std::vector<int>{0, 3, 1, 2} << std::vector<bool>{1, 0, 1, 1};
  }
  void kept_in_order_keeps_a_longest_run() {
    QFETCH(std::vector<int>, ranks);
    QFETCH(std::vector<bool>, kept);
    QCOMPARE(kept_in_order(ranks), kept);
  }

  // Within a program: copied_from, then the code, then the name; an empty key pairs nothing.
  void lines_pair_by_copy_then_code_then_name_data() {
    QTest::addColumn<std::vector<LineRow>>("before");
    QTest::addColumn<std::vector<LineRow>>("after");
    QTest::addColumn<QStringList>("expected");
    // The new line has the code of 甲 but copied_from "2", the sysno of 乙. It pairs with 乙, whose
    // code then reads as changed, and 甲 is left without a partner.
    QTest::newRow("copied_from beats the code")
        << std::vector{line("1", "1", "甲", "C1"), line("1", "2", "乙", "C2")}
        << std::vector{line("11", "11", "乙", "C1", "2", "2")}
        << QStringList{"line removed 甲", "line changed 乙 subject_id:C2>C1"};
    // C1 ties the new 乙 to the old 甲, so the old 乙 counts as removed although its name lives on.
    QTest::newRow("the code beats the name")
        << std::vector{line("1", "1", "甲", "C1"), line("1", "2", "乙")}
        << std::vector{line("11", "11", "乙", "C1")}
        << QStringList{"line changed 乙 subject_name:甲>乙", "line removed 乙"};
    QTest::newRow("the name without a code")
        << std::vector{line("1", "1", "甲")} << std::vector{line("11", "11", "甲", {}, "3")}
        << QStringList{"line changed 甲 subject_credit:2>3"};
    QTest::newRow("the name when the code changed")
        << std::vector{line("1", "1", "甲", "C1")} << std::vector{line("11", "11", "甲", "C9")}
        << QStringList{"line changed 甲 subject_id:C1>C9"};
    // Both codes are empty and the names differ. Treating two empty codes as equal would turn this
    // into a renamed subject.
    QTest::newRow("empty codes pair nothing")
        << std::vector{line("1", "1", "甲")} << std::vector{line("11", "11", "乙")}
        << QStringList{"line removed 甲", "line added 乙"};
    // Both sides have sysno 5, which is enough to pair them even though the name and the code both
    // differ.
    QTest::newRow("the same subject in the same year")
        << std::vector{line("1", "5", "甲", "C1")} << std::vector{line("11", "5", "甲甲", "C2")}
        << QStringList{"line changed 甲甲 subject_name:甲>甲甲 subject_id:C1>C2"};
  }
  void lines_pair_by_copy_then_code_then_name() {
    QFETCH(std::vector<LineRow>, before);
    QFETCH(std::vector<LineRow>, after);
    QFETCH(QStringList, expected);
    // Puts every line in the single program of its side; those two programs pair by their shared
    // name 課群, so only the pairing of lines decides the result.
    for (LineRow& l : before) l.program_id = "1";
    for (LineRow& l : after) l.program_id = "11";
    const RuleComparison c = compare_rules(rule("97", {program("1", "課群")}, before),
                                           rule("98", {program("11", "課群")}, after));
    QCOMPARE(change_texts(c), expected);
  }

  void programs_pair_and_keep_their_lines_in_place() {
    // 乙 is renamed (copied), 丙 paired by name moves to elective and to the
    // front, 丁 is removed with its line, 戊 is new; a removed line prints
    // where it stood.
    const RuleSnapshot before = rule(
        "97", {program("1", "甲"), program("2", "乙"), program("3", "丙"), program("4", "丁")},
        {line("1", "10", "a"), line("1", "11", "b"), line("1", "12", "c"), line("4", "13", "d")});
    // In the later order the paired programs stood at places 2, 0, 1 before. 甲 and 乙 keep their
    // order, so 丙 alone is reported as moved, from third to first.
    RuleSnapshot after =
        rule("98",
             {program("23", "丙", "選"), program("21", "甲"), program("22", "乙乙", "必", "2"),
              program("25", "戊")},
             {line("21", "30", "a"), line("21", "32", "c"), line("25", "33", "e")});
    const RuleComparison c = compare_rules(before, after);
    QCOMPARE(
        change_texts(c),
        QStringList({"program changed program_must_sele:必修>選修 order:第 3 個>第 1 個",
                     "program removed", "line removed d", "line removed b",
                     "program changed program_name:乙>乙乙", "program added", "line added e"}));
    QCOMPARE(c.changes[0].section, QString("**丙（選修）"));
    QCOMPARE(c.changes[0].note, QString("由必修改為選修；調整順序"));
    QCOMPARE(c.changes[1].section, QString("**丁（必修）"));  // it followed 丙
    // 甲 has no change of its own and so no entry, but it still heads the line removed from it.
    QCOMPARE(c.changes[3].section, QString("**甲（必修）"));
    QCOMPARE(c.changes[3].before, QString("b\n2學分　必修"));
    QCOMPARE(c.changes[3].note, QString("刪除科目"));
    QCOMPARE(c.changes[4].after, QString("**乙乙（必修）"));

    // A line that changes programs is a move on both sides.
    after.lines.push_back(line("22", "34", "d"));
    const RuleComparison m = compare_rules(before, after);
    // The texts are the same as without the move; only the notes, checked next, tell a move from a
    // plain removal or addition.
    QCOMPARE(change_texts(m).mid(1, 2), QStringList({"program removed", "line removed d"}));
    QCOMPARE(m.changes[2].note, QString("移至「乙乙」"));
    QCOMPARE(m.changes[5].subject, QString("d"));
    QCOMPARE(m.changes[5].note, QString("由「丁」移入"));
    // Still the first comparison, made before d was added: a and c stayed.
    QCOMPARE(c.unchanged.lines, 2);
    QCOMPARE(c.unchanged.programs, 1);  // 甲
  }

  void a_changed_line_shows_its_fields_on_both_sides() {
    LineRow b = line("1", "1", "教育概論", "EP1001"),
            a = line("11", "11", "教育概論", "EP1001", "3");
    // Points at sysno 1 of the earlier side, the line b.
    a.copied_from = "1";
    a.prerequisites = "*教育心理學";
    a.note = "新";
    // The later order has earlier places 1, 2, 0: x and y keep their order and yield no change,
    // although each now stands one place higher.
    const RuleComparison c = compare_rules(
        rule("97", {program("1", "課群")}, {b, line("1", "2", "x"), line("1", "3", "y")}),
        rule("98", {program("11", "課群")}, {line("11", "12", "x"), line("11", "13", "y"), a}));
    QCOMPARE(change_texts(c),
             QStringList({"line changed 教育概論 subject_credit:2>3 prerequisites:>*教育心理學 "
                          "subject_note:>新 order:第 1 科>第 3 科"}));
    const Change& ch = c.changes[0];
    // Both sides list the same fields, just those that changed, under the name and code; an empty
    // value prints as （無） so the two columns match row by row.
    QCOMPARE(ch.after,
             QString("教育概論（EP1001）\n學分：3\n先修／背景科目：*教育心理學\n備註：新\n"
                     "順序：第 3 科"));
    QCOMPARE(ch.before,
             QString("教育概論（EP1001）\n學分：2\n先修／背景科目：（無）\n備註：（無）\n"
                     "順序：第 1 科"));
    QCOMPARE(ch.note, QString("修正學分、先修／背景科目、備註、順序"));
  }

  void groups_pair_by_copy_or_by_members() {
    // The sysnos differ between the sides, so members can be matched only through the paired
    // lines, here by name: 1 with 11, 2 with 12 and so on.
    const std::vector<LineRow> lb{line("1", "1", "a"), line("1", "2", "b"), line("1", "3", "c"),
                                  line("1", "4", "d")};
    const std::vector<LineRow> la{line("11", "11", "a"), line("11", "12", "b"),
                                  line("11", "13", "c"), line("11", "14", "d")};
    // Keyed in anew: the group of b, c, d pairs by its members and adds a;
    // the copied group changes M.
    const RuleComparison c =
        compare_rules(rule("97", {program("1", "P")}, lb,
                           {{"g1", {}, "1", "2", "1", "2", {"1", "2"}},
                            {"g2", {}, "1", "3", "2", "4", {"2", "3", "4"}}}),
                      rule("98", {program("11", "P")}, la,
                           {{"g3", {}, "11", "4", "2", "4", {"11", "12", "13", "14"}},
                            {"g4", "g1", "11", "2", "2", "2", {"11", "12"}}}));
    // g3 holds the partners of all three members of g2. It also holds both of g1, but g4 claims g1
    // through copied_from. The changes follow the later order, g3 before g4, and members print as
    // names, not sysnos.
    QCOMPARE(change_texts(c), QStringList({"group changed subject_n:3>4 members:b、c、d>a、b、c、d",
                                           "group changed subject_m:1>2"}));
    QCOMPARE(c.changes[0].after, QString("科目4選2，至少需修習4學分：a、b、c、d"));
    QCOMPARE(c.changes[1].note, QString("修正應選科目數"));
    // A change in a group does not make its member lines count as changed.
    QCOMPARE(c.unchanged.lines, 4);
  }

  void header_and_what_stayed() {
    RuleSnapshot before = rule("97", {program("1", "P")}, {line("1", "1", "a")});
    RuleSnapshot after = rule("98", {program("11", "P")}, {line("11", "11", "a")});
    // The differing years and scopes are not a change in themselves.
    QCOMPARE(compare_rules(before, after).unchanged.text(),
             QString("未修正：課規基本定義、課程課群 1 個、科目 1 科、科目N選M 0 組"));
    after.rule_memo = "1.新事項";
    // The earlier snapshot still holds "40", but without a header its values count as unset, hence
    // ":>40" below.
    before.has_header = false;
    const RuleComparison c = compare_rules(before, after);
    QCOMPARE(change_texts(c), QStringList({"header changed graduate_credit:>40",
                                           "header changed rule_memo:>1.新事項"}));
    QCOMPARE(c.changes[0].before, QString("最低畢業學分數 （未設定）"));
    QCOMPARE(c.changes[0].after, QString("最低畢業學分數 40 學分"));
    QCOMPARE(c.changes[1].after, QString("1.新事項"));
    // The header is no longer listed as unchanged, while the counts remain.
    QCOMPARE(c.unchanged.text(), QString("未修正：課程課群 1 個、科目 1 科、科目N選M 0 組"));

    const QJsonObject json = QJsonDocument::fromJson(c.to_json()).object();
    QCOMPARE(json["after"].toObject()["depyr_code"].toString(), QString("98EP01"));
    const QJsonObject first = json["changes"].toArray().at(0).toObject();
    QCOMPARE(first["item"].toString(), QString("header"));
    QCOMPARE(first["fields"].toArray().at(0).toObject()["after"].toString(), QString("40"));
    // toInt gives 0 for a JSON string, so this also checks that the count is written as a number.
    QCOMPARE(json["unchanged"].toObject()["lines"].toInt(), 1);
  }
};

// The class uses Q_OBJECT inside a source file, so its moc output has to be included here, after
// the class definition.
QTEST_MAIN(TestRuleComparison)
#include "test_rule_comparison.moc"
