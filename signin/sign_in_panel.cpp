/*
 * Builds the sign-in form, hands out what was typed and puts the cursor where a refusal needs it.
 * It decides nothing about the sign-in: the buttons, and Enter in the code box, only emit signals,
 * and the receiver reads the boxes and calls back to show a new code, select the password or empty
 * a box.
 */
#include "signin/sign_in_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "datamodule/secret.h"
#include "signin/picture_code.h"
#include "ui/color_button.h"
#include "ui/named.h"

SignInPanel::SignInPanel(const QString& mail_domain, QWidget* parent) : QWidget(parent) {
  setObjectName("p_login");
  Label11 = named(new QLabel("Email帳號", this), "Label11");
  e_account = named(new QLineEdit(this), "e_account");
  Label27 = named(new QLabel(mail_domain, this), "Label27");
  Label12 = named(new QLabel("Email密碼", this), "Label12");
  e_pwd = named(new QLineEdit(this), "e_pwd");
  e_pwd->setEchoMode(QLineEdit::Password);
  e_pwd->setStyleSheet("lineedit-password-character: 42;");  // every character as "*"
  Label73 = named(new QLabel("驗證碼", this), "Label73");
  edVerifyCode = named(new QLineEdit(this), "edVerifyCode");
  Captchar = new PictureCode(this);
  Captchar->setObjectName("Captchar");
  Captchar->setFixedSize(160, 50);  // a window resize must not redraw the code
  tbNewCaptchar = new ColorButton("tbNewCaptchar", "重新產生", this);
  ColorButton9 = new ColorButton("ColorButton9", "確定&S", this);
  ColorButton10 = new ColorButton("ColorButton10", "取消&C", this);

  auto* grid = new QGridLayout;
  grid->addWidget(Label11, 0, 0);
  grid->addWidget(e_account, 0, 1);
  grid->addWidget(Label27, 0, 2);
  grid->addWidget(Label12, 1, 0);
  grid->addWidget(e_pwd, 1, 1);
  grid->addWidget(Label73, 2, 0);
  grid->addWidget(edVerifyCode, 2, 1);
  grid->addWidget(Captchar, 3, 1);
  grid->addWidget(tbNewCaptchar, 3, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ColorButton9);
  buttons->addWidget(ColorButton10);
  grid->addLayout(buttons, 4, 0, 1, 3);
  grid->setColumnStretch(1, 1);

  // Equal stretches on both sides keep the form centred in a wide window.
  auto* outer = new QHBoxLayout(this);
  outer->addStretch();
  outer->addLayout(grid);
  outer->addStretch();

  connect(ColorButton9, &QPushButton::clicked, this, &SignInPanel::sign_in_requested);
  connect(edVerifyCode, &QLineEdit::returnPressed, this, &SignInPanel::sign_in_requested);
  // The button only asks; the picture changes when show_new_code is called.
  connect(tbNewCaptchar, &QPushButton::clicked, this, &SignInPanel::new_code_requested);
  connect(ColorButton10, &QPushButton::clicked, this, &SignInPanel::cancel_requested);
}

// The box's text alone, untrimmed and without the mail domain that the label beside it shows.
QString SignInPanel::typed_account() const {
  return e_account->text();
}

QString SignInPanel::typed_password() const {
  return e_pwd->text();
}

bool SignInPanel::code_matches() const {
  return Captchar->check(edVerifyCode->text());
}

// Leaves the old typed code in its box; forget_code empties that.
void SignInPanel::show_new_code() {
  Captchar->new_code();
}

void SignInPanel::focus_code() {
  edVerifyCode->setFocus();
  edVerifyCode->selectAll();  // a wrong code is typed over
}

void SignInPanel::focus_account() {
  e_account->setFocus();
}

void SignInPanel::select_password() {
  e_pwd->setFocus();
  e_pwd->selectAll();
}

void SignInPanel::forget_password() {
  // The box's own buffer is wiped before it lets it go.
  QString typed = e_pwd->text();
  // The copy shares the box's buffer until one of them is changed, so the wipe must come before
  // clear(), which would let the buffer go with the characters still in it.
  wipe(typed);
  e_pwd->clear();
}

void SignInPanel::forget_code() {
  edVerifyCode->clear();
}

void SignInPanel::clear_credentials() {
  e_account->clear();
  e_pwd->clear();
}
