/*
 * Shows and saves a scope's rule header: two credit figures, their total and a memo. Leaving a
 * credit edit recomputes the total, and the save button checks everything before it writes.
 * Unsaved edits are found by comparing the page with shown_credits_ and shown_memo_, so these must
 * be renewed after each load and save. loaded_memo_ keeps the memo as stored, because the text
 * editor holds line breaks in another form.
 */
#include "programs/rule_header_screen.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <optional>

#include "datamodule/params.h"
#include "datamodule/session_state.h"
#include "history/history_dialog.h"
#include "datamodule/value_limits.h"
#include "ui/color_button.h"
#include "ui/dialogs.h"
#include "ui/editor_colors.h"
#include "ui/guarded.h"
#include "ui/named.h"

namespace {
QLineEdit* credit_edit(const QString& name, QWidget* parent) {
  auto* e = named(new QLineEdit("0", parent), name);
  e->setMaximumWidth(80);
  return e;
}
}  // namespace

RuleHeaderScreen::RuleHeaderScreen(ScreenContext ctx, QWidget* page)
    : QObject(page), ctx_(ctx), store_(ctx.dm) {
  auto* layout = new QVBoxLayout(page);
  Panel4 = new QFrame(page);
  Panel4->setObjectName("Panel4");
  auto* row = new QHBoxLayout(Panel4);
  Label5 = named(new QLabel("專業必修", Panel4), "Label5");
  e_ep_must_credit = credit_edit("e_ep_must_credit", Panel4);
  Label8 = named(new QLabel("學分", Panel4), "Label8");
  Label6 = named(new QLabel("專業選修", Panel4), "Label6");
  e_ep_sele_credit = credit_edit("e_ep_sele_credit", Panel4);
  Label7 = named(new QLabel("學分", Panel4), "Label7");
  Label16 = named(new QLabel("最低畢業學分數", Panel4), "Label16");
  e_graduate_credit = credit_edit("e_graduate_credit", Panel4);
  // Always the sum of the two above: shown in the read-only colours rather
  // than the pale grey of a disabled field, which is hard to read.
  editor_colors::apply(e_graduate_credit, false);
  e_graduate_credit->setEnabled(false);
  Label18 = named(new QLabel("學分", Panel4), "Label18");
  ColorButton17 = new ColorButton("ColorButton17", "儲存&S", Panel4);
  // The list type is spelled out because labels, edits and buttons are different pointer types,
  // from which no common one is deduced.
  for (QWidget* w :
       std::initializer_list<QWidget*>{Label5, e_ep_must_credit, Label8, Label6, e_ep_sele_credit,
                                       Label7, Label16, e_graduate_credit, Label18, ColorButton17})
    row->addWidget(w);
  btn_history = new ColorButton("btn_history", "異動紀錄", Panel4);
  row->addWidget(btn_history);
  row->addStretch();
  layout->addWidget(Panel4);

  e_rule_memo = new QPlainTextEdit(page);
  e_rule_memo->setObjectName("e_rule_memo");
  e_rule_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(e_rule_memo, 1);

  QWidget::setTabOrder(ColorButton17, e_ep_must_credit);
  QWidget::setTabOrder(e_ep_must_credit, e_ep_sele_credit);
  QWidget::setTabOrder(e_ep_sele_credit, e_graduate_credit);
  QWidget::setTabOrder(e_graduate_credit, e_rule_memo);

  e_ep_must_credit->installEventFilter(this);
  e_ep_sele_credit->installEventFilter(this);
  connect(ColorButton17, &QPushButton::clicked, this,
          guarded(ctx_.dialogs, [this] { ColorButton17Click(); }));
  connect(btn_history, &QPushButton::clicked, this,
          guarded(ctx_.dialogs, [this] { btn_historyClick(); }));
  remember_credits();  // the empty page is nobody's edit
}

