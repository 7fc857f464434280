#include "report/rule_summary_screen.h"

#include <QBoxLayout>
#include <QEvent>

#include "datamodule/session_state.h"
#include "report/engine/preview_window.h"
#include "report/rule_summary_batch_dialog.h"
#include "report/rule_summary_report.h"
#include "report/rule_summary_workbook.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"

RuleSummaryScreen::RuleSummaryScreen(ScreenContext ctx, QWidget* page,
                                     std::function<QString()> class_text,
                                     std::function<QString()> memo_text)
    : QObject(page),
      ctx_(ctx),
      page_(page),
      store_(ctx.dm),
      class_text_(std::move(class_text)),
      memo_text_(std::move(memo_text)) {
  ColorButton14 = new ColorButton("ColorButton14", "列印學程總表", page);
  // Below what the page shows already.
  if (auto* column = qobject_cast<QBoxLayout*>(page->layout()))
    column->addWidget(ColorButton14, 0, Qt::AlignLeft);
  connect(ColorButton14, &QPushButton::clicked, this,
          guarded(ctx_.dialogs, [this] { ColorButton14Click(); }));
  btn_all_summaries = new ColorButton("btn_all_summaries", "全部系所總表", page);
  if (auto* column = qobject_cast<QBoxLayout*>(page->layout()))
    column->addWidget(btn_all_summaries, 0, Qt::AlignLeft);
  btn_all_summaries->setVisible(ctx_.session.is_admin());
  connect(btn_all_summaries, &QPushButton::clicked, this,
          guarded(ctx_.dialogs, [this] { btn_all_summariesClick(); }));
  // Shown to the office only, decided whenever the page shows.
  page->installEventFilter(this);
}

bool RuleSummaryScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_ && event->type() == QEvent::Show)
    btn_all_summaries->setVisible(ctx_.session.is_admin());
  return QObject::eventFilter(watched, event);
}

void RuleSummaryScreen::btn_all_summariesClick() {
  if (!ctx_.session.is_admin()) return;
  bool ok = false;
  int year = ctx_.session.cur_rule_year.toInt(&ok);
  if (!ok) year = ctx_.session.plan_year;
  auto* dialog = new RuleSummaryBatchDialog(ctx_.dm, ctx_.dialogs, year, page_->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void RuleSummaryScreen::ColorButton14Click() {
  const RuleSummary summary = store_.load(ctx_.session.scope(), class_text_(), memo_text_());
  std::optional<report::PreparedReport> prepared =
      rule_summary::prepare(summary, report::progress_window(page_, QStringLiteral("報表製作中…")));
  if (!prepared) return;  // cancelled
  // Each run replaces the previous result.
  if (preview_) preview_->deleteLater();
  const report::Template layout = rule_summary::load_template();
  preview_ =
      new report::PreviewWindow(std::move(*prepared), rule_summary::title(summary),
                                layout.preview_zoom, layout.preview_buttons, page_->window());
  preview_->setAttribute(Qt::WA_DeleteOnClose);
  Dialogs& dialogs = ctx_.dialogs;
  preview_->set_error_sink([&dialogs](const QString& text) { dialogs.error(text); });
  preview_->set_workbook([summary] { return rule_summary::workbook(summary); });
  preview_->show();
}
