#include "mainform/scope_fetch.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QTabWidget>

#include "datamodule/data_module.h"
#include "scope/department_tree.h"
#include "mainform/main_window.h"
#include "signin/picture_code.h"
#include "mainform/screen_hooks.h"
#include "signin/sign_in_panel.h"
#include "schema/schema_names.h"
#include "ui/dialogs.h"

ScopeFetch::ScopeFetch(Tf_mirado& w) : QObject(&w), w_(w) {}

void ScopeFetch::btn_getClick() {
  SessionState& session = w_.session;
  if (w_.e_rule_year->currentText().isEmpty()) {
    w_.dialogs.message("請填寫『課規年度』!!");
    return;
  }
  if (w_.login_dep->currentText().isEmpty()) {
    w_.dialogs.message("院系別不可空白，請確認!!");
    return;
  }
  session.cur_rule_year = w_.e_rule_year->currentText();

  // Department users maintain the planning year only, and only while the
  // office keeps planning open; the year is compared as typed.
  const QString plan_year = QString::number(session.plan_year);
  const bool plan_closed = session.plan_control == codes::plan_control_off;
  const bool maintain =
      !session.is_department_user() || (!plan_closed && plan_year == session.cur_rule_year);

  w_.set_tab_visible(w_.Tab_program, true);
  w_.set_tab_visible(w_.Tab_bs, true);
  w_.set_tab_visible(w_.Tab_prt, true);
  w_.set_tab_visible(w_.Tab_bs_pre_subj, false);
  try {
    w_.screen_hooks->load_programs();
    w_.desg_bs_page->setVisible(true);
    w_.screen_hooks->show_rule_header();
  } catch (...) {
    // A failed load must not leave the maintenance tabs to a user who may
    // only read this scope's report.
    if (!maintain) {
      w_.set_tab_visible(w_.Tab_program, false);
      w_.set_tab_visible(w_.Tab_bs, false);
    }
    throw;
  }

  if (maintain) {
    w_.set_tab_visible(w_.Tab_program, true);
    w_.set_tab_visible(w_.Tab_bs, true);
    w_.set_tab_visible(w_.Tab_prt, true);
  } else {
    if (plan_year != session.cur_rule_year)
      w_.dialogs.message("目前規劃年為" + plan_year + "年，您取出的資料為" + session.cur_rule_year +
                         "年；\n\r因此僅有報表查詢功能，請確認!!");
    if (plan_closed) {
      w_.show1->setVisible(true);
      w_.show1->setText("課務組尚未開放維護權限，目前僅有報表查詢功能!!");
    } else {
      w_.show1->setVisible(false);
      w_.show1->clear();
    }
    w_.set_tab_visible(w_.Tab_program, false);
    w_.set_tab_visible(w_.Tab_bs, false);
    w_.set_tab_visible(w_.Tab_prt, true);
  }

  w_.screen_hooks->fetch_groups();

  w_.desg_bs_page->setCurrentWidget(w_.tab_bs_mas);
  w_.Page_bs->setCurrentWidget(maintain ? w_.Tab_program : w_.Tab_prt);
}

void ScopeFetch::btn_outClick() {
  w_.set_tab_visible(w_.Tab_login, true);
  w_.set_tab_visible(w_.Tab_program, false);
  w_.set_tab_visible(w_.Tab_bs, false);
  w_.set_tab_visible(w_.Tab_prt, false);
  w_.p_get->setVisible(false);
  w_.p_tr->setVisible(false);
  w_.Page_bs->setVisible(true);
  w_.Page_bs->setCurrentWidget(w_.Tab_login);

  w_.screen_hooks->reset_for_logout();
  DepartmentTree::clear_nodes(w_.tr_);
  for (QComboBox* box : {w_.login_college, w_.login_dep, w_.login_class}) box->clear();
  w_.sign_in->e_pwd->clear();
  // Nothing of this user stays on show for the next one: not the scope line,
  // not the picture code that was used.
  w_.set_status_text(1, QString());
  w_.sign_in->edVerifyCode->clear();
  w_.sign_in->Captchar->new_code();
  w_.dm.close_connection();
}
