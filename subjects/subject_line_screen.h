#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "prerequisites/prerequisite_store.h"
#include "subjects/subject_line_store.h"
#include "ui/editor_mode.h"
#include "ui/scope_screen.h"
#include "ui/screen_context.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class ColorButton;
class Grid;
class PrerequisiteScreen;
class ProgramList;

// The subject lines of one program on the page "科目明細維護": chooser, grid,
// editor and the ordering buttons above the grid.
class SubjectLineScreen : public QObject, public ScopeScreen {
  Q_OBJECT
 public:
  SubjectLineScreen(ScreenContext ctx, QWidget* page, PrerequisiteScreen& prerequisites);

  // A new scope empties the editor and the grid; the lines load when a
  // program is chosen.
  void reset_for_scope() override;
  void sign_out() override { clear_line_editor(); }
  bool has_unsaved_edit() const override { return det_editor_.has_unsaved_changes(); }
  bool save_edit() override;
  void discard_edit() override { det_btn_clsClick(); }
  // The chooser shows the scope's programs from the shared list.
  void show_programs(ProgramList& programs);

  // The editor's mode, whether it shows a stored line, and whether the
  // signed-in user maintains that line's subject.
  EditMode det_mode() const { return det_mode_; }
  bool det_loaded() const { return det_loaded_; }
  bool det_maintainer() const { return det_maintainer_; }

  // Fills the grid with the lines of one program of the working scope;
  // answers whether the program has lines.
  bool load_subject_lines(const QString& program_id);
  // The program's newest line ident; empty when none.
  QString find_newest_line(const QString& program_id);
  // Loads one line into the editor, locks it and returns to idle.
  void load_line(const QString& rel_ident);
  // Empties the editor and the prerequisite entry lists.
  void clear_line_editor();
  // Empties every cell of the grid, for a new scope.
  void clear_line_grid();
  void unlock_line_editor();
  void lock_line_editor();
  void det_buttons_editing();
  void det_buttons_idle();
  QString department_short_name(const QString& dep_id);
  // The system number of the line open in the editor; empty while one is added.
  QString editor_subject_sysno() const;
  // The line open in the editor as its program and subject read: "課程 / 系統號:科目名稱".
  QString editor_line_caption() const;
  // The keys go to the grid of lines again, as after the prerequisite page.
  void focus_line_grid();
  // The prerequisite editor stored the open line's entries: their text, and
  // the button hidden until the line is edited again.
  void prerequisites_stored(const QString& pre_text);
  // Shows a line as a rule check names it: its program chosen and the line
  // (the program's newest when `rel_ident` is empty) selected and loaded.
  // False when the program is not in the chooser or the editor keeps its edit.
  bool show_row(const QString& program_id, const QString& rel_ident);

  // Handlers, also pressed in code.
  void cmb_program_idChange();
  void adg_bs_detClickCell(int row);
  void det_btn_addClick();
  void det_btn_updClick();
  void det_btn_delClick();
  void det_btn_sureClick();
  void det_btn_clsClick();
  void e_subject_mustExit();
  void btn_det_upClick();
  void btn_det_downClick();
  void btn_det_saveClick();
  // "匯出 Excel": the shown program's lines as a workbook, to a path asked for.
  void btn_det_excelClick();
  // "異動紀錄" of the line in the editor.
  void btn_historyClick();

  // Program id and name of the chooser's text, before and after its first ":";
  // a save takes them from the trimmed text.
  QString combo_program_id(bool trimmed = false) const;
  QString combo_program_name(bool trimmed = false) const;

