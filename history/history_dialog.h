#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "history/history_store.h"
#include "ui/screen_context.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class ColorButton;

// "異動紀錄": who changed what and when, newest first. One row per changed
// field (time, account, action, item, scope, field, old value, new value);
// an added or deleted row is one row with all its values (a deleted row's
// last ones). A date range narrows the list.
//
// Each opener loads the list and opens the dialog over `parent` (window
// modal, deleted when closed) and returns it; nullptr when there is nothing
// to show it for (a message says why) or the read failed (an error box).
class HistoryDialog : public QDialog {
  Q_OBJECT
 public:
  // A subject line of a program (the line, its prerequisites, its subject).
  static HistoryDialog* open_line(const ScreenContext& ctx, QWidget* parent,
                                  const QString& program_id, const QString& subject_sysno,
                                  const QString& subject_name);
  // A program with the other departments' uses of it.
  static HistoryDialog* open_program(const ScreenContext& ctx, QWidget* parent,
                                     const QString& program_id, const QString& program_name);
  // The rule header of the session's working scope.
  static HistoryDialog* open_header(const ScreenContext& ctx, QWidget* parent);
  // A choose-M-of-N group and its members.
  static HistoryDialog* open_group(const ScreenContext& ctx, QWidget* parent,
                                   const QString& subject_selmas_id);
  // The office only: a whole scope of a year, or (empty code) the whole year.
  static HistoryDialog* open_scope(const ScreenContext& ctx, QWidget* parent,
                                   const QString& rule_year, const QString& depyr_code = {});

  QLabel* lbl_history_subject;
  QLineEdit* e_history_since;  // yyyy-mm-dd, empty: from the first change
  QLineEdit* e_history_until;  // yyyy-mm-dd, empty: up to now
  ColorButton* btn_history_query;
  QTableWidget* adg_history;
  QLabel* lbl_history_count;
  ColorButton* btn_history_close;

  // Reads the list again with the dates in the boxes.
  void btn_history_queryClick();

 private:
  using Reader = std::function<HistoryList(HistoryStore&, const HistoryRange&)>;
  HistoryDialog(const ScreenContext& ctx, const QString& subject, Reader reader, QWidget* parent);
  static HistoryDialog* open_with(const ScreenContext& ctx, QWidget* parent, const QString& subject,
                                  Reader reader);
  void show_list(const HistoryList& list);

  ScreenContext ctx_;
  HistoryStore store_;
  Reader reader_;
};
