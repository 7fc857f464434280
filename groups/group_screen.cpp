/*
 * Builds and runs the tab on which groups of the kind "choose M out of N subjects" are listed,
 * added, changed and deleted. A click in the grid loads a stored group into the editor; the
 * buttons for adding, changing and deleting only open a mode, and the confirm button then checks
 * the fields and writes what that mode asks for. After a write by the confirm button, grid and
 * editor are loaded again from the store and group_stored is emitted. Removing a member while
 * changing is the exception: it reaches the store at once, before the group is confirmed.
 */
#include "groups/group_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "datamodule/data_module.h"
#include "datamodule/params.h"
#include "datamodule/session_state.h"
#include "datamodule/trim_spaces.h"
#include "history/history_dialog.h"
#include "programs/program_list.h"
#include "datamodule/value_limits.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/editor_colors.h"
#include "ui/grid.h"
#include "ui/guarded.h"
#include "ui/named.h"

namespace {
const QString choose_program = QStringLiteral("請點選『學程分類』!!");
const QString m_below_n = QStringLiteral("選M不可『大於』或『等於』科目N選!!");
const QString start_editing = QStringLiteral("請先點選新增、修改編輯狀態!!");
const QString n_not_whole = QStringLiteral("『N選』須為整數!!");
const QString m_not_whole = QStringLiteral("『選M』須為整數!!");
const QString no_members =
    QStringLiteral("科目N選M組合至少須有一個科目，請由『科目明細』點選科目後再存檔!!");

// A count typed by the user: ASCII digits only (surrounding spaces allowed),
// so full-width digits and decimals are refused before anything is written.
std::optional<qlonglong> whole_number(const QString& text) {
  const QString t = trim_spaces(text);
  // Nine digits at most keep the figure below 1,000,000,000, so the conversion cannot overflow. "
  // 12 " gives 12; an empty text, "+3" and "3.5" give no value.
  if (t.isEmpty() || t.size() > 9) return std::nullopt;
  for (QChar c : t)
    if (c < '0' || c > '9') return std::nullopt;
  return t.toLongLong();
}

QLineEdit* edit(const QString& name, QWidget* parent, int width) {
  auto* e = named(new QLineEdit(parent), name);
  e->setMaximumWidth(width);
  return e;
}
}  // namespace

