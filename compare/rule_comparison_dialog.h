#pragma once

#include <QDialog>
#include <QList>

#include "compare/rule_comparison_store.h"

class QComboBox;
class QLabel;
class ColorButton;

// The choice of the current rule a new one is compared with: a year, then a
// scope of that year, the previous year's matching scope chosen at first.
class RuleComparisonDialog : public QDialog {
  Q_OBJECT
 public:
  // `scopes` newest year first; `chosen` is the index of the scope offered
  // first; `note` tells why that is not the matching one (empty when it is).
  RuleComparisonDialog(const Scope& working, QList<EarlierScope> scopes, int chosen,
                       const QString& note, QWidget* parent = nullptr);

  // The scope chosen now.
  Scope chosen() const;

  QComboBox* cmb_compare_year;
  QComboBox* cmb_compare_scope;
  QLabel* lbl_compare_note;
  ColorButton* btn_compare_ok;
  ColorButton* btn_compare_cancel;

 private:
  void fill_scopes(const QString& year, int chosen);

  QList<EarlierScope> scopes_;
};
