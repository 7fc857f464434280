#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "signin/sign_in_store.h"

class DataModule;

// Why a sign-in was refused, with the text the user is shown.
struct SignInRefusal {
  enum class Reason {
    no_account,
    no_password,
    wrong_credentials,  // never says which of the two was wrong
    no_server,          // shown as an error, not as a message
    old_version,
    unknown_person,
    has_left,
  };
  Reason reason;
  QString text;
  // Known once the program's version has been accepted.
  std::optional<int> plan_year;
  // The server's own text of a refused connection, for the message's details.
  QString detail;
};

// A signed-in user: what the sign-in read for the session.
struct SignedIn {
  int plan_year = 0;
  QString plan_control;  // trimmed
  Person person;
  // true for the office (or a programmer), false for a department user, empty
  // for any other role or none.
  std::optional<bool> is_admin;
};

using SignInOutcome = std::variant<SignInRefusal, SignedIn>;

// Connects with the user's own credentials and checks, in this order, the
// account and password given, the connection, the program's version against the
// configured one, the person and whether they have left; then reads the role and
// the planning control. A refusal after the connection leaves it open (the
// caller closes it at logout, as after a sign-in). A failing statement throws.
SignInOutcome check_sign_in(DataModule& dm, const QString& account, const QString& password,
                            const QString& program_version);
