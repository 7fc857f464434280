#include "mainform/sign_in_flow.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QScopeGuard>

#include "datamodule/data_module.h"
#include "datamodule/trim_spaces.h"
#include "mainform/main_window.h"
#include "mainform/picture_code.h"
#include "mainform/sign_in_panel.h"
#include "mainform/sign_in_store.h"
#include "schema/schema_names.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"

namespace {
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
  if (!dm.connect_server(account, password)) {
    // Never says which of the two was wrong, nor echoes either.
    const ConnectFailure& failure = dm.connect_failure();
    const bool refused = failure.cause == ConnectCause::credentials;
    w_.dialogs.with_details(refused ? Dialogs::Kind::message : Dialogs::Kind::error,
                            connect_failure_text(failure.cause), failure.detail);
    if (refused) {
      panel.e_pwd->setFocus();
      panel.e_pwd->selectAll();
    }
    return;
  }
  // The open connection needs the password no more: the box keeps no copy.
  panel.e_pwd->clear();

  SignInStore store(dm);
  const QString version = store.config_text(codes::config_version);
  if (trim_spaces(version) != trim_spaces(session.app_version)) {
    w_.dialogs.message("版本更新為『" + version + "』，請重新下載新版本!!");
    return;
  }

  session.plan_year = store.config_int(codes::config_plan_year);
  w_.e_rule_year->clear();
  for (int year = session.plan_year; year >= first_rule_year; --year)
    w_.e_rule_year->addItem(QString::number(year));
  if (w_.e_rule_year->count() > 0) w_.e_rule_year->setCurrentIndex(0);

  const std::optional<Person> person = store.find_person(account);
  if (!person) {
    w_.dialogs.message("人事資料無此帳號，請確認!!");
    return;
  }
  if (person->has_left) {
    w_.dialogs.message("已離職，未授權使用!!");
    return;
  }
  session.user_ident = person->ident;
  session.user_cname = person->cname;

  session.user_is_admin.reset();  // a failing role query leaves no earlier user's flag
  session.user_is_admin = store.administrator_flag(session.user_ident.toLongLong());

  session.plan_control = trim_spaces(store.config_text(codes::config_plan_control));

  // No scope is chosen yet: the top panel and the status line show none,
  // whoever signed in before.
  for (QComboBox* box : {w_.login_college, w_.login_dep, w_.login_class}) box->clear();
  w_.set_status_text(1, QString());
  w_.build_screens();
  w_.set_tab_visible(w_.Tab_login, false);
  w_.p_get->setVisible(true);
  w_.btn_copy_year->setVisible(session.is_admin());
  w_.p_tr->setVisible(true);
}
