#include "ui/editor_mode.h"

#include <QPushButton>

void EditorButtons::browse() const {
  add->setEnabled(true);
  upd->setEnabled(true);
  del->setEnabled(true);
  sure->setEnabled(false);
  cls->setEnabled(false);
}

void EditorButtons::edit() const {
  add->setEnabled(false);
  upd->setEnabled(false);
  del->setEnabled(false);
  sure->setEnabled(true);
  cls->setEnabled(true);
}
