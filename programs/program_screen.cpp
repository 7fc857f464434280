#include "programs/program_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/params.h"
#include "datamodule/transaction.h"
#include "datamodule/session_state.h"
#include "programs/order_store.h"
#include "schema/schema_names.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/editor_colors.h"
#include "ui/grid.h"
#include "ui/grid_order.h"
#include "ui/guarded.h"
#include "ui/named.h"
#include "datamodule/trim_spaces.h"

using D = DatasetName;

namespace {
const QString scope_condition = QStringLiteral("rule_year = ? AND dep_id = ? AND depyr_code = ?");

const QString list_sql =
    "SELECT rule_year, dep_id, depyr_code, program_seq, program_id, program_name, "
    "program_must_sele, program_note FROM vesk_dbase.rule_program_basic WHERE " +
    scope_condition + " ORDER BY program_seq, program_id";
const QString newest_sql =
    "SELECT MAX(program_id) AS str_program_id FROM vesk_dbase.rule_program_basic WHERE " +
    scope_condition;
const QString one_sql =
    "SELECT rule_year, dep_id, program_seq, program_id, program_name, program_must_sele, "
    "program_note FROM vesk_dbase.rule_program_basic WHERE " +
    scope_condition + " AND program_id = ? ORDER BY program_seq";
const QString max_seq_sql =
    "SELECT MAX(program_seq) AS str_m FROM vesk_dbase.rule_program_basic WHERE " + scope_condition;
const QString insert_sql =
    "INSERT INTO vesk_dbase.rule_program_basic (program_id, rule_year, dep_id, depyr_code, "
    "program_must_sele, program_name, program_note, program_seq, create_date, update_date) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)";
const QString update_sql =
    "UPDATE vesk_dbase.rule_program_basic SET program_must_sele = ?, program_name = ?, "
    "program_note = ? WHERE " +
    scope_condition + " AND program_id = ?";
const QString delete_sql =
    "DELETE FROM vesk_dbase.rule_program_basic WHERE program_id = ? AND " + scope_condition;

// The delete guards, in their order: the table that must hold no row of the
// program, and the three lines of the refusal for program name N.
struct Guard {
  const char* table;
  QString (*message)(const QString& n);
};
const QString line_break = QStringLiteral("\n\r");
const Guard guards[] = {
    {"vesk_dbase.rule_program_relation",
     [](const QString& n) {
       return "課規科目明細已維護『" + n + "』資料，不可刪除!!" + line_break + "若想刪除『" + n +
              "』，" + line_break + "請先刪除課規『" + n + "』的相關科目明細!!";
     }},
    {"vesk_dbase.rule_program_seldet",
     [](const QString& n) {
       return "學程n選m已維護『" + n + "』資料，不可刪除!!" + line_break + "若想刪除『" + n +
              "』，" + line_break + "請先刪除學程n選m『" + n + "』的相關相關資料!!";
     }},
    {"vesk_dbase.rule_subject_previous",
     [](const QString& n) {
       return "課規科目先修明細已維護『" + n + "』資料，不可刪除!!" + line_break + "若想刪除『" +
              n + "』，" + line_break + "請先刪除課規科目先修『" + n + "』的相關資料!!";
     }},
};

}  // namespace

ProgramScreen::ProgramScreen(ScreenContext ctx, QWidget* tab, QComboBox* cmb_program_id,
                             QComboBox* cmb_program_sel)
    : QObject(tab),
      ctx_(ctx),
      tab_(tab),
      cmb_program_id_(cmb_program_id),
      cmb_program_sel_(cmb_program_sel) {
  auto* layout = new QVBoxLayout(tab);

  p_btn_program = named(new QFrame(tab), "p_btn_program");
  auto* button_row = new QHBoxLayout(p_btn_program);
  btn_add = new ColorButton("btn_add", "新增&A", p_btn_program);
  btn_upd = new ColorButton("btn_upd", "修改&U", p_btn_program);
  btn_del = new ColorButton("btn_del", "刪除&D", p_btn_program);
  btn_sure = new ColorButton("btn_sure", "確定&S", p_btn_program);
  btn_cls = new ColorButton("btn_cls", "取消&C", p_btn_program);
  for (QWidget* b : {btn_add, btn_upd, btn_del, btn_sure, btn_cls}) button_row->addWidget(b);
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

  adg_program = new Grid("adg_program",
                         {"課程課群序號", "課程課群代碼", "科目名稱", "必選修", "科目備註"}, tab);
  layout->addWidget(adg_program, 1);

  Dialogs& dialogs = ctx_.dialogs;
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
  connect(adg_program, &Grid::click_cell, this, [this, &dialogs](int row, int col) {
    guarded(dialogs, [this, row, col] { adg_programClickCell(row, col); })();
  });
  connect(adg_program, &Grid::dbl_click_cell, this,
          [this](int row, int col) { adg_programDblClickCell(row, col); });

  disable_program_editor();
  set_program_buttons_idle();
}

bool ProgramScreen::may_move() const {
  if (!program_found) ctx_.dialogs.message(editor_texts::nothing_to_move);
  return program_found;
}

