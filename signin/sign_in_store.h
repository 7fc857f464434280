#pragma once

#include <QString>
#include <optional>

class DataModule;

// A person of the personnel data, as the sign-in needs them.
struct Person {
  QString ident;
  QString cname;
  bool has_left = false;
};

// The statements of the sign-in: configuration items, the personnel lookup
// and the person's role rows.
class SignInStore {
 public:
  explicit SignInStore(DataModule& dm) : dm_(dm) {}

  // The value of a configuration item as stored; empty when the item is missing.
  QString config_text(const char* item_name);
  // The value as a number; 0 when the item is missing, DbError when it is no number.
  int config_int(const char* item_name);
  // The personnel row of a sign-in account.
  std::optional<Person> find_person(const QString& u_id);
  // The administrator flag the person's role rows give: true for the office
  // (or a programmer), false for a department user, empty for any other role
  // or none. Each row overrides the one before, so the last row decides.
  std::optional<bool> administrator_flag(qint64 user_ident);

 private:
  DataModule& dm_;
};
