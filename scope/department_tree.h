#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "scope/tnodedata.h"

class QKeyEvent;
class QTreeWidget;
class QTreeWidgetItem;
class Tf_mirado;

// The department tree of the side panel: the year query builds the units of a
// year that the user may maintain; a click on a department makes it the working
// scope and announces it (department_chosen), which the window answers with the fetch.
class DepartmentTree : public QObject {
  Q_OBJECT
 public:
  explicit DepartmentTree(Tf_mirado& w);

  // "年度查詢".
  void btn_supperClick();
  // Any click inside the tree, with the node selected at that moment; also
  // Enter or Space on a node, and moving onto one with the arrow keys.
  void trClick();

  // The first node in the tree's flat order whose unit is `parent_id`; nodes
  // without data are skipped.
  static QTreeWidgetItem* find_parent(QTreeWidget* tree, int parent_id);
  // Removes every node, its data with it.
  static void clear_nodes(QTreeWidget* tree);
  static std::optional<Tnodedata> node_data(const QTreeWidgetItem* node);

 signals:
  // A click made a department the working scope: its scope and captions are
  // set, the status line not yet. Receivers run before the click goes on, and
  // an error they raise ends the click.
  void department_chosen();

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

  Tf_mirado& w_;
  QTimer key_move_;
  quint64 clicks_ = 0;
};
