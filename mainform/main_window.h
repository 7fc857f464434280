#pragma once

#include <QMainWindow>

#include "datamodule/session_state.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class ColorButton;
class DataModule;
class Dialogs;
class SignInPanel;
class ProgramScreen;
class RuleHeaderScreen;
class RuleSummaryScreen;
class GroupScreen;
class SubjectLineScreen;
class PrerequisiteScreen;
class ScreenHooks;
class SignInFlow;
class DepartmentTree;
class ScopeFetch;
class Tf_mirado;

// A screen of the window's tab pages, or a control of one. Reaching any of
// them builds them all (Tf_mirado::build_screens), so the sign-in panel is on
// screen without waiting for pages that only a signed-in user sees.
template <class T>
class OnFirstUse {
 public:
  explicit OnFirstUse(Tf_mirado& w) : w_(w) {}
  OnFirstUse(const OnFirstUse&) = delete;
  OnFirstUse& operator=(const OnFirstUse&) = delete;

  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  operator T*() const { return get(); }

 private:
  friend class Tf_mirado;
  Tf_mirado& w_;
  T* p_ = nullptr;
};

// The main window: every screen is a tab of it. Controls carry the names the
// screens and tests know them by (objectName and member alike).
class Tf_mirado : public QMainWindow {
  Q_OBJECT
 public:
  Tf_mirado(DataModule& dm, Dialogs& dialogs, SessionState& session, QWidget* parent = nullptr);

  // Shows or hides a tab of Page_bs or an inner page of desg_bs_page.
  void set_tab_visible(QWidget* tab, bool visible);
  bool is_tab_visible(QWidget* tab) const;
  // Opens the year copy dialog, for the office only.
  void btn_copy_yearClick();
  QString status_text(int panel) const;
  void set_status_text(int panel, const QString& text);
  // Builds the screens of the tab pages once; a successful sign-in does, and
  // so does the first use of any of them.
  void build_screens();

  DataModule& dm;
  Dialogs& dialogs;
  SessionState& session;

  // Side panel: year box, year query and the department tree.
  QFrame* p_tr;
  QComboBox* e_rule_year;
  ColorButton* btn_supper;
  QTreeWidget* tr_;            // the tree "tr" (QObject::tr takes the plain name)
  ColorButton* btn_copy_year;  // the office's "由前一年度複製課規"
  // Top panel: the working scope and logout.
  QFrame* p_get;
  QComboBox* login_college;
  QComboBox* login_dep;
  QComboBox* login_class;
  ColorButton* btn_get;
  ColorButton* btn_out;
  // Tabs.
  QTabWidget* Page_bs;
  QWidget* Tab_login;
  QWidget* Tab_program;
  QWidget* Tab_bs;
  QTabWidget* desg_bs_page;
  QWidget* tab_bs_mas;
  QWidget* tab_bs_det;
  QWidget* Tab_bs_pre_subj;
  QWidget* TabSheet1;
  QWidget* Tab_prt;
  SignInPanel* sign_in;
  QStatusBar* sb1;

  // The screens, one per tab page, and the controls of the pages.
  OnFirstUse<PrerequisiteScreen> prerequisites{*this};
  OnFirstUse<SubjectLineScreen> subject_lines{*this};
  OnFirstUse<ProgramScreen> programs{*this};
  OnFirstUse<RuleHeaderScreen> rule_header{*this};
  OnFirstUse<RuleSummaryScreen> rule_summary{*this};
  OnFirstUse<GroupScreen> groups{*this};
  OnFirstUse<QComboBox> cmb_program_sel{*this};  // program chooser of the groups page
  OnFirstUse<QLineEdit> show1{*this};

  // The flows between the screens: sign-in, the tree, the fetch and logout;
  // screen_hooks is where they call into the screens.
  ScreenHooks* screen_hooks;
  SignInFlow* sign_in_flow;
  DepartmentTree* department_tree;
  ScopeFetch* scope_fetch;

 private:
  void FormCreate();
  QTabWidget* tabs_of(QWidget* tab) const;

  QLabel* sb1_panels_[2];
  bool screens_built_ = false;
};

template <class T>
T* OnFirstUse<T>::get() const {
  w_.build_screens();
  return p_;
}
