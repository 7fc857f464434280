/*
 * Gives tests typed access to the widgets of each screen. For every kind of screen there is a
 * struct that looks the widgets up by object name, starting from the screen's parent object, and
 * an overload of ui() that builds it, so the type of the screen selects the set. The lookups run
 * anew whenever a struct is built and nothing is cached between calls. The structs own nothing:
 * their pointers are good only as long as the widgets themselves live. At the end a separate probe
 * writes one field of the subject-line screen.
 */
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "groups/group_screen.h"
#include "prerequisites/prerequisite_screen.h"
#include "programs/program_screen.h"
#include "programs/rule_header_screen.h"
#include "report/rule_summary_screen.h"
#include "subjects/subject_line_screen.h"
#include "support/window_controls.h"
#include "ui/color_button.h"
#include "ui/grid.h"

// The controls of each screen as tests reach them: by their object names,
// under the screen's own page. `ui(screen).btn_add` reads as the screen's
// own code reads its member.

struct ProgramControls {
  // The parent is dereferenced at once, so the screen must already have one. It is the parent, not
  // the screen object, that the search starts from. The screen may be const and the widgets still
  // come back non-const, so a test can click and type through a const reference.
  explicit ProgramControls(const ProgramScreen& screen) : page(*screen.parent()) {}
  // Must stay the first member: members are initialised in the order of their declaration, and
  // each lookup below reads page. As a reference it also makes the struct impossible to assign to,
  // so a test that needs fresh pointers builds a new one.
  const QObject& page;
  // Each name stands twice, as the member and as the string that is searched for. The compiler
  // checks only the member, so renaming a widget means changing the string here as well.
  QFrame* p_btn_program = fixture::find_named<QFrame>(page, "p_btn_program");
  ColorButton* btn_add = fixture::find_named<ColorButton>(page, "btn_add");
  ColorButton* btn_upd = fixture::find_named<ColorButton>(page, "btn_upd");
  ColorButton* btn_del = fixture::find_named<ColorButton>(page, "btn_del");
  ColorButton* btn_sure = fixture::find_named<ColorButton>(page, "btn_sure");
  ColorButton* btn_cls = fixture::find_named<ColorButton>(page, "btn_cls");
  QFrame* Panel1 = fixture::find_named<QFrame>(page, "Panel1");
  QLabel* Label3 = fixture::find_named<QLabel>(page, "Label3");
  QLabel* Label2 = fixture::find_named<QLabel>(page, "Label2");
  QLabel* Label4 = fixture::find_named<QLabel>(page, "Label4");
  // A combo box in spite of the e_ prefix it shares with the line edits below; it is driven by
  // index or current text.
  QComboBox* e_program_must_sele = fixture::find_named<QComboBox>(page, "e_program_must_sele");
  QLineEdit* e_program_name = fixture::find_named<QLineEdit>(page, "e_program_name");
  QLineEdit* e_program_note = fixture::find_named<QLineEdit>(page, "e_program_note");
  QLineEdit* e_program_id = fixture::find_named<QLineEdit>(page, "e_program_id");
  QFrame* Panel14 = fixture::find_named<QFrame>(page, "Panel14");
  ColorButton* btn_program_up = fixture::find_named<ColorButton>(page, "btn_program_up");
  ColorButton* btn_program_down = fixture::find_named<ColorButton>(page, "btn_program_down");
  ColorButton* btn_save = fixture::find_named<ColorButton>(page, "btn_save");
  Grid* adg_program = fixture::find_named<Grid>(page, "adg_program");
};
// Returns the struct by value. In ui(screen).btn_add the struct is gone at the end of the
// statement, but a pointer taken from it stays usable, since it points to the page's own widget.
inline ProgramControls ui(const ProgramScreen& screen) {
  return ProgramControls(screen);
}

