/*
 * Builds the program tab and runs it: the grid lists the scope's programs, the editor shows one of
 * them, and the buttons add, change, delete and reorder. A click runs its handler through guarded;
 * the handler calls the store, reloads the grid, shows a program again and emits rule_changed.
 * Deleting takes two presses: btn_delClick only sets the mode, and btn_sureClick asks and deletes.
 * shown_ is the row last read into the editor, while kept_program_id is the target fixed when a
 * change or deletion starts. The grid must be loaded before show_program, which marks the
 * program's row in it.
 */
#include "programs/program_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "datamodule/data_module.h"
#include "datamodule/session_state.h"
#include "datamodule/trim_spaces.h"
#include "history/history_dialog.h"
#include "programs/order_store.h"
#include "schema/schema_names.h"
#include "datamodule/value_limits.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/editor_colors.h"
#include "ui/grid.h"
#include "ui/grid_order.h"
#include "ui/guarded.h"
#include "ui/named.h"

namespace {
// The three lines of a delete guard's refusal for program name n.
const QString line_break = QStringLiteral("\n\r");
// A non-empty `others` decides the wording even when the scope has rows of its own too. Two codes
// A and B appear in the text as "A、B". With `others` empty, the text tells the user which rows to
// delete first.
QString in_use_message(ProgramStore::Use use, const QString& n, const QStringList& others) {
  if (!others.isEmpty()) {
    // Rows of another scope (a class using the program): the user is told
    // whose they are, not asked to delete what they cannot reach.
    const QString what = use == ProgramStore::Use::lines           ? "課規科目明細"
                         : use == ProgramStore::Use::group_details ? "學程n選m"
                                                                   : "課規科目先修明細";
    return what + "已維護『" + n + "』資料，不可刪除!!" + line_break + "其中有其他範圍（" +
           others.join("、") + "）使用『" + n + "』的資料，" + line_break +
           "須由該範圍的維護者或課務組先行刪除!!";
  }
  switch (use) {
    case ProgramStore::Use::lines:
      return "課規科目明細已維護『" + n + "』資料，不可刪除!!" + line_break + "若想刪除『" + n +
             "』，" + line_break + "請先刪除課規『" + n + "』的相關科目明細!!";
    case ProgramStore::Use::group_details:
      return "學程n選m已維護『" + n + "』資料，不可刪除!!" + line_break + "若想刪除『" + n +
             "』，" + line_break + "請先刪除學程n選m『" + n + "』的相關相關資料!!";
    case ProgramStore::Use::prerequisites:
      return "課規科目先修明細已維護『" + n + "』資料，不可刪除!!" + line_break + "若想刪除『" + n +
             "』，" + line_break + "請先刪除課規科目先修『" + n + "』的相關資料!!";
    case ProgramStore::Use::none:
      break;
  }
  // Reached only for Use::none. The callers ask for a message only after some other use was found,
  // so the empty text is not shown.
  return {};
}
}  // namespace

