#pragma once

#include <QPersistentModelIndex>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "scope/tnodedata.h"
#include "ui/screen_context.h"

class QKeyEvent;

// A department chosen in the tree: its scope within the year and the captions
// of the scope panel.
struct ChosenDepartment {
  QString dep_id;
  QString depyr_code;
  QString college;
  QString department;
  QString class_text;  // the unit's own name
};

// The department tree of the side panel ("tr"): the year query builds the
// units of a year that the user may maintain; a click on a unit announces it,
// and a department with its scope and captions.
class DepartmentTree : public QTreeWidget {
  Q_OBJECT
 public:
  DepartmentTree(ScreenContext ctx, QWidget* parent);

  // The year query of "年度查詢": the units of that year, as far as the user
  // may see them; a message when there are none.
  void load_year(const QString& rule_year);
  // Any click inside the tree, with the node selected at that moment; also
  // Enter or Space on a node, and moving onto one with the arrow keys.
  void trClick();
  // Asked before a click leaves the scope shown; false keeps it (and its node).
  void set_leave_check(std::function<bool()> check) { leave_check_ = std::move(check); }

  // The first node in the tree's flat order whose unit is `parent_id`; nodes
  // without data are skipped.
  static QTreeWidgetItem* find_parent(QTreeWidget* tree, int parent_id);
  // Removes every node, its data with it.
  static void clear_nodes(QTreeWidget* tree);
  static std::optional<Tnodedata> node_data(const QTreeWidgetItem* node);

 signals:
  // Every click, before anything of the clicked node is read: the old scope goes.
  void click_started();
  // The click chose a unit that is no department: there is no scope to show.
  void other_unit_chosen();
  // The click chose a department. Receivers run before the click ends, and an
  // error they raise ends it.
  void department_chosen(const ChosenDepartment& chosen);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Captions {
    QString college;
    QString department;
  };
  Captions unit_captions(const QTreeWidgetItem* node, const Tnodedata& unit);
  // Enter and Space click the node at hand; a move by the arrow keys (or
  // Home, End, the page keys) clicks the node reached once the keys rest.
  bool tree_key(QKeyEvent* event);
  // A click or a key that clicks at once: a move by the keys before it is done with.
  void drop_key_move();

  ScreenContext ctx_;
  std::function<bool()> leave_check_;
  // The node of the scope shown, selected again when a click is called back.
  QPersistentModelIndex shown_node_;
  QTimer key_move_;
  quint64 clicks_ = 0;
};
