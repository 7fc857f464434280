/*
 * Lists the subject lines of one program and lets the user add, change, delete, reorder and export
 * them. Choosing a program fills the grid through load_grid, and show_line puts one line into the
 * editor; the rel column ties a grid row to its stored line. The add, change and delete buttons
 * only open an edit by setting det_mode_; det_btn_sureClick then dispatches on that mode to the
 * method that writes, reloads and emits rule_changed. Field locks, button states and det_mode_
 * must move together, which common_end does at the end of an edit.
 */
#include "subjects/subject_line_screen.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <bit>

#include "datamodule/data_module.h"
#include "datamodule/dataset.h"  // number_text
#include "datamodule/params.h"   // number_from_text
#include "datamodule/session_state.h"
#include "datamodule/trim_spaces.h"
#include "history/history_dialog.h"
#include "prerequisites/prerequisite_screen.h"
#include "prerequisites/prerequisite_store.h"
#include "programs/order_store.h"
#include "programs/program_list.h"
#include "report/rule_summary_workbook.h"
#include "schema/schema_names.h"
#include "datamodule/value_limits.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/editor_colors.h"
#include "ui/editor_mode.h"
#include "ui/grid.h"
#include "ui/grid_order.h"
#include "ui/guarded.h"
#include "ui/named.h"

namespace {
const QStringList grid_headers{"科目序號",  "科目代碼",  "科目名稱", "科目英文名稱", "學分數",
                               "必選修",    "先修科目",  "科目分類", "備註",         "課程分類",
                               "rel流水號", "sub流水號", QString()};
// Column numbers from 0, in the order of grid_headers and of the cells load_grid appends to a row;
// the three must change together. The headers have one entry more, an empty caption after subj.
enum Col { seq, code, name, engname, credit, must, pre, eptype, note, program, rel, subj };

// Only suggestions: the category box is editable, so a stored line can hold a text that is not in
// this list.
const QStringList categories{"教學基本學科", "教育基礎課程", "教育方法課程", "教學實習課程",
                             "教材教法課程"};

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  return named(new QPushButton(caption, parent), name);
}
}  // namespace

