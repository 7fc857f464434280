#include "mainform/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "checks/rule_check_panel.h"
#include "checks/where_used_dialog.h"
#include "compare/rule_comparison_screen.h"
#include "datamodule/data_module.h"
#include "groups/group_screen.h"
#include "prerequisites/prerequisite_screen.h"
#include "programs/program_screen.h"
#include "programs/rule_header_screen.h"
#include "report/rule_summary_screen.h"
#include "scope/department_tree.h"
#include "scope/scope_access.h"
#include "signin/sign_in_check.h"
#include "signin/sign_in_panel.h"
#include "subjects/subject_line_screen.h"
#include "history/history_dialog.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"
#include "ui/named.h"
#include "ui/scope_screen.h"
#include "ui/screen_context.h"
#include "ui/window_state.h"
#include "yearcopy/year_copy_dialog.h"

namespace {
// The year list of the year box ends here.
constexpr int first_rule_year = 96;

QWidget* add_page(QTabWidget* tabs, const QString& name, const QString& caption) {
  auto* page = named(new QWidget(tabs), name);
  tabs->addTab(page, caption);
  return page;
}

QComboBox* display_box(const QString& name, QWidget* parent) {
  auto* box = named(new QComboBox(parent), name);
  box->setEnabled(false);  // display only: the tree click writes it
  box->setMinimumWidth(160);
  return box;
}

void set_display_text(QComboBox* box, const QString& text) {
  box->clear();
  box->addItem(text);
}
}  // namespace