// The two references stand for the mode and found flag inside editor_: an assignment to
// program_edit_mode_ in a handler is at once what editor_ sees.
ProgramScreen::ProgramScreen(ScreenContext ctx, QWidget* tab)
    : QObject(tab),
      program_edit_mode_(editor_.mode),
      program_found_(editor_.found),
      ctx_(ctx),
      store_(ctx.dm),
      program_list_(new ProgramList(this)) {
  auto* layout = new QVBoxLayout(tab);

  p_btn_program = named(new QFrame(tab), "p_btn_program");
  auto* button_row = new QHBoxLayout(p_btn_program);
  btn_add = new ColorButton("btn_add", "新增&A", p_btn_program);
  btn_upd = new ColorButton("btn_upd", "修改&U", p_btn_program);
  btn_del = new ColorButton("btn_del", "刪除&D", p_btn_program);
  btn_sure = new ColorButton("btn_sure", "確定&S", p_btn_program);
  btn_cls = new ColorButton("btn_cls", "取消&C", p_btn_program);
  for (QWidget* b : {btn_add, btn_upd, btn_del, btn_sure, btn_cls}) button_row->addWidget(b);
  btn_history = new ColorButton("btn_history", "異動紀錄", p_btn_program);
  button_row->addWidget(btn_history);
  button_row->addStretch();
  layout->addWidget(p_btn_program);

  Panel1 = named(new QFrame(tab), "Panel1");
  auto* editor = new QGridLayout(Panel1);
  Label3 = named(new QLabel("必選修項目", Panel1), "Label3");
  Label2 = named(new QLabel("課程課群名稱", Panel1), "Label2");
  Label4 = named(new QLabel("課程課群備註", Panel1), "Label4");
  e_program_must_sele = new QComboBox(Panel1);
  e_program_must_sele->setObjectName("e_program_must_sele");
  e_program_must_sele->setEditable(true);  // drop-down that also takes typed text
  e_program_must_sele->setMinimumWidth(90);
  e_program_must_sele->setInsertPolicy(QComboBox::NoInsert);  // typed text is not an item
  e_program_must_sele->addItems({codes::must, codes::select});
  e_program_must_sele->setEditText(codes::must);
  e_program_name = named(new QLineEdit(Panel1), "e_program_name");
  e_program_note = named(new QLineEdit(Panel1), "e_program_note");
  e_program_id = named(new QLineEdit(Panel1), "e_program_id");
  editor->addWidget(Label3, 0, 0);
  editor->addWidget(e_program_must_sele, 0, 1);
  editor->addWidget(e_program_id, 0, 3);
  editor->addWidget(Label2, 1, 0);
  editor->addWidget(e_program_name, 1, 1, 1, 3);
  editor->addWidget(Label4, 2, 0);
  editor->addWidget(e_program_note, 2, 1, 1, 3);
  editor->setColumnStretch(2, 1);
  layout->addWidget(Panel1);

  Panel14 = named(new QFrame(tab), "Panel14");
  auto* order_row = new QHBoxLayout(Panel14);
  btn_program_up = new ColorButton("btn_program_up", "上移&U", Panel14);
  btn_program_down = new ColorButton("btn_program_down", "下移&N", Panel14);
  btn_save = new ColorButton("btn_save", "移動存檔&V", Panel14);
  for (QWidget* b : {btn_program_up, btn_program_down, btn_save}) order_row->addWidget(b);
  order_row->addStretch();
  layout->addWidget(Panel14);

  // The column numbers matter elsewhere: column 1 holds the id by which rows are clicked,
  // highlighted and saved in order, and columns 2 and 3 hold the name and kind that refusal_of
  // compares. A new column in front of these shifts them all.
  adg_program = new Grid("adg_program",
                         {"課程課群序號", "課程課群代碼", "科目名稱", "必選修", "科目備註"}, tab);
  layout->addWidget(adg_program, 1);

  Dialogs& dialogs = ctx_.dialogs;
  // Handlers run inside guarded only when they come from a signal. A direct call, such as
  // save_edit calling btn_sureClick, lets an exception from the store through to the caller.
  const auto on_click = [this, &dialogs](QPushButton* button, void (ProgramScreen::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            guarded(dialogs, [this, handler] { (this->*handler)(); }));
  };
  on_click(btn_add, &ProgramScreen::btn_addClick);
  on_click(btn_upd, &ProgramScreen::btn_updClick);
  on_click(btn_del, &ProgramScreen::btn_delClick);
  on_click(btn_sure, &ProgramScreen::btn_sureClick);
  on_click(btn_cls, &ProgramScreen::btn_clsClick);
  on_click(btn_program_up, &ProgramScreen::btn_program_upClick);
  on_click(btn_program_down, &ProgramScreen::btn_program_downClick);
  on_click(btn_save, &ProgramScreen::btn_saveClick);
  on_click(btn_history, &ProgramScreen::btn_historyClick);
  // The row and column differ from click to click, so the guarded call is made anew inside the
  // slot and run at once.
  connect(adg_program, &Grid::click_cell, this, [this, &dialogs](int row, int col) {
    guarded(dialogs, [this, row, col] { adg_programClickCell(row, col); })();
  });
  connect(adg_program, &Grid::dbl_click_cell, this,
          [this](int row, int col) { adg_programDblClickCell(row, col); });

  // The move, order-save and history buttons are not handed over: the first three ask may_move in
  // their own handlers. The attaching comes before the two calls below because both work through
  // editor_.
  editor_.attach({btn_add, btn_upd, btn_del, btn_sure, btn_cls},
                 {e_program_must_sele, e_program_name, e_program_note, e_program_id},
                 EditorPattern::Lock::disabled);
  disable_program_editor();
  set_program_buttons_idle();
}

// Asked of the session at every use and not kept here, so a statement runs with the scope the
// session has at that moment.
Scope ProgramScreen::scope() const {
  return ctx_.session.scope();
}