// The page is the QObject parent, so the screen and its connections end together with the page
// whose controls they use.
SubjectLineScreen::SubjectLineScreen(ScreenContext ctx, QWidget* page,
                                     PrerequisiteScreen& prerequisites)
    : QObject(page), ctx_(ctx), page_(page), prerequisites_(prerequisites) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);

  Panel13 = named(new QFrame(page), "Panel13");
  auto* bar = new QHBoxLayout(Panel13);
  bar->setContentsMargins(0, 0, 0, 0);
  Label20 = named(new QLabel("課程", Panel13), "Label20");
  bar->addWidget(Label20);
  cmb_program_id = named(new QComboBox(Panel13), "cmb_program_id");
  cmb_program_id->setEditable(true);
  // Typed text chooses a program; it never becomes an item, nor is it completed.
  cmb_program_id->setInsertPolicy(QComboBox::NoInsert);
  cmb_program_id->setCompleter(nullptr);
  cmb_program_id->setMinimumWidth(280);
  bar->addWidget(cmb_program_id);
  btn_det_up = button("btn_det_up", "上移&U", Panel13);
  btn_det_down = button("btn_det_down", "下移&N", Panel13);
  btn_det_save = button("btn_det_save", "移動儲存&V", Panel13);
  bar->addWidget(btn_det_up);
  bar->addWidget(btn_det_down);
  bar->addWidget(btn_det_save);
  btn_det_excel = button("btn_det_excel", "匯出 Excel", Panel13);
  bar->addWidget(btn_det_excel);
  bar->addStretch();
  layout->addWidget(Panel13);

  // Grid above, editor below; the user may move the line between them.
  auto* split = named(new QSplitter(Qt::Vertical, page), "split_bs_det");
  // Neither part can be dragged down to nothing, so the editor cannot vanish under an open edit.
  split->setChildrenCollapsible(false);
  adg_bs_det = new Grid("adg_bs_det", grid_headers, split);
  QPalette grid_palette = adg_bs_det->palette();
  grid_palette.setColor(QPalette::Text, QColor(0, 0, 255));
  adg_bs_det->setPalette(grid_palette);
  paint_header();
  split->addWidget(adg_bs_det);

  p_det = named(new QFrame(split), "p_det");
  auto* det_layout = new QVBoxLayout(p_det);
  det_layout->setContentsMargins(0, 4, 0, 0);
  det_layout->setSpacing(2);
  p_btn_det = named(new QFrame(p_det), "p_btn_det");
  auto* buttons = new QHBoxLayout(p_btn_det);
  buttons->setContentsMargins(0, 0, 0, 0);
  det_btn_add = button("det_btn_add", "新增&A", p_btn_det);
  det_btn_upd = button("det_btn_upd", "修改&U", p_btn_det);
  det_btn_del = button("det_btn_del", "刪除&D", p_btn_det);
  det_btn_sure = button("det_btn_sure", "確定&S", p_btn_det);
  det_btn_cls = button("det_btn_cls", "取消&C", p_btn_det);
  for (QPushButton* b : {det_btn_add, det_btn_upd, det_btn_del, det_btn_sure, det_btn_cls})
    buttons->addWidget(b);
  btn_history = new ColorButton("btn_history", "異動紀錄", p_btn_det);
  buttons->addWidget(btn_history);
  buttons->addStretch();
  det_layout->addWidget(p_btn_det);

  p_bs_det = named(new QFrame(p_det), "p_bs_det");
  auto* fields = new QGridLayout(p_bs_det);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->setVerticalSpacing(3);
  auto edit = [this](const QString& name) { return named(new QLineEdit(p_bs_det), name); };
  auto add_row = [&](int row, const QString& caption, QWidget* field) {
    fields->addWidget(new QLabel(caption, p_bs_det), row, 0);
    fields->addWidget(field, row, 1);
  };
  e_subject_sysno = edit("e_subject_sysno");
  e_subject_sysno->setReadOnly(true);
  e_subject_id = edit("e_subject_id");
  e_subject_id->setEnabled(false);
  e_subject_id->setReadOnly(true);
  e_subject_name = edit("e_subject_name");
  e_subject_engname = edit("e_subject_engname");
  e_subject_credit = edit("e_subject_credit");
  e_subject_credit->setText("0");
  e_subject_must = named(new QComboBox(p_bs_det), "e_subject_must");
  e_subject_must->addItems({codes::must, codes::select});
  // No choice at first: the box then reads as empty text, and det_btn_sureClick asks for it
  // instead of saving a default nobody chose.
  e_subject_must->setCurrentIndex(-1);
  e_subject_eptype = named(new QComboBox(p_bs_det), "e_subject_eptype");
  e_subject_eptype->setEditable(true);
  e_subject_eptype->setInsertPolicy(QComboBox::NoInsert);  // a typed category is saved as text
  e_subject_eptype->addItems(categories);
  e_subject_eptype->setCurrentIndex(-1);
  e_subject_note = edit("e_subject_note");
  e_pre_name = edit("e_pre_name");
  e_pre_name->setEnabled(false);
  e_pre_name->setReadOnly(true);
  e_rel_ident = edit("e_rel_ident");
  // Hidden, as is e_subj_ident below: the two boxes carry the keys of the line in the editor,
  // which the change and delete paths read back.
  e_rel_ident->setVisible(false);
  e_subj_ident = edit("e_subj_ident");
  e_subj_ident->setVisible(false);

  // Two fields a row where they are short, so that the grid keeps the room.
  add_row(0, "科目系統號", e_subject_sysno);
  fields->addWidget(new QLabel("科目代碼", p_bs_det), 0, 2);
  fields->addWidget(e_subject_id, 0, 3);
  add_row(1, "科目名稱", e_subject_name);
  lbl_name_hint =
      named(new QLabel("(如科目名稱異動，沿用原科目代碼，請於\"備註\"欄位註記原科目名稱，"
                       "以利日後查詢)",
                       p_bs_det),
            "lbl_name_hint");
  lbl_name_hint->setStyleSheet("QLabel { background-color: #008000; color: #ffff00; }");
  lbl_name_hint->setWordWrap(true);
  fields->addWidget(lbl_name_hint, 1, 2, 1, 4);
  add_row(2, "科目英文名稱", e_subject_engname);
  fields->addWidget(new QLabel("學分數", p_bs_det), 2, 2);
  fields->addWidget(e_subject_credit, 2, 3);
  add_row(3, "必選修", e_subject_must);
  fields->addWidget(new QLabel("科目分類", p_bs_det), 3, 2);
  fields->addWidget(e_subject_eptype, 3, 3);
  add_row(4, "備  註", e_subject_note);
  fields->addWidget(new QLabel("先修科目", p_bs_det), 4, 2);
  fields->addWidget(e_pre_name, 4, 3, 1, 2);
  btn_pre_subj = new ColorButton("btn_pre_subj", "先修科目維護", p_bs_det, QColor(128, 0, 128));
  btn_pre_subj->setVisible(false);
  fields->addWidget(btn_pre_subj, 4, 5);
  btn_where_used = new ColorButton("btn_where_used", "使用情形", p_bs_det);
  btn_where_used->setEnabled(false);  // while a stored line is loaded
  fields->addWidget(btn_where_used, 5, 5);
  fields->addWidget(e_rel_ident, 5, 0);
  fields->addWidget(e_subj_ident, 5, 1);
  fields->setColumnStretch(1, 1);
  fields->setColumnStretch(3, 1);
  det_layout->addWidget(p_bs_det);
  // The editor keeps the height it needs; the grid takes the rest.
  p_det->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  adg_bs_det->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  split->addWidget(p_det);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  layout->addWidget(split, 1);
  p_det->setVisible(false);  // until a program is first chosen

  // Attached only now, since it takes the control pointers and they must exist. The two calls
  // below work through det_editor_ and so have to follow it.
  det_editor_.attach(
      {det_btn_add, det_btn_upd, det_btn_del, det_btn_sure, det_btn_cls},
      {e_subject_sysno, e_subject_id, e_subject_name, e_subject_engname, e_subject_credit,
       e_pre_name, e_subject_note, e_subject_eptype, e_subject_must});
  lock_line_editor();
  det_buttons_idle();

  Dialogs& dialogs = ctx_.dialogs;
  // Only the user's own changes of the chooser count, not the program screen filling it.
  connect(cmb_program_id, &QComboBox::activated, this,
          guarded(dialogs, [this] { cmb_program_idChange(); }));
  // A typed program counts once the user presses Enter, not at every keystroke.
  connect(cmb_program_id->lineEdit(), &QLineEdit::returnPressed, this,
          guarded(dialogs, [this] { cmb_program_idChange(); }));
  // The grid asks here for prerequisite texts it does not have yet, and fill_pre_column hands them
  // back with set_late_texts. The guarded callable is called at once, so it can hold rows by
  // reference.
  adg_bs_det->set_late_column(pre, [this, &dialogs](const QList<int>& rows) {
    guarded(dialogs, [this, &rows] { fill_pre_column(rows); })();
  });
  connect(adg_bs_det, &Grid::click_cell, this, [this, &dialogs](int row, int) {
    guarded(dialogs, [this, row] { adg_bs_detClickCell(row); })();
  });
  connect(det_btn_add, &QPushButton::clicked, this,
          guarded(dialogs, [this] { det_btn_addClick(); }));
  connect(det_btn_upd, &QPushButton::clicked, this,
          guarded(dialogs, [this] { det_btn_updClick(); }));
  connect(det_btn_del, &QPushButton::clicked, this,
          guarded(dialogs, [this] { det_btn_delClick(); }));
  connect(det_btn_sure, &QPushButton::clicked, this,
          guarded(dialogs, [this] { det_btn_sureClick(); }));
  connect(det_btn_cls, &QPushButton::clicked, this,
          guarded(dialogs, [this] { det_btn_clsClick(); }));
  connect(btn_det_up, &QPushButton::clicked, this, guarded(dialogs, [this] { btn_det_upClick(); }));
  connect(btn_det_down, &QPushButton::clicked, this,
          guarded(dialogs, [this] { btn_det_downClick(); }));
  connect(btn_det_save, &QPushButton::clicked, this,
          guarded(dialogs, [this] { btn_det_saveClick(); }));
  connect(btn_det_excel, &QPushButton::clicked, this,
          guarded(dialogs, [this] { btn_det_excelClick(); }));
  connect(btn_pre_subj, &QPushButton::clicked, this, &SubjectLineScreen::pre_subj_requested);
  // Follows the box rather than the load, so emptying the editor for an addition disables the
  // button as well.
  connect(e_subject_sysno, &QLineEdit::textChanged, btn_where_used,
          [this](const QString& sysno) { btn_where_used->setEnabled(!sysno.isEmpty()); });
  connect(btn_where_used, &QPushButton::clicked, this,
          [this] { emit where_used_requested(e_subject_sysno->text()); });
  connect(btn_history, &QPushButton::clicked, this,
          guarded(dialogs, [this] { btn_historyClick(); }));
  // QComboBox has no signal for gaining or losing the focus, so the focus events are watched
  // instead.
  e_subject_must->installEventFilter(this);
}