Tf_mirado::Tf_mirado(DataModule& dm, Dialogs& dialogs, SessionState& session, QWidget* parent)
    : QMainWindow(parent), dm_(dm), dialogs_(dialogs), session_(session) {
  setObjectName("f_mirado");
  setWindowTitle("翠籬_asta");
  resize(1280, 700);  // fits a 1366×768 screen

  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);
  columns->setContentsMargins(4, 4, 4, 4);

  // Side panel.
  p_tr = named(new QFrame(central), "p_tr");
  p_tr->setFrameShape(QFrame::StyledPanel);
  p_tr->setFixedWidth(250);
  auto* side = new QVBoxLayout(p_tr);
  auto* year_row = new QHBoxLayout;
  year_row->addWidget(new QLabel("年度", p_tr));
  e_rule_year = named(new QComboBox(p_tr), "e_rule_year");
  e_rule_year->setEditable(true);
  // A typed year is used as it stands; it never joins the planning years.
  e_rule_year->setInsertPolicy(QComboBox::NoInsert);
  year_row->addWidget(e_rule_year, 1);
  btn_supper = new ColorButton("btn_supper", "年度查詢", p_tr);
  year_row->addWidget(btn_supper);
  side->addLayout(year_row);
  tr_ = new DepartmentTree({dm_, dialogs_, session_}, p_tr);
  side->addWidget(tr_, 1);
  btn_copy_year = new ColorButton("btn_copy_year", "由前一年度複製課規", p_tr);
  btn_copy_year->setVisible(false);  // the sign-in shows it to the office
  side->addWidget(btn_copy_year);
  btn_year_history = new ColorButton("btn_year_history", "年度異動紀錄", p_tr);
  btn_year_history->setVisible(false);  // the office's, like the copy
  side->addWidget(btn_year_history);
  columns->addWidget(p_tr);

  auto* right = new QVBoxLayout;
  // Top panel.
  p_get = named(new QFrame(central), "p_get");
  p_get->setFrameShape(QFrame::StyledPanel);
  auto* top = new QHBoxLayout(p_get);
  top->addWidget(new QLabel("學院", p_get));
  login_college = display_box("login_college", p_get);
  top->addWidget(login_college);
  top->addWidget(new QLabel("院系所", p_get));
  login_dep = display_box("login_dep", p_get);
  top->addWidget(login_dep);
  top->addWidget(new QLabel("學制", p_get));
  login_class = display_box("login_class", p_get);
  top->addWidget(login_class);
  btn_get = new ColorButton("btn_get", "取出資料&G", p_get);
  btn_get->setVisible(false);  // its handler runs when the tree chooses a department
  top->addWidget(btn_get);
  top->addStretch();
  btn_out = new ColorButton("btn_out", "登出系統", p_get);
  top->addWidget(btn_out);
  // At the top also when a unit that is not a department hides the tabs below.
  right->addWidget(p_get, 0, Qt::AlignTop);

  // Page control with the screens.
  Page_bs = named(new QTabWidget(central), "Page_bs");
  Tab_login = add_page(Page_bs, "Tab_login", "登入&L");
  Tab_program = add_page(Page_bs, "Tab_program", "學程資料維護");
  Tab_bs = add_page(Page_bs, "Tab_bs", "課規資料維護");
  Tab_prt = add_page(Page_bs, "Tab_prt", "報表");

  auto* login_layout = new QVBoxLayout(Tab_login);
  login_layout->addStretch();
  sign_in_panel_ = new SignInPanel(dm_.settings().mail_domain, Tab_login);
  login_layout->addWidget(sign_in_panel_);
  login_layout->addStretch(2);

  auto* bs_layout = new QVBoxLayout(Tab_bs);
  desg_bs_page = named(new QTabWidget(Tab_bs), "desg_bs_page");
  desg_bs_page->setDocumentMode(true);  // the inner pages show as buttons
  tab_bs_mas = add_page(desg_bs_page, "tab_bs_mas", "基本資料維護");
  tab_bs_det = add_page(desg_bs_page, "tab_bs_det", "科目明細維護");
  Tab_bs_pre_subj = add_page(desg_bs_page, "Tab_bs_pre_subj", "先修科目或背景科目");
  TabSheet1 = add_page(desg_bs_page, "TabSheet1", "科目N選M");
  tab_bs_chk = add_page(desg_bs_page, "tab_bs_chk", "課規檢查");
  new QVBoxLayout(tab_bs_chk);  // filled by build_screens
  bs_layout->addWidget(desg_bs_page);

  new QVBoxLayout(Tab_prt);  // filled by build_screens

  right->addWidget(Page_bs, 1);
  columns->addLayout(right, 1);
  setCentralWidget(central);

  sb1 = named(new QStatusBar(this), "sb1");
  const int widths[2] = {300, 50};
  for (int i = 0; i < 2; ++i) {
    sb1_panels_[i] = named(new QLabel(sb1), QString("sb1_panel%1").arg(i));
    sb1_panels_[i]->setMinimumWidth(widths[i]);
    sb1->addWidget(sb1_panels_[i], i == 0 ? 0 : 1);
  }
  sb1_checks_ = named(new QLabel(sb1), "sb1_checks");
  sb1->addPermanentWidget(sb1_checks_);
  setStatusBar(sb1);

  // Window design: both panels start hidden.
  p_tr->setVisible(false);
  p_get->setVisible(false);

  connect(sign_in_panel_, &SignInPanel::sign_in_requested, this,
          guarded(dialogs_, [this] { ColorButton9Click(); }));
  connect(sign_in_panel_, &SignInPanel::new_code_requested, this,
          guarded(dialogs_, [this] { tbNewCaptcharClick(); }));
  connect(sign_in_panel_, &SignInPanel::cancel_requested, this, &QWidget::close);
  connect(btn_supper, &QPushButton::clicked, this,
          guarded(dialogs_, [this] { btn_supperClick(); }));
  connect(btn_copy_year, &QPushButton::clicked, this,
          guarded(dialogs_, [this] { btn_copy_yearClick(); }));
  connect(btn_year_history, &QPushButton::clicked, this,
          guarded(dialogs_, [this] { btn_year_historyClick(); }));
  connect(e_rule_year->lineEdit(), &QLineEdit::returnPressed, this,
          guarded(dialogs_, [this] { btn_supperClick(); }));
  // The tree's click is guarded where the tree takes it; these run inside it, so
  // that a fetch that fails ends the click before it writes the status line.
  connect(tr_, &DepartmentTree::click_started, this, [this] {
    build_screens();
    for (ScopeScreen* screen : scope_screens_) screen->reset_for_scope();
    clear_checks();
  });
  tr_->set_leave_check([this] { return settle_unsaved_edits(); });
  connect(Page_bs, &QTabWidget::tabBarClicked, this, [this](int index) {
    guarded(dialogs_, [this, index] { tab_bar_clicked(Page_bs, index); })();
  });
  connect(desg_bs_page, &QTabWidget::tabBarClicked, this, [this](int index) {
    guarded(dialogs_, [this, index] { tab_bar_clicked(desg_bs_page, index); })();
  });
  for (QTabWidget* tabs : {Page_bs, desg_bs_page}) {
    tabs->installEventFilter(this);
    tabs->tabBar()->installEventFilter(this);
  }
  connect(tr_, &DepartmentTree::other_unit_chosen, this, [this] {
    session_.cur_depyr_code.clear();
    Page_bs->setVisible(false);
  });
  connect(tr_, &DepartmentTree::department_chosen, this, &Tf_mirado::open_department);
  connect(btn_get, &QPushButton::clicked, this, guarded(dialogs_, [this] { btn_getClick(); }));
  connect(btn_out, &QPushButton::clicked, this, guarded(dialogs_, [this] { btn_outClick(); }));

  FormCreate();
}

