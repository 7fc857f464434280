/*
 * Drives the group screen through its widgets and reads or writes the group tables directly, for
 * tests that compare the two. A test calls open first, since that fetches the scope, then chooses
 * a program, picks members and types figures. Programs and subjects are found by the number in
 * front of the colon in their entry.
 */
#include "group_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "ui/color_button.h"

namespace fixture {

// The session's plan year and control are set before the fetch. Only account and department-year
// code vary; the year is 115 throughout.
void GroupEnv::open(const QString& account, const QString& depyr_code) {
  enter_scope(account, {"115", "EP__", depyr_code});
  client.session.plan_year = 115;
  client.session.plan_control = "ON";
  ui(w).e_rule_year->setEditText("115");
  ui(w).login_dep->addItem("教育學程中心");
  w.btn_getClick();
}

// The colon keeps a shorter number from matching a longer one that begins with it. Choosing the
// item already current emits no change signal.
void GroupEnv::choose(qlonglong program_id) {
  const QString prefix = QString::number(program_id) + ":";
  for (int i = 0; i < ui(g).cmb_program_sel->count(); ++i) {
    if (ui(g).cmb_program_sel->itemText(i).startsWith(prefix)) {
      ui(g).cmb_program_sel->setCurrentIndex(i);
      return;
    }
  }
  QFAIL(qPrintable("no chooser item for " + prefix));
}

void GroupEnv::start_adding(qlonglong program_id) {
  choose(program_id);
  QTest::mouseClick(ui(g).sel_btn_add, Qt::LeftButton);
}

bool GroupEnv::select(QListWidget* list, qlonglong sysno) {
  const QString prefix = QString::number(sysno) + ":";
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text().startsWith(prefix)) {
      list->setCurrentRow(i);
      return true;
    }
  }
  return false;
}

// Calls the double-click slot directly, without a mouse event. A missing candidate fails the test
// and picks nothing.
void GroupEnv::pick(qlonglong sysno) {
  if (!select(ui(g).list_subj, sysno)) QFAIL(qPrintable(QString("no candidate %1").arg(sysno)));
  g.list_subjDblClick();
}

// Call this after the picks, since a pick overwrites N with the member count.
void GroupEnv::type_figures(const QString& n, const QString& m, const QString& credit) {
  ui(g).e_subjsel_n->setText(n);
  ui(g).e_subjsel_m->setText(m);
  ui(g).e_subjsel_credit->setText(credit);
}

qlonglong GroupEnv::groups_of(qlonglong program_id) {
  return count("SELECT count(*) FROM vesk_dbase.rule_subject_selmas WHERE program_id = ?",
               {program_id});
}

QStringList GroupEnv::stored_members(qlonglong group_id) {
  DataModule& dm = db.admin();
  dm.run_select(DatasetName::q_tmp,
                "SELECT subject_sysno FROM vesk_dbase.rule_subject_seldet "
                "WHERE subject_selmas_id = ? ORDER BY subject_sysno",
                {group_id});
  QStringList sysnos;
  for (dm.first_row(DatasetName::q_tmp); !dm.at_end(DatasetName::q_tmp);
       dm.next_row(DatasetName::q_tmp))
    sysnos << dm.field_text(DatasetName::q_tmp, "subject_sysno");
  return sysnos;
}

// Bypasses the screen's checks. The department-year code is stored with the group only, not with
// its members.
void GroupEnv::add_group(qlonglong id, const QString& depyr_code, qlonglong program_id, int n,
                         int m, double credit, const QList<qlonglong>& members) {
  db.exec(
      "INSERT INTO vesk_dbase.rule_subject_selmas (subject_selmas_id, rule_year, dep_id, "
      "depyr_code, program_id, subject_n, subject_m, least_credit) "
      "VALUES (?, 115, 'EP__', ?, ?, ?, ?, ?)",
      {id, depyr_code, program_id, n, m, credit});
  for (qlonglong sysno : members)
    db.exec(
        "INSERT INTO vesk_dbase.rule_subject_seldet (subject_selmas_id, rule_year, subject_sysno) "
        "VALUES (?, 115, ?)",
        {id, sysno});
}

QStringList entries(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

}  // namespace fixture
