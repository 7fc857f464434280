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
    QString details = {};
  };
  void message(const QString& text) override { shown.push_back({Kind::message, text}); }
  void information(const QString& text) override { shown.push_back({Kind::information, text}); }
  void warning(const QString& text) override { shown.push_back({Kind::warning, text}); }
  void error(const QString& text) override { shown.push_back({Kind::error, text}); }
  bool question(const QString& text) override;
  // Answers from unsaved_answers; 取消 when it is empty.
  Unsaved ask_unsaved(const QString& text) override;
  void with_details(Kind kind, const QString& text, const QString& details) override {
    shown.push_back({kind, text, details});
  }

  // Answers save-file dialogs from `paths` (cancelled when empty), noting each caption.
  QString save_path(const QString& caption, const QString&, const QString&) override {
    path_captions << caption;
    return paths.isEmpty() ? QString() : paths.takeFirst();
  }

  QStringList texts() const;
  QString last_text() const { return shown.isEmpty() ? QString() : shown.last().text; }
  void clear() { shown.clear(); }

  QList<Shown> shown;
  QList<bool> answers;
  QStringList paths;
  QStringList path_captions;
  QList<Unsaved> unsaved_answers;
};
