#pragma once

#include <QObject>
#include <QString>

#include "mainform/screen_context.h"

class QComboBox;
class QWidget;

// The program list and editor of the tab "學程資料維護", with the ordering
// buttons above its grid. Keeps the program choosers of the other tabs filled.
class ProgramScreen : public QObject {
  Q_OBJECT
 public:
  ProgramScreen(ScreenContext ctx, QWidget* tab, QComboBox* cmb_program_id,
                QComboBox* cmb_program_sel);

  // Loaders and resets the fetch, the tree click and the logout call.
  void load_program_list();
  void clear_program_editor();
  QString load_newest_program_id();
  void show_program(const QString& program_id);
  void clear_program_grid();

 private:
  ScreenContext ctx_;
  QWidget* tab_;
  QComboBox* cmb_program_id_;
  QComboBox* cmb_program_sel_;
};
