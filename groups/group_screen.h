#pragma once

#include <QObject>
#include <QString>

#include "groups/group_store.h"
#include "ui/editor_mode.h"
#include "ui/scope_screen.h"
#include "ui/screen_context.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;
class ColorButton;
class Grid;
class ProgramList;

// The choose-M-of-N groups of the scope on the page "科目N選M": the list of
// groups, the editor of one group and its members, and the candidates from
// which members are picked while a group is added or changed. The program
// chooser shows the shared program list, which the main window binds to it.
class GroupScreen : public QObject, public ScopeScreen {
  Q_OBJECT
 public:
  GroupScreen(ScreenContext ctx, QWidget* tab);

  // The scope's groups are fetched whatever the access (btn_getsele).
  void reset_for_scope() override { clear_groups(); }
  void load_scope() { btn_getseleClick(); }
  void sign_out() override { clear_groups(); }
  bool has_unsaved_edit() const override;
  bool save_edit() override;
  void discard_edit() override { sel_btn_clsClick(); }
  // The chooser shows the scope's programs from the shared list.
  void show_programs(ProgramList& programs);

  void load_subjsel_grid();
  // The highest group id of the scope; empty when it has none.
  QString max_subjsel_id();
  // Shows one group and its members and returns to browsing.
  void load_subjsel(const QString& id);
  // Empties the page for another scope or a logout.
  void clear_groups();
  // The chooser's items were reloaded, which leaves it showing no program:
  // a stored group in the editor shows its own program again.
  void program_list_reloaded();
  // Shows a group as a rule check names it, its grid row selected; false
  // while the editor keeps an edit.
  bool show_row(const QString& id);

  // Handlers; the buttons call them, and so may code that presses a button.
  void btn_getseleClick();
  void adg_subjselClickCell(int row, int col);
  void sel_btn_addClick();
  void sel_btn_updClick();
  void sel_btn_delClick();
  void sel_btn_sureClick();
  void sel_btn_clsClick();
  void btn_getsubjClick();
  void list_subjDblClick();
  void list_subj_nmKeyDown(int key);
  void btn_del_nmClick();
  // "異動紀錄" of the group in the editor.
  void btn_historyClick();

  // The editor's mode and whether it shows a stored group.
  EditMode subjsel_mode() const { return subjsel_mode_; }
  bool subjsel_found() const { return subjsel_found_; }

 signals:
  // After every store: the subject lines of the group's program are shown again.
  void group_stored(const QString& program_id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Editor state (the shared pattern's mode and found flag).
  EditMode& subjsel_mode_;
  bool& subjsel_found_;
  QString subjsel_keep_id;

  // Controls.
  QFrame* p_btn_subjsel;
  ColorButton* sel_btn_add;
  ColorButton* sel_btn_upd;
  ColorButton* sel_btn_del;
  ColorButton* sel_btn_sure;
  ColorButton* sel_btn_cls;
  ColorButton* btn_getsele;  // hidden
  ColorButton* btn_getsubj;  // hidden
  ColorButton* btn_history;
  QFrame* p_subjsel;
  QComboBox* cmb_program_sel;
  QLineEdit* e_subjsel_n;
  QLineEdit* e_subjsel_m;
  QLineEdit* e_subjsel_credit;
  QLabel* lbl_sel_no;   // hidden
  QLineEdit* e_sel_no;  // hidden
  QGroupBox* grp_subjsel_all;
  Grid* adg_subjsel;
  QGroupBox* group_subj_nm;
  QFrame* p_del_subjnm;
  QLineEdit* e_subjnm;
  ColorButton* btn_del_nm;
  QListWidget* list_subj_nm;
  QFrame* p_subj_nm;
  QGroupBox* group_subj;
  QListWidget* list_subj;

  Scope scope() const;
  // The chooser's program id: its text before the first ":".
  QString chosen_program() const;
  void view_look();
  void edit_look();
  void show_candidates(bool shown);
  // Removes the list entry of the member with that system number.
  void remove_entry(const QString& sysno);
  void count_members();
  // While adding: the chosen program's lines become the candidates.
  void program_chosen();
  // The member list's entries, in list order.
  QStringList member_entries() const;
  // Where the edit began: its fields in the editor's snapshot, its members here.
  void remember_edit_start();
  // N and M as whole numbers; a refusal has been shown when either is not.
  std::optional<GroupFigures> read_figures();
  // After a member left while changing: M must stay below the new N.
  bool members_still_fit();
  void closing_steps(const QString& program_id);

  ScreenContext ctx_;
  GroupStore store_;
  // The chooser item of the group in the editor, as last loaded.
  QString shown_program_;
  EditorPattern editor_;
  QStringList members_at_start_;
};