// Applies the category rule when the must/select box gains and when it loses the focus, then
// passes the event on, so that the box still handles it as usual.
bool SubjectLineScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == e_subject_must &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    e_subject_mustExit();
  return QObject::eventFilter(watched, event);
}

bool SubjectLineScreen::is_department_user() const {
  return ctx_.session.is_department_user();
}

// Built anew at each call from the session's current scope, so no store of a former scope is kept
// here.
SubjectLineStore SubjectLineScreen::store() const {
  return SubjectLineStore(ctx_.dm, ctx_.session.scope());
}

// The chooser's text has the form "id:name": "12:Math" gives "12", and text without a colon gives
// an empty id. Trimming is applied to the whole text before the split, so a blank just before the
// colon stays in the id.
QString SubjectLineScreen::combo_program_id(bool trimmed) const {
  const QString text =
      trimmed ? trim_spaces(cmb_program_id->currentText()) : cmb_program_id->currentText();
  const qsizetype colon = text.indexOf(':');
  return colon < 0 ? QString() : text.left(colon);
}

// Splits at the first colon only, so a name may contain colons itself: "12:A:B" gives "A:B".
QString SubjectLineScreen::combo_program_name(bool trimmed) const {
  const QString text =
      trimmed ? trim_spaces(cmb_program_id->currentText()) : cmb_program_id->currentText();
  const qsizetype colon = text.indexOf(':');
  return colon < 0 ? QString() : text.mid(colon + 1);
}

void SubjectLineScreen::paint_header() {
  adg_bs_det->set_header_colors(QColor(0, 128, 0), QColor(255, 255, 0));
}

// --- Grid and editor ---------------------------------------------------------

bool SubjectLineScreen::load_subject_lines(const QString& program_id) {
  return load_grid(program_id, {}).has_lines;
}

// Reads the program's lines, fills the grid and, if line_to_show is given, picks out the line for
// the editor. The function is called only when there are lines. Its ident is kept in shown_ident
// even if none of the lines read has it, so that show_loaded_line can still look it up.
SubjectLineScreen::GridLoad SubjectLineScreen::load_grid(
    const QString& program_id, const std::function<QString()>& line_to_show) {
  GridLoad load;
  QList<SubjectLineStore::Line> lines = store().lines(program_id);
  load.has_lines = !lines.isEmpty();
  int shown_row = 0;
  if (load.has_lines) {
    // All lines share the scope and program their texts are built for.
    const SubjectLineStore::Line& first = lines.first();
    // Kept for fill_pre_column, which the grid may call long after this list of lines is gone.
    lines_scope_ = Scope{first.rule_year, first.dep_id, first.depyr_code};
    lines_program_ = first.program_id;
    if (line_to_show) {
      load.shown_ident = line_to_show();
      // Grid rows count from 1, below the header, so lines[4] is row 5. That leaves 0 to mean not
      // found, which also keeps the loop going.
      for (qsizetype i = 0; i < lines.size() && !shown_row; ++i)
        if (lines[i].rel_ident == load.shown_ident) {
          // A copy, taken before the loop below moves the texts out of the lines.
          load.shown = lines[i];
          shown_row = static_cast<int>(i) + 1;
        }
    }
  }
  // Also read before the moves, which take the subject number out of each line.
  const QString last_sysno = load.has_lines ? lines.last().subject_sysno : QString();
  QList<QStringList> rows;
  rows.reserve(lines.size());
  line_subjects_.clear();
  line_subjects_.reserve(lines.size());
  // The lines are taken apart into the grid's texts; the prerequisite texts
  // come later, for the rows that are read or shown.
  // A program has few distinct credits: one text for each, by the number's
  // bits (0 and -0 are equal numbers with different texts).
  QHash<quint64, QString> credit_texts;
  for (SubjectLineStore::Line& l : lines) {
    // Keyed by the line's ident and not by its row, so the lookup still holds after the user has
    // moved rows. The grid itself has no column for the subject number. The ident is copied here
    // because it is moved into its cell further down.
    line_subjects_.insert(l.rel_ident, std::move(l.subject_sysno));
    QString& credit_text = credit_texts[std::bit_cast<quint64>(l.subject_credit)];
    // A null text marks an entry that the lookup has just created, so each distinct credit is
    // formatted once.
    if (credit_text.isNull()) credit_text = number_text(l.subject_credit);
    // Moved in, not copied as a list written out in braces would be.
    QStringList& row = rows.emplace_back();
    // Twelve cells, appended strictly in the order of Col: four texts, the credit, must/select,
    // the empty prerequisite cell and five more texts. An append left out would shift each later
    // cell into the wrong column, the rel ident among them.
    row.reserve(subj + 1);
    for (QString* text : {&l.subject_seq, &l.subject_id, &l.subject_name, &l.subject_engname})
      row.emplace_back(std::move(*text));
    row.emplace_back(credit_text);
    row.emplace_back(std::move(l.subject_must_sele));
    row.emplace_back();  // the prerequisites, later
    for (QString* text :
         {&l.subject_eptype, &l.subject_note, &l.program_id, &l.rel_ident, &l.subj_ident})
      row.emplace_back(std::move(*text));
  }
  // Every cell is written, so the grid needs no emptying first.
  adg_bs_det->set_rows(rows);
  if (!rows.isEmpty()) {
    // In one statement the rows a load shows first: a screenful at the top and
    // one at the end, where the newest line usually is, and the line the
    // editor is to show.
    const int count = static_cast<int>(rows.size());
    const int screen = adg_bs_det->rows_per_screen();
    QList<int> shown_first;
    for (int row = 1; row <= qMin(count, screen); ++row) shown_first << row;
    // Starts after the first screenful, so no row is listed twice. With 20 rows a screen, 100
    // lines give 1 to 20 and 81 to 100; 30 lines give 1 to 20 and 21 to 30; with 15 lines this
    // loop adds nothing.
    for (int row = qMax(count - screen + 1, screen + 1); row <= count; ++row) shown_first << row;
    if (shown_row && !shown_first.contains(shown_row)) shown_first << shown_row;
    const QHash<QString, PreNames> names = fill_pre_column(shown_first);
    // The names are handed on with the line, so that show_loaded_line need not build them a second
    // time.
    if (load.shown)
      load.shown_names = names.value(load.shown->subject_sysno);
    else  // As after building line by line: the entry lists hold the last line's.
      prerequisites_.show_entries(names.value(last_sysno));
  }
  adg_bs_det->write_headers();
  adg_bs_det->fit_columns();
  return load;
}

