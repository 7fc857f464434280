/*
 * Shows what the working scope's rule summary will contain and, on a click, loads it, lays it out
 * and opens it in a preview window. The scope's box is filled by show_scope, either from the
 * page's show event or from load_scope, and emptied on a change of scope or a sign-out;
 * shown_scope_ remembers which scope it holds, so that a fetch does not query again for a box
 * already filled. Administrators also get a button that opens the batch dialog for a whole year.
 */
#include "report/rule_summary_screen.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

#include "datamodule/session_state.h"
#include "report/engine/preview_window.h"
#include "report/preview_dialogs.h"
#include "report/rule_summary_batch_dialog.h"
#include "report/rule_summary_report.h"
#include "report/rule_summary_workbook.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"
#include "ui/named.h"

// The page is the QObject parent, so this object dies with it. Both callbacks are kept and called
// at each use, so they give the text on screen at that moment.
RuleSummaryScreen::RuleSummaryScreen(ScreenContext ctx, QWidget* page,
                                     std::function<QString()> class_text,
                                     std::function<QString()> memo_text)
    : QObject(page),
      ctx_(ctx),
      page_(page),
      store_(ctx.dm),
      class_text_(std::move(class_text)),
      memo_text_(std::move(memo_text)) {
  // What the summary will print, above the buttons that print it.
  auto* box = named(new QGroupBox("列印範圍", page), "p_prt_scope");
  auto* form = new QFormLayout(box);
  auto value = [&](const char* name, const char* caption) {
    auto* label = named(new QLabel(box), name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, label);
    return label;
  };
  lbl_prt_title = value("lbl_prt_title", "報表：");
  lbl_prt_year = value("lbl_prt_year", "學年度：");
  lbl_prt_unit = value("lbl_prt_unit", "單位：");
  lbl_prt_rule = value("lbl_prt_rule", "課規：");
  lbl_prt_programs = value("lbl_prt_programs", "學程：");
  lbl_prt_note = named(new QLabel(box), "lbl_prt_note");
  lbl_prt_note->setWordWrap(true);
  lbl_prt_note->setVisible(false);
  form->addRow(lbl_prt_note);

  ColorButton14 = new ColorButton("ColorButton14", "列印學程總表", page);
  ColorButton14->setToolTip("預覽並列印這個範圍的學程總表，也可由預覽匯出 PDF、HTML、RTF 或 Excel");
  connect(ColorButton14, &QPushButton::clicked, this,
          guarded(ctx_.dialogs, [this] { ColorButton14Click(); }));
  btn_all_summaries = new ColorButton("btn_all_summaries", "全部系所總表", page);
  btn_all_summaries->setToolTip("把這個學年度每個系所的學程總表寫入一個資料夾");
  btn_all_summaries->setVisible(ctx_.session.is_admin());
  connect(btn_all_summaries, &QPushButton::clicked, this,
          guarded(ctx_.dialogs, [this] { btn_all_summariesClick(); }));
  p_prt_buttons = new QHBoxLayout;
  p_prt_buttons->addWidget(ColorButton14);
  p_prt_buttons->addWidget(btn_all_summaries);
  p_prt_buttons->addStretch();

  // Below what the page shows already.
  if (auto* column = qobject_cast<QBoxLayout*>(page->layout())) {
    column->addWidget(box);
    column->addLayout(p_prt_buttons);
  }
  // Decided whenever the page shows: the office's button, and the counts.
  page->installEventFilter(this);
}

void RuleSummaryScreen::add_action(QWidget* button) {
  // The last item of the row is the stretch, so inserting at count - 1 keeps it last: with two
  // buttons and the stretch the count is 3 and the new button lands at index 2.
  p_prt_buttons->insertWidget(p_prt_buttons->count() - 1, button);
}

bool RuleSummaryScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_ && event->type() == QEvent::Show) {
    // The session can change after construction, so the right is read again at each show.
    btn_all_summaries->setVisible(ctx_.session.is_admin());
    if (!ctx_.session.cur_depyr_code.isEmpty()) guarded(ctx_.dialogs, [this] { show_scope(); })();
  }
  // The event is only observed; the base class's answer lets the page handle it as usual.
  return QObject::eventFilter(watched, event);
}