// The rows are read before the grid is touched, so a read that throws leaves the old grid and the
// old chooser list standing. Row 0 is the header: three programs make four rows, with the data in
// rows 1 to 3.
void ProgramScreen::load_program_list() {
  const QList<ProgramRow> rows = store_.list(scope());
  adg_program->clear_cells();
  adg_program->set_row_count(static_cast<int>(rows.size()) + 1);
  adg_program->write_headers();
  QStringList items;
  int row = 1;
  for (const ProgramRow& p : rows) {
    adg_program->set_cell(0, row, p.program_seq);
    adg_program->set_cell(1, row, p.program_id);
    adg_program->set_cell(2, row, p.program_name);
    adg_program->set_cell(3, row, p.program_must_sele);
    adg_program->set_cell(4, row, p.program_note);
    items << p.chooser_item();
    ++row;
  }
  // This resets the shared model, so the bound choosers drop their selection. That happens after a
  // save or a reordering too, not only when the scope changes.
  program_list_->setStringList(items);
  adg_program->fit_columns();
}

void ProgramScreen::clear_program_editor() {
  // No item stays chosen behind the empty text: the arrow keys and the list
  // start from nothing, and an empty box is what 確定 refuses.
  e_program_must_sele->setCurrentIndex(-1);
  e_program_must_sele->setEditText(QString());
  e_program_name->clear();
  e_program_note->clear();
  e_program_id->clear();
}

QString ProgramScreen::load_newest_program_id() {
  return store_.newest_program_id(scope());
}

// Reads the program from the database again and ends whatever edit was open, without asking about
// unsaved text. A caller that may interrupt an edit must ask first, as adg_programClickCell does.
void ProgramScreen::show_program(const QString& program_id) {
  // shown_ is replaced even when nothing is found. It is then empty although the fields may still
  // show an earlier program, which is why deleting takes its id and name from shown_ and not from
  // the fields.
  shown_ = store_.find(scope(), program_id);
  if (!shown_) {
    program_found_ = false;  // the fields keep their texts
  } else {
    e_program_id->setText(shown_->program_id);
    // Setting the text and not an index also shows a stored kind that is neither of the two items.
    e_program_must_sele->setEditText(shown_->program_must_sele);
    e_program_name->setText(shown_->program_name);
    e_program_note->setText(shown_->program_note);
    program_found_ = true;
  }
  adg_program->select_row_with(1, program_id);
  disable_program_editor();
  set_program_buttons_idle();
  program_edit_mode_ = EditMode::idle;
}

void ProgramScreen::clear_program_grid() {
  adg_program->clear_cells();
}

void ProgramScreen::enable_program_editor() {
  editor_.unlock();
}

void ProgramScreen::disable_program_editor() {
  editor_.lock();
}

void ProgramScreen::snapshot_program_editor() {
  editor_.snapshot();
}

void ProgramScreen::restore_program_editor() {
  editor_.restore();
}

void ProgramScreen::set_program_buttons_editing() {
  editor_.edit();
}

void ProgramScreen::set_program_buttons_idle() {
  editor_.browse();
}

// The fields are cleared before the snapshot, so the snapshot is of an empty editor and not of the
// program shown before.
void ProgramScreen::btn_addClick() {
  program_edit_mode_ = EditMode::adding;
  clear_program_editor();
  enable_program_editor();
  set_program_buttons_editing();
  snapshot_program_editor();
  e_program_must_sele->setFocus();
}

void ProgramScreen::btn_updClick() {
  if (!editor_.may_change(ctx_.dialogs)) return;
  // An editor a failed load left behind holds no row of the database: the
  // connection is what the user must hear about.
  ctx_.dm.require_usable();
  program_edit_mode_ = EditMode::changing;
  // The change is written to this id and a cancel shows it again. The id itself is not among the
  // fields that the store updates.
  kept_program_id = e_program_id->text();
  enable_program_editor();
  set_program_buttons_editing();
  snapshot_program_editor();
  e_program_must_sele->setFocus();  // as on add; the pressed button is disabled now
}

// Needs kept_program_id and kept_program_name, so btn_delClick sets both before calling it. The
// search for a use covers every scope, while other_users names only the foreign ones; with no
// foreign ones the message speaks of the user's own rows.
bool ProgramScreen::program_in_use() {
  const ProgramStore::Use use = store_.first_use(kept_program_id);
  if (use == ProgramStore::Use::none) return false;
  ctx_.dialogs.message(
      in_use_message(use, kept_program_name, store_.other_users(scope(), kept_program_id)));
  return true;
}

