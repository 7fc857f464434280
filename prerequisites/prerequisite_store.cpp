#include "prerequisites/prerequisite_store.h"

#include <QSet>
#include <utility>

#include "datamodule/data_module.h"
#include "datamodule/params.h"
#include "datamodule/transaction.h"
#include "schema/program_uses.h"
#include "schema/schema_names.h"

namespace {
// The stored rows of the program's lines (of the lines `lines` names) with
// their required subjects' names, for every user of the program in the year,
// as long as the scope itself has prerequisite rows for the program or a
// college use of it. Both checks read the scope's rows only, once per statement.
// `rows` is where they come from, the table dpre: by default the year's and
// program's rows, taken with the first two values after the checks'.
QString stored_rows(const QString& lines = {}, const QString& rows = {}) {
  return QStringLiteral(
             "JOIN (SELECT dpre.ident AS pre_seq, dpre.rule_year, dpre.program_id, "
             "             dpre.subject_sysno, dpre.pre_type, dpre.pre_subject_sysno, "
             "             sb2.subject_name AS pre_subject_name "
             "      FROM ") +
         (rows.isEmpty() ? QStringLiteral("vesk_dbase.rule_subject_previous dpre") : rows) +
         QStringLiteral(
             "      JOIN vesk_dbase.rule_subject sb2 ON sb2.rule_year = dpre.rule_year "
             "        AND sb2.subject_sysno = dpre.pre_subject_sysno "
             "      WHERE (EXISTS (SELECT 1 FROM vesk_dbase.rule_subject_previous "
             "                     WHERE rule_year = ? AND dep_id = ? AND depyr_code = ? "
             "                       AND program_id = ?) "
             "             OR EXISTS (SELECT 1 FROM vesk_dbase.rule_college_use "
             "                        WHERE rule_year = ? AND class_id = ? AND depyr_code = ? "
             "                          AND program_id = ?)) "
             "        AND sb2.subject_name IS NOT NULL") +
         (rows.isEmpty() ? QStringLiteral(" AND dpre.rule_year = ? AND dpre.program_id = ?")
                         : QString()) +
         lines + QStringLiteral(") f ");
}

// A block of lines as the rows of the table dpre: the block's subject numbers,
// padded with nulls to a fixed count so that every block runs the same
// prepared statement, then the year and the program. Each number is looked up
// on its own, so the plan does not depend on statistics: without them both
// engines took the year's and program's rows and filtered all of them through
// the list.
QString block_rows(const DataModule& dm) {
  QStringList values(PrerequisiteStore::block, QStringLiteral("(?)"));
  values[0] = QStringLiteral("(CAST(? AS integer))");
  return "(SELECT column1 AS sysno FROM (VALUES " + values.join(", ") + ") numbers) v " +
         dm.lookup_join(
             "vesk_dbase.rule_subject_previous", "dpre",
             "dpre.rule_year = ? AND dpre.program_id = ? AND dpre.subject_sysno = v.sysno");
}

// The uses come with their program names, so no plan looks a name up again
// for every stored row. The program's uses and the stored rows: for one line only while the scope
// has that line; for the whole program keyed by the line's subject. Either
// way, no statement reads beyond the year and the program.
const QString uses_and_name =
    QStringLiteral(
        "SELECT f.subject_sysno, a.program_name, f.pre_subject_sysno, f.pre_type, "
        "f.pre_subject_name FROM ") +
    program_uses_table(true, true);

// Within one type the stored row order (pre_seq) keeps the text stable, and the
// same for a line whether it is read alone or with its whole program.
const QString one_line = uses_and_name +
                         "JOIN vesk_dbase.rule_program_relation c ON c.program_id = a.program_id "
                         "  AND c.dep_id = a.dep_id AND c.rule_year = a.rule_year "
                         "  AND c.depyr_code = a.depyr_code AND c.subject_sysno = ? " +
                         stored_rows(" AND dpre.subject_sysno = ?") +
                         "ON f.rule_year = c.rule_year AND f.program_id = c.program_id "
                         "  AND f.subject_sysno = c.subject_sysno ORDER BY f.pre_type, f.pre_seq";
// The program's lines, all of them or those of the rows `rows` gives the table dpre.
QString program_lines(const QString& rows = {}) {
  return uses_and_name + stored_rows({}, rows) +
         "ON f.rule_year = a.rule_year AND f.program_id = a.program_id "
         "ORDER BY f.subject_sysno, f.pre_type, f.pre_seq";
}
const QString whole_program = program_lines();
// Every line of the scope's programs: the same rows, program by program, for
// the programs for which the scope has prerequisite rows or a college use.
const QString whole_scope =
    QStringLiteral(
        "SELECT a.program_id, f.subject_sysno, a.program_name, f.pre_subject_sysno, f.pre_type, "
        "f.pre_subject_name FROM ") +
    program_uses_table(false, true) +
    "JOIN (SELECT dpre.ident AS pre_seq, dpre.rule_year, dpre.program_id, dpre.subject_sysno, "
    "             dpre.pre_type, dpre.pre_subject_sysno, sb2.subject_name AS pre_subject_name "
    "      FROM vesk_dbase.rule_subject_previous dpre "
    "      JOIN vesk_dbase.rule_subject sb2 ON sb2.rule_year = dpre.rule_year "
    "        AND sb2.subject_sysno = dpre.pre_subject_sysno "
    "      WHERE sb2.subject_name IS NOT NULL AND dpre.rule_year = ?) f "
    "  ON f.rule_year = a.rule_year AND f.program_id = a.program_id "
    "JOIN (SELECT program_id FROM vesk_dbase.rule_subject_previous "
    "      WHERE rule_year = ? AND dep_id = ? AND depyr_code = ? "
    "      UNION SELECT program_id FROM vesk_dbase.rule_college_use "
    "      WHERE rule_year = ? AND class_id = ? AND depyr_code = ?) s "
    "  ON s.program_id = a.program_id "
    "ORDER BY a.program_id, f.subject_sysno, f.pre_type, f.pre_seq";

// The columns the texts are made of, looked up once for all rows.
struct PreColumns {
  explicit PreColumns(const RowReader& r)
      : program_name(r.column("program_name")),
        pre_subject_sysno(r.column("pre_subject_sysno")),
        pre_subject_name(r.column("pre_subject_name")),
        pre_type(r.column("pre_type")) {}
  int program_name, pre_subject_sysno, pre_subject_name, pre_type;
};

// Adds the current row to its line's parts; the text is made when the line is complete.
void add_row(const RowReader& r, const PreColumns& c, PreNames& names, QString& pre_part,
             QString& background_part) {
  static const QString pre_code = QString::fromLatin1(codes::prerequisite);
  static const QString background_code = QString::fromLatin1(codes::background);
  const QString name = r.text(c.pre_subject_name);
  PreEntry e{r.text(c.program_name), r.text(c.pre_subject_sysno), name};
  if (r.text(c.pre_type) == pre_code) {
    names.pre << std::move(e);
    pre_part += pre_code + name + u'/';
  } else {
    names.background << std::move(e);
    background_part += background_code + name + u'/';
  }
}

void finish(PreNames& names, const QString& pre_part, const QString& background_part) {
  names.text = pre_part + background_part;
  names.text.chop(1);  // the final "/"
}
}  // namespace

