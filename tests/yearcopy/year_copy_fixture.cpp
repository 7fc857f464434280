/*
 * Fills a TestDatabase with rule rows by plain SQL and reads a database back in forms that a test
 * can compare. The small insert helpers each write one kind of rule entry, and load_rules and
 * load_sized_scope combine them into whole scopes under ids written out in the code. Nothing is
 * cleared before the inserts. screens goes through a DataModule and the stores and leaves the ids
 * out, so the text of a scope in one year can be set against its text in another. dangling and
 * rows_of count directly on the TestDatabase.
 */
#include "year_copy_fixture.h"

#include <QHash>

#include "datamodule/data_module.h"
#include "datamodule/dataset.h"
#include "groups/group_store.h"
#include "prerequisites/prerequisite_store.h"
#include "programs/program_store.h"
#include "programs/rule_header_store.h"
#include "subjects/subject_line_store.h"

namespace yc {
namespace {
// Keyed by the unit code without its year. add_units falls back to the code itself for a unit that
// is not listed here.
const QHash<QString, QString> unit_names{{"EP01", "中等學校教育學程"},
                                         {"EP02", "國民小學教育學程"},
                                         {"ET01", "教育學系學士班"},
                                         {"TC01", "特殊教育學程"},
                                         {"EP09", "舊學程"}};

// graduate_credit is not passed in but summed, so 26 and 14 store 40. The year is a parameter
// here, while the other rule helpers fix it at 114, because load_rules also writes a header for
// 115.
void header(TestDatabase& db, int year, const QString& dep, const QString& code, double must,
            double sele, const QString& memo) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_basic_definition (rule_year, dep_id, depyr_code, "
      "ep_must_credit, ep_sele_credit, graduate_credit, rule_memo) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {year, dep, code, must, sele, must + sele, memo});
}

// The caller picks the id, since the lines, prerequisites and groups written later must name the
// same number.
void program(TestDatabase& db, const QString& dep, const QString& code, qlonglong id, int seq,
             const QString& name, const QString& must, const QString& note) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
      "program_seq, program_name, program_must_sele, program_note, program_credit) "
      "VALUES (114, ?, ?, ?, ?, ?, ?, ?, 4)",
      {dep, code, id, seq, name, must, note});
}

// dep and code say which scope the subject row belongs to. A line of another scope may still point
// to its sysno, as the EP__ line on sx does.
void subject(TestDatabase& db, qlonglong sysno, const QString& dep, const QString& code,
             const QString& subject_id, const QString& name, double credit) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
      "subject_id, subject_name, subject_engname, subject_credit, subject_eptype) "
      "VALUES (?, 114, ?, ?, ?, ?, ?, ?, '教育基礎課程')",
      {sysno, dep, code, subject_id, name, "Eng " + name, credit});
}

// dep and code are those of the scope that has the line, which need not be those of the program or
// of the subject. The line on s7 is written for 114TC01 but names p1, a program of 114EP01.
void line(TestDatabase& db, const QString& dep, const QString& code, qlonglong program_id,
          qlonglong sysno, const QString& must, int seq, const QString& note = {}) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, program_id, "
      "subject_sysno, subject_must_sele, subject_seq, subject_note) "
      "VALUES (114, ?, ?, ?, ?, ?, ?, ?)",
      {dep, code, program_id, sysno, must, seq, note});
}

// One row ties a subject within a program to a single prerequisite, so a subject with two of them
// takes two calls, as s6 does. The prerequisite needs no line in the same program: s6 stands in
// p3, while sx and s1 have their lines in p1.
void pre(TestDatabase& db, const QString& dep, const QString& code, qlonglong program_id,
         qlonglong sysno, const QString& type, qlonglong pre_sysno) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, program_id, "
      "subject_sysno, pre_type, pre_subject_sysno) VALUES (114, ?, ?, ?, ?, ?, ?)",
      {dep, code, program_id, sysno, type, pre_sysno});
}

// subject_n is the size of the member list, so the two agree by construction; subject_m is fixed
// at 2. With s3, s4 and s5 the row holds 3 and 2, which screens prints as 3選2.
void group(TestDatabase& db, const QString& dep, const QString& code, qlonglong id,
           qlonglong program_id, const QList<qlonglong>& members) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
      "depyr_code, program_id, subject_n, subject_m, least_credit) VALUES (?, 114, ?, ?, ?, ?, 2, "
      "4)",
      {id, dep, code, program_id, static_cast<int>(members.size())});
  // Members are tied to their group by id and year alone; they get no dep_id or depyr_code.
  for (qlonglong m : members)
    db.exec(
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, subject_sysno) "
        "VALUES (?, 114, ?)",
        {id, m});
}

