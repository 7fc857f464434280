#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "mainform/client.h"
#include "subjects/subject_line_screen.h"
#include "support/screen_fixture.h"
#include "support/test_database.h"

// Building blocks of the subject-line tests: a signed-in client on a scope and
// fixture rows written as the administrator.
namespace fixture {
inline const QString curric = QStringLiteral("curric");
inline const QString deptuser = QStringLiteral("deptuser");

// Signs in as one of the demo accounts and sets the working scope.
void sign_in(Client& client, const QString& account, const QString& rule_year,
             const QString& dep_id, const QString& depyr_code);
// Fills the chooser as the program screen does: "id:name" in program order.
void fill_programs(Client& client);
// Puts the program's item into the chooser and runs the change handler.
void choose(SubjectLineScreen& s, qlonglong program_id);

void add_program(TestDatabase& db, int rule_year, const QString& dep_id, const QString& depyr_code,
                 qlonglong program_id, int seq, const QString& name);
void add_subject(TestDatabase& db, qlonglong sysno, int rule_year, const QString& dep_id,
                 const QString& depyr_code, const QString& code, const QString& name,
                 const QString& engname, double credit, const QString& eptype);
// Returns the new line's ident.
qlonglong add_line(TestDatabase& db, int rule_year, const QString& dep_id,
                   const QString& depyr_code, qlonglong program_id, qlonglong sysno,
                   const QString& must, int seq, const QString& note = {});
void add_pre(TestDatabase& db, int rule_year, const QString& dep_id, const QString& depyr_code,
             qlonglong program_id, qlonglong sysno, const QString& type, qlonglong pre_sysno);

// A demo database and a client built as start-up builds it, with the subject-line page.
struct Env : ScreenFixture {
  explicit Env(TestDatabase::Content content = TestDatabase::Content::demo)
      : ScreenFixture(content) {}
  SubjectLineScreen& s = *ui(client.f_mirado).subject_lines;
  // Signs in, sets the scope and fills the chooser.
  void open(const QString& account, const QString& rule_year, const QString& dep_id,
            const QString& depyr_code) {
    fixture::sign_in(client, account, rule_year, dep_id, depyr_code);
    fill_programs(client);
  }
};

// Row of the grid whose relation ident is `rel_ident`; -1 when not shown.
int grid_row_of(SubjectLineScreen& s, const QString& rel_ident);
// Texts of one grid column, data rows only.
QStringList grid_column(SubjectLineScreen& s, int col);
}  // namespace fixture
