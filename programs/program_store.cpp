/*
 * Runs the SQL for a scope's programs. Values travel as ? parameters whose order must follow the
 * text, and Scope::condition limits the statements to the scope, except for the search for uses,
 * which looks across scopes. Selects fill a named dataset and the rows are copied out at once,
 * because the next select on that dataset replaces them. Adding and deleting run in a transaction
 * since they depend on other rows; a change is one UPDATE.
 */
#include "programs/program_store.h"

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/params.h"
#include "datamodule/transaction.h"
#include "schema/schema_names.h"

using D = DatasetName;

namespace {
// Ends in an open WHERE, so a condition has to follow directly. The column names must match those
// that row_of reads.
const QString columns = QStringLiteral(
    "program_seq, program_id, program_name, program_must_sele, program_note "
    "FROM vesk_dbase.rule_program_basic WHERE ");

// Reads the dataset's current row. The values fill ProgramRow by position, so their order must
// stay that of its members.
ProgramRow row_of(const DataModule& dm, D ds) {
  return {dm.field_text(ds, "program_seq"), dm.field_text(ds, "program_id"),
          dm.field_text(ds, "program_name"), dm.field_text(ds, "program_must_sele"),
          dm.field_text(ds, "program_note")};
}
}  // namespace

// The id settles the order of programs that share a sequence number, so the list does not change
// between reads.
QList<ProgramRow> ProgramStore::list(const Scope& scope) {
  dm_.run_select(D::q_program,
                 "SELECT " + columns + Scope::condition + " ORDER BY program_seq, program_id",
                 scope.params());
  QList<ProgramRow> rows;
  for (dm_.first_row(D::q_program); !dm_.at_end(D::q_program); dm_.next_row(D::q_program))
    rows << row_of(dm_, D::q_program);
  return rows;
}

// MAX over no rows still returns one row, holding NULL, so there is no missing row to handle here.
QString ProgramStore::newest_program_id(const Scope& scope) {
  dm_.run_select(D::q_aprogram,
                 "SELECT MAX(program_id) AS str_program_id FROM vesk_dbase.rule_program_basic "
                 "WHERE " +
                     Scope::condition,
                 scope.params());
  return dm_.field_text(D::q_aprogram, "str_program_id");
}

// The id is appended last because its ? stands after those of Scope::condition. A program of
// another scope is not found even when its id exists.
std::optional<ProgramRow> ProgramStore::find(const Scope& scope, const QString& program_id) {
  dm_.run_select(
      D::q_aprogram,
      "SELECT " + columns + Scope::condition + " AND program_id = ? ORDER BY program_seq",
      scope.params() << integer_param(program_id));
  if (dm_.record_count(D::q_aprogram) == 0) return std::nullopt;
  return row_of(dm_, D::q_aprogram);
}

// Has no scope condition on purpose: a row of another scope keeps the program just as well. The
// tables are tried in order and the first hit decides, so a program with both lines and
// prerequisites reports lines.
ProgramStore::Use ProgramStore::first_use(const QString& program_id) {
  const struct {
    const char* table;
    Use use;
  } uses[] = {{"vesk_dbase.rule_program_relation", Use::lines},
              {"vesk_dbase.rule_program_seldet", Use::group_details},
              {"vesk_dbase.rule_subject_previous", Use::prerequisites}};
  for (const auto& u : uses) {
    dm_.run_select(D::q_relation,
                   // Whether there is a row, not what it holds.
                   QString("SELECT 1 AS found FROM %1 WHERE program_id = ? LIMIT 1").arg(u.table),
                   {integer_param(program_id)});
    if (dm_.record_count(D::q_relation) > 0) return u.use;
  }
  return Use::none;
}

// Each inner select carries year, department and code so that Scope::condition can be applied to
// the combined rows from outside. DISTINCT is needed because one code may occur under several
// years or departments. The parameters are the id three times, then the scope's.
QStringList ProgramStore::other_users(const Scope& scope, const QString& program_id) {
  const QVariant program = integer_param(program_id);
  dm_.run_select(D::q_relation,
                 "SELECT DISTINCT depyr_code FROM ("
                 "SELECT rule_year, dep_id, depyr_code FROM vesk_dbase.rule_program_relation "
                 "WHERE program_id = ? UNION "
                 "SELECT rule_year, dep_id, depyr_code FROM vesk_dbase.rule_program_seldet "
                 "WHERE program_id = ? UNION "
                 "SELECT rule_year, dep_id, depyr_code FROM vesk_dbase.rule_subject_previous "
                 "WHERE program_id = ?) x WHERE NOT (" +
                     Scope::condition + ") ORDER BY depyr_code",
                 QVariantList{program, program, program} + scope.params());
  QStringList codes;
  for (dm_.first_row(D::q_relation); !dm_.at_end(D::q_relation); dm_.next_row(D::q_relation))
    codes << dm_.field_text(D::q_relation, "depyr_code");
  return codes;
}