void Tf_mirado::FormCreate() {
  set_mode(Mode::signed_out);
  sign_in_panel_->clear_credentials();
  sign_in_panel_->focus_account();
  set_status_text(0, "版本:" + session_.app_version);
}

void Tf_mirado::build_screens() {
  if (prerequisites_) return;
  const ScreenContext ctx{dm_, dialogs_, session_};
  prerequisites_ = new PrerequisiteScreen(ctx, Tab_bs_pre_subj);
  subject_lines_ = new SubjectLineScreen(ctx, tab_bs_det, *prerequisites_);
  programs_ = new ProgramScreen(ctx, Tab_program);
  groups_ = new GroupScreen(ctx, TabSheet1);
  subject_lines_->show_programs(programs_->program_list());
  groups_->show_programs(programs_->program_list());
  connect(&programs_->program_list(), &QAbstractItemModel::modelReset, groups_,
          &GroupScreen::program_list_reloaded);
  rule_header_ = new RuleHeaderScreen(ctx, tab_bs_mas);
  scope_screens_ = {rule_header_, programs_, subject_lines_, prerequisites_, groups_};
  // After every group store the subject-line grid shows the group's program.
  connect(groups_, &GroupScreen::group_stored, this, [this](const QString& program_id) {
    guarded(dialogs_, [this, program_id] { subject_lines_->load_subject_lines(program_id); })();
  });
  // The prerequisite page works on the line open in the subject-line editor.
  connect(subject_lines_, &SubjectLineScreen::pre_subj_requested, this, guarded(dialogs_, [this] {
            prerequisites_->btn_pre_subjClick(subject_lines_->editor_subject_sysno(),
                                              subject_lines_->editor_line_caption());
          }));
  connect(prerequisites_, &PrerequisiteScreen::tab_opened, this, [this] {
    set_tab_visible(Tab_bs_pre_subj, true);
    desg_bs_page->setCurrentWidget(Tab_bs_pre_subj);
  });
  connect(prerequisites_, &PrerequisiteScreen::entries_stored, subject_lines_,
          &SubjectLineScreen::prerequisites_stored);
  connect(prerequisites_, &PrerequisiteScreen::tab_closed, this, [this](const QString& program) {
    set_tab_visible(Tab_bs_pre_subj, false);
    desg_bs_page->setCurrentWidget(tab_bs_det);
    guarded(dialogs_, [this, program] { subject_lines_->load_subject_lines(program); })();
    subject_lines_->focus_line_grid();
  });

  checks_ = new RuleCheckPanel(dm_, dialogs_, tab_bs_chk);
  tab_bs_chk->layout()->addWidget(checks_);
  connect(checks_, &RuleCheckPanel::counts_changed, this,
          [this] { sb1_checks_->setText(checks_->count_text()); });
  const auto refresh = guarded(dialogs_, [this] { refresh_checks(); });
  connect(rule_header_, &RuleHeaderScreen::rule_changed, this, refresh);
  connect(programs_, &ProgramScreen::rule_changed, this, refresh);
  connect(subject_lines_, &SubjectLineScreen::rule_changed, this, refresh);
  connect(prerequisites_, &PrerequisiteScreen::rule_changed, this, refresh);
  connect(groups_, &GroupScreen::group_stored, this, refresh);
  connect(checks_, &RuleCheckPanel::open_requested, this, [this](const CheckTarget& target) {
    guarded(dialogs_, [&] { open_finding(target); })();
  });
  connect(subject_lines_, &SubjectLineScreen::where_used_requested, this,
          [this](const QString& sysno) { guarded(dialogs_, [&] { show_where_used(sysno); })(); });

  auto* prt_layout = static_cast<QVBoxLayout*>(Tab_prt->layout());
  show1_ = named(new QLineEdit(Tab_prt), "show1");
  show1_->setReadOnly(true);
  // On show with a notice only: an empty box tells the user nothing.
  show1_->setVisible(false);
  connect(show1_, &QLineEdit::textChanged, show1_,
          [this](const QString& text) { show1_->setVisible(!text.isEmpty()); });
  prt_layout->addWidget(show1_);
  rule_summary_ = new RuleSummaryScreen(
      ctx, Tab_prt, [this] { return login_class->currentText(); },
      [this] { return rule_header_->shown_memo(); });
  scope_screens_.push_back(rule_summary_);
  comparison_ = new RuleComparisonScreen(ctx, Tab_prt);
  rule_summary_->add_action(comparison_->button());
  prt_layout->addStretch();

  // Their splitters where the user left them, when the window's state was restored.
  window_state::restore_splitters(*this);
}

