/*
 * Turns a typed account and password and the program's version into a refusal or a signed-in user.
 * The first failing test returns, so each step can rely on the ones before it: the lookups need
 * the connection opened with the typed credentials, and the role lookup needs the person's ident.
 */
#include "signin/sign_in_check.h"

#include <QScopeGuard>

#include "datamodule/connect_failure.h"
#include "datamodule/data_module.h"
#include "datamodule/trim_spaces.h"
#include "schema/schema_names.h"

SignInOutcome check_sign_in(DataModule& dm, const QString& account, const QString& password,
                            const QString& program_version) {
  using R = SignInRefusal::Reason;
  if (account.isEmpty()) return SignInRefusal{R::no_account, "請填寫『帳號』", {}, {}};
  if (password.isEmpty()) return SignInRefusal{R::no_password, "請填寫『密碼』", {}, {}};
  if (!dm.connect_server(account, password)) {
    // Never says which of the two was wrong, nor echoes either.
    const ConnectFailure& failure = dm.connect_failure();
    // The server took the password and refused the login: the person has left.
    const R reason = failure.cause == ConnectCause::login_disabled ? R::has_left
                     : failure.cause == ConnectCause::credentials  ? R::wrong_credentials
                                                                   : R::no_server;
    return SignInRefusal{reason, connect_failure_text(failure.cause), {}, failure.detail};
  }

  // Until the user is signed in, the connection is no session to reconnect.
  SignedIn user;
  // Runs on each refusal below and on a thrown exception; only the dismiss() before the successful
  // return lets the password stay.
  auto no_session = qScopeGuard([&dm] { dm.forget_sign_in_password(); });
  SignInStore store(dm);
  const QString version = store.config_text(codes::config_version);
  // Both sides are trimmed, so a stored "1.2 " matches "1.2". A missing item reads as empty and
  // refuses a non-blank version.
  if (trim_spaces(version) != trim_spaces(program_version))
    return SignInRefusal{R::old_version, "版本更新為『" + version + "』，請重新下載新版本!!", {}, {}};
  user.plan_year = store.config_int(codes::config_plan_year);
  const std::optional<Person> person = store.find_person(account);
  if (!person)
    return SignInRefusal{R::unknown_person, "人事資料無此帳號，請確認!!", user.plan_year, {}};
  if (person->has_left)
    return SignInRefusal{R::has_left, connect_failure_text(ConnectCause::login_disabled),
                         user.plan_year, {}};
  user.person = *person;
  // An empty flag is no refusal: the sign-in still succeeds.
  user.is_admin = store.administrator_flag(user.person.ident.toLongLong());
  user.plan_control = trim_spaces(store.config_text(codes::config_plan_control));
  no_session.dismiss();
  return user;
}
