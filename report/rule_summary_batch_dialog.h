#pragma once

#include <QDialog>

#include "report/rule_summary_batch.h"

class DataModule;
class Dialogs;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// 全部系所總表: every scope's rule summary of a year written into a chosen
// folder, with a progress bar and cancel, for the office.
class RuleSummaryBatchDialog : public QDialog {
  Q_OBJECT
 public:
  RuleSummaryBatchDialog(DataModule& dm, Dialogs& dialogs, int year, QWidget* parent = nullptr);

  // Writes with the choices on screen; tells the outcome through the dialogs.
  void btn_startClick();
  void set_folder(const QString& dir);

 private:
  DataModule& dm_;
  Dialogs& dialogs_;
  QSpinBox* e_year_;
  QLineEdit* e_dir_;
  QCheckBox *chk_pdf_, *chk_html_, *chk_rtf_, *chk_xlsx_, *chk_combined_;
  QProgressBar* bar_;
  QPushButton *btn_start_, *btn_cancel_;
  bool running_ = false;
  bool cancel_ = false;
};