// Built like ProgramControls, with the same need for a parent and for page to come first. The
// numbered names are plain identifiers and do not run in sequence, so look a label up by its exact
// name and not by its place in the list.
struct RuleHeaderControls {
  explicit RuleHeaderControls(const RuleHeaderScreen& screen) : page(*screen.parent()) {}
  const QObject& page;
  QFrame* Panel4 = fixture::find_named<QFrame>(page, "Panel4");
  QLabel* Label5 = fixture::find_named<QLabel>(page, "Label5");
  QLineEdit* e_ep_must_credit = fixture::find_named<QLineEdit>(page, "e_ep_must_credit");
  QLabel* Label8 = fixture::find_named<QLabel>(page, "Label8");
  QLabel* Label6 = fixture::find_named<QLabel>(page, "Label6");
  QLineEdit* e_ep_sele_credit = fixture::find_named<QLineEdit>(page, "e_ep_sele_credit");
  QLabel* Label7 = fixture::find_named<QLabel>(page, "Label7");
  QLabel* Label16 = fixture::find_named<QLabel>(page, "Label16");
  QLineEdit* e_graduate_credit = fixture::find_named<QLineEdit>(page, "e_graduate_credit");
  QLabel* Label18 = fixture::find_named<QLabel>(page, "Label18");
  ColorButton* ColorButton17 = fixture::find_named<ColorButton>(page, "ColorButton17");
  // The only multi-line entry in this struct: its content is read with toPlainText() and has no
  // text() as the line edits do.
  QPlainTextEdit* e_rule_memo = fixture::find_named<QPlainTextEdit>(page, "e_rule_memo");
};
inline RuleHeaderControls ui(const RuleHeaderScreen& screen) {
  return RuleHeaderControls(screen);
}

// Controls of the group screen. The add, change and similar buttons carry a sel_ prefix here,
// where ProgramControls has plain btn_ names, so a test moved from one screen to the other has to
// change the names too.
struct GroupControls {
  explicit GroupControls(const GroupScreen& screen) : page(*screen.parent()) {}
  const QObject& page;
  QFrame* p_btn_subjsel = fixture::find_named<QFrame>(page, "p_btn_subjsel");
  ColorButton* sel_btn_add = fixture::find_named<ColorButton>(page, "sel_btn_add");
  ColorButton* sel_btn_upd = fixture::find_named<ColorButton>(page, "sel_btn_upd");
  ColorButton* sel_btn_del = fixture::find_named<ColorButton>(page, "sel_btn_del");
  ColorButton* sel_btn_sure = fixture::find_named<ColorButton>(page, "sel_btn_sure");
  ColorButton* sel_btn_cls = fixture::find_named<ColorButton>(page, "sel_btn_cls");
  ColorButton* btn_getsele = fixture::find_named<ColorButton>(page, "btn_getsele");
  ColorButton* btn_getsubj = fixture::find_named<ColorButton>(page, "btn_getsubj");
  QFrame* p_subjsel = fixture::find_named<QFrame>(page, "p_subjsel");
  QComboBox* cmb_program_sel = fixture::find_named<QComboBox>(page, "cmb_program_sel");
  QLineEdit* e_subjsel_n = fixture::find_named<QLineEdit>(page, "e_subjsel_n");
  QLineEdit* e_subjsel_m = fixture::find_named<QLineEdit>(page, "e_subjsel_m");
  QLineEdit* e_subjsel_credit = fixture::find_named<QLineEdit>(page, "e_subjsel_credit");
  QLabel* lbl_sel_no = fixture::find_named<QLabel>(page, "lbl_sel_no");
  QLineEdit* e_sel_no = fixture::find_named<QLineEdit>(page, "e_sel_no");
  QGroupBox* grp_subjsel_all = fixture::find_named<QGroupBox>(page, "grp_subjsel_all");
  Grid* adg_subjsel = fixture::find_named<Grid>(page, "adg_subjsel");
  // The box and list ending in _nm are a different pair from group_subj and list_subj at the end.
  // Both pairs have the same types, so mixing them up compiles and shows only in what the test
  // finds.
  QGroupBox* group_subj_nm = fixture::find_named<QGroupBox>(page, "group_subj_nm");
  QFrame* p_del_subjnm = fixture::find_named<QFrame>(page, "p_del_subjnm");
  QLineEdit* e_subjnm = fixture::find_named<QLineEdit>(page, "e_subjnm");
  ColorButton* btn_del_nm = fixture::find_named<ColorButton>(page, "btn_del_nm");
  QListWidget* list_subj_nm = fixture::find_named<QListWidget>(page, "list_subj_nm");
  QFrame* p_subj_nm = fixture::find_named<QFrame>(page, "p_subj_nm");
  QGroupBox* group_subj = fixture::find_named<QGroupBox>(page, "group_subj");
  QListWidget* list_subj = fixture::find_named<QListWidget>(page, "list_subj");
};
inline GroupControls ui(const GroupScreen& screen) {
  return GroupControls(screen);
}

