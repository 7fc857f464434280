/*
 * Writes the rows of a small rule straight into the test database with SQL, then loads and
 * prepares the rule summary from them. Tests call the row builders in whatever combination they
 * need, then load() or prepare(), and inspect the result with printed() and text_on(). The
 * builders share the scope member, whose write_params() supply the year, department and depyr_code
 * values; the bulk and group statements repeat some of these as literals, so a change of scope has
 * to be made there too.
 */
#include "summary_fixture.h"

#include <QtTest>

#include "report/rule_summary_report.h"

// Adds only the unit's own row, whose class_id equals the scope's department; the header, programs
// and lines stay absent until a test adds them.
SummaryFixture::SummaryFixture() {
  db.exec(
      "INSERT INTO vesk_dbase.sub_class (class_id, short_name, college, dep_level) "
      "VALUES ('EP__', '教育學程', '師資培育學院', 5)");
}

void SummaryFixture::header(double must, double sele, double graduate, const QString& memo) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
      "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) VALUES (?, ?, ?, ?, ?, ?, ?)",
      scope.write_params() + QVariantList{must, sele, graduate, memo});
}

void SummaryFixture::program(qint64 id, int seq, const QString& name, const QString& must_sele) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
      "program_seq, program_name, program_must_sele) VALUES (?, ?, ?, ?, ?, ?, ?)",
      scope.write_params() + QVariantList{id, seq, name, must_sele});
}

// Writes the subject first and then the relation that places it in the program. A seq of 0 means
// "derive it": the last five digits of sysno are used, so 9700012 gives 12. The relation is marked
// 必 whatever the kind of the program.
void SummaryFixture::line(qint64 program_id, qint64 sysno, const QString& name, double credit,
                          const QString& code, const QString& note, int seq) {
  // The subject number is bound ahead of the scope values here, matching a column list that starts
  // with subject_sysno.
  db.exec(
      "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
      "subject_id, subject_name, subject_credit) VALUES (?, ?, ?, ?, ?, ?, ?)",
      QVariantList{sysno} + scope.write_params() + QVariantList{code, name, credit});
  db.exec(
      "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
      "program_id, subject_sysno, subject_must_sele, subject_seq, subject_note) "
      "VALUES (?, ?, ?, ?, ?, '必', ?, ?)",
      scope.write_params() +
          QVariantList{program_id, sysno, seq ? seq : int(sysno % 100000), note});
}

void SummaryFixture::many_lines(qint64 even_program, qint64 odd_program, qint64 first_sysno,
                                int count) {
  // Yields i from 0 to count - 1: with a count of 3 the recursion continues while i < 2, giving 0,
  // 1, 2. The first row is unconditional, so count should be at least 1. The casts give the bound
  // parameters a definite type.
  const QString numbers =
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < CAST(? AS "
      "integer) - 1) ";
  db.exec(
      "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
      "subject_id, subject_name, subject_credit) " +
          numbers +
          "SELECT CAST(? AS bigint) + i, 97, 'EP__', '97EP01', 'EP' || CAST(i AS text), "
          "'科目' || CAST(i AS text), 2 FROM n",
      {count, first_sysno});
  // Must number its rows exactly as the insert above, since first_sysno + i links a line to its
  // subject. The odd program is bound before the even one, following the CASE and not the order of
  // the function's arguments.
  db.exec(
      "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
      "program_id, subject_sysno, subject_must_sele, subject_seq, subject_note) " +
          numbers +
          "SELECT 97, 'EP__', '97EP01', CASE WHEN i % 2 = 1 THEN CAST(? AS bigint) "
          "ELSE CAST(? AS bigint) END, CAST(? AS bigint) + i, '必', i, '' FROM n",
      {count, odd_program, even_program, first_sysno});
}

// The group row carries the n, m and least-credit figures, and each member then gets a row that
// refers to it by id. An empty member list leaves a group without members.
void SummaryFixture::group(qint64 id, qint64 program_id, int n, int m, double least,
                           const QList<qint64>& members) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
      "depyr_code, program_id, subject_n, subject_m, least_credit) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      QVariantList{id} + scope.write_params() + QVariantList{program_id, n, m, least});
  for (qint64 sysno : members)
    db.exec(
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, "
        "subject_sysno) VALUES (?, 97, ?)",
        {id, sysno});
}

void SummaryFixture::prerequisite(qint64 program_id, qint64 sysno, const QString& type,
                                  qint64 pre_sysno) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
      "program_id, subject_sysno, pre_type, pre_subject_sysno) VALUES (?, ?, ?, ?, ?, ?, ?)",
      scope.write_params() + QVariantList{program_id, sysno, type, pre_sysno});
}

RuleSummary SummaryFixture::load(const QString& class_text, const QString& memo) {
  return RuleSummaryStore(db.admin()).load(scope, class_text, memo);
}

// Reads the database at the moment of the call, so rows added afterwards do not appear in the
// report already returned.
report::PreparedReport SummaryFixture::prepare(const QString& class_text, const QString& memo) {
  return *rule_summary::prepare(load(class_text, memo));
}

QStringList printed(const report::PreparedReport& r, const QStringList& only) {
  QStringList out;
  for (const report::PreparedPage& page : r.pages)
    for (const report::PageItem& item : page.items) {
      // These are the page footer objects; they are dropped before the filter is looked at, so
      // naming one in `only` still returns nothing.
      if (item.name == "Memo15" || item.name == "Memo16" || item.name == "Memo17") continue;
      if (only.isEmpty() || only.contains(item.name)) out << item.name + ":" + item.text();
    }
  return out;
}

// Pages count from 0 and the page must exist. If several items share the name, the first in page
// order is returned.
QString text_on(const report::PreparedReport& r, int page, const QString& name) {
  for (const report::PageItem& item : r.pages.at(page).items)
    if (item.name == name) return item.text();
  return QString();
}
