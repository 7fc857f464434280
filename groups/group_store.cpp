/*
 * Reads and writes the choose-M-of-N groups of a scope: one row per group in rule_subject_selmas
 * and its member rows in rule_subject_seldet. Members pass in and out as text entries that start
 * with the subject's system number and a colon; the saves take that number back out of the text.
 * Reads run a select on a dataset of the data module and copy the result out before returning,
 * because several methods reuse the same dataset and replace its rows. Adding, changing and
 * removing a group each run in one transaction, while a single member is deleted by a statement of
 * its own.
 */
#include "groups/group_store.h"

#include "datamodule/data_module.h"
#include "datamodule/dataset.h"
#include "datamodule/params.h"
#include "datamodule/transaction.h"
#include "datamodule/trim_spaces.h"
#include "schema/program_uses.h"
#include "schema/schema_names.h"

using D = DatasetName;

namespace {
// The scope condition on the group table, alias a or b.
QString scope_of(const QString& alias) {
  // arg() fills all three %1 with the alias. The three placeholders come in the order year,
  // department, depyr_code, and the values of scope.params() must follow that order.
  return QString("%1.rule_year = ? AND %1.dep_id = ? AND %1.depyr_code = ?").arg(alias);
}

// Members are listed only while their subject is still a line of the group's
// program, in the order of the lines.
const QString members_select = QStringLiteral(
    "SELECT a.subject_sysno, e.subject_id, e.subject_name "
    "FROM vesk_dbase.rule_program_relation a "
    "JOIN vesk_dbase.rule_subject_selmas b ON b.rule_year = a.rule_year "
    "  AND b.dep_id = a.dep_id AND b.depyr_code = a.depyr_code AND b.program_id = a.program_id "
    "JOIN vesk_dbase.rule_subject_seldet c ON c.subject_sysno = a.subject_sysno "
    "  AND c.subject_selmas_id = b.subject_selmas_id "
    "LEFT JOIN vesk_dbase.rule_program_basic d ON d.rule_year = a.rule_year "
    "  AND d.dep_id = a.dep_id AND d.depyr_code = a.depyr_code AND d.program_id = a.program_id "
    "LEFT JOIN vesk_dbase.rule_subject e ON e.rule_year = a.rule_year "
    "  AND e.subject_sysno = a.subject_sysno "
    "WHERE b.rule_year = ? AND b.dep_id = ? AND b.depyr_code = ? AND b.subject_selmas_id = ? "
    "ORDER BY b.dep_id, d.program_seq, a.subject_seq, a.ident");

// Shared by add and change; the values are bound in the order group id, year, system number.
const QString member_insert = QStringLiteral(
    "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, subject_sysno, "
    "create_date, update_date) VALUES (?, ?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)");

// Turns the rows of a select that has just run into member entries, in the select's order. It
// moves the dataset's cursor to the end, and no rows give an empty list. The select must deliver
// subject_sysno, subject_name and subject_id, as those in find and candidates do.
QStringList entries_of(DataModule& dm, D ds) {
  QStringList entries;
  for (dm.first_row(ds); !dm.at_end(ds); dm.next_row(ds))
    entries << member_entry(dm.field_text(ds, "subject_sysno"), dm.field_text(ds, "subject_name"),
                            dm.field_text(ds, "subject_id"));
  return entries;
}

// System numbers of the entries that have one, in list order.
QStringList sysnos_of(const QStringList& members) {
  QStringList sysnos;
  // An entry without a colon carries no system number and is passed over, so no member row is
  // written for it.
  for (const QString& entry : members)
    if (entry.contains(':')) sysnos << entry_sysno(entry);
  return sysnos;
}

// The order n, m, least credit matches the placeholders of both the insert in add and the update
// in change. The credit may be typed in full-width digits, so these are converted before the text
// is read as a number.
QVariantList figures_params(const GroupFigures& f) {
  return {f.n, f.m, required_number(half_width_digits(f.least_credit), "至少需修習學分")};
}
}  // namespace

