/*
 * Reads and writes the lines that tie subjects to a program, within the rule year, department and
 * depyr_code held in scope_. The reads bind that scope to SQL put together from shared text
 * constants and turn rows into Line values through LineReader. The writes each run in one
 * transaction, which takes its row locks first and then changes the line and, where asked, the
 * subject's own row. add_line needs the system number of a stored subject, such as find_subject
 * returns, while add_subject_and_line makes a new number itself. A write that finds its program,
 * subject or line gone throws DbError with a text for the user.
 */
#include "subjects/subject_line_store.h"

#include <QMetaType>

#include "datamodule/data_module.h"
#include "datamodule/dataset.h"
#include "datamodule/db_error.h"
#include "datamodule/params.h"
#include "datamodule/transaction.h"
#include "datamodule/trim_spaces.h"
#include "schema/program_uses.h"
#include "schema/schema_names.h"

namespace {
using DS = DatasetName;

const QString in_a_group_text = QStringLiteral(
    "此科目已列入科目N選M組合，不可刪除!!\n\r請先於『科目N選M』中刪除此科目!!");

// Only what a Line holds: every further column is read and copied per line.
const QString line_columns = QStringLiteral(
    "SELECT a.rule_year, a.program_id, a.dep_id, a.depyr_code, c.ident AS rel_ident, "
    "c.subject_sysno, c.subject_must_sele, c.subject_seq, c.subject_note, d.subject_id, "
    "d.subject_name, d.subject_engname, d.subject_credit, d.subject_eptype, "
    "d.dep_id AS subj_dep, d.ident AS subj_ident FROM ");

// Uses the aliases a and c, so it can only follow the joins that introduce them. Both joins are
// LEFT: a line whose subject or class row is missing still comes out, with nulls in those columns.
const QString subject_and_class = QStringLiteral(
    "LEFT JOIN vesk_dbase.rule_subject d ON d.rule_year = c.rule_year "
    "  AND d.subject_sysno = c.subject_sysno "
    "LEFT JOIN vesk_dbase.sub_class e ON e.class_id = a.dep_id ");

// The ident last keeps lines with equal sequence numbers in a stable order.
const QString line_order = QStringLiteral(
    " ORDER BY e.college, e.dep_level, b.program_seq, c.subject_seq, c.subject_must_sele, "
    "c.ident");

// Constants of one source file are initialized from top to bottom, so the pieces joined here must
// stay above. The condition on c.program_id drops the null row that the LEFT JOIN gives a program
// without lines; such a program yields no rows at all. The flag true goes with the program passed
// to program_uses_params in lines(); the two must change together.
const QString lines_select =
    line_columns + program_uses_table(true) +
    "LEFT JOIN vesk_dbase.rule_program_basic b ON b.rule_year = a.rule_year "
    "  AND b.depyr_code = a.depyr_code AND b.program_id = a.program_id "
    "LEFT JOIN vesk_dbase.rule_program_relation c ON c.rule_year = a.rule_year "
    "  AND c.dep_id = a.dep_id AND c.depyr_code = a.depyr_code AND c.program_id = a.program_id " +
    subject_and_class +
    "WHERE a.rule_year = ? AND a.dep_id = ? AND a.depyr_code = ? AND c.program_id = ?" + line_order;

// Finds one line by its ident, so the caller need not know the program. The flag false goes with
// the call of program_uses_params without a program in line().
const QString line_select =
    line_columns + program_uses_table(false) +
    "LEFT JOIN vesk_dbase.rule_program_basic b ON b.rule_year = a.rule_year "
    "  AND b.program_id = a.program_id "
    "LEFT JOIN vesk_dbase.rule_program_relation c ON c.dep_id = a.dep_id "
    "  AND c.program_id = a.program_id AND a.depyr_code = b.depyr_code " +
    subject_and_class +
    "WHERE a.rule_year = ? AND a.dep_id = ? AND a.depyr_code = ? AND c.ident = ?" + line_order;

// Shared by the writes, so that a program id they cannot use is reported under the same field
// label.
qlonglong required_program(const QString& program_id) {
  return required_integer(program_id, "課程代碼");
}

// The columns of a Line, looked up once for all rows of a select.
struct LineColumns {
  // The names must match the column names and aliases in line_columns; a column added to a Line
  // has to be added there, here and in LineReader::read.
  explicit LineColumns(const RowReader& r)
      : rule_year(r.column("rule_year")),
        program_id(r.column("program_id")),
        dep_id(r.column("dep_id")),
        depyr_code(r.column("depyr_code")),
        rel_ident(r.column("rel_ident")),
        subject_sysno(r.column("subject_sysno")),
        subject_must_sele(r.column("subject_must_sele")),
        subject_seq(r.column("subject_seq")),
        subject_note(r.column("subject_note")),
        subject_id(r.column("subject_id")),
        subject_name(r.column("subject_name")),
        subject_engname(r.column("subject_engname")),
        subject_eptype(r.column("subject_eptype")),
        subject_credit(r.column("subject_credit")),
        subj_dep(r.column("subj_dep")),
        subj_ident(r.column("subj_ident")) {}
  // Members are initialized in the order of this declaration, which the constructor's list
  // follows.
  int rule_year, program_id, dep_id, depyr_code, rel_ident, subject_sysno, subject_must_sele,
      subject_seq, subject_note, subject_id, subject_name, subject_engname, subject_eptype,
      subject_credit, subj_dep, subj_ident;
};

// Reads lines into texts. The scope and program are those of the select's
// condition, the same for every line of a program: they are made into texts
// once, and the later lines share them.
class LineReader {
 public:
  // Keeps a reference to the row reader, which must outlive this object, and looks the columns up
  // at once. No row has to be current yet: lines() builds the reader before its first next().
  explicit LineReader(const RowReader& r) : r_(r), c_(r) {}

