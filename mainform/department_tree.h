#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "mainform/tnodedata.h"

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
  // Any click inside the tree, with the node selected at that moment.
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

  Tf_mirado& w_;
};
