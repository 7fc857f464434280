/*
 * Shows recorded rule changes in a table that the user can narrow by date. Each static opener
 * checks its ids, wraps one HistoryStore query in a Reader and hands it to open_with, which builds
 * the dialog, loads the list once without dates and only then opens it. The query button calls the
 * same Reader again with the typed dates, and both loads end in show_list, which rebuilds the
 * table and the count.
 */
#include "history/history_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "datamodule/db_error.h"
#include "datamodule/params.h"
#include "datamodule/session_state.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"

namespace {

// show_list fills cells by position and addresses columns 6 and 7 by number, so the order here,
// the cells built there and those two indexes must change together.
const QStringList headers{"時間", "帳號", "動作", "項目", "系所年度代碼", "欄位", "舊值", "新值"};

// "2026-12-26", or empty; nullopt when the text is no date.
std::optional<QDate> date_of(const QString& text) {
  // Three outcomes: blank text gives a null QDate, which leaves that side of the range open; a
  // real date gives itself; anything else, such as "2026-02-30", gives nullopt.
  const QString t = text.trimmed();
  if (t.isEmpty()) return QDate();
  const QDate d = QDate::fromString(t, "yyyy-MM-dd");
  if (!d.isValid()) return std::nullopt;
  return d;
}

// 0 means "no usable id": blank text, letters and numbers too large for 64 bits all end there, so
// the openers test for 0 alone. " 42 " gives 42.
qint64 id_of(const QString& text) {
  bool ok = false;
  const qint64 id = text.trimmed().toLongLong(&ok);
  return ok ? id : 0;
}

}  // namespace

// Builds the widgets but reads nothing; open_with does the first load. store_ holds references to
// the data module and the session, so both must outlive the dialog.
HistoryDialog::HistoryDialog(const ScreenContext& ctx, const QString& subject, Reader reader,
                             QWidget* parent)
    : QDialog(parent), ctx_(ctx), store_(ctx.dm, ctx.session), reader_(std::move(reader)) {
  setObjectName("f_history");
  setWindowTitle("異動紀錄");
  resize(1000, 560);

  lbl_history_subject = new QLabel(subject, this);
  lbl_history_subject->setObjectName("lbl_history_subject");

  e_history_since = new QLineEdit(this);
  e_history_since->setObjectName("e_history_since");
  e_history_since->setPlaceholderText("yyyy-mm-dd");
  e_history_until = new QLineEdit(this);
  e_history_until->setObjectName("e_history_until");
  e_history_until->setPlaceholderText("yyyy-mm-dd");
  for (QLineEdit* e : {e_history_since, e_history_until}) e->setMaximumWidth(140);
  btn_history_query = new ColorButton("btn_history_query", "查詢", this);
  auto* range = new QHBoxLayout;
  range->addWidget(new QLabel("異動日期從", this));
  range->addWidget(e_history_since);
  range->addWidget(new QLabel("到", this));
  range->addWidget(e_history_until);
  range->addWidget(btn_history_query);
  range->addStretch();

  adg_history = new QTableWidget(0, int(headers.size()), this);
  adg_history->setObjectName("adg_history");
  adg_history->setHorizontalHeaderLabels(headers);
  adg_history->setEditTriggers(QAbstractItemView::NoEditTriggers);
  adg_history->setSelectionBehavior(QAbstractItemView::SelectRows);
  adg_history->setWordWrap(true);
  adg_history->verticalHeader()->hide();
  adg_history->horizontalHeader()->setStretchLastSection(true);

  lbl_history_count = new QLabel(this);
  lbl_history_count->setObjectName("lbl_history_count");
  btn_history_close = new ColorButton("btn_history_close", "關閉", this);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lbl_history_count, 1);
  bottom->addWidget(btn_history_close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbl_history_subject);
  layout->addLayout(range);
  layout->addWidget(adg_history, 1);
  layout->addLayout(bottom);

  connect(btn_history_query, &QPushButton::clicked, this,
          guarded(ctx_.dialogs, [this] { btn_history_queryClick(); }));
  // With WA_DeleteOnClose set in open_with, rejecting also destroys the dialog.
  connect(btn_history_close, &QPushButton::clicked, this, &QDialog::reject);
}

