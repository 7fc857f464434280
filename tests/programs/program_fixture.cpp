/*
 * Puts a client into one scope, reloads its program tab and rule header as a fetch does, and
 * inserts program rows directly, so that a test can choose ids and sequences itself.
 */
#include "program_fixture.h"

#include <QtTest>

#include "programs/program_screen.h"
#include "programs/rule_header_screen.h"

ProgramFixture::ProgramFixture(const QString& depyr_code, const QString& year,
                               const QString& dep_id) {
  enter_scope("curric", {year, dep_id, depyr_code});
}

void ProgramFixture::fetch() {
  ProgramScreen& programs = *ui(client.f_mirado).programs;
  programs.load_program_list();
  programs.clear_program_editor();
  programs.show_program(programs.load_newest_program_id());
  ui(client.f_mirado).rule_header->show_rule_header();
}

void ProgramFixture::add_program(qint64 program_id, int seq, const QString& name,
                                 const QString& must_sele) {
  const SessionState& s = client.session;
  // The scope columns come from the session, so the row lands in the scope the client is working
  // in.
  db.exec(
      "INSERT INTO vesk_dbase.rule_program_basic (rule_year, dep_id, depyr_code, program_id, "
      "program_seq, program_name, program_must_sele, program_note) VALUES (?, ?, ?, ?, ?, ?, ?, "
      "'')",
      {s.cur_rule_year.toInt(), s.cur_dep_id, s.cur_depyr_code, program_id, seq, name, must_sele});
}
