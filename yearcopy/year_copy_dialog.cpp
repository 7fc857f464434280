/*
 * Previews the copying of one year's rules into a later year and then runs it. A preview puts a
 * plan into plan_; starting works on that plan alone, and changing a year or the scope drops it,
 * so what is copied is what was last shown. The copy runs inside the click handler on the window's
 * thread, and the store calls back before each scope, where waiting events are let through.
 * Meanwhile running_ locks the other controls, and cancel_ carries a request to stop to the next
 * callback.
 */
#include "yearcopy/year_copy_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

#include "datamodule/session_state.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"
#include "ui/named.h"

namespace {
// The layout takes the list in and the box owns both, so nothing has to be deleted by the caller.
QListWidget* list_in(QGroupBox* box, const QString& name) {
  auto* list = named(new QListWidget(box), name);
  (new QVBoxLayout(box))->addWidget(list);
  return list;
}
}  // namespace

YearCopyDialog::YearCopyDialog(DataModule& dm, Dialogs& dialogs, const SessionState& session,
                               QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), store_(dm, session) {
  setObjectName("f_year_copy");
  setWindowTitle("由前一年度複製課規");
  resize(760, 560);

  auto* form = new QGridLayout;
  form->addWidget(new QLabel("來源年度", this), 0, 0);
  cmb_copy_from = named(new QComboBox(this), "cmb_copy_from");
  cmb_copy_from->setEditable(true);
  cmb_copy_from->setInsertPolicy(QComboBox::NoInsert);
  form->addWidget(cmb_copy_from, 0, 1);
  form->addWidget(new QLabel("目標年度", this), 0, 2);
  e_copy_to = named(new QLineEdit(this), "e_copy_to");
  form->addWidget(e_copy_to, 0, 3);
  form->addWidget(new QLabel("範圍", this), 1, 0);
  cmb_copy_scope = named(new QComboBox(this), "cmb_copy_scope");
  cmb_copy_scope->addItem("全部範圍", QString());
  form->addWidget(cmb_copy_scope, 1, 1, 1, 3);
  form->setColumnStretch(1, 1);
  form->setColumnStretch(3, 1);

  auto* plan_box = named(new QGroupBox("預覽：將複製與略過的範圍", this), "grp_copy_plan");
  list_copy_plan = list_in(plan_box, "list_copy_plan");
  auto* result_box = named(new QGroupBox("複製結果", this), "grp_copy_result");
  list_copy_result = list_in(result_box, "list_copy_result");
  bar_copy = named(new QProgressBar(this), "bar_copy");
  bar_copy->setRange(0, 1);
  bar_copy->setValue(0);

  btn_copy_preview = new ColorButton("btn_copy_preview", "預覽&P", this);
  btn_copy_start = new ColorButton("btn_copy_start", "開始複製&S", this);
  btn_copy_cancel = new ColorButton("btn_copy_cancel", "取消複製&C", this);
  btn_copy_close = new ColorButton("btn_copy_close", "關閉&X", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_copy_preview);
  buttons->addWidget(btn_copy_start);
  buttons->addWidget(btn_copy_cancel);
  buttons->addStretch(1);
  buttons->addWidget(btn_copy_close);

  auto* page = new QVBoxLayout(this);
  page->addLayout(form);
  page->addWidget(plan_box, 1);
  page->addWidget(bar_copy);
  page->addWidget(result_box, 1);
  page->addLayout(buttons);

  // Preview and start reach the store, which reports a failure by throwing; an exception must not
  // leave a slot, so guarded() turns it into an error box.
  connect(btn_copy_preview, &QPushButton::clicked, this,
          guarded(dialogs_, [this] { btn_copy_previewClick(); }));
  connect(btn_copy_start, &QPushButton::clicked, this,
          guarded(dialogs_, [this] { btn_copy_startClick(); }));
  connect(btn_copy_cancel, &QPushButton::clicked, this, [this] { btn_copy_cancelClick(); });
  connect(btn_copy_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmb_copy_from, &QComboBox::currentTextChanged, this, [this] { plan_outdated(); });
  connect(e_copy_to, &QLineEdit::textChanged, this, [this] { plan_outdated(); });
  connect(cmb_copy_scope, &QComboBox::currentIndexChanged, this, [this] { plan_outdated(); });

  // The latest year holding rules below the planning year is the usual source.
  const QStringList years = store_.source_years();
  cmb_copy_from->addItems(years);
  // The years come newest first. With 114, 113, 112 and a planning year of 113, `at` stops at 2
  // and proposes 112 to 113. It stops at the oldest year when none is earlier, and at the newest
  // when no planning year is set.
  qsizetype at = 0;
  while (at + 1 < years.size() && session.plan_year > 0 && years[at].toInt() >= session.plan_year)
    ++at;
  if (!years.isEmpty()) {
    cmb_copy_from->setCurrentIndex(static_cast<int>(at));
    e_copy_to->setText(QString::number(years[at].toInt() + 1));
  }
  set_running(false);
}

