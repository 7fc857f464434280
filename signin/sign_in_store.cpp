/*
 * Runs the queries of the sign-in. They share the one dataset q_tmp, so each query replaces the
 * rows of the one before, and a method takes out the fields it needs before another runs.
 */
#include "signin/sign_in_store.h"

#include "datamodule/data_module.h"
#include "schema/schema_names.h"

using D = DatasetName;

namespace {
void select_config(DataModule& dm, const char* item_name) {
  dm.run_select(D::q_tmp,
                "SELECT ITEM_NAME, ITEM_VALUE FROM vesk_dbase.SUBJSELE_CONFIG "
                "WHERE ITEM_NAME = ?",
                {QString::fromUtf8(item_name)});
}
}  // namespace

QString SignInStore::config_text(const char* item_name) {
  select_config(dm_, item_name);
  return dm_.field_text(D::q_tmp, "ITEM_VALUE");
}

int SignInStore::config_int(const char* item_name) {
  select_config(dm_, item_name);
  return static_cast<int>(dm_.field_int(D::q_tmp, "ITEM_VALUE"));
}

std::optional<Person> SignInStore::find_person(const QString& u_id) {
  dm_.run_select(D::q_tmp,
                 "SELECT ident, account, u_id, p_status, p_cname FROM veskcc_db.user_data "
                 "WHERE u_id = ?",
                 {u_id});
  // Tested before the fields are read: without a row there is no person to build.
  if (dm_.record_count(D::q_tmp) == 0) return std::nullopt;
  // Status "0" alone means the person has left; other values count as present.
  return Person{dm_.field_text(D::q_tmp, "ident"), dm_.field_text(D::q_tmp, "p_cname"),
                dm_.field_text(D::q_tmp, "p_status") == "0"};
}

std::optional<bool> SignInStore::administrator_flag(qint64 user_ident) {
  std::optional<bool> flag;
  dm_.run_role_query(D::q_tmp, 0, user_ident);
  for (; !dm_.at_end(D::q_tmp); dm_.next_row(D::q_tmp)) {
    const QString role = dm_.field_text(D::q_tmp, "role_name");
    if (role == codes::role_office || role == codes::role_programmer)
      flag = true;
    else if (role == codes::role_department_user)
      flag = false;
    else
      flag.reset();
  }
  return flag;
}