// Builds "sysno:name[code]": number 12, name Algebra and code MA1 give "12:Algebra[MA1]", and a
// code of blanks only gives "12:Algebra". The number must stay in front of the first colon, since
// entry_sysno reads it from there.
QString member_entry(const QString& sysno, const QString& name, const QString& code) {
  QString entry = sysno + ":" + name;
  if (!trim_spaces(code).isEmpty()) entry += "[" + code + "]";
  return entry;
}

// Only the first colon counts, so a name may contain colons itself: "12:A:B" gives "12". Text
// without a colon gives an empty string.
QString entry_sysno(const QString& entry) {
  const qsizetype colon = entry.indexOf(':');
  return colon < 0 ? QString() : entry.left(colon);
}

QString half_width_digits(const QString& text) {
  QString out = text;
  // U+FF10 to U+FF19 are the full-width digits 0 to 9, so d = 3 turns U+FF13 into '3'. Other
  // characters, a full-width decimal point among them, stay as they are.
  for (int d = 0; d <= 9; ++d) out.replace(QChar(0xFF10 + d), QChar('0' + d));
  return out;
}

QList<GroupRow> GroupStore::list(const Scope& scope) {
  // The inner join leaves out a group whose program has no rule_program_basic row in this scope;
  // find uses a left join and still returns such a group, without a program name.
  dm_.run_select(D::q_subjsel,
                 "SELECT a.subject_selmas_id, a.program_id, a.subject_n, a.subject_m, "
                 "a.least_credit, b.program_name FROM vesk_dbase.rule_subject_selmas a "
                 "JOIN vesk_dbase.rule_program_basic b ON b.rule_year = a.rule_year "
                 "  AND b.dep_id = a.dep_id AND b.depyr_code = a.depyr_code "
                 "  AND b.program_id = a.program_id WHERE " +
                     scope_of("a") + " ORDER BY b.program_seq, a.subject_selmas_id",
                 scope.params());
  QList<GroupRow> rows;
  for (dm_.first_row(D::q_subjsel); !dm_.at_end(D::q_subjsel); dm_.next_row(D::q_subjsel))
    rows << GroupRow{dm_.field_text(D::q_subjsel, "program_name"),
                     dm_.field_text(D::q_subjsel, "subject_n"),
                     dm_.field_text(D::q_subjsel, "subject_m"),
                     number_text(dm_.field_float(D::q_subjsel, "least_credit")),
                     dm_.field_text(D::q_subjsel, "subject_selmas_id"),
                     dm_.field_text(D::q_subjsel, "program_id")};
  return rows;
}

QString GroupStore::max_group_id(const Scope& scope) {
  // MAX without GROUP BY yields one row even when the scope has no groups, its value then being
  // null, so the field is read without a look at the record count.
  dm_.run_select(D::q_asubjsel,
                 "SELECT MAX(subject_selmas_id) AS str_subject_selmas_id "
                 "FROM vesk_dbase.rule_subject_selmas WHERE " +
                     Scope::condition,
                 scope.params());
  return dm_.field_text(D::q_asubjsel, "str_subject_selmas_id");
}

