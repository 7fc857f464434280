#include "programs/program_screen.h"

#include <QWidget>

ProgramScreen::ProgramScreen(ScreenContext ctx, QWidget* tab, QComboBox* cmb_program_id,
                             QComboBox* cmb_program_sel)
    : QObject(tab),
      ctx_(ctx),
      tab_(tab),
      cmb_program_id_(cmb_program_id),
      cmb_program_sel_(cmb_program_sel) {}

void ProgramScreen::load_program_list() {}
void ProgramScreen::clear_program_editor() {}
QString ProgramScreen::load_newest_program_id() { return {}; }
void ProgramScreen::show_program(const QString&) {}
void ProgramScreen::clear_program_grid() {}
