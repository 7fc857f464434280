#pragma once

#include <QString>
#include <QVariant>

#include "datamodule/scope.h"

// The program uses of one scope as the derived table `a`: the owning
// department's programs and the classes that use them, the class id standing
// where the department stands, so a using class sees the program too. Each
// side reads only the scope's rows (and, with `one_program`, one program's),
// so the union never spans the whole year or other years. `with_names` adds
// each use's program_name: the name of the program row of the use's own
// department and year, which a class using another department's program does
// not have.
inline QString program_uses_table(bool one_program, bool with_names = false) {
  const QString program = one_program ? QStringLiteral(" AND u.program_id = ?") : QString();
  const QString columns =
      QStringLiteral("u.rule_year, u.program_id, %1, u.depyr_code, u.program_credit");
  return "(SELECT " + columns.arg("u.dep_id") +
         (with_names ? QStringLiteral(", u.program_name") : QString()) +
         " FROM vesk_dbase.rule_program_basic u"
         " WHERE u.rule_year = ? AND u.dep_id = ? AND u.depyr_code = ?" +
         program + " UNION SELECT " + columns.arg("u.class_id") +
         (with_names ? QStringLiteral(", b.program_name") : QString()) +
         " FROM vesk_dbase.rule_college_use u" +
         (with_names ? QStringLiteral(" LEFT JOIN vesk_dbase.rule_program_basic b"
                                      " ON b.program_id = u.program_id"
                                      " AND b.rule_year = u.rule_year AND b.dep_id = u.class_id"
                                      " AND b.depyr_code = u.depyr_code")
                     : QString()) +
         " WHERE u.rule_year = ? AND u.class_id = ? AND u.depyr_code = ?" + program + ") a ";
}

// The values program_uses_table() takes, in its order.
inline QVariantList program_uses_params(const Scope& scope) {
  const QVariantList one = scope.params();
  return one + one;
}
inline QVariantList program_uses_params(const Scope& scope, const QVariant& program_id) {
  const QVariantList one = scope.params() << program_id;
  return one + one;
}