  // Reads the current row without moving on; the caller must have had a successful next(). Use one
  // reader for one program only: over rows of two programs, the second program's lines would carry
  // the first one's ids.
  SubjectLineStore::Line read() {
    SubjectLineStore::Line l;
    if (!read_once_) {
      scope_.rule_year = r_.text(c_.rule_year);
      scope_.program_id = r_.text(c_.program_id);
      scope_.dep_id = r_.text(c_.dep_id);
      scope_.depyr_code = r_.text(c_.depyr_code);
      read_once_ = true;
    }
    l.rule_year = scope_.rule_year;
    l.program_id = scope_.program_id;
    l.dep_id = scope_.dep_id;
    l.depyr_code = scope_.depyr_code;
    l.rel_ident = r_.text(c_.rel_ident);
    l.subject_sysno = r_.text(c_.subject_sysno);
    l.subject_must_sele = r_.text(c_.subject_must_sele);
    l.subject_seq = r_.text(c_.subject_seq);
    l.subject_note = r_.text(c_.subject_note);
    l.subject_id = r_.text(c_.subject_id);
    l.subject_name = r_.text(c_.subject_name);
    l.subject_engname = r_.text(c_.subject_engname);
    l.subject_eptype = r_.text(c_.subject_eptype);
    // The credit is the one column taken as a number; the others stay texts.
    l.subject_credit = r_.number(c_.subject_credit);
    l.subj_dep = r_.text(c_.subj_dep);
    l.subj_ident = r_.text(c_.subj_ident);
    return l;
  }

 private:
  const RowReader& r_;
  const LineColumns c_;
  bool read_once_ = false;
  // Only its four scope and program fields are ever filled, from the first row read.
  SubjectLineStore::Line scope_;
};
}  // namespace

