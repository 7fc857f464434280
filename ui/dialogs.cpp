/*
 * Puts the client's messages and questions on screen as modal Qt boxes and turns the button
 * pressed into a plain answer. Each message box takes its caption from the shared constant, passes
 * its text through the line-break clean-up and opens over the parent set on the object; the call
 * returns once the user has answered. The base class supplies two fallbacks, for details and for
 * the save path, so an implementation need not write those itself.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {
QString caption() {
  return dialog_caption;
}

// The messages join their lines with "\n\r", which a box would show as an
// empty line between them.
QString shown(const QString& text) {
  // Works on a copy: "a\n\rb" becomes "a\nb", while a lone "\n" stays as it is.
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
  // Enter pressed without reading answers No, so an action needs a deliberate Yes.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

Dialogs::Unsaved MessageBoxDialogs::ask_unsaved(const QString& text) {
  QMessageBox box(QMessageBox::Warning, caption(), shown(text), QMessageBox::NoButton, parent_);
  QPushButton* save = box.addButton(QStringLiteral("存檔"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("不存檔"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  // Escape or closing the box counts as this button, so leaving without a choice never discards
  // the edit.
  box.setEscapeButton(cancel);
  box.exec();
  // With buttons of its own the box is asked which one was clicked, not for exec()'s result.
  if (box.clickedButton() == save) return Unsaved::save;
  if (box.clickedButton() == discard) return Unsaved::discard;
  return Unsaved::cancel;
}

// Drops the details and calls the virtual method of that kind; Kind::question lands in the plain
// message and gets no answer.
void Dialogs::with_details(Kind kind, const QString& text, const QString&) {
  switch (kind) {
    case Kind::information:
      return information(text);
    case Kind::warning:
      return warning(text);
    case Kind::error:
      return error(text);
    default:
      return message(text);
  }
}

void MessageBoxDialogs::with_details(Kind kind, const QString& text, const QString& details) {
  const QMessageBox::Icon icon = kind == Kind::error         ? QMessageBox::Critical
                                 : kind == Kind::warning     ? QMessageBox::Warning
                                 : kind == Kind::information ? QMessageBox::Information
                                                             : QMessageBox::NoIcon;
  QMessageBox box(icon, caption(), shown(text), QMessageBox::Ok, parent_);
  // Setting a text adds the button that unfolds it, so empty details leave a plain box.
  if (!details.isEmpty()) box.setDetailedText(details);
  box.exec();
}

QString Dialogs::save_path(const QString& caption, const QString& suggested,
                           const QString& filter) {
  // The base class holds no parent, so the active window serves as one.
  return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggested, filter);
}