PreNames PrerequisiteStore::build_pre_name(const Scope& scope, const QString& program_id,
                                           const QString& subject_sysno) {
  const QVariant program = integer_param(program_id), sysno = integer_param(subject_sysno);
  // The uses and the line; the scope's checks take the uses' values again;
  // then the program's rows of the line.
  const QVariantList uses = program_uses_params(scope, program);
  RowReader rows = dm_.read_rows(DatasetName::q_tmp1, one_line,
                                 uses + QVariantList{sysno} + uses +
                                     QVariantList{integer_param(scope.rule_year), program, sysno});
  PreNames names;
  QString pre_part, background_part;
  const PreColumns columns(rows);
  while (rows.next()) add_row(rows, columns, names, pre_part, background_part);
  finish(names, pre_part, background_part);
  return names;
}

// The lines of the select's rows, by the key `key_of` gives a row.
template <typename Key>
static QHash<QString, PreNames> names_of_rows(RowReader& rows, Key key_of) {
  QHash<QString, PreNames> lines;
  QHash<QString, std::pair<QString, QString>> parts;
  const PreColumns columns(rows);
  // The rows come line by line: the hashes are looked up again only when the
  // line changes, and no insertion moves their entries in between.
  QString last_key;
  PreNames* names = nullptr;
  std::pair<QString, QString>* line_parts = nullptr;
  while (rows.next()) {
    QString key = key_of(rows);
    if (!names || key != last_key) {
      names = &lines[key];
      line_parts = &parts[key];
      last_key = std::move(key);
    }
    add_row(rows, columns, *names, line_parts->first, line_parts->second);
  }
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    const auto& [pre_part, background_part] = parts[it.key()];
    finish(it.value(), pre_part, background_part);
  }
  return lines;
}

QHash<QString, PreNames> PrerequisiteStore::build_program(const Scope& scope,
                                                          const QString& program_id) {
  const QVariant program = integer_param(program_id);
  const QVariantList uses = program_uses_params(scope, program);
  RowReader rows =
      dm_.read_rows(DatasetName::q_tmp1, whole_program,
                    uses + uses + QVariantList{integer_param(scope.rule_year), program});
  const int sysno = rows.column("subject_sysno");
  return names_of_rows(rows, [sysno](const RowReader& r) { return r.text(sysno); });
}

