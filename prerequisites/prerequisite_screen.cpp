/*
 * Lets the user edit the prerequisite and background subjects of one subject line: a search fills
 * the first list, a pick copies an entry into one of the other two, and the confirm button hands
 * both to the store. btn_pre_subjClick has to open a line first, because it sets the subject
 * number and raises lists_of_line_. build_pre_name fills the same two lists for whatever line its
 * caller names and lowers that flag, and storing and deleting are refused while it is down. The
 * program id and subject number that key the stored rows sit in two hidden line edits.
 */
#include "prerequisites/prerequisite_screen.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include "datamodule/session_state.h"
#include "datamodule/trim_spaces.h"
#include "schema/schema_names.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"
#include "ui/named.h"

namespace {
// Each item keeps the parts of its entry beside its text.
enum Role { sysno_role = Qt::UserRole, program_role, name_role };

// The object name goes to the list, not to the box around it. The page owns the box and the box
// owns the list, so nothing here needs deleting.
QListWidget* list_in_box(const QString& name, const QString& caption, QWidget* page,
                         QLayout* layout) {
  auto* box = new QGroupBox(caption, page);
  auto* inner = new QVBoxLayout(box);
  auto* list = named(new QListWidget(box), name);
  inner->addWidget(list);
  layout->addWidget(box);
  return list;
}

// Giving the list to the item's constructor appends the item and makes the list its owner.
// Duplicates are not looked for here; list_pre_subjDblClick does that before it adds.
void add_entry(QListWidget* list, const PreEntry& e) {
  auto* item = new QListWidgetItem(e.text(), list);
  item->setData(sysno_role, e.subject_sysno);
  item->setData(program_role, e.program_name);
  item->setData(name_role, e.subject_name);
}

// Rebuilds the entry from the item's data instead of parsing its text, so a name with odd
// characters comes back unchanged. The values go in as program, number, name, which is not the
// order of the roles.
PreEntry entry_of(const QListWidgetItem* item) {
  return {item->data(program_role).toString(), item->data(sysno_role).toString(),
          item->data(name_role).toString()};
}

QList<PreEntry> entries_of(const QListWidget* list) {
  QList<PreEntry> entries;
  for (int i = 0; i < list->count(); ++i) entries << entry_of(list->item(i));
  return entries;
}

// Whether the list holds the subject: by system number, since a stored entry
// names the line's program and a search result the subject's own.
bool holds(const QListWidget* list, const QString& sysno) {
  // An empty number matches nothing, so an entry without a subject passes both duplicate checks
  // and gets its own refusal afterwards.
  if (sysno.isEmpty()) return false;
  for (int i = 0; i < list->count(); ++i)
    if (entry_of(list->item(i)).subject_sysno == sysno) return true;
  return false;
}

// The selected item; none when nothing is selected.
QListWidgetItem* selected(const QListWidget* list) {
  // Qt can keep an item current after it was deselected, so being current is not enough to act on
  // it.
  QListWidgetItem* item = list->currentItem();
  return item && item->isSelected() ? item : nullptr;
}
}  // namespace

PrerequisiteScreen::PrerequisiteScreen(ScreenContext ctx, QWidget* page)
    : QObject(page), ctx_(ctx), page_(page) {
  auto* layout = new QVBoxLayout(page);
  // Bold once the page first opens (btn_pre_subjClick): the page is measured
  // with its tab hidden as well, and a bold face of the CJK window font is
  // megabytes of pages that a session without this editor never needs.
  lbl_pre_line = named(new QLabel(page), "lbl_pre_line");
  layout->addWidget(lbl_pre_line);
  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel("科目名稱", page));
  Edit2 = named(new QLineEdit(page), "Edit2");
  search->addWidget(Edit2, 1);
  btn_qpre_subj = new ColorButton("btn_qpre_subj", "科目查詢", page);
  search->addWidget(btn_qpre_subj);
  // This hidden box and the next hold the line's subject number and the program id; storing and
  // removing read their keys back from them.
  e_subjsysno = named(new QLineEdit(page), "e_subjsysno");
  e_subjsysno->setVisible(false);
  search->addWidget(e_subjsysno);
  e_programid = named(new QLineEdit(page), "e_programid");
  e_programid->setVisible(false);
  search->addWidget(e_programid);
  rg_pre_subj = named(new QGroupBox("先修科目或背景科目", page), "rg_pre_subj");
  auto* choices = new QHBoxLayout(rg_pre_subj);  // two columns
  rg_pre_subj_pre = named(new QRadioButton("*：先修科目   ", rg_pre_subj), "rg_pre_subj_pre");
  rg_pre_subj_background =
      named(new QRadioButton("#：背景科目", rg_pre_subj), "rg_pre_subj_background");
  // One choice is set from the start. The pick handler asks only this button, and whatever is not
  // a prerequisite goes to the background list.
  rg_pre_subj_pre->setChecked(true);
  choices->addWidget(rg_pre_subj_pre);
  choices->addWidget(rg_pre_subj_background);
  search->addWidget(rg_pre_subj);
  layout->addLayout(search);

  auto* lists = new QHBoxLayout;
  list_pre_subj = list_in_box("list_pre_subj", "科目名稱", page, lists);
  list_pre_subj2 = list_in_box("list_pre_subj2", " *：先修科目", page, lists);
  list_pre_subj3 = list_in_box("list_pre_subj3", "＃：背景科目", page, lists);
  layout->addLayout(lists, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ColorButton1 = new ColorButton("ColorButton1", "確定&S", page);
  ColorButton2 = new ColorButton("ColorButton2", "離開&X", page);
  buttons->addWidget(ColorButton1);
  buttons->addWidget(ColorButton2);
  layout->addLayout(buttons);

  Dialogs& dialogs = ctx_.dialogs;
  connect(btn_qpre_subj, &QPushButton::clicked, this,
          guarded(dialogs, [this] { btn_qpre_subjClick(); }));
  // Enter in the search box searches, as the button does.
  connect(Edit2, &QLineEdit::returnPressed, this,
          guarded(dialogs, [this] { btn_qpre_subjClick(); }));
  connect(list_pre_subj, &QListWidget::itemDoubleClicked, this,
          guarded(dialogs, [this] { list_pre_subjDblClick(); }));
  connect(ColorButton1, &QPushButton::clicked, this,
          guarded(dialogs, [this] { ColorButton1Click(); }));
  connect(ColorButton2, &QPushButton::clicked, this,
          guarded(dialogs, [this] { ColorButton2Click(); }));
  list_pre_subj->installEventFilter(this);
  list_pre_subj2->installEventFilter(this);
  list_pre_subj3->installEventFilter(this);
}

