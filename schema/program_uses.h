#pragma once

#include <QString>
#include <QVariant>

#include "datamodule/scope.h"

// The program uses of one scope as the derived table `a`: the owning
// department's programs and the classes that use them, the class id standing
// where the department stands, so a using class sees the program too. Each
// side reads only the scope's rows (and, with `one_program`, one program's),
// so the union never spans the whole year or other years.
inline QString program_uses_table(bool one_program) {
  const QString program = one_program ? QStringLiteral(" AND program_id = ?") : QString();
  return QStringLiteral(
             "(SELECT rule_year, program_id, dep_id, depyr_code, program_credit "
             " FROM vesk_dbase.rule_program_basic "
             " WHERE rule_year = ? AND dep_id = ? AND depyr_code = ?") +
         program +
         QStringLiteral(
             " UNION SELECT rule_year, program_id, class_id, depyr_code, program_credit "
             " FROM vesk_dbase.rule_college_use "
             " WHERE rule_year = ? AND class_id = ? AND depyr_code = ?") +
         program + QStringLiteral(") a ");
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
