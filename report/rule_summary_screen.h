#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "report/engine/preview_window.h"
#include "report/rule_summary_store.h"
#include "ui/scope_screen.h"
#include "ui/screen_context.h"

class QBoxLayout;
class QLabel;
class QWidget;
class ColorButton;

// The page "報表": prints the working scope's whole rule as one document and
// shows it in the preview, from which it is printed or exported. Above the
// buttons it says what will print: the scope and how many programs it has.
class RuleSummaryScreen : public QObject, public ScopeScreen {
  Q_OBJECT
 public:
  // The scope's box and the row of report buttons join the page's column of
  // controls. `class_text` reads the class box of the scope panel, `memo_text`
  // the rule memo as the rule-header screen shows it, saved or not.
  RuleSummaryScreen(ScreenContext ctx, QWidget* page, std::function<QString()> class_text,
                    std::function<QString()> memo_text);

  // Another report's button, placed in the row after this page's own.
  void add_action(QWidget* button);

  // The scope's box empties with the old scope and fills when the page shows
  // (the counts follow every edit made meanwhile) or a fetch ends on it.
  void reset_for_scope() override;
  void load_scope();
  void sign_out() override;
  // Fills the scope's box for the working scope: one statement.
  void show_scope();

  void ColorButton14Click();
  // 全部系所總表 (the office only): opens the dialog that writes every scope of the year.
  void btn_all_summariesClick();
  // The preview of the last run; null before the first or after it was closed.
  report::PreviewWindow* preview() const { return preview_; }

 private:
  void clear_scope();

  // Controls.
  QLabel* lbl_prt_title;
  QLabel* lbl_prt_year;
  QLabel* lbl_prt_unit;
  QLabel* lbl_prt_rule;
  QLabel* lbl_prt_programs;
  QLabel* lbl_prt_note;
  QBoxLayout* p_prt_buttons;
  ColorButton* ColorButton14;
  ColorButton* btn_all_summaries;

  ScreenContext ctx_;
  QWidget* page_;
  RuleSummaryStore store_;
  std::function<QString()> class_text_;
  std::function<QString()> memo_text_;
  QPointer<report::PreviewWindow> preview_;
  std::optional<Scope> shown_scope_;  // the scope the box shows
  bool eventFilter(QObject* watched, QEvent* event) override;
};