void HistoryDialog::btn_history_queryClick() {
  const auto since = date_of(e_history_since->text());
  const auto until = date_of(e_history_until->text());
  // This test must come before the dereferences below. Returning early leaves the list already on
  // screen untouched.
  if (!since || !until) {
    ctx_.dialogs.message("日期格式不正確，請以 yyyy-mm-dd 輸入，例如 2026-09-01!!");
    return;
  }
  // Compared only when both ends are given, since a blank box is a null date with no place in the
  // order. Equal dates pass and select that single day.
  if (since->isValid() && until->isValid() && *since > *until) {
    ctx_.dialogs.message("起始日期不可晚於結束日期，請確認!!");
    return;
  }
  // The reader finishes before show_list clears the table, so a read that throws keeps the old
  // rows.
  show_list(reader_(store_, HistoryRange{*since, *until}));
}

void HistoryDialog::show_list(const HistoryList& list) {
  adg_history->setRowCount(0);
  // Counts entries, not table rows: one change of three fields fills three rows but adds 1 here.
  int changes = 0;
  for (const HistoryEntry& e : list.entries) {
    ++changes;
    const QString when = e.changed_at.toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
    // A changed row: one line per field; an added or deleted one: one line.
    QList<QStringList> lines;
    if (e.action == HistoryEntry::Action::changed) {
      for (const HistoryEntry::Field& f : e.fields)
        lines << QStringList{f.caption, f.old_value, f.new_value};
    } else {
      // The whole row's values go into one cell: under the old value for a deletion, under the new
      // value for an addition, with the other cell left empty.
      const QString values = e.fields_text();
      lines << QStringList{"（整筆）", e.action == HistoryEntry::Action::deleted ? values : "",
                           e.action == HistoryEntry::Action::added ? values : ""};
    }
    for (const QStringList& line : lines) {
      const int row = adg_history->rowCount();
      adg_history->insertRow(row);
      // Five cells shared by the lines of an entry plus the three of this line make the eight
      // columns of headers.
      const QStringList cells =
          QStringList{when, e.account, e.action_text(), e.table_caption(), e.depyr_code} + line;
      for (int c = 0; c < cells.size(); ++c)
        adg_history->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
  }
  adg_history->resizeColumnsToContents();
  // Caps the old and new value columns at 320 pixels: a width of 500 becomes 320, one of 120
  // stays. It has to run before the rows are resized, because the height of wrapped text depends
  // on the column width.
  for (int c : {6, 7}) adg_history->setColumnWidth(c, qMin(adg_history->columnWidth(c), 320));
  adg_history->resizeRowsToContents();
  // When truncated, the number shown is how many entries were loaded, not how many matched.
  if (list.truncated)
    lbl_history_count->setText(QString("只列出最近的 %1 筆異動，請以日期縮小範圍").arg(changes));
  else if (changes == 0)
    lbl_history_count->setText("沒有異動紀錄");
  else
    lbl_history_count->setText(QString("共 %1 筆異動").arg(changes));
}

HistoryDialog* HistoryDialog::open_with(const ScreenContext& ctx, QWidget* parent,
                                        const QString& subject, Reader reader) {
  auto* dialog = new HistoryDialog(ctx, subject, std::move(reader), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  try {
    // The empty range has no dates and no page start, so the first load begins at the newest
    // change.
    dialog->show_list(dialog->reader_(dialog->store_, {}));
  } catch (const DbError& e) {
    // The dialog was never shown, so WA_DeleteOnClose cannot free it. Deleting it before the error
    // box also leaves no unused child under parent.
    delete dialog;
    ctx.dialogs.error(e.message());
    return nullptr;
  }
  dialog->setWindowModality(Qt::WindowModal);
  // open() returns at once instead of waiting for the user. The returned pointer is valid only
  // until the dialog closes and deletes itself.
  dialog->open();
  return dialog;
}

HistoryDialog* HistoryDialog::open_line(const ScreenContext& ctx, QWidget* parent,
                                        const QString& program_id, const QString& subject_sysno,
                                        const QString& subject_name) {
  const qint64 program = id_of(program_id), sysno = id_of(subject_sysno);
  if (program == 0 || sysno == 0) {
    ctx.dialogs.message("目前無科目明細資料，無法查詢異動紀錄!!");
    return nullptr;
  }
  // The ids are captured by value because the reader runs again on each query, long after this
  // function has returned.
  return open_with(
      ctx, parent,
      QString("科目明細：%1（課程課群 %2，科目系統號 %3）")
          .arg(subject_name.trimmed(), QString::number(program), QString::number(sysno)),
      [program, sysno](HistoryStore& s, const HistoryRange& r) {
        return s.line(program, sysno, r);
      });
}

HistoryDialog* HistoryDialog::open_program(const ScreenContext& ctx, QWidget* parent,
                                           const QString& program_id, const QString& program_name) {
  const qint64 program = id_of(program_id);
  if (program == 0) {
    ctx.dialogs.message("目前無課程課群資料，無法查詢異動紀錄!!");
    return nullptr;
  }
  return open_with(
      ctx, parent,
      QString("課程課群：%1（%2）").arg(program_name.trimmed(), QString::number(program)),
      [program](HistoryStore& s, const HistoryRange& r) { return s.program(program, r); });
}

HistoryDialog* HistoryDialog::open_header(const ScreenContext& ctx, QWidget* parent) {
  // A copy, captured by the reader as well: if the session moves to another scope while the dialog
  // is open, its queries still match its title.
  const Scope scope = ctx.session.scope();
  const int year = static_cast<int>(id_of(scope.rule_year));
  if (year == 0 || scope.depyr_code.isEmpty()) {
    ctx.dialogs.message("請先選取系所，再查詢異動紀錄!!");
    return nullptr;
  }
  return open_with(ctx, parent,
                   QString("課規基本定義：%1 學年度 %2 %3")
                       .arg(QString::number(year), scope.dep_id, scope.depyr_code),
                   [year, scope](HistoryStore& s, const HistoryRange& r) {
                     return s.header(year, scope.dep_id, scope.depyr_code, r);
                   });
}

HistoryDialog* HistoryDialog::open_group(const ScreenContext& ctx, QWidget* parent,
                                         const QString& subject_selmas_id) {
  const qint64 group = id_of(subject_selmas_id);
  if (group == 0) {
    ctx.dialogs.message("目前無科目N選M資料，無法查詢異動紀錄!!");
    return nullptr;
  }
  return open_with(ctx, parent, QString("科目N選M：%1").arg(group),
                   [group](HistoryStore& s, const HistoryRange& r) { return s.group(group, r); });
}

HistoryDialog* HistoryDialog::open_scope(const ScreenContext& ctx, QWidget* parent,
                                         const QString& rule_year, const QString& depyr_code) {
  // Refused before anything is read. The store's statement also filters rows by the user's role,
  // so this check mainly gives a clear message in place of a partial list.
  if (!ctx.session.is_admin()) {
    ctx.dialogs.message("整個系所或年度的異動紀錄只有課務組可以查詢!!");
    return nullptr;
  }
  const int year = static_cast<int>(id_of(rule_year));
  if (year == 0) {
    ctx.dialogs.message("課規年度不正確，請確認!!");
    return nullptr;
  }
  // A code of spaces counts as empty and selects the whole year.
  const QString code = depyr_code.trimmed();
  if (code.isEmpty())
    return open_with(ctx, parent, QString("%1 學年度全部系所").arg(year),
                     [year](HistoryStore& s, const HistoryRange& r) { return s.year(year, r); });
  return open_with(
      ctx, parent, QString("%1 學年度 %2").arg(QString::number(year), code),
      [year, code](HistoryStore& s, const HistoryRange& r) { return s.scope(year, code, r); });
}
