#pragma once

#include <QObject>
#include <QString>

class Tf_mirado;

// The sign-in of the tab "登入&L": picture code, connection with the user's own
// credentials, version check, planning year, person, role and planning control.
class SignInFlow : public QObject {
  Q_OBJECT
 public:
  explicit SignInFlow(Tf_mirado& w);

  // "確定&S". Ignored while a sign-in is already running (the connect step keeps
  // the window responsive, so the button can be pressed again meanwhile).
  void ColorButton9Click();
  // "重新產生".
  void tbNewCaptcharClick();
  bool running() const { return running_; }

 private:
  void sign_in();

  Tf_mirado& w_;
  bool running_ = false;
};
