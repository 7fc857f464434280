#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "programs/rule_header_store.h"
#include "ui/scope_screen.h"
#include "ui/screen_context.h"

class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class ColorButton;

// The rule header (credit totals and memo) on the page "基本資料維護".
class RuleHeaderScreen : public QObject, public ScopeScreen {
  Q_OBJECT
 public:
  RuleHeaderScreen(ScreenContext ctx, QWidget* page);

  void reset_for_scope() override { reset_rule_header(); }
  void load_scope() { show_rule_header(); }
  void sign_out() override { reset_rule_header(); }
  // The page has no modes: what the user typed over the header as last read
  // or saved is its unsaved edit.
  bool has_unsaved_edit() const override;
  bool save_edit() override;
  void discard_edit() override;

  void reset_rule_header();
  // The scope's header row; empty when the scope has none.
  std::optional<RuleHeader> load_rule_header();
  void show_rule_header();
  // The memo as the editor shows it, saved or not.
  QString shown_memo() const;

  // Handlers.
  void e_ep_must_creditExit() { update_graduate_credit(); }
  void e_ep_sele_creditExit() { update_graduate_credit(); }
  void ColorButton17Click();
  // "異動紀錄" of the working scope's header.
  void btn_historyClick();

 signals:
  // A write of the scope's rules was committed.
  void rule_changed();

 protected:
  // Leaving a credit edit recomputes the total; Enter in it moves on like Tab.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Controls.
  QFrame* Panel4;
  QLabel* Label5;
  QLineEdit* e_ep_must_credit;
  QLabel* Label8;
  QLabel* Label6;
  QLineEdit* e_ep_sele_credit;
  QLabel* Label7;
  QLabel* Label16;
  QLineEdit* e_graduate_credit;
  QLabel* Label18;
  ColorButton* ColorButton17;
  ColorButton* btn_history;
  QPlainTextEdit* e_rule_memo;

  void update_graduate_credit();
  void set_memo(const QString& memo);
  QString memo_text() const;
  // The credits as last read or saved; the memo's are loaded_memo_ and shown_memo_.
  void remember_credits();

  ScreenContext ctx_;
  RuleHeaderStore store_;
  // The memo as stored and as the editor first showed it: an untouched memo is
  // written back exactly as it was read.
  QString loaded_memo_;
  QString shown_memo_;
  QStringList shown_credits_;
};