void Tf_mirado::set_mode(Mode mode, const QString& banner) {
  const bool signed_in = mode != Mode::signed_out;
  const bool scope = mode == Mode::maintaining || mode == Mode::reading;
  set_tab_visible(Tab_login, !signed_in);
  set_tab_visible(Tab_program, mode == Mode::maintaining);
  set_tab_visible(Tab_bs, mode == Mode::maintaining);
  set_tab_visible(Tab_prt, scope);
  p_get->setVisible(signed_in);
  p_tr->setVisible(signed_in);
  btn_copy_year->setVisible(signed_in && session_.is_admin());
  btn_year_history->setVisible(signed_in && session_.is_admin());
  if (!signed_in) {
    Page_bs->setVisible(true);
    Page_bs->setCurrentWidget(Tab_login);
  }
  if (scope) {
    set_tab_visible(Tab_bs_pre_subj, false);
    // A maintainer's report page keeps what it showed.
    if (mode == Mode::reading && show1_) {
      show1_->setText(banner);
      show1_->setVisible(!banner.isEmpty());
    }
    desg_bs_page->setCurrentWidget(tab_bs_mas);
    Page_bs->setCurrentWidget(mode == Mode::maintaining ? Tab_program : Tab_prt);
  }
}

void Tf_mirado::ColorButton9Click() {
  if (signing_in_) return;
  signing_in_ = true;
  const auto done = qScopeGuard([this] { signing_in_ = false; });
  try_sign_in();
}

void Tf_mirado::tbNewCaptcharClick() {
  sign_in_panel_->show_new_code();
}

