/*
 * Lets the user pick the earlier scope in two steps, a year and then one of that year's scopes.
 * The constructor builds the widgets, lists the years and fills the scope box for the first
 * choice; after that each change of year refills it. Each entry in the scope box carries its index
 * in the dialog's own list, from which the accepted choice is read back.
 */
#include "compare/rule_comparison_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/color_button.h"
#include "ui/named.h"

// The argument list has been moved into scopes_, so the body must read the member.
RuleComparisonDialog::RuleComparisonDialog(const Scope& working, QList<EarlierScope> scopes,
                                           int chosen, const QString& note, QWidget* parent)
    : QDialog(parent), scopes_(std::move(scopes)) {
  setObjectName("f_rule_comparison");
  setWindowTitle("新舊課規對照表");

  auto* form = new QGridLayout;
  form->addWidget(new QLabel("修正後", this), 0, 0);
  form->addWidget(new QLabel(working.rule_year + "學年度「" + working.depyr_code + "」", this), 0,
                  1);
  form->addWidget(new QLabel("現行學年度", this), 1, 0);
  cmb_compare_year = named(new QComboBox(this), "cmb_compare_year");
  form->addWidget(cmb_compare_year, 1, 1);
  form->addWidget(new QLabel("現行範圍", this), 2, 0);
  cmb_compare_scope = named(new QComboBox(this), "cmb_compare_scope");
  cmb_compare_scope->setMinimumContentsLength(28);
  form->addWidget(cmb_compare_scope, 2, 1);
  form->setColumnStretch(1, 1);
  lbl_compare_note = named(new QLabel(note, this), "lbl_compare_note");
  lbl_compare_note->setWordWrap(true);
  lbl_compare_note->setVisible(!note.isEmpty());

  btn_compare_ok = new ColorButton("btn_compare_ok", "對照&O", this);
  btn_compare_cancel = new ColorButton("btn_compare_cancel", "取消&C", this);
  btn_compare_ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_compare_ok);
  buttons->addWidget(btn_compare_cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(lbl_compare_note);
  layout->addStretch();
  layout->addLayout(buttons);

  // Each year is listed once, in the order of its first appearance, so the order of the list
  // passed in is the order shown.
  for (const EarlierScope& s : scopes_)
    if (cmb_compare_year->findText(s.scope.rule_year) < 0)
      cmb_compare_year->addItem(s.scope.rule_year);
  // value() returns a default scope for an index outside the list instead of failing.
  const QString first_year = scopes_.value(chosen).scope.rule_year;
  cmb_compare_year->setCurrentIndex(cmb_compare_year->findText(first_year));
  fill_scopes(first_year, chosen);
  // Connected only after the first fill: otherwise setting up the years would trigger a refill
  // with -1, which ignores the scope to be offered first.
  connect(cmb_compare_year, &QComboBox::currentTextChanged, this,
          [this](const QString& year) { fill_scopes(year, -1); });
  connect(btn_compare_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_compare_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// With -1 no entry is picked, and the combo box keeps the first one added to it as current.
void RuleComparisonDialog::fill_scopes(const QString& year, int chosen) {
  cmb_compare_scope->clear();
  for (int i = 0; i < scopes_.size(); ++i) {
    if (scopes_[i].scope.rule_year != year) continue;
    cmb_compare_scope->addItem(scopes_[i].label(), i);
    if (i == chosen) cmb_compare_scope->setCurrentIndex(cmb_compare_scope->count() - 1);
  }
  // A year without scopes leaves nothing to accept.
  btn_compare_ok->setEnabled(cmb_compare_scope->count() > 0);
}

Scope RuleComparisonDialog::chosen() const {
  // Without a current entry the data converts to 0, which is a valid index; the check of
  // currentIndex keeps that from returning the first scope.
  const int at = cmb_compare_scope->currentData().toInt();
  return cmb_compare_scope->currentIndex() < 0 ? Scope{} : scopes_.value(at).scope;
}