EditorButtons ProgramScreen::buttons() const {
  return {btn_add, btn_upd, btn_del, btn_sure, btn_cls};
}

QList<QWidget*> ProgramScreen::editor_fields() const {
  return {e_program_must_sele, e_program_name, e_program_note, e_program_id};
}

void ProgramScreen::load_program_list() {
  const SessionState& s = ctx_.session;
  ctx_.dm.run_select(D::q_program, list_sql,
                     {integer_param(s.cur_rule_year), s.cur_dep_id, s.cur_depyr_code});
  adg_program->clear_cells();
  adg_program->set_row_count(ctx_.dm.record_count(D::q_program) + 1);
  adg_program->write_headers();
  cmb_program_id_->clear();
  cmb_program_sel_->clear();
  int row = 1;
  for (ctx_.dm.first_row(D::q_program); !ctx_.dm.at_end(D::q_program);
       ctx_.dm.next_row(D::q_program), ++row) {
    const auto field = [this](const char* column) {
      return ctx_.dm.field_text(D::q_program, column);
    };
    adg_program->set_cell(0, row, field("program_seq"));
    adg_program->set_cell(1, row, field("program_id"));
    adg_program->set_cell(2, row, field("program_name"));
    adg_program->set_cell(3, row, field("program_must_sele"));
    adg_program->set_cell(4, row, field("program_note"));
    const QString item = field("program_id") + ":" + field("program_name");
    cmb_program_id_->addItem(item);
    cmb_program_sel_->addItem(item);
  }
  // A refilled chooser would pick its first program by itself, and the
  // subject-line and group screens take their program from the chooser's text:
  // they would then write to a program the user never chose.
  cmb_program_id_->setCurrentIndex(-1);
  cmb_program_sel_->setCurrentIndex(-1);
  adg_program->fit_columns();
}

void ProgramScreen::clear_program_editor() {
  e_program_must_sele->setEditText(QString());
  e_program_name->clear();
  e_program_note->clear();
  e_program_id->clear();
}

QString ProgramScreen::load_newest_program_id() {
  const SessionState& s = ctx_.session;
  ctx_.dm.run_select(D::q_aprogram, newest_sql,
                     {integer_param(s.cur_rule_year), s.cur_dep_id, s.cur_depyr_code});
  return ctx_.dm.field_text(D::q_aprogram, "str_program_id");
}

void ProgramScreen::show_program(const QString& program_id) {
  const SessionState& s = ctx_.session;
  DataModule& dm = ctx_.dm;
  dm.run_select(
      D::q_aprogram, one_sql,
      {integer_param(s.cur_rule_year), s.cur_dep_id, s.cur_depyr_code, integer_param(program_id)});
  if (dm.record_count(D::q_aprogram) == 0) {
    program_found = false;  // the fields keep their texts
  } else {
    e_program_id->setText(dm.field_text(D::q_aprogram, "program_id"));
    e_program_must_sele->setEditText(dm.field_text(D::q_aprogram, "program_must_sele"));
    e_program_name->setText(dm.field_text(D::q_aprogram, "program_name"));
    e_program_note->setText(dm.field_text(D::q_aprogram, "program_note"));
    program_found = true;
  }
  disable_program_editor();
  set_program_buttons_idle();
  program_edit_mode = EditMode::idle;
}

void ProgramScreen::clear_program_grid() {
  adg_program->clear_cells();
}

void ProgramScreen::enable_program_editor() {
  for (QWidget* field : editor_fields()) {
    field->setEnabled(true);
    editor_colors::apply(field, true);
  }
}

void ProgramScreen::disable_program_editor() {
  for (QWidget* field : editor_fields()) {
    field->setEnabled(false);
    editor_colors::apply(field, false);
  }
}

void ProgramScreen::snapshot_program_editor() {
  program_editor_snapshot = {e_program_must_sele->currentText(), e_program_name->text(),
                             e_program_note->text(), e_program_id->text()};
}

void ProgramScreen::restore_program_editor() {
  e_program_must_sele->setEditText(program_editor_snapshot.must_sele);
  e_program_name->setText(program_editor_snapshot.name);
  e_program_note->setText(program_editor_snapshot.note);
  e_program_id->setText(program_editor_snapshot.id);
}

void ProgramScreen::set_program_buttons_editing() {
  buttons().edit();
}

void ProgramScreen::set_program_buttons_idle() {
  buttons().browse();
}

void ProgramScreen::btn_addClick() {
  program_edit_mode = EditMode::adding;
  clear_program_editor();
  enable_program_editor();
  set_program_buttons_editing();
  e_program_must_sele->setFocus();
}

void ProgramScreen::btn_updClick() {
  if (!program_found) {
    ctx_.dialogs.message(editor_texts::nothing_to_change);
    return;
  }
  program_edit_mode = EditMode::changing;
  kept_program_id = e_program_id->text();
  enable_program_editor();
  set_program_buttons_editing();
  snapshot_program_editor();
}

