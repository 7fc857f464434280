#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace {
QString caption() {
  return QApplication::applicationDisplayName();
}
}  // namespace

void MessageBoxDialogs::message(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption(), text, QMessageBox::Ok, parent_);
  box.exec();
}

void MessageBoxDialogs::information(const QString& text) {
  QMessageBox::information(parent_, caption(), text);
}

void MessageBoxDialogs::warning(const QString& text) {
  QMessageBox::warning(parent_, caption(), text);
}

void MessageBoxDialogs::error(const QString& text) {
  QMessageBox::critical(parent_, caption(), text);
}

bool MessageBoxDialogs::question(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption(), text, QMessageBox::Yes | QMessageBox::No,
                  parent_);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool ScriptedDialogs::question(const QString& text) {
  shown.push_back({Kind::question, text});
  return answers.isEmpty() ? false : answers.takeFirst();
}

QStringList ScriptedDialogs::texts() const {
  QStringList out;
  for (const Shown& s : shown) out << s.text;
  return out;
}
