#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class ColorButton;
class PictureCode;

// The controls of the sign-in tab. The window asks it for what was typed and
// tells it what to show after a refusal; the buttons announce themselves.
class SignInPanel : public QWidget {
  Q_OBJECT
 public:
  SignInPanel(const QString& mail_domain, QWidget* parent);

  QString typed_account() const;
  QString typed_password() const;
  // The typed picture code against the one shown (white space and letter case aside).
  bool code_matches() const;
  // Draws a new picture code.
  void show_new_code();
  // A refused picture code: the cursor back in its box.
  void focus_code();
  // The keys typed when the window opens go to the account box.
  void focus_account();
  // Refused credentials: the password selected, to be typed again.
  void select_password();
  // Empties the password box, its characters wiped in place first (in every
  // string that shares the box's buffer: one set into the box goes too).
  void forget_password();
  void forget_code();
  // The boxes a new window starts with: no account, no password.
  void clear_credentials();

 signals:
  // "確定&S", or Enter in the picture-code box.
  void sign_in_requested();
  // "重新產生".
  void new_code_requested();
  // "取消&C".
  void cancel_requested();

 private:
  QLabel* Label11;
  QLineEdit* e_account;
  QLabel* Label27;
  QLabel* Label12;
  QLineEdit* e_pwd;
  QLabel* Label73;
  QLineEdit* edVerifyCode;
  PictureCode* Captchar;
  ColorButton* tbNewCaptchar;
  ColorButton* ColorButton9;
  ColorButton* ColorButton10;
};
