#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace {
QString caption() {
  return dialog_caption;
}

// The messages join their lines with "\n\r", which a box would show as an
// empty line between them.
QString shown(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return t;
}
}  // namespace

void MessageBoxDialogs::message(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption(), shown(text), QMessageBox::Ok, parent_);
  box.exec();
}

void MessageBoxDialogs::information(const QString& text) {
  QMessageBox::information(parent_, caption(), shown(text));
}

void MessageBoxDialogs::warning(const QString& text) {
  QMessageBox::warning(parent_, caption(), shown(text));
}

void MessageBoxDialogs::error(const QString& text) {
  QMessageBox::critical(parent_, caption(), shown(text));
}

bool MessageBoxDialogs::question(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption(), shown(text), QMessageBox::Yes | QMessageBox::No,
                  parent_);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}