void YearCopyDialog::plan_outdated() {
  // The controls are disabled during a copy, but a change made to them by code must not drop the
  // plan either.
  if (running_) return;
  plan_.reset();
  btn_copy_start->setEnabled(false);
}

void YearCopyDialog::set_running(bool running) {
  running_ = running;
  for (QWidget* w : {static_cast<QWidget*>(cmb_copy_from), static_cast<QWidget*>(e_copy_to),
                     static_cast<QWidget*>(cmb_copy_scope), static_cast<QWidget*>(btn_copy_preview),
                     static_cast<QWidget*>(btn_copy_close)})
    w->setEnabled(!running);
  // Needs both a plan and something in it to copy, so plan_ has to be set or dropped before this
  // is called.
  btn_copy_start->setEnabled(!running && plan_ && plan_->copy_count() > 0);
  btn_copy_cancel->setEnabled(running);
}

void YearCopyDialog::btn_copy_previewClick() {
  const QString from = cmb_copy_from->currentText().trimmed();
  const QString to = e_copy_to->text().trimmed();
  if (const QString problem = YearCopyStore::year_problem(from, to); !problem.isEmpty()) {
    dialogs_.message(problem);
    return;
  }
  // Dropped before the store is asked: if plan() throws, no older plan is left to be started.
  plan_.reset();
  list_copy_plan->clear();
  const QString years = from + "→" + to;
  // The scope chosen belongs to the earlier pair of years, so after a change of years it is
  // ignored and the plan covers every scope. A second preview of the same years respects the
  // choice.
  if (years != scopes_of_) {
    // New years: every scope of the source year, which also fills the chooser.
    YearCopyPlan all = store_.plan(from, to);
    // Clearing and refilling change the current index, and each change would otherwise run
    // plan_outdated().
    QSignalBlocker quiet(cmb_copy_scope);
    cmb_copy_scope->clear();
    cmb_copy_scope->addItem("全部範圍", QString());
    for (const YearCopyScope& s : all.scopes) cmb_copy_scope->addItem(s.label(), s.from_code);
    scopes_of_ = years;
    plan_ = std::move(all);
  } else {
    plan_ = store_.plan(from, to, cmb_copy_scope->currentData().toString());
  }
  list_copy_plan->addItems(plan_->lines());
  if (plan_->scopes.isEmpty()) list_copy_plan->addItem(from + "年度沒有可複製的課規");
  // A range of 0 to 0 would make the bar show a busy animation, so an empty plan still gets 1.
  bar_copy->setRange(0, std::max(1, plan_->copy_count()));
  bar_copy->setValue(0);
  set_running(false);
}

void YearCopyDialog::btn_copy_startClick() {
  if (!plan_ || plan_->copy_count() == 0) return;
  // The run works on its own copy, so nothing done to plan_ while events are handled can change
  // it.
  const YearCopyPlan plan = *plan_;
  list_copy_result->clear();
  cancel_ = false;
  set_running(true);
  YearCopyResult result;
  try {
    result = store_.copy(plan, [this](int done, int total) {
      bar_copy->setValue(done);
      emit scope_started(done, total);
      // Let the window paint and the cancel button be pressed between scopes.
      QCoreApplication::processEvents();
      return !cancel_;
    });
  } catch (...) {
    // Some scopes may have been tried already, so a new preview is asked for; the exception goes
    // on to guarded(), which shows it.
    plan_.reset();
    set_running(false);
    throw;
  }
  // The callback reports the scopes finished before the current one, 0, 1, 2 for three scopes, so
  // the last step is made here.
  bar_copy->setValue(plan.copy_count());
  list_copy_result->addItems(result.lines());
  // The copied scopes now hold rules: a new preview is needed before copying again.
  plan_.reset();
  set_running(false);
  const bool cancelled = std::any_of(
      result.outcomes.begin(), result.outcomes.end(),
      [](const YearCopyOutcome& o) { return o.status == YearCopyOutcome::Status::cancelled; });
  // A failure outranks a cancel when both happened; the result list shows both.
  if (result.any_failed())
    dialogs_.warning("部分範圍複製失敗，已復原該範圍，請查看複製結果!!");
  else if (cancelled)
    dialogs_.information("已取消複製，其餘範圍未複製!!");
  else
    dialogs_.information("複製完成!!");
}

void YearCopyDialog::btn_copy_cancelClick() {
  // Takes effect at the next callback; the scope being copied is finished first.
  if (running_) cancel_ = true;
}

// Escape and the window's close button end here as well as the 關閉 button.
void YearCopyDialog::reject() {
  // Closing while copying stops after the running scope; the window stays
  // until the copy has ended.
  if (running_) {
    cancel_ = true;
    return;
  }
  QDialog::reject();
}
