#pragma once

#include <QObject>

class Tf_mirado;

// The one place where the sign-in flows reach into the screens: each step of
// the tree click, the fetch and the logout calls the screens' resets and
// loaders here, in the order those flows fix. A screen joins a flow by adding
// its call to the step it belongs to.
class ScreenHooks : public QObject {
  Q_OBJECT
 public:
  explicit ScreenHooks(Tf_mirado& w);

  // Tree click, before the new scope is read: empty every screen of the old one.
  void reset_for_tree_click();
  // Fetch: the programs of the scope and the newest of them in the editor.
  void load_programs();
  // Fetch: the rule header of the scope.
  void show_rule_header();
  // Fetch, whatever the rights: the choose-M-of-N groups (btn_getsele).
  void fetch_groups();
  // Logout: the editors back to empty.
  void reset_for_logout();

 private:
  Tf_mirado& w_;
};
