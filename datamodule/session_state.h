#pragma once

#include <QString>
#include <optional>

#include "datamodule/scope.h"

// The signed-in user and the working scope, for the whole run; never saved.
struct SessionState {
  QString app_version = QStringLiteral(CUILI_VERSION);
  int plan_year = 0;
  QString plan_control;
  QString user_ident;
  QString user_cname;
  // true for the office, false for a department user, empty when the user's
  // last role is neither (which is no department user either).
  std::optional<bool> user_is_admin;
  QString cur_rule_year;
  QString cur_dep_id;
  QString cur_depyr_code;

  bool is_admin() const { return user_is_admin == true; }
  bool is_department_user() const { return user_is_admin == false; }
  Scope scope() const { return {cur_rule_year, cur_dep_id, cur_depyr_code}; }
};
