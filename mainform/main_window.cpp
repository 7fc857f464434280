#include "mainform/main_window.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "datamodule/data_module.h"
#include "groups/group_screen.h"
#include "scope/department_tree.h"
#include "mainform/scope_fetch.h"
#include "mainform/screen_hooks.h"
#include "mainform/sign_in_flow.h"
#include "signin/sign_in_panel.h"
#include "prerequisites/prerequisite_screen.h"
#include "programs/program_screen.h"
#include "programs/rule_header_screen.h"
#include "report/rule_summary_screen.h"
#include "subjects/subject_line_screen.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"
#include "ui/named.h"
#include "ui/screen_context.h"
#include "ui/window_state.h"
#include "yearcopy/year_copy_dialog.h"

namespace {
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
}  // namespace

Tf_mirado::Tf_mirado(DataModule& dm_, Dialogs& dialogs_, SessionState& session_, QWidget* parent)
    : QMainWindow(parent), dm(dm_), dialogs(dialogs_), session(session_) {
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
  tr_ = named(new QTreeWidget(p_tr), "tr");
  tr_->setHeaderHidden(true);
  side->addWidget(tr_, 1);
  btn_copy_year = new ColorButton("btn_copy_year", "由前一年度複製課規", p_tr);
  btn_copy_year->setVisible(false);  // the sign-in shows it to the office
  side->addWidget(btn_copy_year);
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
  sign_in = new SignInPanel(dm.settings().mail_domain, Tab_login);
  login_layout->addWidget(sign_in);
  login_layout->addStretch(2);

  auto* bs_layout = new QVBoxLayout(Tab_bs);
  desg_bs_page = named(new QTabWidget(Tab_bs), "desg_bs_page");
  desg_bs_page->setDocumentMode(true);  // the inner pages show as buttons
  tab_bs_mas = add_page(desg_bs_page, "tab_bs_mas", "基本資料維護");
  tab_bs_det = add_page(desg_bs_page, "tab_bs_det", "科目明細維護");
  Tab_bs_pre_subj = add_page(desg_bs_page, "Tab_bs_pre_subj", "先修科目或背景科目");
  TabSheet1 = add_page(desg_bs_page, "TabSheet1", "科目N選M");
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
  setStatusBar(sb1);

  // Window design: both panels start hidden.
  p_tr->setVisible(false);
  p_get->setVisible(false);

  screen_hooks = new ScreenHooks(*this);
  sign_in_flow = new SignInFlow(*this);
  scope_fetch = new ScopeFetch(*this);
  department_tree = new DepartmentTree(*this);  // watches clicks and keys in the tree itself

  connect(sign_in->ColorButton9, &QPushButton::clicked, this,
          guarded(dialogs, [this] { sign_in_flow->ColorButton9Click(); }));
  // Enter in the picture-code box signs in, as "確定&S" does.
  connect(sign_in->edVerifyCode, &QLineEdit::returnPressed, this,
          guarded(dialogs, [this] { sign_in_flow->ColorButton9Click(); }));
  connect(sign_in->tbNewCaptchar, &QPushButton::clicked, this,
          guarded(dialogs, [this] { sign_in_flow->tbNewCaptcharClick(); }));
  connect(sign_in->ColorButton10, &QPushButton::clicked, this, &QWidget::close);
  connect(btn_supper, &QPushButton::clicked, this,
          guarded(dialogs, [this] { department_tree->btn_supperClick(); }));
  connect(btn_copy_year, &QPushButton::clicked, this,
          guarded(dialogs, [this] { btn_copy_yearClick(); }));
  connect(e_rule_year->lineEdit(), &QLineEdit::returnPressed, this,
          guarded(dialogs, [this] { department_tree->btn_supperClick(); }));
  // Unguarded on purpose: the tree click runs inside a guarded handler already,
  // and a fetch that fails must end the click before it writes the status line.
  connect(department_tree, &DepartmentTree::department_chosen, scope_fetch,
          &ScopeFetch::btn_getClick);
  connect(btn_get, &QPushButton::clicked, this,
          guarded(dialogs, [this] { scope_fetch->btn_getClick(); }));
  connect(btn_out, &QPushButton::clicked, this,
          guarded(dialogs, [this] { scope_fetch->btn_outClick(); }));

  FormCreate();
}

void Tf_mirado::FormCreate() {
  set_tab_visible(Tab_login, true);
  set_tab_visible(Tab_program, false);
  set_tab_visible(Tab_bs, false);
  set_tab_visible(Tab_prt, false);
  sign_in->e_account->clear();
  sign_in->e_pwd->clear();
  set_status_text(0, "版本:" + session.app_version);
}

void Tf_mirado::build_screens() {
  if (screens_built_) return;
  screens_built_ = true;
  const ScreenContext ctx{dm, dialogs, session};
  prerequisites.p_ = new PrerequisiteScreen(ctx, Tab_bs_pre_subj);
  subject_lines.p_ = new SubjectLineScreen(ctx, tab_bs_det, *prerequisites);
  programs.p_ = new ProgramScreen(ctx, Tab_program);
  groups.p_ = new GroupScreen(ctx, TabSheet1);
  cmb_program_sel.p_ = groups.p_->cmb_program_sel;
  programs->program_list().bind(subject_lines->cmb_program_id);
  programs->program_list().bind(cmb_program_sel);
  connect(&programs->program_list(), &QAbstractItemModel::modelReset, groups,
          &GroupScreen::program_list_reloaded);
  rule_header.p_ = new RuleHeaderScreen(ctx, tab_bs_mas);
  // After every group store the subject-line grid shows the group's program.
  connect(groups, &GroupScreen::group_stored, this, [this](const QString& program_id) {
    guarded(dialogs, [this, program_id] { subject_lines->load_subject_lines(program_id); })();
  });
  // The prerequisite page works on the line open in the subject-line editor.
  connect(subject_lines, &SubjectLineScreen::pre_subj_requested, this, guarded(dialogs, [this] {
            prerequisites->btn_pre_subjClick(subject_lines->editor_subject_sysno());
          }));
  connect(prerequisites, &PrerequisiteScreen::tab_opened, this, [this] {
    set_tab_visible(Tab_bs_pre_subj, true);
    desg_bs_page->setCurrentWidget(Tab_bs_pre_subj);
  });
  connect(prerequisites, &PrerequisiteScreen::entries_stored, subject_lines,
          &SubjectLineScreen::prerequisites_stored);
  connect(prerequisites, &PrerequisiteScreen::tab_closed, this, [this](const QString& program) {
    set_tab_visible(Tab_bs_pre_subj, false);
    desg_bs_page->setCurrentWidget(tab_bs_det);
    guarded(dialogs, [this, program] { subject_lines->load_subject_lines(program); })();
  });

  auto* prt_layout = static_cast<QVBoxLayout*>(Tab_prt->layout());
  show1.p_ = named(new QLineEdit(Tab_prt), "show1");
  show1.p_->setReadOnly(true);
  prt_layout->addWidget(show1.p_);
  rule_summary.p_ = new RuleSummaryScreen(
      ctx, Tab_prt, [this] { return login_class->currentText(); },
      [this] { return rule_header->e_rule_memo->toPlainText(); });
  prt_layout->addWidget(rule_summary.p_->ColorButton14, 0, Qt::AlignLeft);
  prt_layout->addStretch();

  // Their splitters where the user left them, when the window's state was restored.
  window_state::restore_splitters(*this);
}

void Tf_mirado::btn_copy_yearClick() {
  if (!session.is_admin()) return;  // the store refuses everyone else as well
  auto* dialog = new YearCopyDialog(dm, dialogs, session, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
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
