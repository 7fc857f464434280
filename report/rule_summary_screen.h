#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "report/engine/preview_window.h"
#include "report/rule_summary_store.h"
#include "ui/screen_context.h"

class QWidget;
class ColorButton;

// The page "報表": prints the working scope's whole rule as one document and
// shows it in the preview, from which it is printed or exported.
class RuleSummaryScreen : public QObject {
  Q_OBJECT
 public:
  // The print button joins the page's column of controls. `class_text` reads
  // the class box of the scope panel, `memo_text` the rule memo as the
  // rule-header screen shows it, saved or not.
  RuleSummaryScreen(ScreenContext ctx, QWidget* page, std::function<QString()> class_text,
                    std::function<QString()> memo_text);

  void ColorButton14Click();
  // 全部系所總表 (the office only): opens the dialog that writes every scope of the year.
  void btn_all_summariesClick();
  // The preview of the last run; null before the first or after it was closed.
  report::PreviewWindow* preview() const { return preview_; }

 private:
  // Controls.
  ColorButton* ColorButton14;
  ColorButton* btn_all_summaries;

  ScreenContext ctx_;
  QWidget* page_;
  RuleSummaryStore store_;
  std::function<QString()> class_text_;
  std::function<QString()> memo_text_;
  QPointer<report::PreviewWindow> preview_;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
