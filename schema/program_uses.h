#pragma once

#include <QString>

// Every program use of a year as the derived table `a`: the owning
// department's programs and the classes that use them, the class id standing
// where the department stands, so a using class sees the program too.
inline const QString program_uses_table = QStringLiteral(
    "(SELECT rule_year, program_id, dep_id, depyr_code, program_credit "
    " FROM vesk_dbase.rule_program_basic "
    " UNION SELECT rule_year, program_id, class_id, depyr_code, program_credit "
    " FROM vesk_dbase.rule_college_use) a ");
