#pragma once

#include <QDialog>
#include <optional>

#include "yearcopy/year_copy_store.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class ColorButton;
class DataModule;
class Dialogs;
struct SessionState;

// "由前一年度複製課規": the office opens a rule year from an earlier one. The
// preview lists what will be copied and skipped; the copy runs scope after
// scope with a progress bar, can be cancelled between scopes, and ends with
// the list of what each scope came to.
class YearCopyDialog : public QDialog {
  Q_OBJECT
 public:
  YearCopyDialog(DataModule& dm, Dialogs& dialogs, const SessionState& session,
                 QWidget* parent = nullptr);

  QComboBox* cmb_copy_from;   // source year, the years holding rules
  QLineEdit* e_copy_to;       // target year
  QComboBox* cmb_copy_scope;  // every scope, or one of the source year
  ColorButton* btn_copy_preview;
  ColorButton* btn_copy_start;
  ColorButton* btn_copy_cancel;
  ColorButton* btn_copy_close;
  QListWidget* list_copy_plan;
  QProgressBar* bar_copy;
  QListWidget* list_copy_result;

  void btn_copy_previewClick();
  void btn_copy_startClick();
  void btn_copy_cancelClick();
  bool running() const { return running_; }

 signals:
  // A scope is about to be copied (done of total copied so far).
  void scope_started(int done, int total);

 protected:
  void reject() override;

 private:
  void plan_outdated();
  void set_running(bool running);

  Dialogs& dialogs_;
  YearCopyStore store_;
  std::optional<YearCopyPlan> plan_;
  QString scopes_of_;  // the years whose scopes fill cmb_copy_scope
  bool running_ = false;
  bool cancel_ = false;
};
