#pragma once

#include <QObject>
#include <QString>

#include "prerequisites/prerequisite_store.h"
#include "ui/screen_context.h"

class QLineEdit;
class QListWidget;
class QWidget;

// The page "先修科目或背景科目": a subject line's prerequisite and background subjects.
class PrerequisiteScreen : public QObject {
  Q_OBJECT
 public:
  PrerequisiteScreen(ScreenContext ctx, QWidget* page);

  // Empties list_pre_subj, list_pre_subj2 and list_pre_subj3.
  void clear_lists();
  // The program the subject-line page shows, for the editor to work on.
  void set_program(const QString& program_id);
  // Empties the two entry lists of a line.
  void clear_entries();

  // The prerequisite text of one subject line; leaves that line's entries in
  // list_pre_subj2 ("*") and list_pre_subj3 (every other type).
  QString build_pre_name(const QString& rule_year, const QString& dep_id, const QString& depyr_code,
                         const QString& program_id, const QString& subject_sysno);
  // Puts a line's entries into the two entry lists, as build_pre_name does.
  void show_entries(const PreNames& names);

  QLineEdit* Edit2;
  QLineEdit* e_subjsysno;  // hidden
  QLineEdit* e_programid;  // hidden: set_program()'s program
  QListWidget* list_pre_subj;
  QListWidget* list_pre_subj2;
  QListWidget* list_pre_subj3;

 private:
  ScreenContext ctx_;
  QWidget* page_;
};
