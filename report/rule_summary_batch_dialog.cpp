/*
 * Gathers a year, a folder and a set of formats, writes that year's rule summaries through
 * rule_summary::write_year and tells the result in one message. The writing runs inside the start
 * click, on the GUI thread; its progress callback moves the bar and lets waiting events through,
 * which is how a click on cancel gets in. running_ and cancel_ tie the buttons together: a run
 * holds running_ set, cancel then raises cancel_, and the callback hands that back to stop the
 * run.
 */
#include "report/rule_summary_batch_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include "datamodule/db_error.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"

RuleSummaryBatchDialog::RuleSummaryBatchDialog(DataModule& dm, Dialogs& dialogs, int year,
                                               QWidget* parent)
    : QDialog(parent), dm_(dm), dialogs_(dialogs) {
  setObjectName("rule_summary_batch");
  setWindowTitle(QStringLiteral("全部系所總表"));
  e_year_ = new QSpinBox(this);
  e_year_->setObjectName("e_year");
  e_year_->setRange(1, 999);
  e_year_->setValue(year);
  e_dir_ = new QLineEdit(this);
  e_dir_->setObjectName("e_dir");
  auto* btn_dir = new QPushButton(QStringLiteral("選擇資料夾…"), this);
  btn_dir->setObjectName("btn_dir");
  // An abandoned picker returns an empty string, which must not wipe the folder already entered.
  connect(btn_dir, &QPushButton::clicked, this, [this] {
    const QString dir =
        QFileDialog::getExistingDirectory(this, QStringLiteral("選擇資料夾"), e_dir_->text());
    if (!dir.isEmpty()) e_dir_->setText(dir);
  });
  auto check = [this](const char* name, const QString& text, bool on) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
  };
  chk_pdf_ = check("chk_pdf", "PDF", true);
  chk_html_ = check("chk_html", "HTML", false);
  chk_rtf_ = check("chk_rtf", "RTF", false);
  chk_xlsx_ = check("chk_xlsx", "Excel", false);
  chk_combined_ = check("chk_combined", QStringLiteral("合併為一份 PDF（全部系所總表.pdf）"), true);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("bar");
  bar_->setRange(0, 1);
  bar_->setValue(0);
  btn_start_ = new QPushButton(QStringLiteral("開始"), this);
  btn_start_->setObjectName("btn_start");
  btn_cancel_ = new QPushButton(QStringLiteral("取消"), this);
  btn_cancel_->setObjectName("btn_cancel");
  connect(btn_start_, &QPushButton::clicked, this, guarded(dialogs_, [this] { btn_startClick(); }));
  // During a run the button only raises the flag, so write_year stops at its next callback;
  // otherwise it closes the dialog.
  connect(btn_cancel_, &QPushButton::clicked, this, [this] {
    if (running_)
      cancel_ = true;
    else
      reject();
  });

  auto* dir_row = new QHBoxLayout;
  dir_row->addWidget(e_dir_, 1);
  dir_row->addWidget(btn_dir);
  auto* formats = new QHBoxLayout;
  for (QCheckBox* c : {chk_pdf_, chk_html_, chk_rtf_, chk_xlsx_}) formats->addWidget(c);
  formats->addStretch();
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("學年度"), e_year_);
  form->addRow(QStringLiteral("資料夾"), dir_row);
  form->addRow(QStringLiteral("格式"), formats);
  form->addRow(QString(), chk_combined_);
  form->addRow(QStringLiteral("進度"), bar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_start_);
  buttons->addWidget(btn_cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  resize(520, sizeHint().height());
}

void RuleSummaryBatchDialog::set_folder(const QString& dir) {
  e_dir_->setText(dir);
}

void RuleSummaryBatchDialog::btn_startClick() {
  const QString dir = e_dir_->text().trimmed();
  // QDir takes an empty path as the working directory, which would pass the exists test, so empty
  // text is tested by itself.
  if (dir.isEmpty() || !QDir(dir).exists()) {
    dialogs_.warning(QStringLiteral("請選擇一個存在的資料夾!!"));
    return;
  }
  rule_summary::BatchOptions options;
  options.dir = dir;
  options.pdf = chk_pdf_->isChecked();
  options.html = chk_html_->isChecked();
  options.rtf = chk_rtf_->isChecked();
  options.xlsx = chk_xlsx_->isChecked();
  if (chk_combined_->isChecked())
    options.combined = QDir(dir).filePath(QStringLiteral("全部系所總表.pdf"));
  if (!options.any()) {
    dialogs_.warning(QStringLiteral("請至少選擇一種格式!!"));
    return;
  }
  running_ = true;
  // A cancel left over from an earlier run would otherwise stop this one at its first callback.
  cancel_ = false;
  btn_start_->setEnabled(false);
  // The destructor also runs when write_year throws, so start cannot stay disabled. It runs as the
  // method returns, so start stays disabled until the result has been told.
  struct Done {
    RuleSummaryBatchDialog* d;
    ~Done() {
      d->running_ = false;
      d->btn_start_->setEnabled(true);
    }
  } done{this};
  const rule_summary::BatchOutcome outcome = rule_summary::write_year(
      dm_, QString::number(e_year_->value()), options, [this](int n, int total, const QString&) {
        // A range of 0 to 0 would turn the bar into a busy indicator, so a total of 0 gives the
        // range 0 to 1.
        bar_->setRange(0, std::max(1, total));
        bar_->setValue(n);
        QApplication::processEvents();
        // Read after the events are handled, so that a cancel click among them counts at once.
        return !cancel_;
      });
  int files = 0;
  QStringList failures;
  for (const rule_summary::ScopeOutcome& s : outcome.scopes) {
    files += s.files.size();
    if (!s.error.isEmpty()) failures << s.scope.scope.depyr_code + QStringLiteral("：") + s.error;
  }
  if (!outcome.combined_error.isEmpty())
    failures << QStringLiteral("全部系所總表.pdf：") + outcome.combined_error;
  // A cancel before the first scope leaves the list empty too, and must not be told as a year
  // without rules.
  if (outcome.scopes.empty() && !outcome.cancelled) {
    dialogs_.warning(QStringLiteral("%1 學年度沒有任何課規!!").arg(e_year_->value()));
    return;
  }
  QString text = outcome.cancelled ? QStringLiteral("已取消：完成 %1 個系所，%2 個檔案。")
                                   : QStringLiteral("已完成 %1 個系所，%2 個檔案。");
  text = text.arg(outcome.scopes.size()).arg(files);
  if (!failures.isEmpty()) {
    dialogs_.error(text + QStringLiteral("\n以下失敗：\n") + failures.join('\n'));
    return;
  }
  dialogs_.information(text);
}