// This object and its widgets are children of the tab, directly or through a frame, so deleting
// the tab deletes them all. Handlers are connected once the widgets exist, and the browsing state
// is set last.
GroupScreen::GroupScreen(ScreenContext ctx, QWidget* tab)
    : QObject(tab),
      subjsel_mode_(editor_.mode),
      subjsel_found_(editor_.found),
      ctx_(ctx),
      store_(ctx.dm) {
  auto* layout = new QVBoxLayout(tab);

  p_btn_subjsel = named(new QFrame(tab), "p_btn_subjsel");
  auto* buttons = new QHBoxLayout(p_btn_subjsel);
  sel_btn_add = new ColorButton("sel_btn_add", "新增&A", p_btn_subjsel);
  sel_btn_upd = new ColorButton("sel_btn_upd", "修改&U", p_btn_subjsel);
  sel_btn_del = new ColorButton("sel_btn_del", "刪除&D", p_btn_subjsel);
  sel_btn_sure = new ColorButton("sel_btn_sure", "確定&S", p_btn_subjsel);
  sel_btn_cls = new ColorButton("sel_btn_cls", "取消&C", p_btn_subjsel);
  btn_getsele = new ColorButton("btn_getsele", "取出學科目N選M", p_btn_subjsel);
  btn_getsubj = new ColorButton("btn_getsubj", QString(), p_btn_subjsel);
  for (QWidget* b : {sel_btn_add, sel_btn_upd, sel_btn_del, sel_btn_sure, sel_btn_cls})
    buttons->addWidget(b);
  btn_history = new ColorButton("btn_history", "異動紀錄", p_btn_subjsel);
  buttons->addWidget(btn_history);
  buttons->addWidget(btn_getsele);
  buttons->addWidget(btn_getsubj);
  btn_getsele->setVisible(false);  // pressed in code by the fetch
  btn_getsubj->setVisible(false);  // pressed in code by adding and changing
  buttons->addStretch();
  layout->addWidget(p_btn_subjsel);

  p_subjsel = named(new QFrame(tab), "p_subjsel");
  auto* fields = new QHBoxLayout(p_subjsel);
  fields->addWidget(new QLabel("學程", p_subjsel));
  cmb_program_sel = named(new QComboBox(p_subjsel), "cmb_program_sel");
  cmb_program_sel->setEditable(true);
  // The editor shows the group's program as text; typing never adds an item.
  cmb_program_sel->setInsertPolicy(QComboBox::NoInsert);
  // An editable combo box brings a completer of its own, which would complete typed text to a
  // listed program.
  cmb_program_sel->setCompleter(nullptr);
  cmb_program_sel->setMinimumWidth(280);
  fields->addWidget(cmb_program_sel);
  fields->addWidget(new QLabel("科目N", p_subjsel));
  e_subjsel_n = edit("e_subjsel_n", p_subjsel, 60);
  fields->addWidget(e_subjsel_n);
  fields->addWidget(new QLabel("選M", p_subjsel));
  e_subjsel_m = edit("e_subjsel_m", p_subjsel, 60);
  fields->addWidget(e_subjsel_m);
  fields->addWidget(new QLabel("至少需修習", p_subjsel));
  e_subjsel_credit = edit("e_subjsel_credit", p_subjsel, 60);
  fields->addWidget(e_subjsel_credit);
  fields->addWidget(new QLabel("學分", p_subjsel));
  lbl_sel_no = named(new QLabel("系統編碼", p_subjsel), "lbl_sel_no");
  e_sel_no = edit("e_sel_no", p_subjsel, 120);
  fields->addWidget(lbl_sel_no);
  fields->addWidget(e_sel_no);
  lbl_sel_no->setVisible(false);
  e_sel_no->setVisible(false);
  fields->addStretch();
  layout->addWidget(p_subjsel);

  auto* body = new QHBoxLayout;
  grp_subjsel_all = named(new QGroupBox("本系所有科目N選M組合", tab), "grp_subjsel_all");
  auto* all_layout = new QVBoxLayout(grp_subjsel_all);
  // The columns are addressed by number elsewhere: column 3 holds the group's id, which a click
  // reads and load_subjsel searches for. A new order here must be followed in load_subjsel_grid,
  // load_subjsel and adg_subjselClickCell.
  adg_subjsel =
      new Grid("adg_subjsel", {"學程名稱", "科目n選m", "至少需修習學分", "系統碼", "學程代碼"},
               grp_subjsel_all);
  all_layout->addWidget(adg_subjsel);
  body->addWidget(grp_subjsel_all, 3);

  group_subj_nm = named(new QGroupBox("選修科目N選M", tab), "group_subj_nm");
  auto* members_layout = new QVBoxLayout(group_subj_nm);
  p_del_subjnm = named(new QFrame(group_subj_nm), "p_del_subjnm");
  auto* del_row = new QHBoxLayout(p_del_subjnm);
  del_row->addWidget(new QLabel("科目名稱", p_del_subjnm));
  e_subjnm = named(new QLineEdit(p_del_subjnm), "e_subjnm");
  del_row->addWidget(e_subjnm, 1);
  btn_del_nm = new ColorButton("btn_del_nm", "刪除", p_del_subjnm);
  del_row->addWidget(btn_del_nm);
  members_layout->addWidget(p_del_subjnm);
  auto* lists = new QHBoxLayout;
  p_subj_nm = named(new QFrame(group_subj_nm), "p_subj_nm");
  auto* candidates_layout = new QVBoxLayout(p_subj_nm);
  candidates_layout->setContentsMargins(0, 0, 0, 0);
  group_subj = named(new QGroupBox("科目明細", p_subj_nm), "group_subj");
  auto* subj_layout = new QVBoxLayout(group_subj);
  list_subj = named(new QListWidget(group_subj), "list_subj");
  subj_layout->addWidget(list_subj);
  candidates_layout->addWidget(group_subj);
  lists->addWidget(p_subj_nm, 1);  // on the left of the members
  list_subj_nm = named(new QListWidget(group_subj_nm), "list_subj_nm");
  lists->addWidget(list_subj_nm, 1);
  members_layout->addLayout(lists, 1);
  body->addWidget(group_subj_nm, 2);
  layout->addLayout(body, 1);

  Dialogs& dialogs = ctx_.dialogs;
  // `dialogs` may be captured by reference because it names the object reached through ctx_, which
  // outlives this constructor, and not a local one.
  const auto on_click = [this, &dialogs](QPushButton* button, void (GroupScreen::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            guarded(dialogs, [this, handler] { (this->*handler)(); }));
  };
  on_click(btn_getsele, &GroupScreen::btn_getseleClick);
  on_click(btn_getsubj, &GroupScreen::btn_getsubjClick);
  on_click(sel_btn_add, &GroupScreen::sel_btn_addClick);
  on_click(sel_btn_upd, &GroupScreen::sel_btn_updClick);
  on_click(sel_btn_del, &GroupScreen::sel_btn_delClick);
  on_click(sel_btn_sure, &GroupScreen::sel_btn_sureClick);
  on_click(sel_btn_cls, &GroupScreen::sel_btn_clsClick);
  on_click(btn_del_nm, &GroupScreen::btn_del_nmClick);
  on_click(btn_history, &GroupScreen::btn_historyClick);
  // The cell is known only when the click comes, so a guarded callable is made for each click and
  // run at once by the trailing parentheses.
  connect(adg_subjsel, &Grid::click_cell, this, [this, &dialogs](int row, int col) {
    guarded(dialogs, [this, row, col] { adg_subjselClickCell(row, col); })();
  });
  connect(list_subj, &QListWidget::itemDoubleClicked, this,
          guarded(dialogs, [this] { list_subjDblClick(); }));
  // Picking a member names it for the button "刪除", so that the stored row
  // and the list entry it removes are the same member's.
  connect(list_subj_nm, &QListWidget::itemSelectionChanged, this, [this] {
    // An empty selection leaves the name field as it is; the handlers clear it where needed.
    const QList<QListWidgetItem*> picked = list_subj_nm->selectedItems();
    if (!picked.isEmpty()) e_subjnm->setText(picked.first()->text());
  });
  // Choosing another program while adding shows its lines and lets go of the
  // members picked from the former one.
  connect(cmb_program_sel, &QComboBox::currentIndexChanged, this,
          guarded(dialogs, [this] { program_chosen(); }));
  // Both lists pass their keys through eventFilter before they handle them themselves.
  list_subj->installEventFilter(this);
  list_subj_nm->installEventFilter(this);

  // The id field and the program chooser are not handed over, which is why view_look, edit_look
  // and the cancel button look after those two separately.
  editor_.attach({sel_btn_add, sel_btn_upd, sel_btn_del, sel_btn_sure, sel_btn_cls},
                 {e_subjsel_n, e_subjsel_m, e_subjsel_credit});
  view_look();
  editor_.browse();
  show_candidates(false);
}

