#include "prerequisites/prerequisite_screen.h"

#include <QHBoxLayout>
#include <QListWidget>

PrerequisiteScreen::PrerequisiteScreen(ScreenContext ctx, QWidget* page)
    : QObject(page), ctx_(ctx), page_(page) {
  auto* layout = new QHBoxLayout(page);
  for (auto [list, name] : {std::pair{&list_pre_subj, "list_pre_subj"},
                            std::pair{&list_pre_subj2, "list_pre_subj2"},
                            std::pair{&list_pre_subj3, "list_pre_subj3"}}) {
    *list = new QListWidget(page);
    (*list)->setObjectName(name);
    layout->addWidget(*list);
  }
}

void PrerequisiteScreen::clear_lists() {
  list_pre_subj->clear();
  list_pre_subj2->clear();
  list_pre_subj3->clear();
}
