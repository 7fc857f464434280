#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ui/dialogs.h"

// Records every box it is asked to show and answers questions from a queue
// (No when the queue is empty).
class ScriptedDialogs : public Dialogs {
 public:
  struct Shown {
    Kind kind;
    QString text;
  };
  void message(const QString& text) override { shown.push_back({Kind::message, text}); }
  void information(const QString& text) override { shown.push_back({Kind::information, text}); }
  void warning(const QString& text) override { shown.push_back({Kind::warning, text}); }
  void error(const QString& text) override { shown.push_back({Kind::error, text}); }
  bool question(const QString& text) override;

  QStringList texts() const;
  QString last_text() const { return shown.isEmpty() ? QString() : shown.last().text; }
  void clear() { shown.clear(); }

  QList<Shown> shown;
  QList<bool> answers;
};