std::optional<GroupDetail> GroupStore::find(const Scope& scope, const QString& group_id) {
  // The group id comes fourth, after the scope's three values. Both selects below have their
  // placeholders in this order, so one list serves them both.
  const QVariantList where = scope.params() << integer_param(group_id);
  dm_.run_select(D::q_asubjsel,
                 "SELECT a.subject_selmas_id, a.program_id, a.subject_n, a.subject_m, "
                 "a.least_credit, b.program_name FROM vesk_dbase.rule_subject_selmas a "
                 "LEFT JOIN vesk_dbase.rule_program_basic b ON b.rule_year = a.rule_year "
                 "  AND b.dep_id = a.dep_id AND b.depyr_code = a.depyr_code "
                 "  AND b.program_id = a.program_id WHERE " +
                     scope_of("a") +
                     " AND a.subject_selmas_id = ? ORDER BY a.program_id, a.subject_selmas_id",
                 where);
  // Returns before the member select runs; an unknown id is thereby told apart from a group that
  // merely has no members to list.
  if (dm_.record_count(D::q_asubjsel) == 0) return std::nullopt;
  GroupDetail g{dm_.field_text(D::q_asubjsel, "subject_selmas_id"),
                dm_.field_text(D::q_asubjsel, "program_id"),
                dm_.field_text(D::q_asubjsel, "program_name"),
                dm_.field_text(D::q_asubjsel, "subject_n"),
                dm_.field_text(D::q_asubjsel, "subject_m"),
                dm_.field_text(D::q_asubjsel, "least_credit"),
                {}};
  dm_.run_select(D::q_tmp, members_select, where);
  g.members = entries_of(dm_, D::q_tmp);
  return g;
}

QStringList GroupStore::candidates(const Scope& scope, const QString& program_id) {
  // The WHERE conditions on b and c discard rows where those left joins found nothing, so only
  // real program lines remain. The join to d stays open: a line whose subject has no rule_subject
  // row still becomes a candidate, though without name or code.
  dm_.run_select(D::q_tmp,
                 "SELECT c.subject_sysno, d.subject_id, d.subject_name FROM " +
                     program_uses_table(true) +
                     "LEFT JOIN vesk_dbase.rule_program_basic b ON b.rule_year = a.rule_year "
                     "  AND b.program_id = a.program_id "
                     "LEFT JOIN vesk_dbase.rule_program_relation c ON c.rule_year = a.rule_year "
                     "  AND c.dep_id = a.dep_id AND c.depyr_code = a.depyr_code "
                     "  AND c.program_id = a.program_id "
                     "LEFT JOIN vesk_dbase.rule_subject d ON d.rule_year = c.rule_year "
                     "  AND d.subject_sysno = c.subject_sysno "
                     "LEFT JOIN vesk_dbase.sub_class e ON e.class_id = a.dep_id "
                     "WHERE b.rule_year = ? AND c.dep_id = ? AND c.depyr_code = ? "
                     "  AND c.program_id = ? "
                     "ORDER BY e.college, e.dep_level, a.dep_id, b.program_seq, c.subject_seq, "
                     "c.ident",
                 // The lines are the scope's own: its uses of the program are all a needs.
                 program_uses_params(scope, integer_param(program_id)) +
                     (scope.params() << integer_param(program_id)));
  return entries_of(dm_, D::q_tmp);
}

bool GroupStore::in_a_group(const Scope& scope, const QString& program_id, const QString& sysno) {
  // This replaces the rows that list left in q_subjsel. The match is on year, department and
  // program without depyr_code, so a group of the program under another depyr_code counts too.
  dm_.run_select(
      D::q_subjsel,
      "SELECT a.subject_selmas_id, b.subject_sysno FROM vesk_dbase.rule_subject_selmas a "
      "JOIN vesk_dbase.rule_subject_seldet b ON b.subject_selmas_id = a.subject_selmas_id "
      "WHERE a.rule_year = ? AND a.dep_id = ? AND a.program_id = ? "
      "  AND b.subject_sysno = ?",
      {integer_param(scope.rule_year), scope.dep_id, integer_param(program_id),
       integer_param(sysno)});
  return dm_.record_count(D::q_subjsel) > 0;
}

