#pragma once

#include <QString>

// The signed-in user and the working scope, for the whole run; never saved.
struct SessionState {
  QString app_version = QStringLiteral(CUILI_VERSION);
  int plan_year = 0;
  QString plan_control;
  QString user_ident;
  QString user_cname;
  QString user_is_admin;  // "true", "false" or empty, compared exactly
  QString cur_rule_year;
  QString cur_dep_id;
  QString cur_depyr_code;
};