// Controls of the prerequisite screen, found below its parent as for the other screens.
struct PrerequisiteControls {
  explicit PrerequisiteControls(const PrerequisiteScreen& screen) : page(*screen.parent()) {}
  const QObject& page;
  QLineEdit* Edit2 = fixture::find_named<QLineEdit>(page, "Edit2");
  ColorButton* btn_qpre_subj = fixture::find_named<ColorButton>(page, "btn_qpre_subj");
  QLineEdit* e_subjsysno = fixture::find_named<QLineEdit>(page, "e_subjsysno");
  QLineEdit* e_programid = fixture::find_named<QLineEdit>(page, "e_programid");
  // The group box itself has no checked button to ask for; the choice is read from, or made on,
  // the two radio buttons that follow.
  QGroupBox* rg_pre_subj = fixture::find_named<QGroupBox>(page, "rg_pre_subj");
  QRadioButton* rg_pre_subj_pre = fixture::find_named<QRadioButton>(page, "rg_pre_subj_pre");
  QRadioButton* rg_pre_subj_background =
      fixture::find_named<QRadioButton>(page, "rg_pre_subj_background");
  // Three separate lists whose names differ only in the final digit, the first having none. They
  // share one type, so a wrong digit is not caught by the compiler.
  QListWidget* list_pre_subj = fixture::find_named<QListWidget>(page, "list_pre_subj");
  QListWidget* list_pre_subj2 = fixture::find_named<QListWidget>(page, "list_pre_subj2");
  QListWidget* list_pre_subj3 = fixture::find_named<QListWidget>(page, "list_pre_subj3");
  ColorButton* ColorButton1 = fixture::find_named<ColorButton>(page, "ColorButton1");
  ColorButton* ColorButton2 = fixture::find_named<ColorButton>(page, "ColorButton2");
};
inline PrerequisiteControls ui(const PrerequisiteScreen& screen) {
  return PrerequisiteControls(screen);
}

