/*
 * Each question is logged in shown before its answer is taken from the front of its queue; an
 * empty queue gives false or cancel.
 */
#include "support/scripted_dialogs.h"

bool ScriptedDialogs::question(const QString& text) {
  shown.push_back({Kind::question, text});
  return answers.isEmpty() ? false : answers.takeFirst();
}

Dialogs::Unsaved ScriptedDialogs::ask_unsaved(const QString& text) {
  shown.push_back({Kind::question, text});
  return unsaved_answers.isEmpty() ? Unsaved::cancel : unsaved_answers.takeFirst();
}

QStringList ScriptedDialogs::texts() const {
  QStringList out;
  for (const Shown& s : shown) out << s.text;
  return out;
}