// Sees the lists' keys before the lists do. Returning true ends the key's handling here; other
// keys go on to the list as usual.
bool PrerequisiteScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched == list_pre_subj) {
    // Enter picks the entry at hand, as a double click does.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // guarded returns a callable for use with signals; the trailing () runs it at once, because
      // no signal does so here.
      guarded(ctx_.dialogs, [this] { list_pre_subjDblClick(); })();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress &&
      (watched == list_pre_subj2 || watched == list_pre_subj3)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete) {
      guarded(ctx_.dialogs, [this, watched, key] {
        if (watched == list_pre_subj2)
          list_pre_subj2KeyDown(key);
        else
          list_pre_subj3KeyDown(key);
      })();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

PrerequisiteStore PrerequisiteScreen::store() const {
  return PrerequisiteStore(ctx_.dm);
}

void PrerequisiteScreen::clear_lists() {
  list_pre_subj->clear();
  clear_entries();
}

// The lists on show were read for the program set before, so they no longer count as the line's
// own, even though they stay visible.
void PrerequisiteScreen::set_program(const QString& program_id) {
  e_programid->setText(program_id);
  lists_of_line_ = false;
}

// Lowering the flag along with the lists keeps the confirm button from storing emptied lists for
// the line.
void PrerequisiteScreen::clear_entries() {
  lists_of_line_ = false;
  list_pre_subj2->clear();
  list_pre_subj3->clear();
}

// Returns the line's text and, as a side effect, leaves its entries in the two lists. The flag
// stays down because a caller may ask for another line than the one in e_subjsysno.
QString PrerequisiteScreen::build_pre_name(const QString& rule_year, const QString& dep_id,
                                           const QString& depyr_code, const QString& program_id,
                                           const QString& subject_sysno) {
  // Emptied first, so a failing statement leaves no entries of an earlier line.
  clear_entries();
  const PreNames names =
      store().build_pre_name(Scope{rule_year, dep_id, depyr_code}, program_id, subject_sysno);
  show_entries(names);
  return names.text;
}

void PrerequisiteScreen::show_entries(const PreNames& names) {
  clear_entries();
  for (const PreEntry& e : names.pre) add_entry(list_pre_subj2, e);
  for (const PreEntry& e : names.background) add_entry(list_pre_subj3, e);
}

// --- Handlers ----------------------------------------------------------------

void PrerequisiteScreen::btn_pre_subjClick(const QString& subject_sysno,
                                           const QString& line_caption) {
  // Entries are stored for the line being edited only; a line being added has
  // no number yet, and the number left from an earlier line is not its own.
  if (trim_spaces(subject_sysno).isEmpty()) {
    ctx_.dialogs.message(
        "新增中的科目尚未存檔，沒有科目系統號；請先按『確定』存檔後，再維護先修科目!!");
    return;
  }
  e_subjsysno->setText(subject_sysno);
  if (!lbl_pre_line->font().bold()) {
    QFont title_font = lbl_pre_line->font();
    title_font.setBold(true);
    lbl_pre_line->setFont(title_font);
  }
  lbl_pre_line->setText("維護先修科目或背景科目的科目：" + line_caption);
  list_pre_subj->clear();
  // Whatever line the grid built last, the lists show this line's entries.
  const Scope scope = ctx_.session.scope();
  // The program id comes from the last set_program, which must therefore have run for this line's
  // program.
  build_pre_name(scope.rule_year, scope.dep_id, scope.depyr_code, e_programid->text(),
                 subject_sysno);
  // Raised only once the build has returned: if it throws, the lists are empty and storing and
  // deleting stay refused.
  lists_of_line_ = true;
  emit tab_opened();
}

void PrerequisiteScreen::btn_qpre_subjClick() {
  // Cleared before the search, so one that fails or finds nothing leaves no earlier results to
  // pick from.
  list_pre_subj->clear();
  const QList<PreEntry> entries = store().search(ctx_.session.scope(), Edit2->text());
  if (entries.isEmpty()) {
    ctx_.dialogs.message("目前無科目資料，請先維護科目資料!!");
    return;
  }
  for (const PreEntry& e : entries) add_entry(list_pre_subj, e);
}

// Copies the selected search result into the list the radio button names, and changes nothing in
// the store until ColorButton1Click. A subject may stand in one of the two lists only: with the
// prerequisite button checked, number 1203 already in list_pre_subj3 is refused as a background
// subject, and in list_pre_subj2 as a repeat.
void PrerequisiteScreen::list_pre_subjDblClick() {
  const QListWidgetItem* item = selected(list_pre_subj);
  if (!item) return;
  const QString e = item->text();
  const bool as_pre = rg_pre_subj_pre->isChecked();
  QListWidget* target = as_pre ? list_pre_subj2 : list_pre_subj3;
  QListWidget* other = as_pre ? list_pre_subj3 : list_pre_subj2;
  const QString sysno = trim_spaces(item->data(sysno_role).toString());
  if (holds(other, sysno)) {
    ctx_.dialogs.message(e + (as_pre ? " 已列入『背景科目』，重複選項，請確認!!"
                                     : " 已列入『先修科目』，重複選項，請確認!!"));
    return;
  }
  if (holds(target, sysno)) {
    ctx_.dialogs.message(e + " 重複選項，請確認!!");
    return;
  }
  // An entry without a subject, or one whose text reads back as another
  // subject, would be stored as a row that no list or text ever shows.
  const PreEntry picked = entry_of(item);
  if (trim_spaces(picked.subject_sysno).isEmpty()) {
    ctx_.dialogs.message(e + " 此課程尚無科目，不可選取!!");
    return;
  }
  if (picked.subject_sysno == e_subjsysno->text()) {
    ctx_.dialogs.message(e + " 是本科目自己，不可列為本科目的先修科目或背景科目!!");
    return;
  }
  if (!picked.splits_back()) {
    ctx_.dialogs.message(e + " 之課程名稱含有『]』或『:』，無法辨識科目，不可選取，請洽課務組!!");
    return;
  }
  add_entry(target, picked);
}

// Without this check, entries built for another line would be stored or deleted under the subject
// number in e_subjsysno.
bool PrerequisiteScreen::lists_are_the_lines() {
  if (lists_of_line_) return true;
  ctx_.dialogs.message(
      "科目明細已變更，目前清單非本科目之先修資料；請回『科目明細維護』重新按『先修科目維護』!!");
  return false;
}

// Deletes from the store as soon as the user agrees, whereas a picked entry waits for the confirm
// button.
void PrerequisiteScreen::remove_entry(QListWidget* list, const QString& pre_type) {
  QListWidgetItem* item = selected(list);
  if (!item) return;
  if (!lists_are_the_lines()) return;
  const QString e = item->text();
  if (!ctx_.dialogs.question("確定刪除『" + e + "』之科目?")) return;
  // The store goes first: if it throws, the entry stays in the list.
  store().remove(ctx_.session.scope(), e_programid->text(), e_subjsysno->text(), pre_type,
                 entry_of(item).subject_sysno);
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete list->takeItem(list->row(item));
  ctx_.dialogs.information("刪除成功!");
  emit rule_changed();
}

void PrerequisiteScreen::list_pre_subj2KeyDown(int key) {
  if (key == Qt::Key_Delete) remove_entry(list_pre_subj2, codes::prerequisite);
}

void PrerequisiteScreen::list_pre_subj3KeyDown(int key) {
  if (key == Qt::Key_Delete) remove_entry(list_pre_subj3, codes::background);
}

// Stores both lists as they stand, then builds the line's text from them: prerequisites first,
// then background subjects, each name behind its type's code and in list order.
void PrerequisiteScreen::ColorButton1Click() {
  if (!lists_are_the_lines()) return;
  const QList<PreEntry> pre = entries_of(list_pre_subj2);
  const QList<PreEntry> background = entries_of(list_pre_subj3);
  store().store(ctx_.session.scope(), e_programid->text(), e_subjsysno->text(), pre, background);
  QString text;
  for (const PreEntry& e : pre) text += QString(codes::prerequisite) + e.subject_name + "/";
  for (const PreEntry& e : background) text += QString(codes::background) + e.subject_name + "/";
  // The signals follow the store call, so a store that throws announces nothing and leaves the
  // page open with its lists.
  emit entries_stored(text);
  emit tab_closed(e_programid->text());
  emit rule_changed();
}

// Leaves without storing, so picked entries are dropped when a line is next opened and its lists
// are read again. Deletions made meanwhile remain, as they were carried out at once.
void PrerequisiteScreen::ColorButton2Click() {
  emit tab_closed(e_programid->text());
}