 private:
  // Controls.
  QFrame* Panel13;
  QLabel* Label20;
  QComboBox* cmb_program_id;
  QPushButton* btn_det_up;
  QPushButton* btn_det_down;
  QPushButton* btn_det_save;
  QPushButton* btn_det_excel;
  Grid* adg_bs_det;
  QFrame* p_det;
  QFrame* p_btn_det;
  QPushButton* det_btn_add;
  QPushButton* det_btn_upd;
  QPushButton* det_btn_del;
  QPushButton* det_btn_sure;
  QPushButton* det_btn_cls;
  QFrame* p_bs_det;
  QLineEdit* e_subject_sysno;
  QLineEdit* e_subject_id;
  QLineEdit* e_subject_name;
  QLabel* lbl_name_hint;
  QLineEdit* e_subject_engname;
  QLineEdit* e_subject_credit;
  QComboBox* e_subject_must;
  QComboBox* e_subject_eptype;
  QLineEdit* e_subject_note;
  QLineEdit* e_pre_name;
  ColorButton* btn_pre_subj;
  ColorButton* btn_where_used;  // "使用情形" of the loaded line's subject
  ColorButton* btn_history;
  QLineEdit* e_rel_ident;   // hidden
  QLineEdit* e_subj_ident;  // hidden

  // Mode, found flag, button sets and the fields locked between edits; its
  // mode and found flag are det_mode_ and det_loaded_.
  EditorPattern det_editor_;
  EditMode& det_mode_ = det_editor_.mode;
  bool& det_loaded_ = det_editor_.found;
  // While the signed-in user maintains the line's subject.
  bool det_maintainer_ = true;
  QString det_rel_ident;
  QString det_sysno;
  QString det_subject_name;
  // Sets the editor's state directly, for tests of what resets it.
  friend struct SubjectLineProbe;

 signals:
  // "先修科目維護": the prerequisite editor takes over the loaded line.
  void pre_subj_requested();
  // "使用情形": the uses of the loaded line's subject are to be listed.
  void where_used_requested(const QString& subject_sysno);
  // A write of the scope's rules was committed.
  void rule_changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool is_department_user() const;
  // A store over the working scope as it stands now.
  SubjectLineStore store() const;
  void paint_header();
  // What a load of the grid read of the line the editor is to show.
  struct GridLoad {
    bool has_lines = false;
    QString shown_ident;                          // the line asked for
    std::optional<SubjectLineStore::Line> shown;  // as the load read it, if among its lines
    PreNames shown_names;                         // and its prerequisites
  };
  // Fills the grid with the lines of one program of the working scope. When
  // the program has lines, `line_to_show` (if given) names the line the editor
  // is to show: the load reads its prerequisites with those of the first rows.
  GridLoad load_grid(const QString& program_id, const std::function<QString()>& line_to_show);
  // Shows the line a load asked for: as the load read it, else read anew.
  void show_loaded_line(const GridLoad& load);
  // Fills the editor with a line (none: nothing is loaded) and its
  // prerequisite text, selects its row, locks the editor and returns to idle.
  void show_line(const SubjectLineStore::Line* line, const QString& pre_text,
                 const QString& rel_ident);
  // Fills the prerequisite texts of these grid rows; gives the lines' texts
  // and entries by subject system number.
  QHash<QString, PreNames> fill_pre_column(const QList<int>& rows);
  void set_maintainer_from_loaded_line();
  void lock_subject_fields();
  // After 修改 the cursor goes to the first field the user may change.
  void focus_first_editable_field();
  SubjectLineStore::Entry entry() const;
  // The message that refuses these values (kind, sizes, credits); empty when
  // they may be stored.
  QString refusal_of(const SubjectLineStore::Entry& e) const;
  void add_line();
  void change_line();
  void delete_line();
  void common_end();

  ScreenContext ctx_;
  QWidget* page_;
  PrerequisiteScreen& prerequisites_;
  // The line the editor showed when the current edit started, shown again when
  // an addition or a deletion is cancelled.
  QString edit_start_ident_;
  // The chooser's text when its lines were last loaded.
  QString chosen_program_text_;
  // Fields of the loaded line that the change and the deletion read.
  QString loaded_ident_, loaded_dep_, loaded_subj_dep_, loaded_sysno_, loaded_name_;
  // A department user may not change another department's subject: its fields
  // stay locked for the whole edit.
  bool subject_locked_ = false;
  // Of the lines in the grid: the subject of each (by line ident) and the
  // scope and program their prerequisite texts are built for.
  QHash<QString, QString> line_subjects_;
  Scope lines_scope_;
  QString lines_program_;
};
