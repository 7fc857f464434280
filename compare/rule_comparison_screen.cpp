/*
 * Takes the user from the button to a preview of the working scope's rule beside an earlier one. A
 * click checks that the working scope has a rule, lists the earlier scopes and opens a dialog with
 * one preselected. Accepting it calls run(), which loads both snapshots, compares them, lays out
 * the report and opens the preview. Dialog and preview are held by QPointer, so each pointer turns
 * null once Qt destroys its widget.
 */
#include "compare/rule_comparison_screen.h"

#include "compare/rule_comparison_report.h"
#include "datamodule/session_state.h"
#include "report/preview_dialogs.h"
#include "report/rule_summary_store.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"

RuleComparisonScreen::RuleComparisonScreen(ScreenContext ctx, QWidget* page)
    : QObject(page), ctx_(ctx), page_(page), store_(ctx.dm) {
  btn_compare = new ColorButton("btn_compare", "新舊課規對照表", page);
  connect(btn_compare, &QPushButton::clicked, this,
          guarded(ctx_.dialogs, [this] { btn_compareClick(); }));
}

void RuleComparisonScreen::btn_compareClick() {
  const Scope working = ctx_.session.scope();
  if (!RuleSummaryStore(ctx_.dm).scope_exists(working)) {
    ctx_.dialogs.message(compare::missing_text(working) + "，無法製作對照表!!");
    return;
  }
  // A department user compares with the department's own earlier rules.
  const QList<EarlierScope> scopes =
      store_.earlier_scopes(working, ctx_.session.is_admin() ? QString() : working.dep_id);
  if (scopes.isEmpty()) {
    ctx_.dialogs.message(working.rule_year + "學年度「" + working.depyr_code +
                         "」之前沒有可對照的課規!!");
    return;
  }
  const Scope matching =
      RuleComparisonStore::matching_scope(working, working.rule_year.toInt() - 1);
  int chosen = -1;
  for (int i = 0; i < scopes.size() && chosen < 0; ++i)
    if (scopes[i].scope == matching) chosen = i;
  QString note;
  if (chosen < 0) {
    note = matching.rule_year + "學年度沒有對應的課規" +
           (matching.depyr_code.isEmpty() ? QString() : "「" + matching.depyr_code + "」") +
           "，請選擇要對照的學年度與範圍。";
    // The list comes newest year first, so the first entry of the same dep_id is that unit's
    // latest earlier rule. Failing that, entry 0 exists, since an empty list has returned above.
    for (int i = 0; i < scopes.size() && chosen < 0; ++i)
      if (scopes[i].scope.dep_id == working.dep_id) chosen = i;
    if (chosen < 0) chosen = 0;
  }
  if (dialog_) dialog_->deleteLater();
  // Kept until the next choice: the comparison runs while the dialog is closing.
  dialog_ = new RuleComparisonDialog(working, scopes, chosen, note, page_->window());
  RuleComparisonDialog* dialog = dialog_;
  // The handler holds the pointer of the dialog it belongs to, not dialog_, which a later click
  // may have replaced.
  connect(dialog, &QDialog::accepted, this,
          guarded(ctx_.dialogs, [this, dialog] { run(dialog->chosen()); }));
  dialog->open();
}

void RuleComparisonScreen::run(const Scope& before) {
  // Read again at acceptance, not carried over from the click.
  const Scope working = ctx_.session.scope();
  const compare::RuleSnapshot after = store_.load(working);
  const compare::RuleSnapshot earlier = store_.load(before);
  for (const compare::RuleSnapshot* s : {&after, &earlier})
    if (!s->exists()) {
      ctx_.dialogs.message(compare::missing_text(s->scope) + "，無法製作對照表!!");
      return;
    }
  const compare::RuleComparison comparison = compare::compare_rules(earlier, after);
  const report::Template layout = rule_comparison::load_template();
  // prepare() takes the layout by value, so this copy is still whole when its preview settings are
  // read below.
  std::optional<report::PreparedReport> prepared = rule_comparison::prepare(
      comparison, layout, report::progress_window(page_, QStringLiteral("對照表製作中…")));
  if (!prepared) return;  // cancelled
  // Each run replaces the previous result.
  if (preview_) preview_->deleteLater();
  preview_ =
      new report::PreviewWindow(std::move(*prepared), rule_comparison::title(comparison),
                                layout.preview_zoom, layout.preview_buttons, page_->window());
  preview_->setAttribute(Qt::WA_DeleteOnClose);
  use_dialogs(*preview_, ctx_.dialogs);
  preview_->show();
}