// A line found among those just read is shown from memory together with its prerequisites.
// Otherwise it is read by its ident, and if that finds nothing either, show_line is told that
// there is no line.
void SubjectLineScreen::show_loaded_line(const GridLoad& load) {
  if (load.shown) {
    prerequisites_.show_entries(load.shown_names);
    show_line(&*load.shown, load.shown_names.text, load.shown_ident);
  } else {
    load_line(load.shown_ident);
  }
}

// Builds the prerequisite texts of the given rows in one call. The subject numbers and texts run
// parallel to rows, so a row without a known subject keeps its place with an empty entry instead
// of shifting the others. The names are returned by subject number for callers that show more than
// the cell.
QHash<QString, PreNames> SubjectLineScreen::fill_pre_column(const QList<int>& rows) {
  QStringList sysnos;
  for (int row : rows) sysnos << line_subjects_.value(adg_bs_det->cell(rel, row));
  const QHash<QString, PreNames> names =
      PrerequisiteStore(ctx_.dm).build_lines(lines_scope_, lines_program_, sysnos);
  QStringList texts;
  for (const QString& sysno : sysnos) texts << names.value(sysno).text;
  adg_bs_det->set_late_texts(rows, texts);
  return names;
}

QString SubjectLineScreen::find_newest_line(const QString& program_id) {
  return store().newest_line(program_id);
}

// Reads one line and its prerequisites afresh by ident. The scope for the prerequisites comes from
// the line itself, not from the values load_grid remembered.
void SubjectLineScreen::load_line(const QString& rel_ident) {
  const std::optional<SubjectLineStore::Line> line = store().line(rel_ident);
  QString pre_text;
  if (line)
    pre_text = prerequisites_.build_pre_name(line->rule_year, line->dep_id, line->depyr_code,
                                             line->program_id, line->subject_sysno);
  show_line(line ? &*line : nullptr, pre_text, rel_ident);
}

// Puts a line into the editor and returns the screen to idle. With a null line it forgets the
// loaded values but leaves the boxes as they are, so a caller that wants them empty must call
// clear_line_editor first. Either way an open edit ends here, so this must not be called while its
// input is still needed.
void SubjectLineScreen::show_line(const SubjectLineStore::Line* line, const QString& pre_text,
                                  const QString& rel_ident) {
  if (!line) {
    det_loaded_ = false;
    for (QString* f :
         {&loaded_ident_, &loaded_dep_, &loaded_subj_dep_, &loaded_sysno_, &loaded_name_})
      f->clear();
  } else {
    const SubjectLineStore::Line& l = *line;
    e_rel_ident->setText(l.rel_ident);
    e_subj_ident->setText(l.subj_ident);
    e_subject_sysno->setText(l.subject_sysno);
    e_subject_id->setText(l.subject_id);
    e_subject_name->setText(l.subject_name);
    e_subject_engname->setText(l.subject_engname);
    e_subject_credit->setText(number_text(l.subject_credit));
    // A stored value that is not one of the items gives -1, an empty choice, and the next save
    // then asks for one.
    e_subject_must->setCurrentIndex(e_subject_must->findText(l.subject_must_sele));
    loaded_ident_ = l.rel_ident;
    loaded_dep_ = l.dep_id;
    loaded_subj_dep_ = l.subj_dep;
    loaded_sysno_ = l.subject_sysno;
    loaded_name_ = l.subject_name;
    const QString& note_text = l.subject_note;
    const QString& category_text = l.subject_eptype;
    const int category = e_subject_eptype->findText(category_text);
    e_pre_name->setText(pre_text);
    // An index of -1 also empties the box's text, so a category that is no item has to be put in
    // after this call, not before.
    e_subject_eptype->setCurrentIndex(category);
    // A category typed in earlier is no item, yet it is the subject's: shown as
    // text, so that saving the line does not erase it.
    if (category < 0) e_subject_eptype->setEditText(category_text);
    e_subject_note->setText(note_text);
    e_subject_eptype->setEnabled(e_subject_must->currentText() != codes::select);
    det_loaded_ = true;
  }
  // The highlighted grid row is the line the editor shows.
  adg_bs_det->select_row_with(rel, rel_ident);
  lock_line_editor();
  det_buttons_idle();
  det_mode_ = EditMode::idle;
}