// Watches the two credit edits. It returns false to let the edit handle the event as usual, and
// true only for Enter, which is replaced by Tab.
bool RuleHeaderScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched != e_ep_must_credit && watched != e_ep_sele_credit) return false;
  if (event->type() == QEvent::FocusOut) {
    // Only a move to another control counts as leaving, not the window
    // losing the focus (to a message box, say).
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      guarded(ctx_.dialogs, [this, watched] {
        if (watched == e_ep_must_credit)
          e_ep_must_creditExit();
        else
          e_ep_sele_creditExit();
      })();
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Tab moves the focus on, and that FocusOut in turn recomputes the total. sendEvent delivers
      // before it returns, so the event may live on the stack.
      QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      QCoreApplication::sendEvent(watched, &tab);
      return true;
    }
  }
  return false;
}

// Both texts are tested before either is used; if one is not a number, the old total stays.
void RuleHeaderScreen::update_graduate_credit() {
  for (QLineEdit* edit : {e_ep_must_credit, e_ep_sele_credit}) {
    if (!number_from_text(edit->text())) {
      ctx_.dialogs.error("『" + edit->text() + "』不是有效的數字，無法計算最低畢業學分數!!");
      return;
    }
  }
  const double total =
      *number_from_text(e_ep_must_credit->text()) + *number_from_text(e_ep_sele_credit->text());
  // Fifteen digits hide the rounding of binary fractions and add no trailing zeros: 0.1 + 0.2
  // shows 0.3, and 20.5 + 10 shows 30.5.
  e_graduate_credit->setText(QString::number(total, 'g', 15));
}

// shown_memo_ is read back from the document and not copied from the memo: the document turns line
// breaks into its own separators, so a memo of two lines would otherwise look edited at once.
void RuleHeaderScreen::set_memo(const QString& memo) {
  loaded_memo_ = memo;
  e_rule_memo->setPlainText(memo);
  shown_memo_ = e_rule_memo->document()->toRawText();
}

// An untouched memo is returned exactly as loaded, even with mixed line breaks. An edited one is
// rebuilt with one kind: "a\r\nb" with c typed at its end becomes "a\r\nbc".
QString RuleHeaderScreen::memo_text() const {
  const QString raw = e_rule_memo->document()->toRawText();
  if (raw == shown_memo_) return loaded_memo_;
  // The editor keeps paragraphs apart with U+2029 and Shift+Enter puts U+2028
  // inside one; both are line breaks to the user, so store the kind the memo
  // was read with.
  const QString line_break = loaded_memo_.contains("\r\n") ? QString("\r\n") : QString("\n");
  QString text = raw;
  text.replace(QChar::ParagraphSeparator, line_break);
  text.replace(QChar::LineSeparator, line_break);
  return text;
}

// Also renews what the page is compared with, so the zeros and the empty memo do not count as an
// edit.
void RuleHeaderScreen::reset_rule_header() {
  e_ep_must_credit->setText("0");
  e_ep_sele_credit->setText("0");
  e_graduate_credit->setText("0");
  set_memo(QString());
  remember_credits();
}

// The order is must, elective, total; discard_edit reads the values back by these positions.
void RuleHeaderScreen::remember_credits() {
  shown_credits_ = {e_ep_must_credit->text(), e_ep_sele_credit->text(), e_graduate_credit->text()};
}

// Compares texts, not numbers: changing "3" to "3.0" counts as an edit.
bool RuleHeaderScreen::has_unsaved_edit() const {
  return QStringList{e_ep_must_credit->text(), e_ep_sele_credit->text(),
                     e_graduate_credit->text()} != shown_credits_ ||
         e_rule_memo->document()->toRawText() != shown_memo_;
}