QList<SubjectLineStore::Line> SubjectLineStore::lines(const QString& program_id) {
  const QVariant program = integer_param(program_id);
  // Values are bound by position: those of the program uses table come first because its text
  // stands in the FROM part, then the three of the scope, then the program.
  RowReader rows =
      dm_.read_rows(DS::q_bs_det, lines_select,
                    program_uses_params(scope_, program) + (scope_.params() << program));
  QList<Line> result;
  LineReader reader(rows);
  while (rows.next()) result << reader.read();
  return result;
}


// Takes the highest ident as the newest line. MAX without grouping gives one row even when the
// program has no lines, with a null in it, so a row count would not tell the two cases apart.
QString SubjectLineStore::newest_line(const QString& program_id) {
  dm_.run_select(DS::q_abs_det,
                 "SELECT MAX(ident) AS str_ident FROM vesk_dbase.rule_program_relation "
                 "WHERE rule_year = ? AND program_id = ? AND dep_id = ?",
                 {integer_param(scope_.rule_year), integer_param(program_id), scope_.dep_id});
  return dm_.field_text(DS::q_abs_det, "str_ident");
}

std::optional<SubjectLineStore::Line> SubjectLineStore::line(const QString& rel_ident) {
  RowReader rows =
      dm_.read_rows(DS::q_abs_det, line_select,
                    program_uses_params(scope_) + (scope_.params() << integer_param(rel_ident)));
  // No row means that the line is gone or lies outside the working scope.
  if (!rows.next()) return std::nullopt;
  return LineReader(rows).read();
}

// Gives an empty text both for an empty id, without asking the database, and for an id that has no
// class row.
QString SubjectLineStore::department_short_name(const QString& dep_id) {
  if (dep_id.isEmpty()) return {};
  dm_.run_select(DS::q_tmp, "SELECT short_name FROM vesk_dbase.sub_class WHERE class_id = ?",
                 {dep_id});
  if (dm_.record_count(DS::q_tmp) == 0) return {};
  return trim_spaces(dm_.field_text(DS::q_tmp, "short_name"));
}

// True in two cases: the subject has prerequisites of its own in this program, or it is a
// prerequisite of some subject in any program of the scope. The second case deliberately has no
// program condition.
bool SubjectLineStore::prerequisites_refer_to(const QString& subject_sysno,
                                              const QString& program_id) {
  const QVariant sysno = integer_param(subject_sysno);
  // The parentheses around the OR matter: AND binds tighter, so without them the scope would limit
  // only the second case. The system number is bound twice, once for each case.
  dm_.run_select(DS::q_relation,
                 "SELECT 1 AS found FROM vesk_dbase.rule_subject_previous "
                 "WHERE ((subject_sysno = ? AND program_id = ?) OR pre_subject_sysno = ?) AND " +
                     Scope::condition + " LIMIT 1",
                 QVariantList{sysno, integer_param(program_id), sysno} + scope_.params());
  return dm_.record_count(DS::q_relation) > 0;
}

// Looks in the scope for a subject with the same name and the same credit; a subject that differs
// only in its credit is not a match. Of several matches the one with the lowest ident is taken, so
// repeated calls agree. An empty answer means there is none.
QString SubjectLineStore::find_subject(const Entry& entry) {
  dm_.run_select(DS::q1,
                 "SELECT a.subject_sysno FROM vesk_dbase.rule_subject a "
                 "JOIN academic.tbzt_depyear b ON a.depyr_code = b.depyr_code "
                 "JOIN academic.tbzt_depyear c ON b.parent = c.depyr_id "
                 "WHERE a.rule_year = ? AND a.dep_id = ? AND a.depyr_code = ? "
                 "AND a.subject_name = ? AND a.subject_credit = ? "
                 "AND (b.d_type = 'B' OR (b.d_type = 'G' AND c.d_type = 'B')) "
                 "ORDER BY a.ident LIMIT 1",
                 scope_.write_params() << entry.name << required_number(entry.credit, "學分數"));
  if (dm_.record_count(DS::q1) == 0) return {};
  return dm_.field_text(DS::q1, "subject_sysno");
}