// Empties the boxes and the prerequisite entries only; det_loaded_ and the loaded_ values stay as
// they were. The credit goes back to "0" rather than to nothing, so a new line starts with a
// number.
void SubjectLineScreen::clear_line_editor() {
  for (QLineEdit* e : {e_rel_ident, e_subj_ident, e_subject_sysno, e_subject_id, e_subject_name,
                       e_subject_engname, e_pre_name, e_subject_note})
    e->clear();
  e_subject_credit->setText("0");
  e_subject_must->setCurrentIndex(-1);
  e_subject_eptype->setCurrentIndex(-1);
  e_subject_eptype->setEditText(QString());
  prerequisites_.clear_entries();
}

void SubjectLineScreen::clear_line_grid() {
  adg_bs_det->clear_cells();
  // Nothing of the previous scope is left to change, delete or move.
  det_loaded_ = false;
}

// Opens the editor's fields, the subject code only if the session's is_admin holds. It also resets
// subject_locked_, so lock_subject_fields has to run after it, as in det_btn_updClick; the other
// way round the lock would be lost.
void SubjectLineScreen::unlock_line_editor() {
  const bool may_type_code = ctx_.session.is_admin();
  editor_colors::apply(e_subject_id, may_type_code);
  e_subject_id->setEnabled(may_type_code);
  for (QWidget* w :
       {static_cast<QWidget*>(e_subject_name), static_cast<QWidget*>(e_subject_engname),
        static_cast<QWidget*>(e_subject_credit), static_cast<QWidget*>(e_subject_must),
        static_cast<QWidget*>(e_subject_eptype), static_cast<QWidget*>(e_subject_note)})
    editor_colors::apply(w, true);
  subject_locked_ = false;
}

void SubjectLineScreen::lock_line_editor() {
  det_editor_.lock();
}

void SubjectLineScreen::det_buttons_editing() {
  det_editor_.edit();
}

void SubjectLineScreen::det_buttons_idle() {
  det_editor_.browse();
}

QString SubjectLineScreen::department_short_name(const QString& dep_id) {
  return store().department_short_name(dep_id);
}

QString SubjectLineScreen::editor_subject_sysno() const {
  return e_subject_sysno->text();
}

// For program "12:Math" and subject 345 named Algebra this gives "Math / 345:Algebra".
QString SubjectLineScreen::editor_line_caption() const {
  return combo_program_name() + " / " + e_subject_sysno->text() + ":" + e_subject_name->text();
}

void SubjectLineScreen::focus_line_grid() {
  adg_bs_det->setFocus();
}

void SubjectLineScreen::prerequisites_stored(const QString& pre_text) {
  e_pre_name->setText(pre_text);
  btn_pre_subj->setVisible(false);
}

void SubjectLineScreen::e_subject_mustExit() {
  // A locked subject keeps its category locked, whatever the must/select.
  if (subject_locked_ || det_mode_ == EditMode::idle) return;
  // Coloured as well as disabled, so that a category that cannot be chosen looks it.
  editor_colors::apply(e_subject_eptype, e_subject_must->currentText() != codes::select);
}

// --- Handlers ----------------------------------------------------------------

void SubjectLineScreen::cmb_program_idChange() {
  if (has_unsaved_edit()) {
    // The edit is stored under the program it was begun in, and a cancel shows that one again.
    const QString chosen = cmb_program_id->currentText();
    // The save takes its program from the chooser, which already shows the new one. If "12:B" is
    // chosen during an edit in "11:A", the box goes back to "11:A" while the edit is settled; if
    // it stays open, so does "11:A", otherwise "12:B" is put back and loaded.
    set_field_text(cmb_program_id, chosen_program_text_);
    if (!settle_unsaved_edit(ctx_.dialogs, *this)) return;
    set_field_text(cmb_program_id, chosen);
  }
  chosen_program_text_ = cmb_program_id->currentText();
  // Emptied before anything is read, so a load that fails does not leave the former program's
  // lines under the new name.
  adg_bs_det->clear_cells();
  clear_line_editor();
  p_det->setVisible(true);
  const QString text = cmb_program_id->currentText();
  if (text.isEmpty()) {
    ctx_.dialogs.message("請點選『課程課群分類』!!");
    return;
  }
  // Text typed without a colon has an empty id, so it is loaded as a program with that id and not
  // matched by its name.
  const QString program_id = combo_program_id();
  const GridLoad load = load_grid(program_id, [&] { return find_newest_line(program_id); });
  if (load.has_lines) {
    show_loaded_line(load);
    // The grid has lines to move even when the newest one cannot be shown.
    det_loaded_ = true;
  } else {
    adg_bs_det->set_row_count(2);
    ctx_.dialogs.message("目前『" + text + "』無科目資料!!");
    det_loaded_ = false;
  }
  prerequisites_.set_program(program_id);
}

void SubjectLineScreen::adg_bs_detClickCell(int row) {
  // Row 0 is the header, which has no line to load.
  if (row <= 0) return;
  if (!det_editor_.may_browse(ctx_.dialogs)) {
    // The highlight stays on the line being edited.
    adg_bs_det->select_row_with(rel, loaded_ident_);
    return;
  }
  // Read from the database by ident: the grid has no cells for the subject number or the
  // departments, which the editor and its permission checks need.
  load_line(adg_bs_det->cell(rel, row));
}

