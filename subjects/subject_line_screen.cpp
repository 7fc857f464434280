#include "subjects/subject_line_screen.h"

#include <QComboBox>
#include <QVBoxLayout>

SubjectLineScreen::SubjectLineScreen(ScreenContext ctx, QWidget* page,
                                     PrerequisiteScreen& prerequisites)
    : QObject(page), ctx_(ctx), page_(page), prerequisites_(prerequisites) {
  auto* layout = new QVBoxLayout(page);
  cmb_program_id = new QComboBox(page);
  cmb_program_id->setObjectName("cmb_program_id");
  cmb_program_id->setEditable(true);
  layout->addWidget(cmb_program_id);
  layout->addStretch();
}

void SubjectLineScreen::clear_line_editor() {}
void SubjectLineScreen::clear_line_grid() {}