// Tells whether the program already has a line for the subject. One row is enough to know, hence
// the LIMIT.
bool SubjectLineStore::line_exists(const QString& program_id, const QString& subject_sysno) {
  QVariantList params = scope_.write_params();
  // Appended after the scope's values because Scope::condition stands first in the SQL.
  params << required_program(program_id) << required_integer(subject_sysno, "科目系統號");
  dm_.run_select(DS::q2,
                 "SELECT 1 AS found FROM vesk_dbase.rule_program_relation WHERE " +
                     Scope::condition + " AND program_id = ? AND subject_sysno = ? LIMIT 1",
                 params);
  return dm_.record_count(DS::q2) > 0;
}

namespace {
// The next sequence number (the program's largest + 10) is taken in the insert
// itself, so two users adding at once cannot read the same largest.
const QString insert_line_sql = QStringLiteral(
    "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, program_id, "
    "subject_sysno, subject_must_sele, subject_note, subject_seq, create_date, update_date) "
    "SELECT CAST(? AS integer), CAST(? AS text), CAST(? AS text), CAST(? AS integer), "
    "CAST(? AS integer), CAST(? AS text), CAST(? AS text), COALESCE(MAX(subject_seq), 0) + 10, "
    "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP FROM vesk_dbase.rule_program_relation "
    "WHERE rule_year = ? AND dep_id = ? AND depyr_code = ? AND program_id = ? RETURNING ident");
}  // namespace

// Every save that touches lines and subjects locks in one order: the program
// (when adding), then the subject, then the line.
void SubjectLineStore::lock_program(Transaction& t, qlonglong program) {
  // Adds to one program wait for each other, and for a deletion of the program.
  if (t.select_value("SELECT program_id FROM vesk_dbase.rule_program_basic WHERE program_id = ?" +
                         dm_.row_lock(),
                     {program})
          .isNull())
    throw DbError("此課程課群已不存在，未存檔；請重新取出資料!!");
}

// Locks the subject's row until the transaction ends and tells whether the row exists. Shared
// locks let several users add lines for one subject at the same time; change() and delete_line()
// ask for the exclusive one.
bool SubjectLineStore::lock_subject(Transaction& t, const QVariant& sysno, bool shared) {
  return !t.select_value(
               "SELECT subject_sysno FROM vesk_dbase.rule_subject "
               "WHERE subject_sysno = ?" +
                   dm_.row_lock(shared),
               {sysno})
              .isNull();
}

// Works inside the caller's transaction, after the caller has locked the program.
qint64 SubjectLineStore::insert_line(Transaction& t, qlonglong program, qlonglong sysno,
                                     const Entry& entry) {
  const QVariantList scope = scope_.write_params();
  // The scope and program are bound twice: first as values of the new row, then as the condition
  // under which MAX looks for the largest number. That makes 7 + 4 values for 11 placeholders.
  // With a largest number of 30 the line gets 40; in a program without lines MAX is null, COALESCE
  // makes it 0 and the line gets 10.
  const QVariant ident =
      t.select_value(insert_line_sql, scope + QVariantList{program, sysno, entry.must, entry.note} +
                                          scope + QVariantList{program});
  if (ident.isNull()) throw DbError("新增的科目明細沒有傳回流水號");
  return ident.toLongLong();
}

// Adds a line for a subject that is already stored and returns the line's ident. Of the entry only
// the must and note values are used; the subject's own fields are left as stored.
qint64 SubjectLineStore::add_line(const QString& program_id, const QString& subject_sysno,
                                  const Entry& entry) {
  const qlonglong program = required_program(program_id);
  const qlonglong sysno = required_integer(subject_sysno, "科目系統號");
  qint64 rel_ident = 0;
  dm_.run_transaction([&](Transaction& t) {
    lock_program(t, program);
    // The subject stays while the line joins it: its deletion waits.
    if (!lock_subject(t, sysno, true)) throw DbError("此科目已被刪除，未存檔；請重新取出資料!!");
    rel_ident = insert_line(t, program, sysno, entry);
  });
  return rel_ident;
}