// Returning true keeps a key from the list. While no edit is open, a key pressed in the member
// list is answered with a message and swallowed, apart from the few let through below. During an
// edit only Delete is swallowed, so the arrow keys still move the selection.
bool GroupScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  // Enter picks a candidate as a double click does.
  if (watched == list_subj && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    guarded(ctx_.dialogs, [this] { list_subjDblClick(); })();
    return true;
  }
  if (watched != list_subj_nm) return QObject::eventFilter(watched, event);
  // Moving the focus on and pressing a modifier alone are no keys of the list.
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Shift ||
      key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
    return false;
  // Read before the handler runs, so that the result depends on the state in which the key was
  // pressed.
  const bool browsing = subjsel_mode_ == EditMode::idle;
  guarded(ctx_.dialogs, [this, key] { list_subj_nmKeyDown(key); })();
  return browsing || key == Qt::Key_Delete;
}

Scope GroupScreen::scope() const {
  return ctx_.session.scope();
}

// Taken from the shown text and not from the item's index, so it also covers the "id:name" text
// that load_subjsel writes for a stored group.
QString GroupScreen::chosen_program() const {
  return entry_sysno(cmb_program_sel->currentText());
}

// Changes the look only; callers that leave an edit set the mode to idle themselves.
void GroupScreen::view_look() {
  cmb_program_sel->setEnabled(false);
  editor_.lock();
  editor_colors::apply(e_sel_no, false);
}