// rows_of filters every table named here on depyr_code, so a table can be listed only if it has
// that column. The member rows that group() writes are given no such code, and their table is not
// in the list.
const char* const rule_tables[] = {"rule_basic_definition", "rule_program_basic",
                                   "rule_college_use",      "rule_program_relation",
                                   "rule_subject",          "rule_subject_previous",
                                   "rule_subject_selmas",   "rule_program_seldet"};
}  // namespace

// The department follows from the first letters: EP gives EP__, ET gives ETH_ and everything else
// TC__. The stored code is the year put before the short code, so 115 and EP01 become 115EP01.
void add_units(TestDatabase& db, int year, const QStringList& codes) {
  // The counter lives as long as the process and is shared by all calls, so units added for the
  // same year by separate calls get different ids. The ids therefore depend on what ran before,
  // and a test should look units up by code.
  static int next_id = 1;
  for (const QString& c : codes) {
    const QString dep = c.startsWith("EP") ? "EP__" : c.startsWith("ET") ? "ETH_" : "TC__";
    db.exec(
        "INSERT INTO academic.tbZT_DEPYEAR (depyr_id, year, dep_name, d_type, dep_level, dorder, "
        "parent, depyr_code, dep_code) VALUES (?, ?, ?, 'B', 4, 10, 0, ?, ?)",
        {year * 10000 + next_id++, year, unit_names.value(c, c), QString::number(year) + c, dep});
  }
}

void load_rules(TestDatabase& db) {
  add_units(db, 114, {"EP01", "EP02", "ET01", "TC01", "EP09"});
  add_units(db, 115, {"EP01", "EP02", "ET01", "TC01"});
  for (const char* dep : {"EP__", "ETH_", "TC__"})
    db.exec(
        "INSERT INTO vesk_dbase.sub_class (class_id, short_name, college, dep_level) "
        "VALUES (?, ?, '教育學院', 1)",
        {QString(dep), QString(dep) + "系"});
  db.exec(
      "INSERT INTO academic.unique_key (key_series, key_kind, last_key) "
      "VALUES (700, 0, 100), (710, 4, 100), (710, 7, 100)");

  const QString ep = "EP__", a = "114EP01";
  header(db, 114, ep, a, 26, 14, "一、本學程…\n二、標註 * 者為先修科目。");
  const qlonglong p1 = 1140000011, p2 = 1140000012, p3 = 1140000013;
  program(db, ep, a, p1, 10, "教育基礎課程", "必", "應修4學分");
  program(db, ep, a, p2, 20, "教育選修課程", "選", "科目3選2");
  program(db, ep, a, p3, 30, "教材教法", "選", "");
  // s1 to s6 are subjects of 114EP01, sx and sy of 114ET01 and s7 of 114TC01. Only s1, s2 and sx
  // are given a subject_id below, so the data has subjects both with and without one.
  const qlonglong s1 = 1140000101, s2 = 1140000102, s3 = 1140000103, s4 = 1140000104,
                  s5 = 1140000105, s6 = 1140000106, sx = 1140000201, sy = 1140000202,
                  s7 = 1140000301;
  subject(db, s1, ep, a, "EP1001", "教育概論", 2);
  subject(db, s2, ep, a, "EP1002", "教育心理學", 2);
  subject(db, s3, ep, a, "", "教育史", 2);
  subject(db, s4, ep, a, "", "比較教育", 2);
  subject(db, s5, ep, a, "", "教育人類學", 1.5);
  subject(db, s6, ep, a, "", "國語文教材教法", 2);
  subject(db, sx, "ETH_", "114ET01", "ETH2101", "教育研究法", 3);
  subject(db, sy, "ETH_", "114ET01", "", "教育統計學", 2);
  subject(db, s7, "TC__", "114TC01", "", "特殊教育導論", 3);
  line(db, ep, a, p1, s1, "必", 10);
  line(db, ep, a, p1, s2, "必", 20, "原名「教育心理」");
  line(db, ep, a, p1, sx, "必", 30, "教育學系開設");
  line(db, ep, a, p2, s3, "選", 10);
  line(db, ep, a, p2, s4, "選", 20);
  line(db, ep, a, p2, s5, "選", 30, "隔年開課");
  line(db, ep, a, p3, s6, "選", 10);
  pre(db, ep, a, p1, s2, "*", s1);
  pre(db, ep, a, p1, sx, "#", s2);
  // This prerequisite crosses two borders: sx has its line in p1 rather than p3, and its subject
  // row belongs to ETH_.
  pre(db, ep, a, p3, s6, "*", sx);
  pre(db, ep, a, p3, s6, "#", s1);
  group(db, ep, a, 1140000021, p2, {s3, s4, s5});
  db.exec(
      "INSERT INTO vesk_dbase.rule_college_use (rule_year, program_id, class_id, depyr_code, "
      "program_credit) VALUES (114, ?, 'TC__', '114TC01', 4)",
      {p1});
  // This row names p2 and s3 directly and does not refer to the group written above; dangling
  // counts such rows under "group details".
  db.exec(
      "INSERT INTO vesk_dbase.rule_program_seldet (rule_year, dep_id, depyr_code, program_id, "
      "subject_sysno) VALUES (114, ?, ?, ?, ?)",
      {ep, a, p2, s3});

  header(db, 114, "ETH_", "114ET01", 6, 4, "教育學系");
  program(db, "ETH_", "114ET01", 1140000014, 10, "教育專業課程", "必", "");
  // sx once more, under the same subject_sysno as in 114EP01. A subject row is thus not private to
  // one scope, and code that gives subjects new ids has to keep both lines on the same subject.
  line(db, "ETH_", "114ET01", 1140000014, sx, "必", 10);
  line(db, "ETH_", "114ET01", 1140000014, sy, "選", 20);
  pre(db, "ETH_", "114ET01", 1140000014, sy, "*", sx);

  // No header and no program is written for 114TC01, so screens reaches p1 only through this line.
  // rows_of counts 3 for the code: the subject s7, the college use and this line.
  line(db, "TC__", "114TC01", p1, s7, "必", 10, "特教學程");

  program(db, ep, "114EP02", 1140000015, 10, "國小課程", "必", "");
  // s1 belongs to 114EP01, so this scope too has a line on a subject it does not own.
  line(db, ep, "114EP02", 1140000015, s1, "必", 10);
  header(db, 115, ep, "115EP02", 1, 2, "已建立");

  header(db, 114, ep, "114EP09", 1, 1, "停招");
}

