#pragma once

#include <QString>
#include <QStringList>

#include "support/test_database.h"

// Fixture rows of the sign-in: configuration items and a person's roles.
namespace fixture {

inline void set_config(TestDatabase& db, const QString& item, const QString& value) {
  db.exec("UPDATE vesk_dbase.SUBJSELE_CONFIG SET ITEM_VALUE = ? WHERE ITEM_NAME = ?",
          {value, item});
}

// Replaces a person's role rows (ver_ident 0) by `roles`, in that order.
inline void set_roles(TestDatabase& db, int user_ident, const QStringList& roles) {
  db.exec("DELETE FROM veskcc_db.prog_role_member WHERE user_ident = ?", {user_ident});
  for (const QString& role : roles) {
    if (db.value("SELECT count(*) FROM veskcc_db.prog_role WHERE ver_ident = 0 AND role_name = ?",
                 {role})
            .toInt() == 0)
      db.exec("INSERT INTO veskcc_db.prog_role (ver_ident, role_name) VALUES (0, ?)", {role});
    db.exec(
        "INSERT INTO veskcc_db.prog_role_member (role_ident, user_ident) "
        "SELECT min(ident), ? FROM veskcc_db.prog_role WHERE ver_ident = 0 AND role_name = ?",
        {user_ident, role});
  }
}

}  // namespace fixture