// The chooser opens only while adding, so the mode must be set before this is called; a stored
// group keeps its program.
void GroupScreen::edit_look() {
  editor_.unlock();
  cmb_program_sel->setEnabled(subjsel_mode_ == EditMode::adding);
}

// The candidates and the list of all groups take turns: showing one hides the other.
void GroupScreen::show_candidates(bool shown) {
  p_subj_nm->setVisible(shown);
  grp_subjsel_all->setVisible(!shown);
}

// --- List and editor -----------------------------------------------------------

void GroupScreen::load_subjsel_grid() {
  // Fetched before the grid is cleared, so the old rows stay if the fetch throws.
  const QList<GroupRow> rows = store_.list(scope());
  adg_subjsel->clear_cells();
  // Row 0 is for the headers: three groups need four rows and fill rows 1 to 3.
  adg_subjsel->set_row_count(static_cast<int>(rows.size()) + 1);
  adg_subjsel->write_headers();
  int row = 1;
  for (const GroupRow& g : rows) {
    adg_subjsel->set_cell(0, row, g.program_name);
    adg_subjsel->set_cell(1, row, g.subject_n + "選" + g.subject_m);
    adg_subjsel->set_cell(2, row, g.least_credit);
    adg_subjsel->set_cell(3, row, g.subject_selmas_id);
    adg_subjsel->set_cell(4, row, g.program_id);
    ++row;
  }
  adg_subjsel->fit_columns();
}

// The group with the highest id is the one the editor opens after a fetch, an addition or a
// deletion.
QString GroupScreen::max_subjsel_id() {
  return store_.max_group_id(scope());
}

// Shows a stored group and ends whatever edit was open without asking, so callers settle unsaved
// input first. The members are emptied before the lookup; when the id is not found, the list stays
// empty.
void GroupScreen::load_subjsel(const QString& id) {
  list_subj_nm->clear();
  const std::optional<GroupDetail> g = store_.find(scope(), id);
  if (!g) {
    subjsel_found_ = false;  // the editor keeps its texts
  } else {
    // Kept apart from the chooser, whose text a reload of the program list can replace;
    // program_list_reloaded puts it back from here.
    shown_program_ = g->program_id + ":" + g->program_name;
    // After an addition the mode is still adding at this point. Should this change the chooser's
    // index, program_chosen runs and may empty the members or rewrite N, so the figures and
    // members are filled in afterwards.
    set_field_text(cmb_program_sel, shown_program_);
    e_sel_no->setText(g->subject_selmas_id);
    e_subjsel_n->setText(g->subject_n);
    e_subjsel_m->setText(g->subject_m);
    e_subjsel_credit->setText(g->least_credit);
    list_subj_nm->addItems(g->members);
    subjsel_found_ = true;
  }
  // The highlighted grid row is the group the editor shows.
  adg_subjsel->select_row_with(3, id);
  view_look();
  editor_.browse();
  subjsel_mode_ = EditMode::idle;
}