void Tf_mirado::try_sign_in() {
  SignInPanel& panel = *sign_in_panel_;
  if (!panel.code_matches()) {
    dialogs_.message("驗證碼有誤");
    panel.focus_code();
    return;
  }
  setWindowTitle("[正式版]翠籬_asta");
  // Read once: the boxes stay editable while the connect step waits, and the
  // person looked up must be the one whose credentials were accepted.
  const QString account = panel.typed_account();
  const QString password = panel.typed_password();
  session_.user_is_admin.reset();  // a failing role query leaves no earlier user's flag
  SignInOutcome outcome;
  {
    // The open connection needs the password no more: the box keeps no copy,
    // also when a later step refuses or fails.
    const auto forget = qScopeGuard([&] {
      if (dm_.is_connected()) panel.forget_password();
    });
    outcome = check_sign_in(dm_, account, password, session_.app_version);
  }
  const auto* refusal = std::get_if<SignInRefusal>(&outcome);
  const std::optional<int> plan_year =
      refusal ? refusal->plan_year : std::get<SignedIn>(outcome).plan_year;
  if (plan_year) {
    session_.plan_year = *plan_year;
    e_rule_year->clear();
    for (int year = session_.plan_year; year >= first_rule_year; --year)
      e_rule_year->addItem(QString::number(year));
    if (e_rule_year->count() > 0) e_rule_year->setCurrentIndex(0);
  }
  if (refusal) {
    dialogs_.with_details(refusal->reason == SignInRefusal::Reason::no_server
                              ? Dialogs::Kind::error
                              : Dialogs::Kind::message,
                          refusal->text, refusal->detail);
    if (refusal->reason == SignInRefusal::Reason::wrong_credentials) panel.select_password();
    return;
  }
  const SignedIn& user = std::get<SignedIn>(outcome);
  session_.user_ident = user.person.ident;
  session_.user_cname = user.person.cname;
  session_.user_is_admin = user.is_admin;
  session_.plan_control = user.plan_control;

  // No scope is chosen yet: the top panel and the status line show none,
  // whoever signed in before.
  clear_scope_line();
  build_screens();
  set_mode(Mode::signed_in);
}

void Tf_mirado::clear_scope_line() {
  for (QComboBox* box : {login_college, login_dep, login_class}) box->clear();
  set_status_text(1, QString());
}

void Tf_mirado::btn_supperClick() {
  if (!settle_unsaved_edits()) return;
  const QString year = e_rule_year->currentText();
  if (year != session_.cur_rule_year) {
    // The open screens hold the last fetch's scope, yet every save and the
    // report take this year now: nothing may be written or printed under a
    // year that was never fetched, nor outside a department user's rights.
    session_.cur_rule_year = year;
    set_mode(Mode::signed_in);
    clear_checks();
    // Nor does the scope line name the unit of the other year.
    clear_scope_line();
  }
  tr_->load_year(year);
}

void Tf_mirado::open_department(const ChosenDepartment& chosen) {
  session_.cur_dep_id = chosen.dep_id;
  session_.cur_depyr_code = chosen.depyr_code;
  Page_bs->setVisible(true);
  set_display_text(login_college, chosen.college);
  set_display_text(login_dep, chosen.department);
  set_display_text(login_class, chosen.class_text);
  btn_getClick();
  set_status_text(1,
                  session_.cur_dep_id + ":" + session_.cur_depyr_code + ":" + session_.user_cname);
}

void Tf_mirado::btn_getClick() {
  if (e_rule_year->currentText().isEmpty()) {
    dialogs_.message("請填寫『課規年度』!!");
    return;
  }
  if (login_dep->currentText().isEmpty()) {
    dialogs_.message("院系別不可空白，請確認!!");
    return;
  }
  build_screens();
  session_.cur_rule_year = e_rule_year->currentText();
  const ScopeAccess access = scope_access(session_, session_.cur_rule_year);

  // The scope's pages load with every tab shown; the access then hides what
  // the user may not maintain.
  set_mode(Mode::maintaining);
  try {
    programs_->load_scope();
    rule_header_->load_scope();
  } catch (...) {
    // A failed load must not leave the maintenance tabs to a user who may
    // only read this scope's report.
    if (!access.maintain) set_mode(Mode::reading, access.banner);
    throw;
  }
  if (!access.notice.isEmpty()) dialogs_.message(access.notice);
  set_mode(access.maintain ? Mode::maintaining : Mode::reading, access.banner);
  // Whatever the access: the choose-M-of-N groups of the scope.
  groups_->load_scope();
  rule_summary_->load_scope();
  if (access.maintain)
    refresh_checks();
  else
    clear_checks();
}

