#pragma once

#include <QList>
#include <QString>

class DataModule;

struct DemoAccount {
  QString u_id;
  QString password;  // demo data only; listed in the README
  QString role;      // what the account shows in the demo
};

// Creates the database's schema, loads the demo data and manages sign-in
// accounts, on either backend. Runs on a connection opened for administration.
class SchemaInstaller {
 public:
  explicit SchemaInstaller(DataModule& dm);

  bool schema_exists();
  // Creates every table; refuses (DbError) when a schema is there already
  // unless `replace` is set, which drops the old one first. All or nothing.
  void create_schema(bool replace);
  // Writes the client version row (翠籬版本) that the sign-in of this program
  // expects; false when it held that already.
  bool write_client_version();
  // Loads the demo rows and gives the demo accounts their demo passwords.
  void load_demo();
  // Sets an account's sign-in password: a stored Argon2id hash on the embedded
  // database, a login role of the server on PostgreSQL.
  void set_password(const QString& account, const QString& password);
  // Whether the account has a personnel row, without which it cannot sign in.
  bool has_person(const QString& account);

  static const QList<DemoAccount>& demo_accounts();

 private:
  void drop_schema();
  void ensure_user_group();

  DataModule& dm_;
};
