#include "prerequisites/prerequisite_screen.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
QListWidget* list_in_box(const QString& name, const QString& caption, QWidget* page,
                         QLayout* layout) {
  auto* box = new QGroupBox(caption, page);
  auto* inner = new QVBoxLayout(box);
  auto* list = new QListWidget(box);
  list->setObjectName(name);
  inner->addWidget(list);
  layout->addWidget(box);
  return list;
}
}  // namespace

PrerequisiteScreen::PrerequisiteScreen(ScreenContext ctx, QWidget* page)
    : QObject(page), ctx_(ctx), page_(page) {
  auto* layout = new QVBoxLayout(page);
  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel("科目名稱", page));
  Edit2 = new QLineEdit(page);
  Edit2->setObjectName("Edit2");
  search->addWidget(Edit2, 1);
  e_subjsysno = new QLineEdit(page);
  e_subjsysno->setObjectName("e_subjsysno");
  e_subjsysno->setVisible(false);
  search->addWidget(e_subjsysno);
  e_programid = new QLineEdit(page);
  e_programid->setObjectName("e_programid");
  e_programid->setVisible(false);
  search->addWidget(e_programid);
  layout->addLayout(search);

  auto* lists = new QHBoxLayout;
  list_pre_subj = list_in_box("list_pre_subj", "科目名稱", page, lists);
  list_pre_subj2 = list_in_box("list_pre_subj2", " *：先修科目", page, lists);
  list_pre_subj3 = list_in_box("list_pre_subj3", "＃：背景科目", page, lists);
  layout->addLayout(lists, 1);
}

void PrerequisiteScreen::clear_lists() {
  list_pre_subj->clear();
  clear_entries();
}

void PrerequisiteScreen::set_program(const QString& program_id) {
  e_programid->setText(program_id);
}

void PrerequisiteScreen::clear_entries() {
  list_pre_subj2->clear();
  list_pre_subj3->clear();
}

QString PrerequisiteScreen::build_pre_name(const QString& rule_year, const QString& dep_id,
                                           const QString& depyr_code, const QString& program_id,
                                           const QString& subject_sysno) {
  // Emptied first, so a failing statement leaves no entries of an earlier line.
  clear_entries();
  const PreNames names = PrerequisiteStore(ctx_.dm).build_pre_name(
      Scope{rule_year, dep_id, depyr_code}, program_id, subject_sysno);
  show_entries(names);
  return names.text;
}

void PrerequisiteScreen::show_entries(const PreNames& names) {
  clear_entries();
  list_pre_subj2->addItems(names.pre);
  list_pre_subj3->addItems(names.background);
}
