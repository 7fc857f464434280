/*
 * Shows the uses of one subject as a flat table and lets the caller open the place behind a row.
 * load() asks the store for the subject, then for its uses, and adds one tree item per use in the
 * same order. uses_ and the tree therefore run in parallel: activating an item turns its index
 * into the WhereUse whose scope and target go out with open_requested.
 */
#include "checks/where_used_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "datamodule/dataset.h"
#include "datamodule/trim_spaces.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/named.h"

WhereUsedDialog::WhereUsedDialog(DataModule& dm, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), store_(dm), dialogs_(dialogs) {
  setObjectName("f_where_used");
  setWindowTitle("使用情形");
  resize(900, 480);
  lbl_where_used_subject = named(new QLabel(this), "lbl_where_used_subject");
  lbl_where_used_subject->setWordWrap(true);
  list_where_used = named(new QTreeWidget(this), "list_where_used");
  list_where_used->setHeaderLabels({"學年度", "系所", "學制班別", "學程", "用途", "說明"});
  list_where_used->setRootIsDecorated(false);
  list_where_used->setUniformRowHeights(true);
  list_where_used->header()->setStretchLastSection(true);
  btn_where_used_close = new ColorButton("btn_where_used_close", "關閉&C", this);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn_where_used_close);
  auto* page = new QVBoxLayout(this);
  page->addWidget(lbl_where_used_subject);
  page->addWidget(list_where_used, 1);
  page->addLayout(buttons);

  connect(btn_where_used_close, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_where_used, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    // The row number is the sole link to uses_, so sorting the tree would open the wrong place
    // unless the items carried their own index.
    const int row = list_where_used->indexOfTopLevelItem(item);
    if (row >= 0 && row < uses_.size())
      emit open_requested(uses_.at(row).scope, uses_.at(row).target);
  });
}

bool WhereUsedDialog::load(const QString& subject_sysno) {
  // Cleared before the lookup, so a subject that is not found leaves an empty list, not the uses
  // of the previous one.
  uses_.clear();
  list_where_used->clear();
  const std::optional<WhereUsedSubject> subject = store_.subject(subject_sysno);
  if (!subject) {
    lbl_where_used_subject->clear();
    dialogs_.message(QStringLiteral("找不到系統碼 %1 的科目，可能已被刪除!!").arg(subject_sysno));
    return false;
  }
  uses_ = store_.uses(subject_sysno);
  QList<QTreeWidgetItem*> items;
  for (const WhereUse& u : uses_) {
    const QString program = u.program_name.isEmpty() ? u.program_id : u.program_name;
    items << new QTreeWidgetItem(
        {u.scope.rule_year, u.department, u.scope.depyr_code, program, u.kind_text, u.detail});
  }
  list_where_used->addTopLevelItems(items);
  // The last column is left out because it stretches to fill the remaining width.
  for (int col = 0; col < list_where_used->columnCount() - 1; ++col)
    list_where_used->resizeColumnToContents(col);
  const QString code = trim_spaces(subject->subject_id);
  // Each arg() works on its own literal before the pieces are joined, so a percent marker inside a
  // name or code is not replaced.
  QString name = QStringLiteral("「%1」（").arg(subject->subject_name);
  if (!code.isEmpty()) name += code + QStringLiteral("，");
  name += QStringLiteral("%1 學分，%2 學年度，系統碼 %3）")
              .arg(number_text(subject->credit), subject->rule_year, subject->subject_sysno);
  lbl_where_used_subject->setText(uses_.isEmpty()
                                      ? name + QStringLiteral("目前沒有任何學程使用")
                                      : name + QStringLiteral("共有 %1 處使用").arg(uses_.size()));
  return true;
}