// Controls of the subject-line screen. Most buttons here are looked up as plain QPushButton,
// unlike the ColorButton of the other screens; the type given to the lookup must be one the widget
// really has.
struct SubjectLineControls {
  explicit SubjectLineControls(const SubjectLineScreen& screen) : page(*screen.parent()) {}
  const QObject& page;
  QFrame* Panel13 = fixture::find_named<QFrame>(page, "Panel13");
  QLabel* Label20 = fixture::find_named<QLabel>(page, "Label20");
  QComboBox* cmb_program_id = fixture::find_named<QComboBox>(page, "cmb_program_id");
  // The btn_det_ buttons (up, down, save) and the det_btn_ ones further down (add, upd, del, sure,
  // cls) are two sets with the parts of the prefix swapped.
  QPushButton* btn_det_up = fixture::find_named<QPushButton>(page, "btn_det_up");
  QPushButton* btn_det_down = fixture::find_named<QPushButton>(page, "btn_det_down");
  QPushButton* btn_det_save = fixture::find_named<QPushButton>(page, "btn_det_save");
  Grid* adg_bs_det = fixture::find_named<Grid>(page, "adg_bs_det");
  QFrame* p_det = fixture::find_named<QFrame>(page, "p_det");
  QFrame* p_btn_det = fixture::find_named<QFrame>(page, "p_btn_det");
  QPushButton* det_btn_add = fixture::find_named<QPushButton>(page, "det_btn_add");
  QPushButton* det_btn_upd = fixture::find_named<QPushButton>(page, "det_btn_upd");
  QPushButton* det_btn_del = fixture::find_named<QPushButton>(page, "det_btn_del");
  QPushButton* det_btn_sure = fixture::find_named<QPushButton>(page, "det_btn_sure");
  QPushButton* det_btn_cls = fixture::find_named<QPushButton>(page, "det_btn_cls");
  QFrame* p_bs_det = fixture::find_named<QFrame>(page, "p_bs_det");
  QLineEdit* e_subject_sysno = fixture::find_named<QLineEdit>(page, "e_subject_sysno");
  QLineEdit* e_subject_id = fixture::find_named<QLineEdit>(page, "e_subject_id");
  QLineEdit* e_subject_name = fixture::find_named<QLineEdit>(page, "e_subject_name");
  QLabel* lbl_name_hint = fixture::find_named<QLabel>(page, "lbl_name_hint");
  QLineEdit* e_subject_engname = fixture::find_named<QLineEdit>(page, "e_subject_engname");
  QLineEdit* e_subject_credit = fixture::find_named<QLineEdit>(page, "e_subject_credit");
  // This and e_subject_eptype are combo boxes among line edits with the same prefix, so they take
  // a selection and not typed text.
  QComboBox* e_subject_must = fixture::find_named<QComboBox>(page, "e_subject_must");
  QComboBox* e_subject_eptype = fixture::find_named<QComboBox>(page, "e_subject_eptype");
  QLineEdit* e_subject_note = fixture::find_named<QLineEdit>(page, "e_subject_note");
  QLineEdit* e_pre_name = fixture::find_named<QLineEdit>(page, "e_pre_name");
  // The one ColorButton in this struct.
  ColorButton* btn_pre_subj = fixture::find_named<ColorButton>(page, "btn_pre_subj");
  QLineEdit* e_rel_ident = fixture::find_named<QLineEdit>(page, "e_rel_ident");
  QLineEdit* e_subj_ident = fixture::find_named<QLineEdit>(page, "e_subj_ident");
};
inline SubjectLineControls ui(const SubjectLineScreen& screen) {
  return SubjectLineControls(screen);
}

// Controls of the rule summary screen: buttons to press and labels to read, with no entry field. A
// test checks the outcome through the text of the labels.
struct RuleSummaryControls {
  explicit RuleSummaryControls(const RuleSummaryScreen& screen) : page(*screen.parent()) {}
  const QObject& page;
  ColorButton* ColorButton14 = fixture::find_named<ColorButton>(page, "ColorButton14");
  // Named in full, unlike ColorButton14 beside it; both are looked up in the same way.
  ColorButton* btn_all_summaries = fixture::find_named<ColorButton>(page, "btn_all_summaries");
  QLabel* lbl_prt_title = fixture::find_named<QLabel>(page, "lbl_prt_title");
  QLabel* lbl_prt_year = fixture::find_named<QLabel>(page, "lbl_prt_year");
  QLabel* lbl_prt_unit = fixture::find_named<QLabel>(page, "lbl_prt_unit");
  QLabel* lbl_prt_rule = fixture::find_named<QLabel>(page, "lbl_prt_rule");
  QLabel* lbl_prt_programs = fixture::find_named<QLabel>(page, "lbl_prt_programs");
  QLabel* lbl_prt_note = fixture::find_named<QLabel>(page, "lbl_prt_note");
};
// A further screen needs its own struct and another overload like this one; the overloads differ
// only in the type of their parameter.
inline RuleSummaryControls ui(const RuleSummaryScreen& screen) {
  return RuleSummaryControls(screen);
}

// Sets the subject-line editor's state directly, for tests of what resets it.
struct SubjectLineProbe {
  // Assigns the field and does nothing else: no signal is sent and no control is refreshed by it.
  // A test sets the starting value here, then runs the step that should change it.
  static void set_maintainer(SubjectLineScreen& screen, bool maintainer) {
    screen.det_maintainer_ = maintainer;
  }
};
