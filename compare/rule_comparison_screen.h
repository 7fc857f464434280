#pragma once

#include <QObject>
#include <QPointer>

#include "compare/rule_comparison_dialog.h"
#include "compare/rule_comparison_store.h"
#include "report/engine/preview_window.h"
#include "ui/screen_context.h"

class QWidget;
class ColorButton;

// "新舊課規對照表" on the report page: the working scope's rule beside an
// earlier one (the previous year's matching scope unless the user picks
// another), shown in the preview. Whoever may print the working scope's
// summary may print this; a department user compares within the department.
class RuleComparisonScreen : public QObject {
  Q_OBJECT
 public:
  RuleComparisonScreen(ScreenContext ctx, QWidget* page);

  // Asks for the earlier scope; the comparison runs when the choice is made.
  void btn_compareClick();
  // Compares the working scope with `before` and shows the preview.
  void run(const Scope& before);

  // The choice open now, and the preview of the last run; null when none.
  RuleComparisonDialog* dialog() const { return dialog_; }
  report::PreviewWindow* preview() const { return preview_; }

  // The button, for the page to place.
  ColorButton* button() const { return btn_compare; }

 private:
  ColorButton* btn_compare;
  ScreenContext ctx_;
  QWidget* page_;
  RuleComparisonStore store_;
  QPointer<RuleComparisonDialog> dialog_;
  QPointer<report::PreviewWindow> preview_;
};
