#pragma once

#include <QObject>

#include "mainform/screen_context.h"

class QWidget;

// The rule header (credit totals and memo) on the page "基本資料維護".
class RuleHeaderScreen : public QObject {
  Q_OBJECT
 public:
  RuleHeaderScreen(ScreenContext ctx, QWidget* page);

  void reset_rule_header();
  void show_rule_header();

 private:
  ScreenContext ctx_;
  QWidget* page_;
};