// Returns to the state without any group and drops an open edit without a question.
void GroupScreen::clear_groups() {
  adg_subjsel->clear_cells();
  for (QLineEdit* e : {e_sel_no, e_subjsel_n, e_subjsel_m, e_subjsel_credit, e_subjnm}) e->clear();
  set_field_text(cmb_program_sel, QString());
  list_subj_nm->clear();
  list_subj->clear();
  subjsel_found_ = false;
  subjsel_mode_ = EditMode::idle;
  view_look();
  editor_.browse();
  show_candidates(false);
}

// While adding, the chooser holds the user's own choice and is left alone.
void GroupScreen::program_list_reloaded() {
  if (subjsel_found_ && subjsel_mode_ != EditMode::adding)
    set_field_text(cmb_program_sel, shown_program_);
}

void GroupScreen::btn_getseleClick() {
  // The grid comes first, because load_subjsel highlights the row of the group it loads.
  load_subjsel_grid();
  load_subjsel(max_subjsel_id());
  show_candidates(false);
}

void GroupScreen::adg_subjselClickCell(int row, int) {
  // Row 0 is the header, and a row past the end has no id to load.
  if (row <= 0 || row >= adg_subjsel->row_count()) return;
  if (!editor_.may_browse(ctx_.dialogs)) return;
  load_subjsel(trim_spaces(adg_subjsel->cell(3, row)));
}

void GroupScreen::sel_btn_addClick() {
  // A chooser a failed fetch emptied offers no program: the connection is
  // what the user must hear about.
  ctx_.dm.require_usable();
  // Set before the rest, since edit_look reads the mode to decide whether the chooser opens.
  subjsel_mode_ = EditMode::adding;
  show_candidates(true);
  // Starts with the candidates of the program already shown. Without one it only tells the user;
  // adding goes on, and choosing a program loads its candidates through program_chosen.
  btn_getsubjClick();
  for (QLineEdit* e : {e_sel_no, e_subjsel_n, e_subjsel_m, e_subjsel_credit, e_subjnm}) e->clear();
  list_subj_nm->clear();
  edit_look();
  editor_.edit();
  // Taken after the fields were cleared, so that a form nobody has touched does not count as
  // changed.
  remember_edit_start();
  e_subjsel_m->setFocus();
}

void GroupScreen::sel_btn_updClick() {
  if (!editor_.may_change(ctx_.dialogs)) return;
  subjsel_mode_ = EditMode::changing;
  btn_getsubjClick();
  show_candidates(true);
  // Cancelling goes back to this id.
  subjsel_keep_id = e_sel_no->text();
  edit_look();
  editor_.edit();
  e_subjsel_n->setFocus();
  remember_edit_start();
}

void GroupScreen::remember_edit_start() {
  editor_.snapshot();
  // The member list is none of the fields attached to editor_, so its starting entries are kept
  // here for has_unsaved_edit.
  members_at_start_ = member_entries();
}

QStringList GroupScreen::member_entries() const {
  QStringList members;
  for (int i = 0; i < list_subj_nm->count(); ++i) members << list_subj_nm->item(i)->text();
  return members;
}

bool GroupScreen::has_unsaved_edit() const {
  // A deletion waiting for its confirmation leaves the fields locked and so counts as no unsaved
  // edit.
  if (subjsel_mode_ != EditMode::adding && subjsel_mode_ != EditMode::changing) return false;
  // The order of the members counts: taking out the first of two and picking it again is a change.
  return editor_.has_unsaved_changes() || member_entries() != members_at_start_;
}

// For an addition or a change, each refused check returns before the mode is touched, so idle
// afterwards means that the group was stored.
bool GroupScreen::save_edit() {
  sel_btn_sureClick();
  return subjsel_mode_ == EditMode::idle;
}