void SubjectLineScreen::det_btn_addClick() {
  det_mode_ = EditMode::adding;
  btn_pre_subj->setVisible(!e_rel_ident->text().isEmpty());
  // Where a cancelled addition returns to. It is taken before the boxes are emptied, and stays
  // empty if no line was loaded.
  edit_start_ident_ = det_loaded_ ? loaded_ident_ : QString();
  clear_line_editor();
  unlock_line_editor();
  det_buttons_editing();
  // Taken after the boxes are emptied, so it records the blank entry and not the line shown
  // before.
  det_editor_.snapshot();
  e_subject_name->setFocus();
}

// A department user maintains a subject only if the line's department is also the subject's own: a
// line of "A1" using a subject of "B2" gives false. For other users the flag is left alone,
// because it is consulted for department users only.
void SubjectLineScreen::set_maintainer_from_loaded_line() {
  if (is_department_user()) det_maintainer_ = loaded_dep_ == loaded_subj_dep_;
}

// Closes the fields that belong to the subject and leaves must/select and the note open, since
// those can differ from line to line. The flag keeps e_subject_mustExit from opening the category
// again and tells refusal_of to skip the closed fields.
void SubjectLineScreen::lock_subject_fields() {
  for (QWidget* w :
       {static_cast<QWidget*>(e_subject_id), static_cast<QWidget*>(e_subject_name),
        static_cast<QWidget*>(e_subject_engname), static_cast<QWidget*>(e_subject_credit),
        static_cast<QWidget*>(e_subject_eptype)})
    editor_colors::apply(w, false);
  subject_locked_ = true;
}

// Opens the whole editor first and then closes parts again. If the subject has a code, a
// department user loses the code and the credit, and all subject fields when another department
// maintains it. Without a code, a department user is restricted only for another department's
// subject. Other users keep the fields open.
void SubjectLineScreen::det_btn_updClick() {
  if (!det_editor_.may_change(ctx_.dialogs)) return;
  // An editor a failed load left behind holds no row of the database: the
  // connection is what the user must hear about.
  ctx_.dm.require_usable();
  det_mode_ = EditMode::changing;
  // The keys are noted when the edit begins: the save writes to them, and both the save and a
  // cancel show this line again.
  det_rel_ident = e_rel_ident->text();
  det_sysno = e_subject_sysno->text();
  unlock_line_editor();
  det_buttons_editing();
  det_editor_.snapshot();
  btn_pre_subj->setVisible(true);
  set_maintainer_from_loaded_line();
  const bool department_user = is_department_user();
  if (!trim_spaces(e_subject_id->text()).isEmpty()) {
    if (department_user) {
      ctx_.dialogs.message(
          "此科目已開過課，科目代碼、學分不得修改，若要修改，請洽課務組!!\n\r其餘欄位可自行修改!!");
      editor_colors::apply(e_subject_id, false);
      editor_colors::apply(e_subject_credit, false);
      // Another department's subject: the save writes none of its fields.
      if (!det_maintainer_) lock_subject_fields();
    } else {
      editor_colors::apply(e_subject_id, true);
      editor_colors::apply(e_subject_credit, true);
      e_subject_name->setReadOnly(false);
      e_subject_engname->setReadOnly(false);
    }
  } else if (department_user) {
    if (!det_maintainer_) {
      ctx_.dialogs.message(
          "此科目有多系所共同使用，科目代碼、科目名稱、科目英文名稱、學分四欄位由『" +
          department_short_name(loaded_subj_dep_) +
          "』有維護權，其餘欄位皆可自行修改，有任何問題，請參考共同使用科目資料或洽課務組!!");
      lock_subject_fields();
    } else {
      for (QWidget* w :
           {static_cast<QWidget*>(e_subject_id), static_cast<QWidget*>(e_subject_name),
            static_cast<QWidget*>(e_subject_engname), static_cast<QWidget*>(e_subject_credit)})
        editor_colors::apply(w, true);
    }
  }
  focus_first_editable_field();
}

// Tests for disabled and for read-only, as a closed field can be either; a combo box is no
// QLineEdit, so for it only the first test counts. With another department's subject the first
// three fields are closed and the focus lands on must/select.
void SubjectLineScreen::focus_first_editable_field() {
  for (QWidget* w :
       {static_cast<QWidget*>(e_subject_name), static_cast<QWidget*>(e_subject_engname),
        static_cast<QWidget*>(e_subject_credit), static_cast<QWidget*>(e_subject_must),
        static_cast<QWidget*>(e_subject_eptype), static_cast<QWidget*>(e_subject_note)}) {
    const auto* edit = qobject_cast<QLineEdit*>(w);
    if (w->isEnabled() && !(edit && edit->isReadOnly())) {
      w->setFocus();
      return;
    }
  }
}

void SubjectLineScreen::det_btn_delClick() {
  // Deletes nothing yet: it only opens the deletion, and delete_line runs once the user presses
  // the confirm button. A subject that the program's prerequisites refer to is refused here
  // already, before the buttons change.
  if (!det_editor_.may_delete(ctx_.dialogs)) return;
  det_mode_ = EditMode::deleting;
  // Taken from the loaded line, not from the boxes, so the later question and statement name the
  // line that was read.
  det_sysno = loaded_sysno_;
  det_subject_name = loaded_name_;
  set_maintainer_from_loaded_line();
  if (!store().prerequisites_refer_to(det_sysno, combo_program_id())) {
    edit_start_ident_ = loaded_ident_;
    det_buttons_editing();
    return;
  }
  const QString& n = det_subject_name;
  ctx_.dialogs.message("課規科目先修明細已維護『" + n + "』資料，不可刪除!!\n\r若想刪除『" + n +
                       "』，\n\r請先刪除『" + n + "』先修科目相關資料!!");
  det_mode_ = EditMode::idle;
}