bool ProgramScreen::program_in_use() {
  for (const Guard& guard : guards) {
    ctx_.dm.run_select(
        D::q_relation,
        QString("SELECT * FROM %1 WHERE program_id = ? ORDER BY program_id").arg(guard.table),
        {integer_param(kept_program_id)});
    if (ctx_.dm.record_count(D::q_relation) > 0) {
      ctx_.dialogs.message(guard.message(kept_program_name));
      return true;
    }
  }
  return false;
}

void ProgramScreen::btn_delClick() {
  if (!program_found) {
    ctx_.dialogs.message(editor_texts::nothing_to_delete);
    return;
  }
  kept_program_id = ctx_.dm.field_text(D::q_aprogram, "program_id");
  kept_program_name = ctx_.dm.field_text(D::q_aprogram, "program_name");
  if (program_in_use()) {
    program_edit_mode = EditMode::idle;
    set_program_buttons_idle();
    return;
  }
  program_edit_mode = EditMode::deleting;
  set_program_buttons_editing();
}

void ProgramScreen::btn_sureClick() {
  if (e_program_must_sele->currentText().isEmpty()) {
    ctx_.dialogs.message("請填寫\"必選修項目\" !");
    return;
  }
  if (e_program_name->text().isEmpty()) {
    ctx_.dialogs.message("請填寫 \"課程課群名稱\" !");
    return;
  }
  const SessionState& s = ctx_.session;
  DataModule& dm = ctx_.dm;
  const QString must_sele = trim_spaces(e_program_must_sele->currentText());
  const QString name = trim_spaces(e_program_name->text());
  const QString note = trim_spaces(e_program_note->text());

  if (program_edit_mode == EditMode::adding) {
    const int year = rule_year_to_write(s.cur_rule_year);
    // Sequence, key and row together: a failed insert neither uses up a key
    // nor leaves anything behind.
    dm.run_transaction([&](Transaction& t) {
      const qint64 seq =
          t.select_value(max_seq_sql, {year, s.cur_dep_id, s.cur_depyr_code}).toLongLong() + 10;
      const qint64 key = t.unique_key(key_series::program.series, key_series::program.kind);
      const qint64 program_id = year * key_series::year_factor + key;
      t.exec(insert_sql,
             {program_id, year, s.cur_dep_id, s.cur_depyr_code, must_sele, name, note, seq},
             RowCheck::exactly_one);
    });
    load_program_list();
    show_program(load_newest_program_id());
    ctx_.dialogs.message("新增完成!!");
  } else if (program_edit_mode == EditMode::changing) {
    dm.run_exec(D::q_tmp, update_sql,
                {must_sele, name, note, integer_param(s.cur_rule_year), s.cur_dep_id,
                 s.cur_depyr_code, integer_param(kept_program_id)});
    if (dm.rows_affected(D::q_tmp) == 0)
      throw DbError("『" + kept_program_id + "』已不存在，無法修改，請重新取出資料!!");
    ctx_.dialogs.message("修改完成!!");
    load_program_list();
    show_program(kept_program_id);
  } else if (program_edit_mode == EditMode::deleting) {
    if (!ctx_.dialogs.question("確定要刪除『" + kept_program_name + "』資料嗎??")) {
      set_program_buttons_idle();
      program_edit_mode = EditMode::idle;
      return;
    }
    dm.run_exec(D::q_tmp, delete_sql,
                {integer_param(kept_program_id), integer_param(s.cur_rule_year), s.cur_dep_id,
                 s.cur_depyr_code});
    if (dm.rows_affected(D::q_tmp) == 0)
      throw DbError("『" + kept_program_name + "』已不存在，請重新取出資料!!");
    ctx_.dialogs.information("刪除完成");
    load_program_list();
    show_program(load_newest_program_id());
  }
  disable_program_editor();
  set_program_buttons_idle();
  program_edit_mode = EditMode::idle;
}

void ProgramScreen::btn_clsClick() {
  if (program_edit_mode == EditMode::adding) {
    clear_program_editor();
    show_program(load_newest_program_id());
  } else if (program_edit_mode == EditMode::changing) {
    restore_program_editor();
    show_program(kept_program_id);
  }
  disable_program_editor();
  set_program_buttons_idle();
  program_edit_mode = EditMode::idle;
}

void ProgramScreen::adg_programClickCell(int row, int) {
  if (row <= 0 || row >= adg_program->row_count()) return;
  if (program_edit_mode != EditMode::idle) {
    ctx_.dialogs.message(editor_texts::editing_in_progress);
    return;
  }
  show_program(adg_program->cell(1, row));
  program_found = ctx_.dm.record_count(D::q_aprogram) > 0;
}

void ProgramScreen::adg_programDblClickCell(int, int) {}

void ProgramScreen::btn_program_upClick() {
  if (!may_move()) return;
  grid_order::move_up(*adg_program);
}

void ProgramScreen::btn_program_downClick() {
  if (!may_move()) return;
  grid_order::move_down(*adg_program);
}

void ProgramScreen::btn_saveClick() {
  if (!may_move()) return;
  OrderStore(ctx_.dm).save_program_order(grid_order::keys(*adg_program, 1));
  ctx_.dialogs.message(grid_order::saved);
  load_program_list();
}
