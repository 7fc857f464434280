#include "prerequisites/prerequisite_store.h"

#include <QSet>
#include <utility>

#include "datamodule/data_module.h"
#include "datamodule/params.h"
#include "datamodule/transaction.h"
#include "schema/program_uses.h"
#include "schema/schema_names.h"

namespace {
// Program uses (owners and classes using the program), their lines and the
// stored rows of each line repeated for every user of the program in the year.
const QString scope_select =
    QStringLiteral(
        "SELECT b.rule_year, a.dep_id, f.depyr_code, e.short_name, b.program_type_id, "
        "a.program_id, "
        "b.program_name, a.program_credit, b.general_id, b.program_seq, c.subject_sysno, "
        "d.subject_id, d.subject_name, c.subject_seq, d.subject_credit, b.program_must_sele, "
        "f.pre_subject_sysno, f.pre_type, f.pre_subject_name, f.pre_seq "
        "FROM ") +
    program_uses_table +
    QStringLiteral(
        "LEFT JOIN vesk_dbase.rule_program_basic b ON b.program_id = a.program_id "
        "  AND b.rule_year = a.rule_year AND b.dep_id = a.dep_id AND b.depyr_code = a.depyr_code "
        "LEFT JOIN vesk_dbase.rule_program_relation c ON c.program_id = a.program_id "
        "  AND c.dep_id = a.dep_id AND c.rule_year = a.rule_year AND c.depyr_code = a.depyr_code "
        "LEFT JOIN vesk_dbase.rule_subject d ON d.rule_year = c.rule_year "
        "  AND d.subject_sysno = c.subject_sysno "
        "LEFT JOIN vesk_dbase.sub_class e ON e.class_id = a.dep_id "
        "LEFT JOIN (SELECT rsp.ident AS pre_seq, rsp.rule_year, rsp.dep_id, rsp.depyr_code, "
        "                  rsp.program_id, rsp.subject_sysno, rsp.pre_type, rsp.pre_subject_sysno, "
        "                  sb2.subject_name AS pre_subject_name "
        "           FROM (SELECT dpre.ident, pre.rule_year, pre.dep_id, pre.depyr_code, "
        "                        pre.program_id, dpre.subject_sysno, dpre.pre_type, "
        "                        dpre.pre_subject_sysno "
        "                 FROM (SELECT rule_year, dep_id, depyr_code, program_id "
        "                       FROM vesk_dbase.rule_subject_previous "
        "                       UNION SELECT rule_year, class_id, depyr_code, program_id "
        "                       FROM vesk_dbase.rule_college_use) pre "
        "                 RIGHT JOIN vesk_dbase.rule_subject_previous dpre "
        "                   ON pre.rule_year = dpre.rule_year AND pre.program_id = dpre.program_id"
        "                ) rsp "
        "           JOIN vesk_dbase.rule_subject sb2 ON rsp.rule_year = sb2.rule_year "
        "             AND rsp.pre_subject_sysno = sb2.subject_sysno) f "
        "  ON f.rule_year = c.rule_year AND f.dep_id = c.dep_id AND f.depyr_code = c.depyr_code "
        "  AND f.program_id = c.program_id AND f.subject_sysno = c.subject_sysno "
        "WHERE f.pre_subject_name IS NOT NULL AND a.rule_year = ? AND a.dep_id = ? "
        "  AND a.depyr_code = ? ");
const QString pre_select = scope_select + "AND a.program_id = ? ";

// Within one type the stored row order (pre_seq) keeps the text stable, and the
// same for a line whether it is read alone or with its whole program.
const QString one_line = pre_select + "AND c.subject_sysno = ? ORDER BY f.pre_type, f.pre_seq";
const QString whole_program = pre_select + "ORDER BY c.subject_sysno, f.pre_type, f.pre_seq";
const QString whole_scope =
    scope_select + "ORDER BY a.program_id, c.subject_sysno, f.pre_type, f.pre_seq";

PreEntry entry(const Dataset& ds) {
  return {ds.field_text("program_name"), ds.field_text("pre_subject_sysno"),
          ds.field_text("pre_subject_name")};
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
}  // namespace

PreNames PrerequisiteStore::build_pre_name(const Scope& scope, const QString& program_id,
                                           const QString& subject_sysno) {
  dm_.run_select(DatasetName::q_tmp1, one_line,
                 scope.params() << integer_param(program_id) << integer_param(subject_sysno));
  Dataset& ds = dm_.dataset(DatasetName::q_tmp1);
  PreNames names;
  QString pre_part, background_part;
  for (ds.first_row(); !ds.at_end(); ds.next_row()) add_row(ds, names, pre_part, background_part);
  finish(names, pre_part, background_part);
  return names;
}

// The lines of the rows now in the dataset, by the key `key_of` gives a row.
template <typename Key>
static QHash<QString, PreNames> build_lines(Dataset& ds, Key key_of) {
  QHash<QString, PreNames> lines;
  QHash<QString, std::pair<QString, QString>> parts;
  for (ds.first_row(); !ds.at_end(); ds.next_row()) {
    const QString key = key_of(ds);
    auto& [pre_part, background_part] = parts[key];
    add_row(ds, lines[key], pre_part, background_part);
  }
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    const auto& [pre_part, background_part] = parts[it.key()];
    finish(it.value(), pre_part, background_part);
  }
  return lines;
}