qlonglong GroupStore::add(const Scope& scope, const QString& program_id,
                          const GroupFigures& figures, const QStringList& members) {
  // Year, program and figures are converted before a key is drawn and the transaction begins.
  const qlonglong year = scope.year_to_write();
  const qlonglong program = required_integer(program_id, "學程代碼");
  const QVariantList values = figures_params(figures);
  // The key is committed on its own before the save: a rolled-back save only
  // leaves a gap, and the save's transaction holds no lock on the counter.
  const qlonglong group_id =
      year * DataModule::year_factor +
      dm_.unique_key_for_year(key_series::group.series, key_series::group.kind, year);
  dm_.run_transaction([&](Transaction& t) {
    // Eight placeholders take 1 + 3 + 1 + 3 values: the new id, the scope's year, department and
    // depyr_code, the program, then the three figures. The order must follow the column list.
    t.exec(
        "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
        "depyr_code, program_id, subject_n, subject_m, least_credit, create_date, update_date) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)",
        QVariantList{group_id} + scope.write_params() + QVariantList{program} + values,
        RowCheck::exactly_one);
    // No look for existing member rows is needed as in change, because the group id is new.
    for (const QString& sysno : sysnos_of(members))
      t.exec(member_insert, {group_id, year, integer_param(sysno)}, RowCheck::exactly_one);
  });
  return group_id;
}

// Updates the figures and adds members that are not stored yet. A member missing from the list is
// not deleted here; that is the work of remove_member. The program serves only to find the row and
// is not changed.
void GroupStore::change(const Scope& scope, const QString& program_id, const QString& group_id,
                        const GroupFigures& figures, const QStringList& members) {
  const qlonglong year = scope.year_to_write();
  const QVariant id = integer_param(group_id);
  const QVariantList values = figures_params(figures);
  dm_.run_transaction([&](Transaction& t) {
    t.exec(
        "UPDATE vesk_dbase.rule_subject_selmas SET subject_n = ?, subject_m = ?, "
        "least_credit = ?, update_date = CURRENT_TIMESTAMP WHERE " +
            Scope::condition + " AND program_id = ? AND subject_selmas_id = ?",
        values + scope.params() + QVariantList{integer_param(program_id), id},
        RowCheck::exactly_one);
    for (const QString& sysno : sysnos_of(members)) {
      const QVariant member = integer_param(sysno);
      // With 11 and 12 stored and 11, 12, 15 in the list, only 15 is inserted. The select runs
      // inside the transaction and so sees its earlier inserts: a number listed twice is stored
      // once.
      const QVariant stored = t.select_value(
          "SELECT subject_sysno FROM vesk_dbase.rule_subject_seldet "
          "WHERE subject_selmas_id = ? AND rule_year = ? AND subject_sysno = ?",
          {id, year, member});
      if (stored.isNull()) t.exec(member_insert, {id, year, member}, RowCheck::exactly_one);
    }
  });
}

bool GroupStore::remove(const Scope& scope, const QString& program_id, const QString& group_id) {
  const QVariant id = integer_param(group_id);
  Transaction t(dm_);  // rolled back on every early return
  // The group row goes first because only this statement checks scope and program; the member
  // delete below goes by group id alone. When no row matches, the method returns false and the
  // members stay.
  if (t.exec("DELETE FROM vesk_dbase.rule_subject_selmas WHERE " + Scope::condition +
                 " AND program_id = ? AND subject_selmas_id = ?",
             scope.params() << integer_param(program_id) << id) != 1)
    return false;
  // Every member row goes with its group, also those the editor no longer lists.
  t.exec("DELETE FROM vesk_dbase.rule_subject_seldet WHERE subject_selmas_id = ?", {id});
  t.commit();
  return true;
}

// Takes effect at once and apart from change, so a later save of the group is not needed for it.
// The number of deleted rows is not reported to the caller.
void GroupStore::remove_member(const QString& group_id, const QString& sysno) {
  dm_.run_exec(D::q_tmp,
               "DELETE FROM vesk_dbase.rule_subject_seldet WHERE subject_selmas_id = ? "
               "AND subject_sysno = ?",
               {integer_param(group_id), integer_param(sysno)});
}
