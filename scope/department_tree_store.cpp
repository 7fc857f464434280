/*
 * Fetches the rows from which the department tree is built, and the names above a single unit. The
 * year query grows its SQL text and its parameter list side by side; placeholders are positional,
 * so both must be extended in the same order. The lookup of a parent goes by id alone, without the
 * filters on year, type, code or assignment, and so can find units that the year query left out.
 */
#include "scope/department_tree_store.h"

#include <QStringList>
#include <QVariantList>

#include "datamodule/data_module.h"
#include "datamodule/params.h"
#include "schema/schema_names.h"

using D = DatasetName;

namespace {
// Five entries for the five placeholders of the d_type list; another type needs another "?" in the
// SQL.
const QStringList tree_types{"X", "Y", "C", "D", "B"};
// Also tied to five placeholders. The codes are compared with IN, so the underscores are plain
// characters and not LIKE wildcards.
const QStringList tree_dep_codes{"EP__", "ETH_", "TH__", "TC__", "CBTH"};
}  // namespace

QList<Tnodedata> DepartmentTreeStore::year_units(const QString& rule_year,
                                                 std::optional<qint64> assigned_to) {
  const QVariant year = integer_param(rule_year);
  QString sql =
      "SELECT d1.depyr_id AS depyr_id1, d1.dep_name AS dep_name1, d1.d_type, d1.dep_level, "
      "d1.aa_flag, d1.dorder, d1.parent, d.d_order, d1.depyr_code, d1.dep_code, d1.location "
      "FROM academic.tbZT_DEPYEAR d1 "
      "LEFT OUTER JOIN academic.tbZT_DEPYEAR_DTYPE d ON d.d_type = d1.d_type "
      "WHERE d1.year = ? AND d1.d_type IN (?, ?, ?, ?, ?) ";
  // Order of the values: year, five types, then role, user and year if assigned_to is set, then
  // five codes; 11 or 14 in all.
  QVariantList params{year};
  for (const QString& t : tree_types) params << t;
  if (assigned_to) {
    // A subquery rather than a join, so a unit assigned through several memberships still gives
    // one row.
    sql +=
        "AND d1.depyr_code IN (SELECT pmd.DEPYR_CODE FROM veskcc_db.prog_role pr "
        "JOIN veskcc_db.prog_role_member prm ON prm.role_ident = pr.ident "
        "JOIN veskcc_db.prog_member_depyr pmd ON pmd.member_ident = prm.ident "
        "WHERE pr.ver_ident = 0 AND pr.role_name = ? AND prm.user_ident = ? "
        "AND pmd.year = ?) ";
    params << QString::fromUtf8(codes::role_department_user) << *assigned_to << year;
  }
  // Missing levels, parents and orders sort first on either engine, so both
  // build the same tree.
  sql +=
      "AND d1.dep_code IN (?, ?, ?, ?, ?) ORDER BY d1.dep_level NULLS FIRST, "
      "d1.parent NULLS FIRST, d.d_order NULLS FIRST, d1.dorder NULLS FIRST";
  // Added after the optional block because these placeholders stand last in the text.
  for (const QString& c : tree_dep_codes) params << c;
  RowReader rows = dm_.read_rows(D::q1, sql, params);
  // The columns are looked up by name once; the loop then reads by position.
  const int depyr_id = rows.column("depyr_id1"), parent = rows.column("parent"),
            dep_level = rows.column("dep_level"), d_type = rows.column("d_type"),
            depyr_code = rows.column("depyr_code"), dep_code = rows.column("dep_code"),
            dep_name = rows.column("dep_name1");
  QList<Tnodedata> units;
  while (rows.next()) {
    Tnodedata unit;
    unit.depyr_id = static_cast<int>(rows.integer(depyr_id));
    unit.parent = static_cast<int>(rows.integer(parent));
    unit.dep_level = static_cast<int>(rows.integer(dep_level));
    unit.d_type = rows.text(d_type);
    unit.depyr_code = rows.text(depyr_code);
    unit.dep_code = rows.text(dep_code);
    unit.dep_name = rows.text(dep_name);
    units << unit;
  }
  return units;
}

// p is the unit asked for and g the one above it; the outer join keeps p when it has no parent.
std::optional<DepartmentTreeStore::Parent> DepartmentTreeStore::parent_of(int parent_id) {
  dm_.run_select(D::q_tmp,
                 "SELECT p.dep_name AS parent_name, p.d_type AS parent_type, "
                 "g.dep_name AS grand_name FROM academic.tbZT_DEPYEAR p "
                 "LEFT OUTER JOIN academic.tbZT_DEPYEAR g ON g.depyr_id = p.parent "
                 "WHERE p.depyr_id = ?",
                 {parent_id});
  if (dm_.record_count(D::q_tmp) == 0) return std::nullopt;
  return Parent{dm_.field_text(D::q_tmp, "parent_name"), dm_.field_text(D::q_tmp, "parent_type"),
                dm_.field_text(D::q_tmp, "grand_name")};
}