QString SubjectLineScreen::refusal_of(const SubjectLineStore::Entry& e) const {
  // Returns the text of the first rule the entry breaks, or an empty text if it may be saved.
  // Must/select and the note are checked in each case, because they are written even when the
  // subject's own fields are locked.
  if (e.must != codes::must && e.must != codes::select)
    return QString("『必選修』只能是『%1』或『%2』，請確認!!").arg(codes::must, codes::select);
  // A subject the user may not change keeps what it has.
  if (!subject_locked_) {
    for (const QString& refusal :
         {value_limits::too_long("科目代碼", e.code, value_limits::subject_code),
          value_limits::too_long("科目名稱", e.name, value_limits::subject_name),
          value_limits::too_long("科目英文名稱", e.engname, value_limits::subject_engname)})
      if (!refusal.isEmpty()) return refusal;
    // Text that is no number, such as "abc", gets the same refusal as a number out of range.
    const std::optional<double> credit = number_from_text(e.credit);
    if (!credit || !value_limits::credit_in_range(*credit, value_limits::line_credit_max))
      return value_limits::credit_refusal("科目學分數", value_limits::line_credit_max);
  }
  return value_limits::too_long("備註", e.note, value_limits::subject_note);
}

// det_btn_sureClick returns nothing, so success is read from the mode: a refused entry leaves the
// edit open, while a finished save sets idle. A deletion declined at the question also counts as
// settled.
bool SubjectLineScreen::save_edit() {
  det_btn_sureClick();
  return det_mode_ == EditMode::idle;
}

void SubjectLineScreen::det_btn_clsClick() {
  // Copied because det_mode_ is set to idle before the mode is needed for the last time, when
  // choosing the line to show.
  const EditMode mode = det_mode_;
  if (mode == EditMode::adding) {
    clear_line_editor();
  } else if (mode == EditMode::changing) {
    // The old values are put back at once, so the boxes are right even if the reload below fails.
    det_editor_.restore();
  }
  lock_line_editor();
  det_buttons_idle();
  // Idle before reading again: a failed reload must not keep the edit open.
  det_mode_ = EditMode::idle;
  // A cancelled change shows its line again; a cancelled addition or deletion
  // shows the line that was loaded when it started.
  load_line(mode == EditMode::changing ? det_rel_ident : edit_start_ident_);
  btn_pre_subj->setVisible(false);
}

// --- Saving ------------------------------------------------------------------

SubjectLineStore::Entry SubjectLineScreen::entry() const {
  // The values are trimmed here, in one place, so that the checks and the statements see the same
  // texts. The credit stays text; refusal_of tests that it is a number.
  SubjectLineStore::Entry e;
  e.code = trim_spaces(e_subject_id->text());
  e.name = trim_spaces(e_subject_name->text());
  e.engname = trim_spaces(e_subject_engname->text());
  e.credit = trim_spaces(e_subject_credit->text());
  e.must = trim_spaces(e_subject_must->currentText());
  e.eptype = trim_spaces(e_subject_eptype->currentText());
  e.note = trim_spaces(e_subject_note->text());
  return e;
}

// Reports the first empty required field and stops, leaving the edit open so that the user can
// complete it; otherwise it runs the write that belongs to det_mode_.
void SubjectLineScreen::det_btn_sureClick() {
  const std::pair<QWidget*, QString> checks[] = {{e_subject_name, "請填寫『科目名稱』!!"},
                                                 {e_subject_engname, "請填寫『科目英文名稱』!!"},
                                                 {e_subject_credit, "請填寫『科目學分數』!!"},
                                                 {e_subject_must, "請填寫『必選修』!!"}};
  for (const auto& [field, text] : checks) {
    // The cast holds because must/select is the only field in the list that is no QLineEdit;
    // another combo box added to it would need its own branch.
    const QString value = field == e_subject_must ? e_subject_must->currentText()
                                                  : static_cast<QLineEdit*>(field)->text();
    if (trim_spaces(value).isEmpty()) {
      ctx_.dialogs.message(text);
      if (field->isEnabled()) field->setFocus();
      return;
    }
  }
  // A deletion skips these checks, so a stored line that breaks a limit can still be deleted.
  if (det_mode_ == EditMode::adding || det_mode_ == EditMode::changing) {
    const QString refusal = refusal_of(entry());
    if (!refusal.isEmpty()) {
      ctx_.dialogs.message(refusal);
      return;
    }
  }
  switch (det_mode_) {
    case EditMode::adding:
      add_line();
      return;
    case EditMode::changing:
      change_line();
      return;
    case EditMode::deleting:
      delete_line();
      return;
    default:
      common_end();
  }
}

// Adds a line for a subject that exists already, or the subject and its line together when
// find_subject returns no number. If the program has the subject already, only a message follows:
// the mode stays adding and the typed values stay in the boxes.
void SubjectLineScreen::add_line() {
  const QString program_id = combo_program_id(true);
  SubjectLineStore::Entry e = entry();
  // Only the office types a code for a new subject.
  if (!ctx_.session.is_admin()) e.code.clear();
  SubjectLineStore lines = store();
  const QString sysno = lines.find_subject(e);
  qint64 rel_ident = 0;
  if (!sysno.isEmpty()) {
    if (lines.line_exists(program_id, sysno)) {
      ctx_.dialogs.message(trim_spaces(ctx_.session.scope().rule_year) + "年度" +
                           combo_program_name(true) + "學程" + e.name + "科目已維護，請確認!!");
      return;
    }
    rel_ident = lines.add_line(program_id, sysno, e);
  } else {
    rel_ident = lines.add_subject_and_line(program_id, e);
  }
  // The line this insert made, not the newest of the program, which under
  // concurrent use can be another user's.
  show_loaded_line(load_grid(program_id, [rel_ident] { return QString::number(rel_ident); }));
  ctx_.dialogs.information("新增完成!!");
  common_end();
  // Emitted last, with the editor idle again, so a slot called from here meets no open edit.
  emit rule_changed();
}