void RuleSummaryScreen::reset_for_scope() {
  clear_scope();
}

void RuleSummaryScreen::load_scope() {
  // A page on show that the fetch did not show again; the next show fills it otherwise.
  if (page_->isVisible() && shown_scope_ != ctx_.session.scope()) show_scope();
}

void RuleSummaryScreen::sign_out() {
  clear_scope();
}

void RuleSummaryScreen::clear_scope() {
  // Without this, load_scope would take the emptied box as still filled for the same scope.
  shown_scope_.reset();
  for (QLabel* label : {lbl_prt_title, lbl_prt_year, lbl_prt_unit, lbl_prt_rule, lbl_prt_programs})
    label->clear();
  lbl_prt_note->clear();
  lbl_prt_note->setVisible(false);
}

void RuleSummaryScreen::show_scope() {
  const Scope scope = ctx_.session.scope();
  const SummaryExtent extent = store_.extent(scope);
  const QString unit = class_text_();
  // The title is spaced out for print; without the spaces "小  學  教  育  學  程" reads "小學教育學程".
  const QString kind = RuleSummaryStore::program_kind_title(unit).remove(' ');
  lbl_prt_title->setText(RuleSummaryStore::title_text(scope.rule_year) + "（" + kind + "）");
  lbl_prt_year->setText(scope.rule_year);
  lbl_prt_unit->setText(unit);
  lbl_prt_rule->setText(scope.dep_id + ":" + scope.depyr_code);
  // With 12 programs of which 8 are required this reads "12 個（必修 8、選修 4）"; electives are whatever
  // is not marked required.
  lbl_prt_programs->setText(extent.programs == 0 ? QString("0 個")
                                                 : QString("%1 個（必修 %2、選修 %3）")
                                                       .arg(extent.programs)
                                                       .arg(extent.required)
                                                       .arg(extent.programs - extent.required));
  // The summary prints the programs of a rule that has its header.
  const QString note = !extent.has_header ? QString("尚無課規基本資料，總表只會印出標題。")
                       : extent.programs == 0 ? QString("尚無學程，總表只會印出標題。")
                                              : QString();
  lbl_prt_note->setText(note);
  lbl_prt_note->setVisible(!note.isEmpty());
  // Set last, so a query that throws does not mark the scope as shown.
  shown_scope_ = scope;
}

void RuleSummaryScreen::btn_all_summariesClick() {
  // The button's visibility is only refreshed when the page shows, and the method is public, so
  // the right is tested here too.
  if (!ctx_.session.is_admin()) return;
  bool ok = false;
  int year = ctx_.session.cur_rule_year.toInt(&ok);
  // An empty or non-numeric working year falls back to the plan year.
  if (!ok) year = ctx_.session.plan_year;
  auto* dialog = new RuleSummaryBatchDialog(ctx_.dm, ctx_.dialogs, year, page_->window());
  // open() returns at once and no pointer is kept, so the dialog has to delete itself when closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void RuleSummaryScreen::ColorButton14Click() {
  const RuleSummary summary = store_.load(ctx_.session.scope(), class_text_(), memo_text_());
  const report::Template layout = rule_summary::load_template();
  // The layout is passed as a copy, which leaves its zoom and button settings readable for the
  // preview below.
  std::optional<report::PreparedReport> prepared = rule_summary::prepare(
      summary, layout, report::progress_window(page_, QStringLiteral("報表製作中…")));
  // Leaving before the old preview is replaced keeps that one open after a cancel.
  if (!prepared) return;  // cancelled
  // Each run replaces the previous result.
  if (preview_) preview_->deleteLater();
  preview_ =
      new report::PreviewWindow(std::move(*prepared), rule_summary::title(summary),
                                layout.preview_zoom, layout.preview_buttons, page_->window());
  // Closing deletes the window, and the QPointer then turns null by itself.
  preview_->setAttribute(Qt::WA_DeleteOnClose);
  use_dialogs(*preview_, ctx_.dialogs);
  // The summary is captured by value because the function can be called long after this method has
  // returned; the workbook then holds the same records as the preview.
  preview_->set_workbook([summary] { return rule_summary::workbook(summary); });
  preview_->show();
}
