#pragma once

#include <QDialog>
#include <QList>

#include "checks/where_used_store.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class ColorButton;
class DataModule;
class Dialogs;

// "使用情形" of a subject: every year, department, program, line,
// prerequisite row and group that names it, so the office sees what a change
// to the subject would touch before making it.
class WhereUsedDialog : public QDialog {
  Q_OBJECT
 public:
  WhereUsedDialog(DataModule& dm, Dialogs& dialogs, QWidget* parent = nullptr);

  // Lists the uses of the subject (two statements); false, with a message,
  // when the subject is no longer stored.
  bool load(const QString& subject_sysno);
  const QList<WhereUse>& uses() const { return uses_; }

 signals:
  // A use was activated (double-click or Enter): the scope and the row it names.
  void open_requested(const Scope& scope, const CheckTarget& target);

 private:
  WhereUsedStore store_;
  Dialogs& dialogs_;
  QList<WhereUse> uses_;

  QLabel* lbl_where_used_subject;
  QTreeWidget* list_where_used;
  ColorButton* btn_where_used_close;
};
