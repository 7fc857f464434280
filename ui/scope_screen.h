#pragma once

class Dialogs;

// What the window tells a screen that follows the working scope, in the order
// the window fixes: a tree click empties every screen of the old scope, a
// logout empties the editors. (A fetch loads each screen by its own call, in
// the order the user's access to the scope asks for.)
class ScopeScreen {
 public:
  virtual void reset_for_scope() {}
  virtual void sign_out() {}
  // An addition or change in progress whose fields differ from where it began.
  virtual bool has_unsaved_edit() const { return false; }
  // Stores it as 確定 does; true when nothing is left unsaved afterwards (a
  // refused value keeps the edit open).
  virtual bool save_edit() { return true; }
  // Drops it as 取消 does.
  virtual void discard_edit() {}

 protected:
  ~ScopeScreen() = default;
};

// Before an action that would drop it: asks what to do with the screen's
// unsaved edit (存檔 / 不存檔 / 取消) and does it. True when the action may go on.
bool settle_unsaved_edit(Dialogs& dialogs, ScopeScreen& screen);
