#include "prerequisites/pre_name_builder.h"

#include "datamodule/data_module.h"
#include "datamodule/params.h"
#include "schema/program_uses.h"
#include "schema/schema_names.h"

namespace {
// The stored rows of the program's lines (of one line with `one_line`) with
// their required subjects' names, for every user of the program in the year,
// as long as the scope itself has prerequisite rows for the program or a
// college use of it. Both checks read the scope's rows only, once per statement.
QString stored_rows(bool one_line) {
  return QStringLiteral(
             "JOIN (SELECT dpre.ident AS pre_seq, dpre.rule_year, dpre.program_id, "
             "             dpre.subject_sysno, dpre.pre_type, dpre.pre_subject_sysno, "
             "             sb2.subject_name AS pre_subject_name "
             "      FROM vesk_dbase.rule_subject_previous dpre "
             "      JOIN vesk_dbase.rule_subject sb2 ON sb2.rule_year = dpre.rule_year "
             "        AND sb2.subject_sysno = dpre.pre_subject_sysno "
             "      WHERE (EXISTS (SELECT 1 FROM vesk_dbase.rule_subject_previous "
             "                     WHERE rule_year = ? AND dep_id = ? AND depyr_code = ? "
             "                       AND program_id = ?) "
             "             OR EXISTS (SELECT 1 FROM vesk_dbase.rule_college_use "
             "                        WHERE rule_year = ? AND class_id = ? AND depyr_code = ? "
             "                          AND program_id = ?)) "
             "        AND sb2.subject_name IS NOT NULL "
             "        AND dpre.rule_year = ? AND dpre.program_id = ?") +
         (one_line ? QStringLiteral(" AND dpre.subject_sysno = ?") : QString()) +
         QStringLiteral(") f ");
}

// The program's uses in the scope (one row per use, as many as the scope has)
// with the program's name, and the stored rows: for one line only while the
// scope has that line; for the whole program keyed by the line's subject.
// Either way, no statement reads beyond the year and the program.
const QString uses_and_name =
    QStringLiteral(
        "SELECT f.subject_sysno, b.program_name, f.pre_subject_sysno, f.pre_type, "
        "f.pre_subject_name, f.pre_seq FROM ") +
    program_uses_table(true) +
    // a holds the one program: naming it reads b by its key whatever the plan.
    "LEFT JOIN vesk_dbase.rule_program_basic b ON b.program_id = ? "
    "  AND b.rule_year = a.rule_year AND b.dep_id = a.dep_id "
    "  AND b.depyr_code = a.depyr_code ";

// Within one type the stored row order (pre_seq) keeps the text stable, and the
// same for a line whether it is read alone or with its whole program.
const QString one_line = uses_and_name +
                         "JOIN vesk_dbase.rule_program_relation c ON c.program_id = a.program_id "
                         "  AND c.dep_id = a.dep_id AND c.rule_year = a.rule_year "
                         "  AND c.depyr_code = a.depyr_code AND c.subject_sysno = ? " +
                         stored_rows(true) +
                         "ON f.rule_year = c.rule_year AND f.program_id = c.program_id "
                         "  AND f.subject_sysno = c.subject_sysno ORDER BY f.pre_type, f.pre_seq";
const QString whole_program = uses_and_name + stored_rows(false) +
                              "ON f.rule_year = a.rule_year AND f.program_id = a.program_id "
                              "ORDER BY f.subject_sysno, f.pre_type, f.pre_seq";

QString entry(const Dataset& ds) {
  return "[" + ds.field_text("program_name") + "]" + ds.field_text("pre_subject_sysno") + ":" +
         ds.field_text("pre_subject_name");
}

// Adds the current row to its line's parts; the text is made when the line is complete.
void add_row(const Dataset& ds, PreNames& names, QString& pre_part, QString& background_part) {
  const QString name = ds.field_text("pre_subject_name");
  if (ds.field_text("pre_type") == codes::prerequisite) {
    names.pre << entry(ds);
    pre_part += QString(codes::prerequisite) + name + "/";
  } else {
    names.background << entry(ds);
    background_part += QString(codes::background) + name + "/";
  }
}

void finish(PreNames& names, const QString& pre_part, const QString& background_part) {
  names.text = pre_part + background_part;
  names.text.chop(1);  // the final "/"
}

// The scope's uses of the program; the scope's checks in f take the same values.
QVariantList scope_params(const QString& rule_year, const QString& dep_id,
                          const QString& depyr_code, const QString& program_id) {
  return program_uses_params(integer_param(rule_year), dep_id, depyr_code,
                             integer_param(program_id));
}
}  // namespace

PreNames PreNameBuilder::build(const QString& rule_year, const QString& dep_id,
                               const QString& depyr_code, const QString& program_id,
                               const QString& subject_sysno) {
  const QVariantList scope = scope_params(rule_year, dep_id, depyr_code, program_id);
  const QVariant sysno = integer_param(subject_sysno);
  const QVariant program = integer_param(program_id);
  const QVariantList params =
      scope + QVariantList{program, sysno} + scope +
      QVariantList{integer_param(rule_year), integer_param(program_id), sysno};
  dm_.run_select(DatasetName::q_tmp1, one_line, params);
  Dataset& ds = dm_.dataset(DatasetName::q_tmp1);
  PreNames names;
  QString pre_part, background_part;
  for (ds.first_row(); !ds.at_end(); ds.next_row()) add_row(ds, names, pre_part, background_part);
  finish(names, pre_part, background_part);
  return names;
}

QHash<QString, PreNames> PreNameBuilder::build_program(const QString& rule_year,
                                                       const QString& dep_id,
                                                       const QString& depyr_code,
                                                       const QString& program_id) {
  const QVariantList scope = scope_params(rule_year, dep_id, depyr_code, program_id);
  dm_.run_select(DatasetName::q_tmp1, whole_program,
                 scope + QVariantList{integer_param(program_id)} + scope +
                     QVariantList{integer_param(rule_year), integer_param(program_id)});
  Dataset& ds = dm_.dataset(DatasetName::q_tmp1);
  QHash<QString, PreNames> lines;
  QHash<QString, std::pair<QString, QString>> parts;
  for (ds.first_row(); !ds.at_end(); ds.next_row()) {
    const QString sysno = ds.field_text("subject_sysno");
    auto& [pre_part, background_part] = parts[sysno];
    add_row(ds, lines[sysno], pre_part, background_part);
  }
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    const auto& [pre_part, background_part] = parts[it.key()];
    finish(it.value(), pre_part, background_part);
  }
  return lines;
}
