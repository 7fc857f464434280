#pragma once

struct ScopeAccess;

// What the window tells a screen that follows the working scope, in the order
// the window fixes: a tree click empties every screen of the old scope, a fetch
// loads the new one with the user's access to it, a logout empties the editors.
class ScopeScreen {
 public:
  virtual void reset_for_scope() {}
  virtual void load_scope(const ScopeAccess& /*access*/) {}
  virtual void sign_out() {}

 protected:
  ~ScopeScreen() = default;
};