void ProgramScreen::btn_delClick() {
  if (!editor_.may_delete(ctx_.dialogs)) return;
  kept_program_id = shown_ ? shown_->program_id : QString();
  kept_program_name = shown_ ? shown_->program_name : QString();
  if (program_in_use()) {
    program_edit_mode_ = EditMode::idle;
    set_program_buttons_idle();
    return;
  }
  // Nothing is deleted yet and the fields are not unlocked. 確定 asks the question and deletes; 取消
  // goes back to idle.
  program_edit_mode_ = EditMode::deleting;
  set_program_buttons_editing();
}

// Finishes the edit according to the mode. A refused input returns with the mode unchanged, so the
// user can correct the fields and press again; the typed text is not lost.
void ProgramScreen::btn_sureClick() {
  if (e_program_must_sele->currentText().isEmpty()) {
    ctx_.dialogs.message("請填寫\"必選修項目\" !");
    return;
  }
  if (e_program_name->text().isEmpty()) {
    ctx_.dialogs.message("請填寫 \"課程課群名稱\" !");
    return;
  }
  const ProgramStore::Fields fields{trim_spaces(e_program_must_sele->currentText()),
                                    trim_spaces(e_program_name->text()),
                                    trim_spaces(e_program_note->text())};
  // A deletion stores none of the fields, so their kind, lengths and duplicates are not checked
  // for it.
  if (program_edit_mode_ == EditMode::adding || program_edit_mode_ == EditMode::changing) {
    const QString refusal = refusal_of(fields);
    if (!refusal.isEmpty()) {
      ctx_.dialogs.message(refusal);
      return;
    }
  }

  if (program_edit_mode_ == EditMode::adding) {
    store_.add(scope(), fields);
    load_program_list();
    // The store's add hands back no id. The program to show is found as the largest id of the
    // scope, after the grid has been reloaded so that its row can be marked.
    show_program(load_newest_program_id());
    ctx_.dialogs.information("新增完成!!");
  } else if (program_edit_mode_ == EditMode::changing) {
    // Throws when the program is gone. The lines below are then skipped, and the editor stays in
    // changing mode with the typed texts.
    store_.change(scope(), kept_program_id, fields);
    ctx_.dialogs.information("修改完成!!");
    load_program_list();
    show_program(kept_program_id);
  } else if (program_edit_mode_ == EditMode::deleting) {
    // A "no" leaves the program shown as it was: nothing is reloaded and rule_changed is not
    // emitted.
    if (!ctx_.dialogs.question("確定要刪除『" + kept_program_name + "』資料嗎??")) {
      set_program_buttons_idle();
      program_edit_mode_ = EditMode::idle;
      return;
    }
    // Another user may have added a line meanwhile: the deletion checks again.
    const ProgramStore::Use use = store_.remove(scope(), kept_program_id, kept_program_name);
    if (use != ProgramStore::Use::none) {
      ctx_.dialogs.message(
          in_use_message(use, kept_program_name, store_.other_users(scope(), kept_program_id)));
      set_program_buttons_idle();
      program_edit_mode_ = EditMode::idle;
      return;
    }
    ctx_.dialogs.information("刪除完成");
    load_program_list();
    // The deleted program can no longer be shown, so the editor moves to the one with the largest
    // remaining id.
    show_program(load_newest_program_id());
  }
  disable_program_editor();
  set_program_buttons_idle();
  program_edit_mode_ = EditMode::idle;
  // Refused input, a declined question and a program still in use have all returned above, so
  // listeners do not reload for them.
  emit rule_changed();
}