void ProgramStore::add(const Scope& scope, const Fields& fields) {
  // Holds year, department and code in the order of the insert's columns. It serves three times:
  // in the lock's key, as inserted values and for the condition.
  const QVariantList where = scope.write_params();
  const qint64 year = scope.year_to_write();
  // The key is committed on its own before the save: a rolled-back save only
  // leaves a gap, and the save's transaction holds no lock on the counter.
  const qint64 key =
      dm_.unique_key_for_year(key_series::program.series, key_series::program.kind, year);
  // The year forms the leading part of the id. As long as the key stays below year_factor, ids of
  // different years cannot meet and a later year gives larger ids.
  const qint64 program_id = year * DataModule::year_factor + key;
  // The sequence (the scope's largest + 10) is taken in the insert itself.
  dm_.run_transaction([&](Transaction& t) {
    // Adds to one scope wait for each other: each reads the largest sequence
    // number only after the one before has committed.
    if (const QString lock = dm_.numbering_lock(); !lock.isEmpty())
      t.select_value(lock,
                     {key_series::program.series,
                      where[0].toString() + '/' + where[1].toString() + '/' + where[2].toString()});
    // An aggregate without GROUP BY yields exactly one row even for an empty scope. The first
    // program therefore gets 0 + 10 = 10, and one added after a largest sequence of 30 gets 40.
    // The gaps of ten leave room between neighbours.
    t.exec(
        "INSERT INTO vesk_dbase.rule_program_basic (program_id, rule_year, dep_id, depyr_code, "
        "program_must_sele, program_name, program_note, program_seq, create_date, update_date) "
        "SELECT CAST(? AS integer), CAST(? AS integer), CAST(? AS text), CAST(? AS text), "
        "CAST(? AS text), CAST(? AS text), CAST(? AS text), COALESCE(MAX(program_seq), 0) + 10, "
        "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP FROM vesk_dbase.rule_program_basic WHERE " +
            Scope::condition,
        QVariantList{program_id} + where +
            QVariantList{fields.must_sele, fields.name, fields.note} + where,
        RowCheck::exactly_one);
  });
}

void ProgramStore::change(const Scope& scope, const QString& program_id, const Fields& fields) {
  dm_.run_exec(D::q_tmp,
               "UPDATE vesk_dbase.rule_program_basic SET program_must_sele = ?, program_name = ?, "
               "program_note = ? WHERE " +
                   Scope::condition + " AND program_id = ?",
               QVariantList{fields.must_sele, fields.name, fields.note} + scope.params() +
                   QVariantList{integer_param(program_id)});
  // No row matches when the program was deleted or belongs to another scope; either way the user
  // must load the data again.
  if (dm_.rows_affected(D::q_tmp) == 0)
    throw DbError("『" + program_id + "』已不存在，無法修改，請重新取出資料!!");
}

ProgramStore::Use ProgramStore::remove(const Scope& scope, const QString& program_id,
                                       const QString& program_name) {
  // Set inside the transaction's function and returned after it: the early return there leaves
  // only that function, not remove.
  Use use = Use::none;
  dm_.run_transaction([&](Transaction& t) {
    // Locked first, as adding a line locks it: an addition under way ends
    // before the uses are looked at, and a later one waits for the deletion.
    t.select_value("SELECT program_id FROM vesk_dbase.rule_program_basic WHERE program_id = ?" +
                       dm_.row_lock(),
                   {integer_param(program_id)});
    use = first_use(program_id);
    if (use != Use::none) return;
    // The uses are checked in the deletion too: it deletes nothing while any exists.
    const qint64 deleted = t.exec(
        "DELETE FROM vesk_dbase.rule_program_basic WHERE program_id = ? AND " + Scope::condition +
            " AND NOT EXISTS (SELECT 1 FROM vesk_dbase.rule_program_relation r "
            "WHERE r.program_id = rule_program_basic.program_id) "
            "AND NOT EXISTS (SELECT 1 FROM vesk_dbase.rule_program_seldet g "
            "WHERE g.program_id = rule_program_basic.program_id) "
            "AND NOT EXISTS (SELECT 1 FROM vesk_dbase.rule_subject_previous p "
            "WHERE p.program_id = rule_program_basic.program_id)",
        QVariantList{integer_param(program_id)} + scope.params());
    // Nothing deleted means that a use has appeared or that the program is gone. Looking for a use
    // again tells the two apart: a use is returned, and a missing program raises the error.
    if (deleted == 0) {
      use = first_use(program_id);
      if (use == Use::none) throw DbError("『" + program_name + "』已不存在，請重新取出資料!!");
    }
  });
  return use;
}
