/*
 * Shows the findings for one scope in a two-column list and turns an activated row into a request
 * to open the data behind it. Both refresh() and clear() set the scope, the checked flag and the
 * findings, then hand over to show_findings(), which rebuilds the counts, rows, button and summary
 * from them and announces the counts. Row n of the list stands for findings_[n], and activated()
 * relies on that.
 */
#include "checks/rule_check_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"
#include "ui/named.h"
#include "ui/plain_header.h"

RuleCheckPanel::RuleCheckPanel(DataModule& dm, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), store_(dm), dialogs_(dialogs) {
  setObjectName("p_rule_check");
  lbl_check_summary = named(new QLabel(this), "lbl_check_summary");
  btn_check_refresh = new ColorButton("btn_check_refresh", "重新檢查&R", this);
  list_check_findings = named(new QTreeWidget(this), "list_check_findings");
  // Its column fits its texts without a bold face of the window font.
  list_check_findings->setHeader(new PlainHeader(Qt::Horizontal, list_check_findings));
  list_check_findings->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_check_findings->setColumnCount(2);
  list_check_findings->setHeaderLabels({"嚴重度", "說明"});
  list_check_findings->setRootIsDecorated(false);
  list_check_findings->setUniformRowHeights(true);
  list_check_findings->setWordWrap(false);
  list_check_findings->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  list_check_findings->header()->setStretchLastSection(true);
  list_check_findings->setToolTip("按兩下或按 Enter 開啟要修正的資料");

  auto* top = new QHBoxLayout;
  top->addWidget(lbl_check_summary, 1);
  top->addWidget(btn_check_refresh);
  auto* page = new QVBoxLayout(this);
  page->addLayout(top);
  page->addWidget(list_check_findings, 1);

  // refresh() can raise DbError, so the click runs through guarded() with the dialogs. The button
  // passes scope_ itself, which makes the assignment inside refresh() a harmless self-assignment.
  connect(btn_check_refresh, &QPushButton::clicked, this, guarded(dialogs_, [this] {
            if (checked_) refresh(scope_);
          }));
  connect(list_check_findings, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { activated(item); });
  // Puts the widgets into the unchecked state. Its counts_changed comes before an owner can
  // connect, so an owner has to read the starting counts itself.
  clear();
}

void RuleCheckPanel::refresh(const Scope& scope) {
  // The result stays in a local until the check has succeeded; assigning members earlier would
  // leave scope and list out of step after an exception.
  QList<Finding> found = store_.check(scope);
  // Stable, so the order within each severity survives: warning A, error B, warning C, error D
  // becomes B, D, A, C.
  std::stable_partition(found.begin(), found.end(), [](const Finding& f) { return f.is_error(); });
  scope_ = scope;
  checked_ = true;
  findings_ = std::move(found);
  show_findings();
}

void RuleCheckPanel::clear() {
  scope_ = {};
  checked_ = false;
  findings_.clear();
  show_findings();
}

QString RuleCheckPanel::count_text() const {
  if (!checked_) return {};
  if (findings_.isEmpty()) return QStringLiteral("課規檢查：無問題");
  return QStringLiteral("課規檢查：錯誤 %1 項、警告 %2 項").arg(errors_).arg(warnings_);
}

void RuleCheckPanel::show_findings() {
  errors_ = error_count(findings_);
  warnings_ = warning_count(findings_);
  // Deletes the old items, so no item pointer may be kept across a rebuild.
  list_check_findings->clear();
  QList<QTreeWidgetItem*> items;
  const QIcon error_icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
  const QIcon warning_icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  for (const Finding& f : findings_) {
    auto* item = new QTreeWidgetItem({severity_text(f.severity), f.message});
    item->setIcon(0, f.is_error() ? error_icon : warning_icon);
    item->setToolTip(1, f.message);
    items << item;
  }
  list_check_findings->addTopLevelItems(items);
  btn_check_refresh->setEnabled(checked_);
  lbl_check_summary->setText(
      !checked_             ? QStringLiteral("尚未選擇系所")
      : findings_.isEmpty() ? QStringLiteral("未發現問題")
                            : QStringLiteral("錯誤 %1 項、警告 %2 項").arg(errors_).arg(warnings_));
  emit counts_changed(errors_, warnings_);
}

void RuleCheckPanel::activated(QTreeWidgetItem* item) {
  const int row = list_check_findings->indexOfTopLevelItem(item);
  // The index is -1 for an item that is not a top-level row; such an activation is ignored.
  if (row >= 0 && row < findings_.size()) emit open_requested(findings_.at(row).target);
}
