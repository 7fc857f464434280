#pragma once

#include <QObject>

#include "ui/screen_context.h"

class QListWidget;
class QWidget;

// The page "先修科目或背景科目": a subject line's prerequisite and background subjects.
class PrerequisiteScreen : public QObject {
  Q_OBJECT
 public:
  PrerequisiteScreen(ScreenContext ctx, QWidget* page);

  // Empties list_pre_subj, list_pre_subj2 and list_pre_subj3.
  void clear_lists();

  QListWidget* list_pre_subj;
  QListWidget* list_pre_subj2;
  QListWidget* list_pre_subj3;

 private:
  ScreenContext ctx_;
  QWidget* page_;
};
