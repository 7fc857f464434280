#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "mainform/main_window.h"
#include "mainform/picture_code.h"
#include "mainform/sign_in_panel.h"
#include "support/screen_fixture.h"
#include "support/test_database.h"
#include "ui/color_button.h"

// Helpers of the sign-in, tree and fetch tests, over the shared screen fixture.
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

inline QStringList years_down_from(int top) {
  QStringList years;
  for (int y = top; y >= 96; --y) years << QString::number(y);
  return years;
}

// The tree as lines of captions, two spaces of indent per level.
inline QStringList outline(QTreeWidget* tree) {
  QStringList lines;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    int depth = 0;
    for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
    lines << QString(depth * 2, ' ') + (*it)->text(0);
  }
  return lines;
}

}  // namespace fixture