QHash<QString, PreNames> PrerequisiteStore::build_lines(const Scope& scope,
                                                        const QString& program_id,
                                                        const QStringList& subject_sysnos) {
  const QVariant program = integer_param(program_id);
  const QVariantList uses = program_uses_params(scope, program);
  const QVariantList year_and_program{integer_param(scope.rule_year), program};
  const QString lines_of_program = program_lines(block_rows(dm_));
  QHash<QString, PreNames> lines;
  for (qsizetype from = 0; from < subject_sysnos.size(); from += block) {
    QVariantList params = uses;
    for (qsizetype i = from; i < from + block; ++i)
      params << (i < subject_sysnos.size() ? integer_param(subject_sysnos[i])
                                           : QVariant(QMetaType::fromType<qlonglong>()));
    params << year_and_program << uses;
    RowReader rows = dm_.read_rows(DatasetName::q_tmp1, lines_of_program, params);
    const int sysno = rows.column("subject_sysno");
    const QHash<QString, PreNames> some =
        names_of_rows(rows, [sysno](const RowReader& r) { return r.text(sysno); });
    for (auto it = some.begin(); it != some.end(); ++it) lines.insert(it.key(), it.value());
  }
  return lines;
}

QHash<QString, PreNames> PrerequisiteStore::build_scope(const Scope& scope) {
  // The scope's uses, the year of the rows, the programs with rows or uses.
  const QVariantList uses = program_uses_params(scope);
  RowReader rows = dm_.read_rows(DatasetName::q_tmp1, whole_scope,
                                 uses + QVariantList{integer_param(scope.rule_year)} + uses);
  const int program = rows.column("program_id"), sysno = rows.column("subject_sysno");
  return names_of_rows(rows, [program, sysno](const RowReader& r) {
    return scope_line_key(r.text(program), r.text(sysno));
  });
}

namespace {
// The scope's programs of the year (owned, or used by a class), with every line
// placed in them; a program without lines gives one row without a subject.
// Each program once, however many classes use it: its lines are listed once.
const QString search_select = QStringLiteral(
    "SELECT b.rule_year, b.program_id, b.dep_id, e.short_name, b.program_credit, b.general_id, "
    "b.program_type_id, b.program_name, c.subject_sysno, d.subject_name, d.subject_credit, "
    "b.program_must_sele, b.program_memo, b.program_seq, b.program_note, b.unit_level "
    "FROM (SELECT program_id FROM vesk_dbase.rule_program_basic WHERE rule_year = ? "
    "      UNION SELECT program_id FROM vesk_dbase.rule_college_use WHERE rule_year = ?) a "
    "JOIN vesk_dbase.rule_program_basic b ON b.program_id = a.program_id "
    "LEFT JOIN vesk_dbase.rule_program_relation c ON c.rule_year = b.rule_year "
    "  AND c.dep_id = b.dep_id AND c.depyr_code = b.depyr_code AND c.program_id = a.program_id "
    "LEFT JOIN vesk_dbase.rule_subject d ON d.subject_sysno = c.subject_sysno "
    "LEFT JOIN vesk_dbase.sub_class e ON e.class_id = b.dep_id "
    "WHERE b.rule_year = ? AND b.dep_id = ? AND b.depyr_code = ? ");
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
  // The year once for each side of the union, then the scope.
  QVariantList params{integer_param(scope.rule_year), integer_param(scope.rule_year)};
  params << scope.params();
  QString sql = search_select;
  if (!name_part.isEmpty()) {
    // Letter case aside on both engines: the embedded one's LIKE ignores it,
    // PostgreSQL's does not.
    sql += "AND lower(d.subject_name) LIKE ? ";
    params << "%" + name_part.toLower() + "%";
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
  // Each kind's subjects travel as one bound list, so that the statement's
  // text is the same however many entries a line has.
  QList<qlonglong> lists[2];
  QSet<std::pair<int, qlonglong>> seen;
  auto add = [&](const QList<PreEntry>& entries, int kind) {
    for (const PreEntry& e : entries) {
      const qlonglong pre_sysno = required_integer(e.subject_sysno, "先修科目系統號");
      if (seen.contains({kind, pre_sysno})) continue;
      seen.insert({kind, pre_sysno});
      lists[kind] << pre_sysno;
    }
  };
  add(pre, 0);
  add(background, 1);
  if (lists[0].isEmpty() && lists[1].isEmpty()) return;
  const QString sql =
      "INSERT INTO vesk_dbase.rule_subject_previous (" + entry_columns +
      ", create_date, update_date) SELECT CAST(? AS integer), CAST(? AS text), CAST(? AS text), "
      "CAST(? AS integer), CAST(? AS integer), e.pre_type, e.number, CURRENT_TIMESTAMP, "
      "CURRENT_TIMESTAMP FROM (SELECT CAST(? AS text) AS pre_type, 1 AS part, p.position, "
      "p.number FROM " +
      dm_.integer_list("p") + "UNION ALL SELECT CAST(? AS text), 2, b.position, b.number FROM " +
      dm_.integer_list("b") + ") e WHERE true ORDER BY e.part, e.position ON CONFLICT (" +
      entry_columns + ") DO NOTHING";
  QVariantList params = line;
  params << codes::prerequisite << DataModule::integer_list_value(lists[0]) << codes::background
         << DataModule::integer_list_value(lists[1]);
  dm_.run_transaction([&](Transaction& t) { t.exec(sql, params); });
}
