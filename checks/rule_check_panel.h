#pragma once

#include <QList>
#include <QWidget>

#include "checks/rule_check_store.h"
#include "checks/rule_checks.h"
#include "datamodule/scope.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class ColorButton;
class DataModule;
class Dialogs;

// "課規檢查": the findings of the working scope, errors first as the checks
// give them. Refreshed by whoever saves (refresh()), or by its own button;
// activating a finding (double-click or Enter) asks for the page and row
// that mend it.
class RuleCheckPanel : public QWidget {
  Q_OBJECT
 public:
  RuleCheckPanel(DataModule& dm, Dialogs& dialogs, QWidget* parent = nullptr);

  // Reads and checks the scope again (five statements). A failing statement
  // raises DbError to the caller and leaves the list as it was.
  void refresh(const Scope& scope);
  // Empty, for no scope (signed out, between scopes).
  void clear();

  const Scope& scope() const { return scope_; }
  const QList<Finding>& findings() const { return findings_; }
  int errors() const { return errors_; }
  int warnings() const { return warnings_; }
  // For the status bar: "課規檢查：錯誤 1 項、警告 2 項", "課規檢查：無問題";
  // empty before the first check.
  QString count_text() const;

 signals:
  // The page and row that mend a finding of the scope.
  void open_requested(const CheckTarget& target);
  void counts_changed(int errors, int warnings);

 private:
  void show_findings();
  void activated(QTreeWidgetItem* item);

  RuleCheckStore store_;
  Dialogs& dialogs_;
  Scope scope_;
  bool checked_ = false;
  QList<Finding> findings_;
  int errors_ = 0, warnings_ = 0;

  QLabel* lbl_check_summary;
  ColorButton* btn_check_refresh;
  QTreeWidget* list_check_findings;
};