// Nothing is removed yet: the confirm button asks the question and does the work. The fields stay
// locked, as edit_look is not called.
void GroupScreen::sel_btn_delClick() {
  if (!editor_.may_delete(ctx_.dialogs)) return;
  subjsel_mode_ = EditMode::deleting;
  subjsel_keep_id = e_sel_no->text();
  editor_.edit();
}

// Stops at the first figure that fails, N before M, with one message. M must be smaller than N: 3
// and 2 pass, 3 and 3 do not. The credits are handed on as typed; the confirm button checks them.
std::optional<GroupFigures> GroupScreen::read_figures() {
  const std::optional<qlonglong> n = whole_number(e_subjsel_n->text());
  if (!n) {
    ctx_.dialogs.message(n_not_whole);
    return std::nullopt;
  }
  const std::optional<qlonglong> m = whole_number(e_subjsel_m->text());
  if (!m) {
    ctx_.dialogs.message(m_not_whole);
    return std::nullopt;
  }
  if (*m >= *n) {
    ctx_.dialogs.message(m_below_n);
    return std::nullopt;
  }
  return GroupFigures{*n, *m, e_subjsel_credit->text()};
}

// Writes according to the mode once the checks have passed. A failed check returns with mode and
// input unchanged, so the user can correct the field and confirm again.
void GroupScreen::sel_btn_sureClick() {
  if (e_subjsel_n->text().isEmpty()) {
    ctx_.dialogs.message("請填寫『N選』!!");
    return;
  }
  if (e_subjsel_m->text().isEmpty()) {
    ctx_.dialogs.message("請填寫『選M』!!");
    return;
  }
  if (e_subjsel_credit->text().isEmpty()) {
    ctx_.dialogs.message("請填寫『至少需修習幾學分』!!");
    return;
  }
  // Read before the branches below load another group into the chooser, because group_stored has
  // to name the program that was written to.
  const QString program_id = chosen_program();
  const std::optional<GroupFigures> figures = read_figures();
  if (!figures) return;
  const QStringList members = member_entries();
  // A group without a program would be listed nowhere and could not be reached again.
  if (subjsel_mode_ == EditMode::adding && program_id.isEmpty()) {
    ctx_.dialogs.message(choose_program);
    return;
  }
  if (subjsel_mode_ == EditMode::adding || subjsel_mode_ == EditMode::changing) {
    // Nor is a group without members one a student can take.
    if (members.isEmpty()) {
      ctx_.dialogs.message(no_members);
      return;
    }
    // The least credits are a credit figure of the rule like its totals.
    const std::optional<double> least =
        number_from_text(half_width_digits(e_subjsel_credit->text()));
    // The number serves the check only; the store gets the typed text. 2.5 doubles to 5 and
    // passes, 2.3 doubles to 4.6 and is refused, and so is anything above 300.
    if (!least || !value_limits::credit_in_range(*least, value_limits::rule_credit_max)) {
      ctx_.dialogs.message(
          value_limits::credit_refusal("至少需修習學分", value_limits::rule_credit_max));
      return;
    }
  }

  if (subjsel_mode_ == EditMode::adding) {
    // If the store throws, the lines after it are skipped: the mode stays adding and the input is
    // still there for another try.
    store_.add(scope(), program_id, *figures, members);
    load_subjsel_grid();
    load_subjsel(max_subjsel_id());
    ctx_.dialogs.message("新增完成!!");
  } else if (subjsel_mode_ == EditMode::changing) {
    store_.change(scope(), program_id, e_sel_no->text(), *figures, members);
    load_subjsel_grid();
    load_subjsel(e_sel_no->text());
    ctx_.dialogs.message("修改完成!!");
  } else if (subjsel_mode_ == EditMode::deleting) {
    if (!ctx_.dialogs.question("確定要刪除『系統編號:" + e_sel_no->text() +
                               cmb_program_sel->currentText() + e_subjsel_n->text() + "選" +
                               e_subjsel_m->text() + "組合及此組合下所有的科目』資料嗎??")) {
      // The fields were never unlocked and the group is still shown, so a declined question needs
      // no reload and emits no signal.
      editor_.browse();
      subjsel_mode_ = EditMode::idle;
      return;
    }
    if (store_.remove(scope(), program_id, e_sel_no->text()))
      ctx_.dialogs.information("刪除完成!!");
    else
      ctx_.dialogs.warning("資料已被他人異動，此組合及其科目均未刪除，請重新取出資料!!");
    // Done after a refused deletion too, so that the grid shows what is stored now.
    load_subjsel_grid();
    load_subjsel(max_subjsel_id());
  }
  closing_steps(program_id);
}

