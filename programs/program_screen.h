#pragma once

#include <QObject>
#include <QString>

#include "programs/program_list.h"
#include "programs/program_store.h"
#include "ui/editor_mode.h"
#include "ui/scope_screen.h"
#include "ui/screen_context.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QWidget;
class ColorButton;
class Grid;

// The program list and editor of the tab "學程資料維護", with the ordering
// buttons above its grid. Its load also refills the list of programs that the
// program choosers of the other pages show.
class ProgramScreen : public QObject, public ScopeScreen {
  Q_OBJECT
 public:
  ProgramScreen(ScreenContext ctx, QWidget* tab);

  ProgramList& program_list() { return *program_list_; }

  // The scope's programs, the newest of them in the editor.
  void reset_for_scope() override;
  void load_scope();
  void sign_out() override;
  bool has_unsaved_edit() const override { return editor_.has_unsaved_changes(); }
  bool save_edit() override;
  void discard_edit() override { btn_clsClick(); }

  // Loaders and resets the fetch, the tree click and the logout call.
  void load_program_list();
  void clear_program_editor();
  // The largest program id of the scope; empty when the scope has none.
  QString load_newest_program_id();
  void show_program(const QString& program_id);
  void clear_program_grid();

  void enable_program_editor();
  void disable_program_editor();
  void snapshot_program_editor();
  void restore_program_editor();
  void set_program_buttons_editing();
  void set_program_buttons_idle();

  // Handlers; the buttons call them, and so may code that presses a button.
  void btn_addClick();
  void btn_updClick();
  void btn_delClick();
  void btn_sureClick();
  void btn_clsClick();
  void adg_programClickCell(int row, int col);
  void adg_programDblClickCell(int row, int col);
  void btn_program_upClick();
  void btn_program_downClick();
  void btn_saveClick();
  // "異動紀錄" of the program in the editor.
  void btn_historyClick();

  // The editor's mode and whether it shows a stored program.
  EditMode program_edit_mode() const { return program_edit_mode_; }
  bool program_found() const { return program_found_; }

 signals:
  // A write of the scope's rules was committed.
  void rule_changed();

 private:
  // Editor state (the shared pattern's mode and found flag).
  EditMode& program_edit_mode_;
  bool& program_found_;
  QString kept_program_id;
  QString kept_program_name;

  // Controls.
  QFrame* p_btn_program;
  ColorButton* btn_add;
  ColorButton* btn_upd;
  ColorButton* btn_del;
  ColorButton* btn_sure;
  ColorButton* btn_cls;
  QFrame* Panel1;
  QLabel* Label3;
  QLabel* Label2;
  QLabel* Label4;
  QComboBox* e_program_must_sele;
  QLineEdit* e_program_name;
  QLineEdit* e_program_note;
  QLineEdit* e_program_id;
  QFrame* Panel14;
  ColorButton* btn_program_up;
  ColorButton* btn_program_down;
  ColorButton* btn_save;
  ColorButton* btn_history;
  Grid* adg_program;

  // Refuses a delete while the program still has dependent rows; true when
  // one of the guards found some (its message has been shown).
  bool program_in_use();
  // The message that refuses these fields (kind, sizes, a second program of
  // the name and kind in the unit); empty when they may be stored.
  QString refusal_of(const ProgramStore::Fields& fields) const;
  Scope scope() const;

  ScreenContext ctx_;
  ProgramStore store_;
  ProgramList* program_list_;
  // The program the editor shows, as last read.
  std::optional<ProgramRow> shown_;
  EditorPattern editor_;
};