void load_sized_scope(TestDatabase& db, const QString& depyr_code, int lines) {
  // mid(3) drops a three-digit year, turning 114EP01 into EP01. The code has to go on with EP,
  // because the rows below are written for EP__ while add_units takes the department from those
  // letters.
  add_units(db, 114, {depyr_code.mid(3)});
  add_units(db, 115, {depyr_code.mid(3)});
  // Every code but 114EP01 shares the second base. Ids stay apart when 114EP01 is loaded beside
  // one other scope, but a third would get the same ids as the second.
  const qlonglong base = depyr_code == "114EP01" ? 1140000000 : 1140100000;
  header(db, 114, "EP__", depyr_code, 20, 20, "");
  program(db, "EP__", depyr_code, base + 1, 10, "必修", "必", "");
  program(db, "EP__", depyr_code, base + 2, 20, "選修", "選", "");
  for (int i = 1; i <= lines; ++i) {
    const qlonglong program_id = base + 1 + i % 2;
    subject(db, base + 1000 + i, "EP__", depyr_code, "", "科目" + QString::number(i), 2);
    line(db, "EP__", depyr_code, program_id, base + 1000 + i, "必", i * 10);
    if (i % 10 == 0 && i > 2)
      pre(db, "EP__", depyr_code, program_id, base + 1000 + i, "*", base + 1000 + i - 2);
  }
  group(db, "EP__", depyr_code, base + 1, base + 2, {base + 1001, base + 1003, base + 1005});
}