// Hides the candidates, which load_subjsel leaves as they are. The signal goes out last, so that
// slots called directly find the screen idle again.
void GroupScreen::closing_steps(const QString& program_id) {
  view_look();
  editor_.browse();
  show_candidates(false);
  subjsel_mode_ = EditMode::idle;
  emit group_stored(program_id);
}

void GroupScreen::sel_btn_clsClick() {
  if (subjsel_mode_ == EditMode::adding) {
    for (QLineEdit* e : {e_sel_no, e_subjsel_n, e_subjsel_m, e_subjsel_credit}) e->clear();
    list_subj_nm->clear();
    subjsel_found_ = false;  // the editor shows no stored group any more
  } else if (subjsel_mode_ == EditMode::changing) {
    // Restored before the reload, because load_subjsel keeps the texts when the group is no longer
    // found.
    editor_.restore();
    e_sel_no->setText(subjsel_keep_id);
    // The members come back as the store has them now: picks made in this edit disappear, while a
    // member removed with a confirmed question stays removed, as that was written at once.
    load_subjsel(subjsel_keep_id);
  }
  view_look();
  editor_.browse();
  show_candidates(false);
  e_subjnm->clear();
  subjsel_mode_ = EditMode::idle;
}

// --- Members -------------------------------------------------------------------

void GroupScreen::btn_getsubjClick() {
  show_candidates(true);
  // Emptied before the check, so that no candidates of another program stay behind when none is
  // chosen.
  list_subj->clear();
  if (cmb_program_sel->currentText().isEmpty()) {
    ctx_.dialogs.message(choose_program);
    return;
  }
  list_subj->addItems(store_.candidates(scope(), chosen_program()));
}

void GroupScreen::program_chosen() {
  // A change of the chooser's index by code ends up here too; outside adding it must not touch the
  // members of the stored group.
  if (subjsel_mode_ != EditMode::adding) return;
  // N is set back to 0 only when members were dropped; with none picked, a figure the user typed
  // stays.
  if (list_subj_nm->count() > 0) {
    list_subj_nm->clear();
    e_subjnm->clear();
    count_members();
  }
  list_subj->clear();
  if (!chosen_program().isEmpty())
    list_subj->addItems(store_.candidates(scope(), chosen_program()));
}

void GroupScreen::count_members() {
  // Replaces whatever was typed for N: after each pick or removal the field holds the number of
  // members listed.
  e_subjsel_n->setText(QString::number(list_subj_nm->count()));
}

void GroupScreen::remove_entry(const QString& sysno) {
  for (int i = 0; i < list_subj_nm->count(); ++i) {
    // Compares ids and not whole texts, since the name field can be edited by hand. An id that is
    // not listed changes nothing.
    if (entry_sysno(list_subj_nm->item(i)->text()) == sysno) {
      // takeItem hands the item over to the caller, so it must be deleted here.
      delete list_subj_nm->takeItem(i);
      return;
    }
  }
}

// Tests M against the members left, after a removal. With M at 2, three members pass, but two are
// reported, as 2 is not below 2. It only reports and takes nothing back.
bool GroupScreen::members_still_fit() {
  const std::optional<qlonglong> m = whole_number(e_subjsel_m->text());
  if (!m) {
    ctx_.dialogs.message(m_not_whole);
    return false;
  }
  if (*m >= list_subj_nm->count()) {
    ctx_.dialogs.message(m_below_n);
    return false;
  }
  return true;
}

