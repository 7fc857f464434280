#pragma once

#include <QMainWindow>
#include <vector>

#include "datamodule/session_state.h"

class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTabWidget;
class ColorButton;
class DataModule;
class Dialogs;
class DepartmentTree;
class GroupScreen;
class PrerequisiteScreen;
class ProgramScreen;
class RuleCheckPanel;
class RuleHeaderScreen;
class RuleComparisonScreen;
class RuleSummaryScreen;
class ScopeScreen;
class SignInPanel;
class SubjectLineScreen;
struct CheckTarget;
struct ChosenDepartment;

// The main window: a shell around the screens, one per tab page. It alone
// writes its own controls, through set_mode() for what the user may see, and
// it owns the order in which the screens hear of a new scope, a fetch and a
// logout. Controls carry the names the screens and tests know them by.
class Tf_mirado : public QMainWindow {
  Q_OBJECT
 public:
  Tf_mirado(DataModule& dm, Dialogs& dialogs, SessionState& session, QWidget* parent = nullptr);

  // Handlers; the buttons call them, and so may code that presses a button.
  // "確定&S". Ignored while a sign-in is already running (the connect step keeps
  // the window responsive, so the button can be pressed again meanwhile).
  void ColorButton9Click();
  // "重新產生".
  void tbNewCaptcharClick();
  // "年度查詢".
  void btn_supperClick();
  // The working scope's fetch (the hidden "取出資料&G", run when the tree
  // chooses a department) with the access decision.
  void btn_getClick();
  // "登出系統".
  void btn_outClick();
  // Opens the year copy dialog, for the office only.
  void btn_copy_yearClick();
  // The office's "年度異動紀錄": the history of the whole working year.
  void btn_year_historyClick();

  bool signing_in() const { return signing_in_; }
  bool is_tab_visible(QWidget* tab) const;
  QString status_text(int panel) const;
  // Builds the screens of the tab pages once. A successful sign-in does, and
  // so does every flow that reaches the screens; until then the sign-in panel
  // is on screen without waiting for pages that only a signed-in user sees.
  void build_screens();

 protected:
  // Closing the window settles an unsaved edit first.
  void closeEvent(QCloseEvent* event) override;
  // The keys (and the wheel) that switch the tabs settle an unsaved edit first.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Asks for every screen's unsaved edit what to do with it; false when the
  // user keeps editing (or a save was refused), so the action must not go on.
  bool settle_unsaved_edits();
  // A click on another tab leaves the page's unsaved edit only when settled.
  void tab_bar_clicked(QTabWidget* tabs, int index);
  // Whether the event would show another page of the tabs, as Qt handles it.
  static bool leaves_page(QTabWidget* tabs, QObject* watched, QEvent* event);
  ScopeScreen* screen_of_page(QWidget* page) const;
  // What the user sees: the sign-in page; the scope panels before a fetch;
  // a fetched scope to maintain; or only its report (with the banner, if any).
  enum class Mode { signed_out, signed_in, maintaining, reading };
  void set_mode(Mode mode, const QString& banner = {});

  void FormCreate();
  void try_sign_in();
  void open_department(const ChosenDepartment& chosen);
  void set_tab_visible(QWidget* tab, bool visible);
  QTabWidget* tabs_of(QWidget* tab) const;
  void set_status_text(int panel, const QString& text);
  // Empties the top panel's college, department and class and the status line's scope.
  void clear_scope_line();
  // The rule checks of the fetched scope, again after every committed write.
  void refresh_checks();
  void clear_checks();
  // The page and row a finding names, for the working scope.
  void open_finding(const CheckTarget& target);
  // "使用情形" of a subject, as a dialog of its own.
  void show_where_used(const QString& subject_sysno);

  DataModule& dm_;
  Dialogs& dialogs_;
  SessionState& session_;

  // Side panel: year box, year query and the department tree.
  QFrame* p_tr;
  QComboBox* e_rule_year;
  ColorButton* btn_supper;
  DepartmentTree* tr_;         // the tree "tr" (QObject::tr takes the plain name)
  ColorButton* btn_copy_year;  // the office's "由前一年度複製課規"
  ColorButton* btn_year_history;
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
  QWidget* tab_bs_chk;  // "課規檢查"
  QWidget* Tab_prt;
  SignInPanel* sign_in_panel_;
  QLineEdit* show1_ = nullptr;  // the report page's banner
  QStatusBar* sb1;
  QLabel* sb1_panels_[2];
  QLabel* sb1_checks_;  // the findings' count

  // The screens, once built.
  PrerequisiteScreen* prerequisites_ = nullptr;
  SubjectLineScreen* subject_lines_ = nullptr;
  ProgramScreen* programs_ = nullptr;
  RuleHeaderScreen* rule_header_ = nullptr;
  RuleSummaryScreen* rule_summary_ = nullptr;
  RuleComparisonScreen* comparison_ = nullptr;
  GroupScreen* groups_ = nullptr;
  RuleCheckPanel* checks_ = nullptr;
  // The screens that follow the scope, in the order they hear of it.
  std::vector<ScopeScreen*> scope_screens_;

  bool signing_in_ = false;
};