void Tf_mirado::btn_outClick() {
  if (!settle_unsaved_edits()) return;
  build_screens();
  set_mode(Mode::signed_out);
  for (ScopeScreen* screen : scope_screens_) screen->sign_out();
  clear_checks();
  DepartmentTree::clear_nodes(tr_);
  // Nothing of this user stays on show for the next one: not the scope line,
  // not the password or the picture code that was used.
  clear_scope_line();
  sign_in_panel_->forget_password();
  sign_in_panel_->forget_code();
  sign_in_panel_->show_new_code();
  sign_in_panel_->focus_account();
  dm_.close_connection();
}

bool Tf_mirado::settle_unsaved_edits() {
  for (ScopeScreen* screen : scope_screens_)
    if (!settle_unsaved_edit(dialogs_, *screen)) return false;
  return true;
}

ScopeScreen* Tf_mirado::screen_of_page(QWidget* page) const {
  if (page == Tab_bs) page = desg_bs_page->currentWidget();
  if (page == Tab_program) return programs_;
  if (page == tab_bs_mas) return rule_header_;
  if (page == tab_bs_det) return subject_lines_;
  if (page == TabSheet1) return groups_;
  return nullptr;
}

void Tf_mirado::tab_bar_clicked(QTabWidget* tabs, int index) {
  QWidget* leaving = tabs->currentWidget();
  if (index < 0 || tabs->widget(index) == leaving) return;
  ScopeScreen* screen = screen_of_page(leaving);
  if (!screen || settle_unsaved_edit(dialogs_, *screen)) return;
  // The tab bar changes the page once the click is done: go back after it.
  QTimer::singleShot(0, this, [tabs, leaving] { tabs->setCurrentWidget(leaving); });
}

bool Tf_mirado::leaves_page(QTabWidget* tabs, QObject* watched, QEvent* event) {
  const auto has_page = [tabs](int from, int step, bool wrap) {
    const int n = tabs->count();
    for (int i = 1; i < n; ++i) {
      int page = from + step * i;
      if (!wrap && (page < 0 || page >= n)) return false;
      page = (page + n) % n;
      if (tabs->isTabEnabled(page) && tabs->isTabVisible(page)) return true;
    }
    return false;
  };
  // The wheel over a tab bar pages through the tabs as well.
  if (event->type() == QEvent::Wheel) return watched == tabs->tabBar();
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // The tab widget takes Ctrl+Tab and Ctrl+Shift+Tab from its pages, round
  // the end; its tab bar, when it has the focus, the arrow keys, up to the end.
  if (watched == tabs && (key->modifiers() & Qt::ControlModifier) &&
      (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    return has_page(tabs->currentIndex(), back ? -1 : 1, true);
  }
  if (watched == tabs->tabBar() && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right))
    return has_page(tabs->currentIndex(), key->key() == Qt::Key_Left ? -1 : 1, false);
  return false;
}

bool Tf_mirado::eventFilter(QObject* watched, QEvent* event) {
  for (QTabWidget* tabs : {Page_bs, desg_bs_page}) {
    if (watched != tabs && watched != tabs->tabBar()) continue;
    if (!leaves_page(tabs, watched, event)) return false;
    ScopeScreen* screen = screen_of_page(tabs->currentWidget());
    if (!screen) return false;
    bool settled = false;
    guarded(dialogs_, [&] { settled = settle_unsaved_edit(dialogs_, *screen); })();
    return !settled;  // a kept edit keeps its page: the event goes no further
  }
  return QMainWindow::eventFilter(watched, event);
}