// Stores a new subject and its first line together, so a failure of either leaves neither behind.
// Returns the ident of the line, not of the subject.
qint64 SubjectLineStore::add_subject_and_line(const QString& program_id, const Entry& entry) {
  const qlonglong program = required_program(program_id);
  const QVariantList scope = scope_.write_params();
  // Relies on write_params() giving the rule year first; change() does the same.
  const qlonglong rule_year = scope.first().toLongLong();
  // Converted before the key is drawn, so a credit that is refused uses up no key.
  const double credit = required_number(entry.credit, "學分數");
  qint64 rel_ident = 0;
  // The key is committed on its own before the save: a rolled-back save only
  // leaves a gap, and the save's transaction holds no lock on the counter.
  const qint64 key =
      dm_.unique_key_for_year(key_series::subject.series, key_series::subject.kind, rule_year);
  dm_.run_transaction([&](Transaction& t) {
    lock_program(t, program);
    // The year takes the high digits and the key the low ones. If the factor were 10000, year 112
    // and key 7 would give 1120007. Numbers of different years stay apart only while the key is
    // below the factor.
    const qlonglong sysno = rule_year * DataModule::year_factor + key;
    t.exec(
        "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
        "subject_id, subject_name, subject_engname, subject_credit, subject_eptype, create_date, "
        "update_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)",
        QVariantList{sysno} + scope +
            QVariantList{entry.code, entry.name, entry.engname, credit, entry.eptype},
        RowCheck::exactly_one);
    rel_ident = insert_line(t, program, sysno, entry);
  });
  return rel_ident;
}

// Updates the line and then, as `write` says, nothing of the subject, all its fields, or all but
// its code. A subject's fields are shared by every line with its system number, so changing them
// shows in other programs too.
void SubjectLineStore::change(const QString& program_id, const QString& rel_ident,
                              const QString& subject_sysno, const QString& subj_ident,
                              SubjectWrite write, const Entry& entry) {
  const qlonglong program = required_program(program_id);
  const qlonglong rel = required_integer(rel_ident, "科目明細流水號");
  const QVariantList scope = scope_.write_params();
  // The line and its subject change together: a refused subject value must not
  // leave the line changed alone.
  dm_.run_transaction([&](Transaction& t) {
    // The result is not tested here, because the line's update just below decides first whether
    // there is anything to change.
    lock_subject(t, integer_param(subject_sysno), false);
    const qint64 changed = t.exec(
        "UPDATE vesk_dbase.rule_program_relation SET subject_must_sele = ?, subject_note = ?, "
        "update_date = CURRENT_TIMESTAMP WHERE program_id = ? AND ident = ? AND " +
            Scope::condition,
        QVariantList{entry.must, entry.note, program, rel} + scope);
    // Checked first: the line was removed meanwhile, or the chooser now names
    // another program (whose emptied editor holds no subject to read).
    if (changed != 1) throw DbError("所選課程中已無此科目明細，無法修改，請重新取出資料!!");
    // Leaves only the lambda: the line's own change is kept and the subject's values are not even
    // converted.
    if (write == SubjectWrite::nothing) return;
    const double credit = required_number(entry.credit, "學分數");
    const qlonglong sysno = required_integer(subject_sysno, "科目系統號");
    const qlonglong ident = required_integer(subj_ident, "科目流水號");
    // This form also writes the subject's code and is tied to the rule year but not to the
    // department, so it reaches a subject of another department.
    if (write == SubjectWrite::everything) {
      t.exec(
          "UPDATE vesk_dbase.rule_subject SET subject_name = ?, subject_id = ?, "
          "subject_engname = ?, subject_credit = ?, subject_eptype = ?, "
          "update_date = CURRENT_TIMESTAMP WHERE subject_sysno = ? AND rule_year = ? "
          "AND ident = ?",
          {entry.name, entry.code, entry.engname, credit, entry.eptype, sysno, scope.first(),
           ident});
    } else {
      // Leaves subject_id untouched and matches only a subject that belongs to the working scope.
      t.exec(
          "UPDATE vesk_dbase.rule_subject SET subject_name = ?, subject_engname = ?, "
          "subject_credit = ?, subject_eptype = ?, update_date = CURRENT_TIMESTAMP "
          "WHERE subject_sysno = ? AND ident = ? AND " +
              Scope::condition,
          QVariantList{entry.name, entry.engname, credit, entry.eptype, sysno, ident} + scope);
    }
  });
}