// How much of the subject is written depends on the user: all of it for one who is no department
// user, all but the code for the maintaining department, nothing for another department.
// det_maintainer_ must therefore come from the line being changed, which det_btn_updClick sees to.
void SubjectLineScreen::change_line() {
  const QString program_id = combo_program_id(true);
  SubjectLineStore::SubjectWrite write = SubjectLineStore::SubjectWrite::everything;
  if (is_department_user())
    write = det_maintainer_ ? SubjectLineStore::SubjectWrite::all_but_code
                            : SubjectLineStore::SubjectWrite::nothing;
  store().change(program_id, det_rel_ident, det_sysno, trim_spaces(e_subj_ident->text()), write,
                 entry());
  show_loaded_line(load_grid(program_id, [this] { return det_rel_ident; }));
  ctx_.dialogs.information("修改完成!!");
  common_end();
  emit rule_changed();
}

void SubjectLineScreen::delete_line() {
  const QString program_id = combo_program_id(true);
  if (!ctx_.dialogs.question("確定要刪除『" + det_subject_name + "』資料嗎??")) {
    // Starting a deletion neither unlocked nor emptied any field, so the buttons and the mode are
    // all there is to put back.
    det_buttons_idle();
    det_mode_ = EditMode::idle;
    return;
  }
  // False only for a department user whose department does not maintain the subject: the line may
  // go, but the subject belongs to someone else.
  const bool may_delete_subject = !(is_department_user() && !det_maintainer_);
  store().delete_line(program_id, det_sysno, trim_spaces(e_rel_ident->text()),
                      trim_spaces(e_subj_ident->text()), may_delete_subject);
  ctx_.dialogs.information("刪除完成!!");
  const GridLoad load = load_grid(program_id, [&] { return find_newest_line(program_id); });
  if (load.has_lines)
    show_loaded_line(load);
  else
    load_line(find_newest_line(program_id));
  common_end();
  emit rule_changed();
}

// The common way out of an edit. It changes no values and reads nothing; save_edit takes the idle
// mode set here as its sign of success.
void SubjectLineScreen::common_end() {
  lock_line_editor();
  det_buttons_idle();
  det_mode_ = EditMode::idle;
}

// --- Order -------------------------------------------------------------------

void SubjectLineScreen::btn_det_upClick() {
  if (!det_editor_.may_move(ctx_.dialogs)) return;
  // Moves the row in the grid only; the new order is not stored before btn_det_saveClick.
  grid_order::move_up(*adg_bs_det);
}

void SubjectLineScreen::btn_det_downClick() {
  if (!det_editor_.may_move(ctx_.dialogs)) return;
  grid_order::move_down(*adg_bs_det);
}

void SubjectLineScreen::btn_det_saveClick() {
  if (!det_editor_.may_move(ctx_.dialogs)) return;
  const QString program_id = combo_program_id();
  // A grid a failed load left behind says nothing about the order: the
  // connection is what the user must hear about.
  ctx_.dm.require_usable();
  // The idents are taken as the grid orders them now, so the user's moves are the order that is
  // saved.
  OrderStore(ctx_.dm).save_line_order(grid_order::keys(*adg_bs_det, rel));
  ctx_.dialogs.information(grid_order::saved);
  // Read again because moved rows still carry their former sequence numbers.
  load_subject_lines(program_id);
  emit rule_changed();
}

void SubjectLineScreen::reset_for_scope() {
  clear_line_editor();
  clear_line_grid();
  // Only a starting value: for a department user, the next change or deletion works it out again
  // from the loaded line.
  det_maintainer_ = true;
}

void SubjectLineScreen::show_programs(ProgramList& programs) {
  programs.bind(cmb_program_id);
}

// Jumps to a program and, if given, to one of its lines. It returns false with the screen
// unchanged when the program is not in the chooser, and also when an open edit does not let the
// user leave.
bool SubjectLineScreen::show_row(const QString& program_id, const QString& rel_ident) {
  if (!det_editor_.may_browse(ctx_.dialogs)) return false;
  // The colon belongs to the prefix, so that program "1" does not match "12:Math".
  const QString prefix = program_id + ":";
  int index = -1;
  for (int i = 0; i < cmb_program_id->count() && index < 0; ++i)
    if (trim_spaces(cmb_program_id->itemText(i)).startsWith(prefix)) index = i;
  if (index < 0) return false;
  cmb_program_id->setCurrentIndex(index);
  // Setting the index from code does not emit activated, so the handler has to be called directly.
  cmb_program_idChange();
  // The program's load has already shown its newest line; a second read is needed only for a
  // different one.
  if (!rel_ident.isEmpty() && rel_ident != e_rel_ident->text()) load_line(rel_ident);
  return true;
}

void SubjectLineScreen::btn_det_excelClick() {
  const QString program_id = combo_program_id(true);
  if (program_id.isEmpty()) {
    ctx_.dialogs.message("請點選『課程課群分類』!!");
    return;
  }
  const Scope scope = ctx_.session.scope();
  const QString path = ctx_.dialogs.save_path(
      "匯出 Excel", scope.depyr_code + "_" + program_id + ".xlsx", "Excel (*.xlsx)");
  // An empty path means the user cancelled, so no file is written and no message appears.
  if (path.isEmpty()) return;
  // The workbook is built from the program id, not from the grid, so rows moved but not yet saved
  // do not appear in their new order.
  rule_summary::save_program_workbook(ctx_.dm, scope, program_id, path);
  ctx_.dialogs.information("已匯出至 " + QDir::toNativeSeparators(path));
}

void SubjectLineScreen::btn_historyClick() {
  // Unlike combo_program_id, section() returns the whole text when there is no colon: "12:Math"
  // gives "12", but "Math" stays "Math".
  HistoryDialog::open_line(ctx_, page_, cmb_program_id->currentText().section(':', 0, 0),
                           e_subject_sysno->text(), e_subject_name->text());
}
