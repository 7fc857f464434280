/*
 * Passes the steps of the tree click, the fetch and the logout on to the screens the window points
 * to, one method per step. It keeps no state beyond the window reference, so the screens must be
 * built before a step runs.
 */
#include "mainform/screen_hooks.h"

#include "groups/group_screen.h"
#include "mainform/main_window.h"
#include "prerequisites/prerequisite_screen.h"
#include "programs/program_screen.h"
#include "programs/rule_header_screen.h"
#include "subjects/subject_line_screen.h"

ScreenHooks::ScreenHooks(Tf_mirado& w) : QObject(&w), w_(w) {}

void ScreenHooks::reset_for_tree_click() {
  w_.rule_header->reset_rule_header();
  w_.programs->clear_program_editor();
  w_.programs->clear_program_grid();
  w_.subject_lines->clear_line_editor();
  w_.subject_lines->clear_line_grid();
  w_.prerequisites->clear_lists();
  w_.subject_lines->det_maintainer = true;
  w_.groups->clear_groups();
}

void ScreenHooks::load_programs() {
  w_.programs->load_program_list();
  w_.programs->clear_program_editor();
  // The editor is already empty here, so a lookup that throws leaves no earlier program in it.
  const QString newest = w_.programs->load_newest_program_id();
  w_.programs->show_program(newest);
}

void ScreenHooks::show_rule_header() {
  w_.rule_header->show_rule_header();
}

void ScreenHooks::fetch_groups() {
  w_.groups->btn_getseleClick();
}

void ScreenHooks::reset_for_logout() {
  w_.programs->clear_program_editor();
  w_.rule_header->reset_rule_header();
  w_.subject_lines->clear_line_editor();
  w_.groups->clear_groups();
}
