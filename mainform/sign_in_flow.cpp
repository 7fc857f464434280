#include "mainform/sign_in_flow.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QScopeGuard>

#include "datamodule/data_module.h"
#include "mainform/main_window.h"
#include "mainform/picture_code.h"
#include "mainform/sign_in_panel.h"
#include "schema/schema_names.h"
#include "ui/dialogs.h"
#include "datamodule/trim_spaces.h"

namespace {
constexpr DatasetName q_tmp = DatasetName::q_tmp;
// The year list of the year box ends here.
constexpr int first_rule_year = 96;
}  // namespace

SignInFlow::SignInFlow(Tf_mirado& w) : QObject(&w), w_(w) {}

void SignInFlow::ColorButton9Click() {
  if (running_) return;
  running_ = true;
  const auto done = qScopeGuard([this] { running_ = false; });
  sign_in();
}

void SignInFlow::tbNewCaptcharClick() {
  w_.sign_in->Captchar->new_code();
}

QString SignInFlow::config_value(const char* item_name) {
  w_.dm.run_select(q_tmp,
                   "SELECT ITEM_NAME, ITEM_VALUE FROM vesk_dbase.SUBJSELE_CONFIG "
                   "WHERE ITEM_NAME = ?",
                   {QString::fromUtf8(item_name)});
  return w_.dm.field_text(q_tmp, "ITEM_VALUE");
}

void SignInFlow::sign_in() {
  SignInPanel& panel = *w_.sign_in;
  DataModule& dm = w_.dm;
  SessionState& session = w_.session;

  if (!panel.Captchar->check(panel.edVerifyCode->text())) {
    w_.dialogs.message("驗證碼有誤");
    panel.edVerifyCode->setFocus();
    return;
  }
  w_.setWindowTitle("[正式版]翠籬_asta");
  // Read once: the boxes stay editable while the connect step waits, and the
  // person looked up must be the one whose credentials were accepted.
  const QString account = panel.e_account->text();
  const QString password = panel.e_pwd->text();
  if (account.isEmpty()) {
    w_.dialogs.message("請填寫『帳號』");
    return;
  }
  if (password.isEmpty()) {
    w_.dialogs.message("請填寫『密碼』");
    return;
  }
  if (!dm.connect_server(account, password)) return;

  const QString version = config_value(codes::config_version);
  if (trim_spaces(version) != trim_spaces(session.app_version)) {
    w_.dialogs.message("版本更新為『" + version + "』，請重新下載新版本!!");
    return;
  }

  config_value(codes::config_plan_year);
  session.plan_year = static_cast<int>(dm.field_int(q_tmp, "ITEM_VALUE"));
  w_.e_rule_year->clear();
  for (int year = session.plan_year; year >= first_rule_year; --year)
    w_.e_rule_year->addItem(QString::number(year));
  if (w_.e_rule_year->count() > 0) w_.e_rule_year->setCurrentIndex(0);

  dm.run_select(q_tmp,
                "SELECT ident, account, u_id, p_status, p_cname FROM veskcc_db.user_data "
                "WHERE u_id = ?",
                {account});
  if (dm.record_count(q_tmp) == 0) {
    w_.dialogs.message("人事資料無此帳號，請確認!!");
    return;
  }
  if (dm.field_text(q_tmp, "p_status") == "0") {
    w_.dialogs.message("已離職，未授權使用!!");
    return;
  }
  session.user_ident = dm.field_text(q_tmp, "ident");
  session.user_cname = dm.field_text(q_tmp, "p_cname");

  // Every role row overwrites the one before: the last row decides.
  session.user_is_admin.reset();
  dm.run_role_query(q_tmp, 0, session.user_ident.toLongLong());
  while (!dm.at_end(q_tmp)) {
    const QString role = dm.field_text(q_tmp, "role_name");
    if (role == codes::role_office || role == codes::role_programmer)
      session.user_is_admin = true;
    else if (role == codes::role_department_user)
      session.user_is_admin = false;
    else
      session.user_is_admin.reset();
    dm.next_row(q_tmp);
  }

  session.plan_control = trim_spaces(config_value(codes::config_plan_control));

  w_.set_tab_visible(w_.Tab_login, false);
  w_.p_get->setVisible(true);
  w_.p_tr->setVisible(true);
}
