/*
 * Drives the main window as a user would, by filling its widgets and pressing its buttons, so the
 * program's own handlers do the work. The ScreenFixture methods act on its window w or pass on to
 * the functions of namespace fixture, which take the window, screen or client as an argument.
 * enter_scope goes round the widgets and writes the session directly. A failed check ends only the
 * helper it stands in, unless Qt Test is set to throw, so the calling test may run on.
 */
#include "support/screen_fixture.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include "scope/department_tree.h"
#include "signin/picture_code.h"
#include "signin/sign_in_panel.h"
#include "subjects/subject_line_screen.h"
#include "ui/color_button.h"

void ScreenFixture::sign_in(const QString& account, const QString& password) {
  // The qualifier is needed: a plain sign_in would find this member and hide the free function.
  fixture::sign_in(w, account, password);
}

void ScreenFixture::query_year(const QString& year) {
  ui(w).e_rule_year->setCurrentText(year);
  ui(w).btn_supper->click();
}

void ScreenFixture::fetch_unit(const QString& caption) {
  QTreeWidgetItem* node = fixture::node_named(ui(w).tr_, caption);
  QVERIFY2(node, qPrintable("no unit " + caption + " in the tree"));
  ui(w).tr_->setCurrentItem(node);
  ui(w).tr_->trClick();
}

void ScreenFixture::choose_program(qlonglong program_id) {
  fixture::choose(*ui(w).subject_lines, program_id);
}

void ScreenFixture::enter_scope(const QString& account, const Scope& scope) {
  fixture::enter_scope(client, account, scope);
}

namespace fixture {

void enter_scope(Client& client, const QString& account, const Scope& scope) {
  // On a refused connection the function returns here and the session keeps its former flag and
  // scope.
  QVERIFY2(client.dm.connect_server(account, demo_password(account)),
           qPrintable(account + " could not sign in"));
  client.session.user_is_admin = account == "curric";
  client.session.cur_rule_year = scope.rule_year;
  client.session.cur_dep_id = scope.dep_id;
  client.session.cur_depyr_code = scope.depyr_code;
}

void sign_in(Tf_mirado& w, const QString& account, const QString& password) {
  ui(w).sign_in->e_account->setText(account);
  ui(w).sign_in->type_password(password);
  // The code is read from the picture at the moment of typing, so it matches even when the picture
  // was renewed before.
  ui(w).sign_in->edVerifyCode->setText(ui(w).sign_in->Captchar->code());
  ui(w).sign_in->ColorButton9->click();
}

void choose(SubjectLineScreen& s, qlonglong program_id) {
  // The colon ends the number: program 1 looks for "1:", which "12:name" does not start with.
  const QString prefix = QString::number(program_id) + ":";
  for (int i = 0; i < ui(s).cmb_program_id->count(); ++i) {
    if (ui(s).cmb_program_id->itemText(i).startsWith(prefix)) {
      ui(s).cmb_program_id->setCurrentIndex(i);
      s.cmb_program_idChange();
      return;
    }
  }
  QFAIL(qPrintable("no chooser item for " + prefix));
}

QList<QStringList> rows(const QTreeWidget* list) {
  QList<QStringList> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QStringList cells;
    for (int col = 0; col < list->columnCount(); ++col) cells << list->topLevelItem(i)->text(col);
    out << cells;
  }
  return out;
}

QStringList items(const QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

QTreeWidgetItem* node_named(QTreeWidget* tree, const QString& caption) {
  // Walks the tree depth first, parents before children, and compares whole captions in column 0;
  // of units with equal captions the first met is returned.
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->text(0) == caption) return *it;
  return nullptr;
}

}  // namespace fixture
