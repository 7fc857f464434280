#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class ColorButton;
class PictureCode;

// The controls of the sign-in tab.
class SignInPanel : public QWidget {
  Q_OBJECT
 public:
  SignInPanel(const QString& mail_domain, QWidget* parent);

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
