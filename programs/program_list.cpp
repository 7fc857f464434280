/*
 * Shares one string model among its choosers and deselects them at each reset.
 */
#include "programs/program_list.h"

#include <QComboBox>

void ProgramList::bind(QComboBox* chooser) {
  chooser->setModel(this);
  connect(this, &QAbstractItemModel::modelReset, chooser,
          [chooser] { chooser->setCurrentIndex(-1); });
}
