#pragma once

#include <QObject>
#include <QString>

#include "ui/screen_context.h"

class QComboBox;
class QWidget;
class PrerequisiteScreen;

// The subject lines of one program on the page "科目明細維護": chooser, grid,
// editor and the ordering buttons above the grid.
class SubjectLineScreen : public QObject {
  Q_OBJECT
 public:
  SubjectLineScreen(ScreenContext ctx, QWidget* page, PrerequisiteScreen& prerequisites);

  void clear_line_editor();
  void clear_line_grid();

  QComboBox* cmb_program_id;
  // "true" while the signed-in user maintains the line's subject.
  QString det_maintainer = QStringLiteral("true");

 private:
  ScreenContext ctx_;
  QWidget* page_;
  PrerequisiteScreen& prerequisites_;
};