QStringList screens(DataModule& dm, const Scope& scope) {
  QStringList out;
  // A scope without a header adds no entry at all, so a lost header shows up as a missing line in
  // a comparison.
  if (const auto h = RuleHeaderStore(dm).find(scope))
    out << "header|" + h->ep_must_credit + "|" + h->ep_sele_credit + "|" + h->graduate_credit +
               "|" + h->rule_memo;
  for (const ProgramRow& p : ProgramStore(dm).list(scope))
    out << "program|" + p.program_seq + "|" + p.program_name + "|" + p.program_must_sele + "|" +
               p.program_note;

  // Every program the scope has lines in, its own or one it uses.
  dm.run_select(DatasetName::q_tmp,
                "SELECT DISTINCT r.program_id, p.program_seq, p.program_name "
                "FROM vesk_dbase.rule_program_relation r JOIN vesk_dbase.rule_program_basic p "
                "  ON p.rule_year = r.rule_year AND p.program_id = r.program_id "
                "WHERE r.rule_year = ? AND r.dep_id = ? AND r.depyr_code = ? "
                "ORDER BY p.program_seq, p.program_name",
                scope.params());
  // The rows are taken out of q_tmp before the stores run on the same DataModule, so the loop
  // below does not depend on the dataset keeping its position. program_seq is selected but not
  // read: with SELECT DISTINCT, PostgreSQL sorts only by columns in the select list.
  QList<std::pair<QString, QString>> programs;
  for (dm.first_row(DatasetName::q_tmp); !dm.at_end(DatasetName::q_tmp);
       dm.next_row(DatasetName::q_tmp))
    programs << std::pair{dm.field_text(DatasetName::q_tmp, "program_id"),
                          dm.field_text(DatasetName::q_tmp, "program_name")};
  for (const auto& [id, name] : programs) {
    // The prerequisite texts are fetched once per program and then looked up by subject_sysno.
    // That key and the program id serve only for lookups and do not reach the output.
    const auto pre = PrerequisiteStore(dm).build_program(scope, id);
    for (const SubjectLineStore::Line& l : SubjectLineStore(dm, scope).lines(id))
      out << QStringList{"line",
                         name,
                         l.subject_seq,
                         l.subject_must_sele,
                         l.subject_note,
                         l.subject_id,
                         l.subject_name,
                         l.subject_engname,
                         number_text(l.subject_credit),
                         l.subject_eptype,
                         l.subj_dep,
                         pre.value(l.subject_sysno).text}
                 .join("|");
  }

  // Groups as their list and editor show them; member entries without their keys.
  GroupStore groups(dm);
  for (const GroupRow& g : groups.list(scope)) {
    QStringList members;
    // section(':', 1) keeps everything after the first colon, so an entry "12:a:b" becomes "a:b".
    // A group that find does not return is still listed, with no members.
    if (const auto detail = groups.find(scope, g.subject_selmas_id))
      for (const QString& entry : detail->members) members << entry.section(':', 1);
    out << QStringList{"group", g.program_name, g.subject_n + "選" + g.subject_m, g.least_credit,
                       members.join(",")}
               .join("|");
  }
  return out;
}

// Each subquery is limited to the same year as the rows it tests, so a 115 row that still names a
// 114 id is counted. An empty result means nothing dangles, which also holds for a year without
// rows.
QStringList dangling(TestDatabase& db, int year) {
  const QString programs =
      "(SELECT program_id FROM vesk_dbase.rule_program_basic WHERE rule_year = ?)";
  const QString subjects =
      "(SELECT subject_sysno FROM vesk_dbase.rule_subject WHERE rule_year = ?)";
  const QString groups =
      "(SELECT subject_selmas_id FROM vesk_dbase.rule_subject_selmas WHERE rule_year = ?)";
  const struct {
    const char* what;
    QString sql;
    // The number of question marks in sql, those inside the inserted subqueries included.
    // "prerequisites" has 4: its own year, one for programs and two for subjects. Change it
    // together with the SQL.
    int years;
  } checks[] = {
      {"lines",
       "SELECT count(*) FROM vesk_dbase.rule_program_relation WHERE rule_year = ? AND "
       "(program_id NOT IN " +
           programs + " OR subject_sysno NOT IN " + subjects + ")",
       3},
      {"prerequisites",
       "SELECT count(*) FROM vesk_dbase.rule_subject_previous WHERE rule_year = ? AND "
       "(program_id NOT IN " +
           programs + " OR subject_sysno NOT IN " + subjects + " OR pre_subject_sysno NOT IN " +
           subjects + ")",
       4},
      {"groups",
       "SELECT count(*) FROM vesk_dbase.rule_subject_selmas WHERE rule_year = ? AND "
       "program_id NOT IN " +
           programs,
       2},
      {"members",
       "SELECT count(*) FROM vesk_dbase.rule_subject_seldet WHERE rule_year = ? AND "
       "(subject_selmas_id NOT IN " +
           groups + " OR subject_sysno NOT IN " + subjects + ")",
       3},
      {"program uses",
       "SELECT count(*) FROM vesk_dbase.rule_college_use WHERE rule_year = ? AND "
       "program_id NOT IN " +
           programs,
       2},
      {"group details",
       "SELECT count(*) FROM vesk_dbase.rule_program_seldet WHERE rule_year = ? AND "
       "(program_id NOT IN " +
           programs + " OR subject_sysno NOT IN " + subjects + ")",
       3},
  };
  QStringList out;
  for (const auto& c : checks) {
    // QVariantList(n, year) is a list of n copies of the year, one for each placeholder.
    const int n = db.value(c.sql, QVariantList(c.years, year)).toInt();
    if (n > 0) out << QString("%1 %2").arg(c.what).arg(n);
  }
  return out;
}

int rows_of(TestDatabase& db, const QString& depyr_code) {
  int n = 0;
  // A table name cannot be a bound value, so it is put into the text from the fixed list; the code
  // itself is bound.
  for (const char* table : rule_tables)
    n += db.value(QString("SELECT count(*) FROM vesk_dbase.%1 WHERE depyr_code = ?").arg(table),
                  {depyr_code})
             .toInt();
  return n;
}

}  // namespace yc
