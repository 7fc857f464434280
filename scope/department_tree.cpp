#include "scope/department_tree.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "datamodule/session_state.h"
#include "scope/department_tree_store.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"

namespace {
constexpr int data_role = Qt::UserRole;
// How long the arrow keys must rest before the node they reached is fetched.
constexpr int key_rest_ms = 250;

bool is_college(const QString& d_type) {
  return d_type == "C" || d_type == "D";
}
bool is_department(const QString& d_type) {
  return d_type == "B" || d_type == "M" || d_type == "P";
}

}  // namespace

DepartmentTree::DepartmentTree(ScreenContext ctx, QWidget* parent)
    : QTreeWidget(parent), ctx_(ctx) {
  setObjectName("tr");
  setHeaderHidden(true);
  viewport()->installEventFilter(this);
  installEventFilter(this);
  // Holding an arrow key down passes many nodes: only the one it stops at is fetched.
  key_move_.setSingleShot(true);
  key_move_.setInterval(key_rest_ms);
  connect(&key_move_, &QTimer::timeout, this, guarded(ctx_.dialogs, [this] { trClick(); }));
}

bool DepartmentTree::eventFilter(QObject* watched, QEvent* event) {
  // The view has moved the selection on the press already; an expand button
  // leaves it, so such a click fetches the selected node again.
  if (watched == viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    drop_key_move();
    guarded(ctx_.dialogs, [this] { trClick(); })();
  }
  if (watched == this && event->type() == QEvent::KeyPress)
    return tree_key(static_cast<QKeyEvent*>(event));
  return QTreeWidget::eventFilter(watched, event);
}

bool DepartmentTree::tree_key(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (event->modifiers() & ~Qt::KeypadModifier) return false;
      drop_key_move();
      guarded(ctx_.dialogs, [this] { trClick(); })();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // The tree moves once this filter has passed the key on; look afterwards.
      const QPersistentModelIndex before = currentIndex();
      QTimer::singleShot(0, this, [this, before, clicks = clicks_] {
        if (clicks == clicks_ && currentIndex() != before) key_move_.start();
      });
      return false;
    }
    default:
      return false;
  }
}

void DepartmentTree::drop_key_move() {
  ++clicks_;  // also a move whose look is still queued
  key_move_.stop();
}

std::optional<Tnodedata> DepartmentTree::node_data(const QTreeWidgetItem* node) {
  if (!node) return std::nullopt;
  const QVariant data = node->data(0, data_role);
  if (!data.canConvert<Tnodedata>()) return std::nullopt;
  return data.value<Tnodedata>();
}

QTreeWidgetItem* DepartmentTree::find_parent(QTreeWidget* tree, int parent_id) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const std::optional<Tnodedata> unit = node_data(*it);
    if (unit && unit->depyr_id == parent_id) return *it;
  }
  return nullptr;
}

void DepartmentTree::clear_nodes(QTreeWidget* tree) {
  tree->clear();
}

void DepartmentTree::load_year(const QString& rule_year) {
  const SessionState& session = ctx_.session;
  // Anyone but the office sees only the units assigned to them in that year.
  const QList<Tnodedata> units = DepartmentTreeStore(ctx_.dm).year_units(
      rule_year,
      session.is_admin() ? std::nullopt : std::optional(session.user_ident.toLongLong()));

  clear_nodes(this);
  if (units.isEmpty()) {
    ctx_.dialogs.message("無助理權限資料!!請洽課務組!!");
    return;
  }
  // Built apart from the view and handed over at once; a unit's parent is
  // looked up by id, which finds what a search of the nodes built so far finds.
  QList<QTreeWidgetItem*> top_level;
  QHash<int, QTreeWidgetItem*> node_of;
  node_of.reserve(units.size());
  for (const Tnodedata& unit : units) {
    auto* node = new QTreeWidgetItem(QStringList{unit.dep_name});
    if (top_level.isEmpty()) {
      top_level << node;
    } else {
      // Colleges follow their earlier siblings; every other unit goes first.
      // A unit whose parent is not in the tree (yet) stands at the top level.
      QTreeWidgetItem* parent = node_of.value(unit.parent);
      const bool last = is_college(unit.d_type);
      if (parent)
        parent->insertChild(last ? parent->childCount() : 0, node);
      else
        top_level.insert(last ? top_level.size() : 0, node);
    }
    node->setData(0, data_role, QVariant::fromValue(unit));
    if (!node_of.contains(unit.depyr_id)) node_of.insert(unit.depyr_id, node);
  }
  addTopLevelItems(top_level);
  topLevelItem(0)->setExpanded(true);
}

DepartmentTree::Captions DepartmentTree::unit_captions(const QTreeWidgetItem* node,
                                                       const Tnodedata& unit) {
  QString parent_name, parent_type, grand_name;
  bool have_parent = false, have_grand = false;
  const QTreeWidgetItem* parent = node->parent();
  if (const std::optional<Tnodedata> p = node_data(parent)) {
    have_parent = true;
    parent_name = parent->text(0);
    parent_type = p->d_type;
    if (const QTreeWidgetItem* grand = parent->parent()) {
      have_grand = true;
      grand_name = grand->text(0);
    }
  }
  if (!have_parent || (!is_college(parent_type) && !have_grand)) {
    // The tree lacks the unit's parent (not assigned to this user, or of a unit
    // the tree does not show): take it from the year's units instead.
    if (const auto found = DepartmentTreeStore(ctx_.dm).parent_of(unit.parent)) {
      if (!have_parent) {
        have_parent = true;
        parent_name = found->parent_name;
        parent_type = found->parent_type;
      }
      if (!have_grand) grand_name = found->grand_name;
    }
  }
  Captions captions;
  if (have_parent && is_college(parent_type)) {
    captions.college = captions.department = parent_name;
  } else if (have_parent) {
    captions.college = grand_name;
    captions.department = parent_name;
  }
  // A unit without any parent still names its own department, so it can be fetched.
  if (captions.department.isEmpty()) captions.department = unit.dep_name;
  return captions;
}

void DepartmentTree::trClick() {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  const QTreeWidgetItem* node = selected.isEmpty() ? nullptr : selected.first();
  if (leave_check_ && !leave_check_()) {
    const QSignalBlocker blocker(selectionModel());
    selectionModel()->setCurrentIndex(shown_node_, QItemSelectionModel::ClearAndSelect);
    viewport()->update();
    return;
  }
  shown_node_ = indexFromItem(node);
  emit click_started();

  const std::optional<Tnodedata> unit = node_data(node);
  if (!unit) return;
  if (!is_department(unit->d_type)) {
    emit other_unit_chosen();
    return;
  }
  const Captions captions = unit_captions(node, *unit);
  emit department_chosen(ChosenDepartment{unit->dep_code, unit->depyr_code, captions.college,
                                          captions.department, unit->dep_name});
}