void GroupScreen::list_subjDblClick() {
  e_subjnm->clear();
  const QList<QListWidgetItem*> picked = list_subj->selectedItems();
  if (picked.isEmpty()) return;
  const QString entry = picked.first()->text();
  if (cmb_program_sel->currentText().isEmpty()) return;
  // The store answers for groups already saved under this program; the search in the list below
  // covers picks that are not stored yet.
  if (store_.in_a_group(scope(), chosen_program(), entry_sysno(entry))) {
    ctx_.dialogs.message("同學程科目N選M組合的科目不可重複，請確認N選M組合科目!!");
    return;
  }
  if (!list_subj_nm->findItems(entry, Qt::MatchExactly).isEmpty()) {
    ctx_.dialogs.message(entry + "重複選項，請確認!!");
    return;
  }
  list_subj_nm->addItem(entry);
  count_members();
}

void GroupScreen::list_subj_nmKeyDown(int key) {
  if (subjsel_mode_ == EditMode::idle) {
    ctx_.dialogs.message(start_editing);
    return;
  }
  // While adding, Delete does nothing here; entries of a new group are taken out with the button.
  if (key != Qt::Key_Delete || subjsel_mode_ != EditMode::changing) return;
  const QList<QListWidgetItem*> picked = list_subj_nm->selectedItems();
  if (picked.isEmpty()) return;
  const QString entry = picked.first()->text();
  if (!ctx_.dialogs.question("確定於修改中刪除『" + entry + "』之科目?")) return;
  // The store goes first: if it throws, the entry stays in the list and both still agree.
  store_.remove_member(e_sel_no->text(), entry_sysno(entry));
  delete list_subj_nm->takeItem(list_subj_nm->row(picked.first()));
  count_members();
  // The result is not needed: the message tells the user, and the edit stays open either way.
  members_still_fit();
}

// Takes the named member out and then confirms the whole group at once. While changing, a question
// comes first and the store is written before the list; while adding, there is only the list to
// change.
void GroupScreen::btn_del_nmClick() {
  if (subjsel_mode_ == EditMode::idle) {
    ctx_.dialogs.message(start_editing);
    return;
  }
  if (e_subjnm->text().isEmpty()) {
    ctx_.dialogs.message("請點選欲刪除之科目!!");
    return;
  }
  const QString sysno = entry_sysno(trim_spaces(e_subjnm->text()));
  if (subjsel_mode_ == EditMode::changing) {
    if (!ctx_.dialogs.question("確定於修改中刪除『" + e_subjnm->text() + "』之科目?")) return;
    store_.remove_member(e_sel_no->text(), sysno);
    remove_entry(sysno);
    count_members();
    // Leaves the edit open so that M can be lowered; the member itself is already gone from store
    // and list.
    if (!members_still_fit()) return;
  } else if (subjsel_mode_ == EditMode::adding) {
    remove_entry(sysno);
    count_members();
  }
  // Confirming right away stores the new N along with the removal. While adding, this saves the
  // new group, provided it passes the checks.
  sel_btn_sureClick();
  e_subjnm->clear();
}

void GroupScreen::show_programs(ProgramList& programs) {
  programs.bind(cmb_program_sel);
}

// False means that may_browse refused, and the group shown before stays in the editor.
bool GroupScreen::show_row(const QString& id) {
  if (!editor_.may_browse(ctx_.dialogs)) return false;
  load_subjsel(id);  // highlights its row too
  return true;
}

void GroupScreen::btn_historyClick() {
  // The id comes from the hidden field, which is empty after clear_groups or a cancelled addition.
  HistoryDialog::open_group(ctx_, p_btn_subjsel->window(), e_sel_no->text());
}
