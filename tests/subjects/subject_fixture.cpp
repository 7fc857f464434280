/*
 * Puts a client on a working scope, fills its program chooser, writes rule rows for the
 * subject-line tests and reads the grid back. The rows go straight to the database through
 * TestDatabase, so they must be written before the read that is to see them. sign_in has to come
 * before fill_programs, which takes year, department and class code from the client's session.
 */
#include "subject_fixture.h"

#include <QComboBox>
#include <QtTest>

#include "mainform/client.h"
#include "subjects/subject_line_screen.h"
#include "support/test_database.h"
#include "ui/grid.h"

namespace fixture {

void sign_in(Client& client, const QString& account, const QString& rule_year,
             const QString& dep_id, const QString& depyr_code) {
  enter_scope(client, account, {rule_year, dep_id, depyr_code});
}

// Replaces whatever the shared q_tmp dataset held. The items read like "1150000001:教育基礎課程", the
// whole text a test has to type to choose one. An empty session year becomes 0 through toInt(),
// which selects by year 0 instead of failing.
void fill_programs(Client& client) {
  QComboBox* combo = ui(*ui(client.f_mirado).subject_lines).cmb_program_id;
  combo->clear();
  DataModule& dm = client.dm;
  dm.run_select(DatasetName::q_tmp,
                "SELECT program_id, program_name FROM vesk_dbase.rule_program_basic "
                "WHERE rule_year = ? AND dep_id = ? AND depyr_code = ? ORDER BY program_seq",
                {client.session.cur_rule_year.toInt(), client.session.cur_dep_id,
                 client.session.cur_depyr_code});
  // The end is tested before the first item is read, so a scope without programs leaves the
  // chooser empty.
  for (dm.first_row(DatasetName::q_tmp); !dm.at_end(DatasetName::q_tmp);
       dm.next_row(DatasetName::q_tmp))
    combo->addItem(dm.field_text(DatasetName::q_tmp, "program_id") + ":" +
                   dm.field_text(DatasetName::q_tmp, "program_name"));
}

// Must/select and credit are fixed at 必 and 8; seq decides the program's place in the chooser.
void add_program(TestDatabase& db, int rule_year, const QString& dep_id, const QString& depyr_code,
                 qlonglong program_id, int seq, const QString& name) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
      "program_seq, program_name, program_must_sele, program_credit) "
      "VALUES (?, ?, ?, ?, ?, ?, '必', 8)",
      {rule_year, dep_id, depyr_code, program_id, seq, name});
}

void add_subject(TestDatabase& db, qlonglong sysno, int rule_year, const QString& dep_id,
                 const QString& depyr_code, const QString& code, const QString& name,
                 const QString& engname, double credit, const QString& eptype) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_subject (subject_sysno, rule_year, dep_id, depyr_code, "
      "subject_id, subject_name, subject_engname, subject_credit, subject_eptype) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {sysno, rule_year, dep_id, depyr_code, code, name, engname, credit, eptype});
}

// The ident comes from the database through RETURNING. It tells lines apart where the subject
// number cannot, as when two departments list the same subject of one program.
qlonglong add_line(TestDatabase& db, int rule_year, const QString& dep_id,
                   const QString& depyr_code, qlonglong program_id, qlonglong sysno,
                   const QString& must, int seq, const QString& note) {
  return db
      .value(
          "INSERT INTO vesk_dbase.rule_program_relation (rule_year, dep_id, depyr_code, "
          "program_id, subject_sysno, subject_must_sele, subject_seq, subject_note) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING ident",
          {rule_year, dep_id, depyr_code, program_id, sysno, must, seq, note})
      .toLongLong();
}

// Neither the type nor the required subject is checked here, which lets a test store a type such
// as "?" or a subject number that has no row.
void add_pre(TestDatabase& db, int rule_year, const QString& dep_id, const QString& depyr_code,
             qlonglong program_id, qlonglong sysno, const QString& type, qlonglong pre_sysno) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_subject_previous (rule_year, dep_id, depyr_code, "
      "program_id, subject_sysno, pre_type, pre_subject_sysno) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {rule_year, dep_id, depyr_code, program_id, sysno, type, pre_sysno});
}

// Column 10 holds the relation ident. Row 0 is the header, so the search starts at 1 and a result
// of 0 cannot occur.
int grid_row_of(SubjectLineScreen& s, const QString& rel_ident) {
  for (int row = 1; row < ui(s).adg_bs_det->row_count(); ++row)
    if (ui(s).adg_bs_det->cell(10, row) == rel_ident) return row;
  return -1;
}

// A program without lines still shows one blank data row, so its result is a list with one empty
// text, not an empty list.
QStringList grid_column(SubjectLineScreen& s, int col) {
  QStringList texts;
  for (int row = 1; row < ui(s).adg_bs_det->row_count(); ++row)
    texts << ui(s).adg_bs_det->cell(col, row);
  return texts;
}

}  // namespace fixture
