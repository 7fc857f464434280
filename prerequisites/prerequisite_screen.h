#pragma once

#include <QObject>
#include <QString>

#include "prerequisites/prerequisite_store.h"
#include "ui/scope_screen.h"
#include "ui/screen_context.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QWidget;
class ColorButton;

// The page "先修科目或背景科目": a subject line's prerequisite and background subjects.
class PrerequisiteScreen : public QObject, public ScopeScreen {
  Q_OBJECT
 public:
  PrerequisiteScreen(ScreenContext ctx, QWidget* page);

  void reset_for_scope() override { clear_lists(); }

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

  // Handlers, also pressed in code. Opening takes the system number of the
  // line open in the subject-line editor.
  void btn_pre_subjClick(const QString& subject_sysno, const QString& line_caption);
  void btn_qpre_subjClick();
  void list_pre_subjDblClick();
  void list_pre_subj2KeyDown(int key);
  void list_pre_subj3KeyDown(int key);
  void ColorButton1Click();
  void ColorButton2Click();

 signals:
  // The page is to be shown as the active page.
  void tab_opened();
  // "確定&S" stored the lists: the line's text as stored (with its final "/").
  void entries_stored(const QString& pre_text);
  // The page is to be hidden, the subject-line page shown again and its grid
  // reloaded for the program.
  void tab_closed(const QString& program_id);
  // A write of the scope's rules was committed.
  void rule_changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Controls.
  QLabel* lbl_pre_line;  // the line the page edits
  QLineEdit* Edit2;
  ColorButton* btn_qpre_subj;
  QLineEdit* e_subjsysno;  // hidden: the line whose entries the lists hold
  QLineEdit* e_programid;  // hidden: set_program()'s program
  QGroupBox* rg_pre_subj;
  QRadioButton* rg_pre_subj_pre;         // "*：先修科目"
  QRadioButton* rg_pre_subj_background;  // "#：背景科目"
  QListWidget* list_pre_subj;
  QListWidget* list_pre_subj2;
  QListWidget* list_pre_subj3;
  ColorButton* ColorButton1;
  ColorButton* ColorButton2;

  PrerequisiteStore store() const;
  void remove_entry(QListWidget* list, const QString& pre_type);
  // False with a message when the entry lists no longer hold the entries of
  // e_subjsysno's line, so nothing is written for the wrong line.
  bool lists_are_the_lines();

  // Set when the page opened for e_subjsysno's line; any later refill of the
  // entry lists (the subject-line page loading another line or program, the
  // report) ends it.
  bool lists_of_line_ = false;

  ScreenContext ctx_;
  QWidget* page_;
};