// Expects fields already trimmed. The first failing check gives the message: kind, then lengths,
// then duplicates. A duplicate needs both name and kind: if name A is stored as codes::must, a
// second A of that kind is refused, but A as codes::select passes.
QString ProgramScreen::refusal_of(const ProgramStore::Fields& fields) const {
  if (fields.must_sele != codes::must && fields.must_sele != codes::select)
    return QString("『必選修項目』只能是『%1』或『%2』，請確認!!").arg(codes::must, codes::select);
  for (const QString& refusal :
       {value_limits::too_long("課程課群名稱", fields.name, value_limits::program_name),
        value_limits::too_long("課程課群備註", fields.note, value_limits::program_note)})
    if (!refusal.isEmpty()) return refusal;
  // A program that keeps its name and kind keeps them, as stored: an older
  // pair of one name and kind may still change its note.
  if (program_edit_mode_ == EditMode::changing && shown_ &&
      trim_spaces(shown_->program_name) == fields.name &&
      trim_spaces(shown_->program_must_sele) == fields.must_sele)
    return {};
  // The grid holds every program of the unit.
  for (int row = 1; row < adg_program->row_count(); ++row) {
    // The program being changed must not count as its own duplicate. When adding, no row is
    // exempt, whatever kept_program_id still holds from an earlier edit.
    const bool itself =
        program_edit_mode_ == EditMode::changing && adg_program->cell(1, row) == kept_program_id;
    if (!itself && trim_spaces(adg_program->cell(2, row)) == fields.name &&
        trim_spaces(adg_program->cell(3, row)) == fields.must_sele)
      return "本單位已有『" + fields.must_sele + "』的『" + fields.name + "』，請確認!!";
  }
  return {};
}

// btn_sureClick returns nothing, so the mode tells the outcome: a refusal leaves adding or
// changing and gives false, and a finished write gives true. A declined deletion also ends in idle
// and counts as true.
bool ProgramScreen::save_edit() {
  btn_sureClick();
  return program_edit_mode_ == EditMode::idle;
}

void ProgramScreen::btn_clsClick() {
  // The edit ends before anything is read again: a reload that fails must not
  // leave the editor open in the mode being cancelled.
  const EditMode cancelled = program_edit_mode_;
  disable_program_editor();
  set_program_buttons_idle();
  program_edit_mode_ = EditMode::idle;
  // Clearing first matters when the scope has no program: show_program then finds nothing and
  // keeps the texts, which must be empty and not those just typed.
  if (cancelled == EditMode::adding) {
    clear_program_editor();
    show_program(load_newest_program_id());
  } else if (cancelled == EditMode::changing) {
    // The old texts are put back before the program is read again, so they are what remains if the
    // row has vanished or the read fails.
    restore_program_editor();
    show_program(kept_program_id);
  }
}

void ProgramScreen::adg_programClickCell(int row, int) {
  // Row 0 is the header and names no program.
  if (row <= 0 || row >= adg_program->row_count()) return;
  if (!editor_.may_browse(ctx_.dialogs)) {
    // The highlight stays on the program being edited.
    adg_program->select_row_with(1, shown_ ? shown_->program_id : QString());
    return;
  }
  show_program(adg_program->cell(1, row));
}

void ProgramScreen::adg_programDblClickCell(int, int) {}

// Moves rows in the grid only. The new order reaches the database when btn_saveClick runs; a
// reload before that brings back the stored order.
void ProgramScreen::btn_program_upClick() {
  if (!editor_.may_move(ctx_.dialogs)) return;
  grid_order::move_up(*adg_program);
}

void ProgramScreen::btn_program_downClick() {
  if (!editor_.may_move(ctx_.dialogs)) return;
  grid_order::move_down(*adg_program);
}

void ProgramScreen::btn_saveClick() {
  if (!editor_.may_move(ctx_.dialogs)) return;
  // A grid a failed load left behind says nothing about the order: the
  // connection is what the user must hear about.
  ctx_.dm.require_usable();
  // Column 1 read from top to bottom gives the program ids in their new order. The reload below
  // then shows the sequence numbers as they were stored.
  OrderStore(ctx_.dm).save_program_order(grid_order::keys(*adg_program, 1));
  ctx_.dialogs.information(grid_order::saved);
  load_program_list();
  emit rule_changed();
}

// Touches only the widgets and reads nothing from the database; load_scope fills them afterwards.
void ProgramScreen::reset_for_scope() {
  clear_program_editor();
  clear_program_grid();
}

// The list comes first because show_program marks its row in the grid. The editor is cleared in
// between so that a scope without programs shows empty fields and not those of the scope before.
void ProgramScreen::load_scope() {
  load_program_list();
  clear_program_editor();
  show_program(load_newest_program_id());
}

void ProgramScreen::sign_out() {
  clear_program_editor();
}

// The id and name come from the editor's texts, not from shown_, so the dialog opens for what the
// user sees.
void ProgramScreen::btn_historyClick() {
  HistoryDialog::open_program(ctx_, p_btn_program->window(), e_program_id->text(),
                              e_program_name->text());
}
