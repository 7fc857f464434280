#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "signin/picture_code.h"
#include "signin/sign_in_panel.h"
#include "support/account_rows.h"
#include "support/screen_fixture.h"
#include "support/test_database.h"
#include "support/window_controls.h"
#include "ui/color_button.h"

// Helpers of the sign-in, tree and fetch tests, over the shared screen fixture.
namespace fixture {

inline QStringList years_down_from(int top) {
  QStringList years;
  for (int y = top; y >= 96; --y) years << QString::number(y);
  return years;
}

// The tree as lines of captions, two spaces of indent per level.
inline QStringList outline(QTreeWidget* tree) {
  QStringList lines;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    int depth = 0;
    for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
    lines << QString(depth * 2, ' ') + (*it)->text(0);
  }
  return lines;
}

}  // namespace fixture