// The total is recomputed only when both credits are numbers. Otherwise update_graduate_credit
// would show its error and ColorButton17Click would then refuse the same field with a second
// message.
bool RuleHeaderScreen::save_edit() {
  // The focus may still be in a credit edit: the total follows it first, as
  // leaving the edit for the button would have made it.
  if (number_from_text(e_ep_must_credit->text()) && number_from_text(e_ep_sele_credit->text()))
    update_graduate_credit();
  ColorButton17Click();
  // A refused save leaves the remembered values alone, so the page still differs from them and the
  // result is false.
  return !has_unsaved_edit();
}

void RuleHeaderScreen::discard_edit() {
  e_ep_must_credit->setText(shown_credits_.value(0));
  e_ep_sele_credit->setText(shown_credits_.value(1));
  e_graduate_credit->setText(shown_credits_.value(2));
  set_memo(loaded_memo_);
}

std::optional<RuleHeader> RuleHeaderScreen::load_rule_header() {
  return store_.find(ctx_.session.scope());
}

// Resetting first means that a scope without a header, or a read that throws, leaves zeros and an
// empty memo and not the figures of the scope shown before.
void RuleHeaderScreen::show_rule_header() {
  reset_rule_header();
  const std::optional<RuleHeader> header = load_rule_header();
  if (!header) return;
  e_ep_must_credit->setText(header->ep_must_credit);
  e_ep_sele_credit->setText(header->ep_sele_credit);
  e_graduate_credit->setText(header->graduate_credit);
  set_memo(header->rule_memo);
  remember_credits();
}

// Every check comes before the save, and the first failure ends the method with nothing written
// and the edit still open.
void RuleHeaderScreen::ColorButton17Click() {
  Dialogs& dialogs = ctx_.dialogs;
  const struct {
    QLineEdit* edit;
    const char* name;
  } credits[] = {{e_ep_must_credit, "專業必修學分"},
                 {e_ep_sele_credit, "專業選修學分"},
                 {e_graduate_credit, "最低畢業學分"}};
  // Empty fields are looked for in a pass of their own. With "x" in the first field and nothing in
  // the second, the user first hears of the empty one.
  for (const auto& c : credits) {
    if (c.edit->text().isEmpty()) {
      dialogs.message(QString("請填寫『%1』!!").arg(c.name));
      return;
    }
  }
  // Filled in the order of credits above, which is also the order in which the store receives
  // them: must, elective, total.
  double numbers[3];
  for (int i = 0; i < 3; ++i) {
    const std::optional<double> n = number_from_text(credits[i].edit->text());
    if (!n) {
      dialogs.message(QString("『%1』必須是數字，請確認!!").arg(credits[i].name));
      return;
    }
    numbers[i] = *n;
    if (!value_limits::credit_in_range(*n, value_limits::rule_credit_max)) {
      dialogs.message(value_limits::credit_refusal(credits[i].name, value_limits::rule_credit_max));
      return;
    }
  }
  const QString memo_refusal =
      value_limits::too_long("課規備註", e_rule_memo->toPlainText(), value_limits::rule_memo);
  if (!memo_refusal.isEmpty()) {
    dialogs.message(memo_refusal);
    return;
  }

  // Taken before the save but kept as loaded_memo_ only after it. If the save throws, the page
  // still counts as edited and discard_edit can bring back the stored memo.
  const QString memo = memo_text();
  const RuleHeaderStore::Saved saved =
      store_.save(ctx_.session.scope(), {numbers[0], numbers[1], numbers[2]}, memo);
  // What is stored now is where the next edit begins.
  loaded_memo_ = memo;
  shown_memo_ = e_rule_memo->document()->toRawText();
  remember_credits();
  dialogs.information(saved == RuleHeaderStore::Saved::updated ? "修改成功" : "新增成功!!");
  emit rule_changed();
}

// Gives the visible text with "\n" between lines, whereas memo_text gives the form to be stored.
QString RuleHeaderScreen::shown_memo() const {
  return e_rule_memo->toPlainText();
}

void RuleHeaderScreen::btn_historyClick() {
  HistoryDialog::open_header(ctx_, Panel4->window());
}
