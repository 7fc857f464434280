#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

#include "datamodule/scope.h"
#include "mainform/client.h"
#include "support/screen_controls.h"
#include "support/scripted_dialogs.h"
#include "support/test_database.h"
#include "support/window_controls.h"

class QTreeWidget;
class QTreeWidgetItem;
class SubjectLineScreen;

// A client built as start-up builds it, on a fresh database of the backend
// under test, answering through scripted dialogs; and the steps by which a
// user reaches a screen: sign in, query a year, fetch a unit, choose a program.
struct ScreenFixture {
  explicit ScreenFixture(TestDatabase::Content content = TestDatabase::Content::demo)
      : db(content) {}

  TestDatabase db;
  ScriptedDialogs dialogs;
  Client client{db.settings(), dialogs};
  Tf_mirado& w = client.f_mirado;

  // Through the sign-in panel, with the picture code shown.
  void sign_in(const QString& account, const QString& password);
  // "年度查詢" for a year typed into the year box.
  void query_year(const QString& year);
  // Selects the tree's unit of that caption and clicks it, which fetches a department.
  void fetch_unit(const QString& caption);
  // Picks the program in the subject-line page's chooser.
  void choose_program(qlonglong program_id);

  // For tests of one screen: signs in as a demo account without the panel and
  // sets the administrator flag and the working scope as sign-in and a tree
  // click set them.
  void enter_scope(const QString& account, const Scope& scope);
};

namespace fixture {
inline const QString curric_pw = "curric-demo-115";
inline const QString dept_pw = "dept-demo-115";
// The demo password of "curric" or "deptuser".
inline QString demo_password(const QString& account) {
  return account == "curric" ? curric_pw : dept_pw;
}

// Connects as a demo account and sets the administrator flag and the scope.
void enter_scope(Client& client, const QString& account, const Scope& scope);
// Types the account, the password and the picture code shown, and presses "確定&S".
void sign_in(Tf_mirado& w, const QString& account, const QString& password);
// Puts the program's item ("id:name") into the chooser and runs the change handler.
void choose(SubjectLineScreen& s, qlonglong program_id);
QStringList items(const QComboBox* box);
// The texts of a list's top-level rows, column by column.
QList<QStringList> rows(const QTreeWidget* list);
QTreeWidgetItem* node_named(QTreeWidget* tree, const QString& caption);
}  // namespace fixture