QHash<QString, PreNames> PrerequisiteStore::build_program(const Scope& scope,
                                                          const QString& program_id) {
  dm_.run_select(DatasetName::q_tmp1, whole_program, scope.params() << integer_param(program_id));
  return build_lines(dm_.dataset(DatasetName::q_tmp1),
                     [](const Dataset& ds) { return ds.field_text("subject_sysno"); });
}

QHash<QString, PreNames> PrerequisiteStore::build_scope(const Scope& scope) {
  dm_.run_select(DatasetName::q_tmp1, whole_scope, scope.params());
  return build_lines(dm_.dataset(DatasetName::q_tmp1), [](const Dataset& ds) {
    return scope_line_key(ds.field_text("program_id"), ds.field_text("subject_sysno"));
  });
}

namespace {
// Programs owned by the department or used by a class, with every line placed
// in them; a program without lines gives one row without a subject.
const QString search_select = QStringLiteral(
    "SELECT a.rule_year, b.program_id, a.dep_id, e.short_name, a.program_credit, b.general_id, "
    "b.program_type_id, b.program_name, c.subject_sysno, d.subject_name, d.subject_credit, "
    "b.program_must_sele, b.program_memo, b.program_seq, b.program_note, b.unit_level "
    "FROM (SELECT rule_year, program_id, dep_id, program_credit "
    "      FROM vesk_dbase.rule_program_basic "
    "      UNION SELECT rule_year, program_id, class_id, program_credit "
    "      FROM vesk_dbase.rule_college_use) a "
    "LEFT OUTER JOIN vesk_dbase.rule_program_basic b ON b.program_id = a.program_id "
    "LEFT JOIN vesk_dbase.rule_program_relation c ON c.rule_year = b.rule_year "
    "  AND c.dep_id = b.dep_id AND c.depyr_code = b.depyr_code AND c.program_id = a.program_id "
    "LEFT JOIN vesk_dbase.rule_subject d ON d.subject_sysno = c.subject_sysno "
    "LEFT JOIN vesk_dbase.sub_class e ON e.class_id = a.dep_id "
    "WHERE a.rule_year = ? AND b.dep_id = ? AND b.depyr_code = ? ");
const QString search_order =
    QStringLiteral("ORDER BY e.college, e.dep_level, b.program_seq, c.subject_seq");

// The seven values that identify a stored entry.
const QString entry_condition = QStringLiteral(
    "rule_year = ? AND dep_id = ? AND depyr_code = ? AND program_id = ? AND subject_sysno = ? "
    "AND pre_type = ? AND pre_subject_sysno = ?");
const QString entry_columns = QStringLiteral(
    "rule_year, dep_id, depyr_code, program_id, subject_sysno, pre_type, pre_subject_sysno");
}  // namespace

QList<PreEntry> PrerequisiteStore::search(const Scope& scope, const QString& name_part) {
  QVariantList params = scope.params();
  QString sql = search_select;
  if (!name_part.isEmpty()) {
    sql += "AND d.subject_name LIKE ? ";
    params << "%" + name_part + "%";
  }
  dm_.run_select(DatasetName::q_tmp, sql + search_order, params);
  Dataset& ds = dm_.dataset(DatasetName::q_tmp);
  QList<PreEntry> entries;
  for (ds.first_row(); !ds.at_end(); ds.next_row())
    entries.push_back({ds.field_text("program_name"), ds.field_text("subject_sysno"),
                       ds.field_text("subject_name")});
  return entries;
}

qint64 PrerequisiteStore::remove(const Scope& scope, const QString& program_id,
                                 const QString& subject_sysno, const QString& pre_type,
                                 const QString& pre_subject_sysno) {
  dm_.run_exec(DatasetName::q_tmp,
               "DELETE FROM vesk_dbase.rule_subject_previous WHERE " + entry_condition,
               scope.params() << integer_param(program_id) << integer_param(subject_sysno)
                              << pre_type << integer_param(pre_subject_sysno));
  return dm_.rows_affected(DatasetName::q_tmp);
}

void PrerequisiteStore::store(const Scope& scope, const QString& program_id,
                              const QString& subject_sysno, const QList<PreEntry>& pre,
                              const QList<PreEntry>& background) {
  // Every value is checked before anything is written.
  const QVariantList line = scope.write_params() << required_integer(program_id, "課程代碼")
                                                 << required_integer(subject_sysno, "科目系統號");
  QVariantList params;
  QStringList rows;
  QSet<std::pair<QString, qlonglong>> seen;
  auto add = [&](const QList<PreEntry>& entries, const QString& type) {
    for (const PreEntry& e : entries) {
      const qlonglong pre_sysno = required_integer(e.subject_sysno, "先修科目系統號");
      if (seen.contains({type, pre_sysno})) continue;
      seen.insert({type, pre_sysno});
      rows << "(?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)";
      params << line << type << pre_sysno;
    }
  };
  add(pre, codes::prerequisite);
  add(background, codes::background);
  if (rows.isEmpty()) return;
  dm_.run_transaction([&](Transaction& t) {
    t.exec("INSERT INTO vesk_dbase.rule_subject_previous (" + entry_columns +
               ", create_date, update_date) VALUES " + rows.join(", ") + " ON CONFLICT (" +
               entry_columns + ") DO NOTHING",
           params);
  });
}