// Deletes the line and, if allowed and nothing else uses it, the subject as well. The order
// counts: lock, refuse group members, count the uses, delete the line, then delete the subject.
void SubjectLineStore::delete_line(const QString& program_id, const QString& subject_sysno,
                                   const QString& rel_ident, const QString& subj_ident,
                                   bool may_delete_subject) {
  const qlonglong program = required_program(program_id);
  const qlonglong sysno = required_integer(subject_sysno, "科目系統號");
  const qlonglong rel = required_integer(rel_ident, "科目明細流水號");
  dm_.run_transaction([&](Transaction& t) {
    // With the subject locked no line can join it meanwhile, so the uses
    // counted here are the uses at the moment of the deletion.
    lock_subject(t, sysno, false);
    // A member of a choose-M-of-N group stays until it is taken out of the group:
    // its row would linger there, unseen and counted nowhere.
    if (!t.select_value(
             "SELECT d.subject_selmas_id FROM vesk_dbase.rule_program_relation r "
             "JOIN vesk_dbase.rule_subject_selmas m ON m.rule_year = r.rule_year "
             "  AND m.dep_id = r.dep_id AND m.depyr_code = r.depyr_code "
             "  AND m.program_id = r.program_id "
             "JOIN vesk_dbase.rule_subject_seldet d ON d.subject_selmas_id = m.subject_selmas_id "
             "  AND d.subject_sysno = r.subject_sysno "
             "WHERE r.program_id = ? AND r.subject_sysno = ? AND r.ident = ?",
             {program, sysno, rel})
             .isNull())
      throw DbError(in_a_group_text);
    // Stays false when the caller may not delete the subject; then only the line goes.
    bool with_subject = false;
    if (may_delete_subject) {
      // Every line of the subject, in any year, department or program.
      dm_.run_select(DS::q1,
                     "SELECT r.dep_id AS rel_dep, r.subject_sysno AS rel_sysno, "
                     "s.dep_id AS subj_dep, s.subject_sysno AS subj_sysno "
                     "FROM vesk_dbase.rule_program_relation r "
                     "LEFT JOIN vesk_dbase.rule_subject s ON s.subject_sysno = r.subject_sysno "
                     "WHERE r.subject_sysno = ?",
                     {sysno});
      // Counted while the line still exists, so 1 means the line itself is the last use; with 2
      // the subject stays for the other line. The departments must also agree: a subject borrowed
      // from another department is kept even after its last line.
      with_subject = dm_.record_count(DS::q1) == 1 &&
                     dm_.field_text(DS::q1, "rel_dep") == dm_.field_text(DS::q1, "subj_dep");
    }
    // Removed meanwhile by another user: nothing was deleted, so nothing is
    // reported as deleted.
    if (t.exec("DELETE FROM vesk_dbase.rule_program_relation WHERE program_id = ? "
               "AND subject_sysno = ? AND ident = ?",
               {program, sysno, rel}) != 1)
      throw DbError("此科目明細已不存在，請重新取出資料!!");
    // The subject's ident is converted only here, so a deletion of the line alone does not depend
    // on it.
    if (with_subject)
      t.exec("DELETE FROM vesk_dbase.rule_subject WHERE subject_sysno = ? AND ident = ?",
             {sysno, required_integer(subj_ident, "科目流水號")}, RowCheck::exactly_one);
  });
}