void Tf_mirado::closeEvent(QCloseEvent* event) {
  bool may_close = false;
  guarded(dialogs_, [this, &may_close] { may_close = settle_unsaved_edits(); })();
  if (may_close)
    event->accept();
  else
    event->ignore();
}

void Tf_mirado::btn_copy_yearClick() {
  if (!session_.is_admin()) return;  // the store refuses everyone else as well
  auto* dialog = new YearCopyDialog(dm_, dialogs_, session_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void Tf_mirado::btn_year_historyClick() {
  if (!session_.is_admin()) return;  // the history's read rights hold for everyone else
  // The whole working year, every department of it (before the first query:
  // the year in the box).
  const QString year =
      session_.cur_rule_year.isEmpty() ? e_rule_year->currentText() : session_.cur_rule_year;
  HistoryDialog::open_scope({dm_, dialogs_, session_}, this, year);
}

QTabWidget* Tf_mirado::tabs_of(QWidget* tab) const {
  if (Page_bs->indexOf(tab) >= 0) return Page_bs;
  if (desg_bs_page->indexOf(tab) >= 0) return desg_bs_page;
  return nullptr;
}

void Tf_mirado::set_tab_visible(QWidget* tab, bool visible) {
  QTabWidget* tabs = tabs_of(tab);
  Q_ASSERT(tabs);
  tabs->setTabVisible(tabs->indexOf(tab), visible);
}

bool Tf_mirado::is_tab_visible(QWidget* tab) const {
  const QTabWidget* tabs = tabs_of(tab);
  Q_ASSERT(tabs);
  return tabs->isTabVisible(tabs->indexOf(tab));
}

QString Tf_mirado::status_text(int panel) const {
  return sb1_panels_[panel]->text();
}

void Tf_mirado::set_status_text(int panel, const QString& text) {
  sb1_panels_[panel]->setText(text);
}

void Tf_mirado::refresh_checks() {
  if (checks_ && !session_.cur_depyr_code.isEmpty()) checks_->refresh(session_.scope());
}

void Tf_mirado::clear_checks() {
  if (checks_) checks_->clear();
  sb1_checks_->clear();
}

void Tf_mirado::open_finding(const CheckTarget& target) {
  using Page = CheckTarget::Page;
  if (session_.cur_depyr_code.isEmpty() || !is_tab_visible(Tab_bs)) return;
  switch (target.page) {
    case Page::header:
      Page_bs->setCurrentWidget(Tab_bs);
      desg_bs_page->setCurrentWidget(tab_bs_mas);
      break;
    case Page::programs:
      Page_bs->setCurrentWidget(Tab_program);
      if (!target.program_id.isEmpty()) programs_->show_program(target.program_id);
      break;
    case Page::lines:
    case Page::prerequisites:
      Page_bs->setCurrentWidget(Tab_bs);
      desg_bs_page->setCurrentWidget(tab_bs_det);
      if (!subject_lines_->show_row(target.program_id, target.row)) break;
      // The prerequisite editor opens on the line, as its button opens it.
      if (target.page == Page::prerequisites && !target.row.isEmpty())
        prerequisites_->btn_pre_subjClick(subject_lines_->editor_subject_sysno(),
                                          subject_lines_->editor_line_caption());
      break;
    case Page::groups:
      Page_bs->setCurrentWidget(Tab_bs);
      desg_bs_page->setCurrentWidget(TabSheet1);
      if (!target.row.isEmpty()) groups_->show_row(target.row);
      break;
  }
}

void Tf_mirado::show_where_used(const QString& subject_sysno) {
  if (subject_sysno.isEmpty()) return;
  auto* dialog = new WhereUsedDialog(dm_, dialogs_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A use in the working scope opens its page here; others name another scope.
  connect(dialog, &WhereUsedDialog::open_requested, this,
          [this, dialog](const Scope& scope, const CheckTarget& target) {
            if (!(scope == session_.scope())) return;
            dialog->close();
            guarded(dialogs_, [&] { open_finding(target); })();
          });
  if (dialog->load(subject_sysno))
    dialog->open();
  else
    delete dialog;
}
