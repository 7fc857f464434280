#include "mainform/sign_in_flow.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QScopeGuard>

#include "datamodule/data_module.h"
#include "mainform/main_window.h"
#include "signin/picture_code.h"
#include "signin/sign_in_panel.h"
#include "signin/sign_in_check.h"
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
  session.user_is_admin.reset();  // a failing role query leaves no earlier user's flag
  SignInOutcome outcome;
  {
    // The open connection needs the password no more: the box keeps no copy,
    // also when a later step refuses or fails.
    const auto forget = qScopeGuard([&] {
      if (dm.is_connected()) panel.e_pwd->clear();
    });
    outcome = check_sign_in(dm, account, password, session.app_version);
  }
  const auto* refusal = std::get_if<SignInRefusal>(&outcome);
  const std::optional<int> plan_year =
      refusal ? refusal->plan_year : std::get<SignedIn>(outcome).plan_year;
  if (plan_year) {
    session.plan_year = *plan_year;
    w_.e_rule_year->clear();
    for (int year = session.plan_year; year >= first_rule_year; --year)
      w_.e_rule_year->addItem(QString::number(year));
    if (w_.e_rule_year->count() > 0) w_.e_rule_year->setCurrentIndex(0);
  }
  if (refusal) {
    if (refusal->reason == SignInRefusal::Reason::no_server) {
      w_.dialogs.error(refusal->text);
    } else {
      w_.dialogs.message(refusal->text);
    }
    if (refusal->reason == SignInRefusal::Reason::wrong_credentials) {
      panel.e_pwd->setFocus();
      panel.e_pwd->selectAll();
    }
    return;
  }
  const SignedIn& user = std::get<SignedIn>(outcome);
  session.user_ident = user.person.ident;
  session.user_cname = user.person.cname;
  session.user_is_admin = user.is_admin;
  session.plan_control = user.plan_control;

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
