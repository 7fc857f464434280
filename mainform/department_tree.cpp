#include "mainform/department_tree.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "datamodule/data_module.h"
#include "datamodule/params.h"
#include "mainform/main_window.h"
#include "mainform/scope_fetch.h"
#include "mainform/screen_hooks.h"
#include "schema/schema_names.h"
#include "ui/dialogs.h"
#include "ui/guarded.h"

namespace {
constexpr DatasetName q1 = DatasetName::q1;
constexpr DatasetName q_tmp = DatasetName::q_tmp;
constexpr int data_role = Qt::UserRole;

const QStringList tree_types{"X", "Y", "C", "D", "B"};
const QStringList tree_dep_codes{"EP__", "ETH_", "TH__", "TC__", "CBTH"};

bool is_college(const QString& d_type) {
  return d_type == "C" || d_type == "D";
}
bool is_department(const QString& d_type) {
  return d_type == "B" || d_type == "M" || d_type == "P";
}

void set_display_text(QComboBox* box, const QString& text) {
  box->clear();
  box->addItem(text);
}
}  // namespace

DepartmentTree::DepartmentTree(Tf_mirado& w) : QObject(&w), w_(w) {
  w_.tr_->viewport()->installEventFilter(this);
}

bool DepartmentTree::eventFilter(QObject* watched, QEvent* event) {
  // The view has moved the selection on the press already; an expand button
  // leaves it, so such a click fetches the selected node again.
  if (watched == w_.tr_->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    guarded(w_.dialogs, [this] { trClick(); })();
  return QObject::eventFilter(watched, event);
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

void DepartmentTree::btn_supperClick() {
  DataModule& dm = w_.dm;
  SessionState& session = w_.session;
  const QString previous_year = session.cur_rule_year;
  session.cur_rule_year = w_.e_rule_year->currentText();
  if (session.cur_rule_year != previous_year) {
    // The open screens hold the last fetch's scope, yet every save and the
    // report take this year now: nothing may be written or printed under a
    // year that was never fetched, nor outside a department user's rights.
    w_.set_tab_visible(w_.Tab_program, false);
    w_.set_tab_visible(w_.Tab_bs, false);
    w_.set_tab_visible(w_.Tab_prt, false);
  }
  const QVariant year = integer_param(session.cur_rule_year);

  QString sql =
      "SELECT d1.depyr_id AS depyr_id1, d1.dep_name AS dep_name1, d1.d_type, d1.dep_level, "
      "d1.aa_flag, d1.dorder, d1.parent, d.d_order, d1.depyr_code, d1.dep_code, d1.location "
      "FROM academic.tbZT_DEPYEAR d1 "
      "LEFT OUTER JOIN academic.tbZT_DEPYEAR_DTYPE d ON d.d_type = d1.d_type "
      "WHERE d1.year = ? AND d1.d_type IN (?, ?, ?, ?, ?) ";
  QVariantList params{year};
  for (const QString& t : tree_types) params << t;
  if (!session.is_admin()) {
    // Only the units assigned to this person as a department user in that year.
    sql +=
        "AND d1.depyr_code IN (SELECT pmd.DEPYR_CODE FROM veskcc_db.prog_role pr "
        "JOIN veskcc_db.prog_role_member prm ON prm.role_ident = pr.ident "
        "JOIN veskcc_db.prog_member_depyr pmd ON pmd.member_ident = prm.ident "
        "WHERE pr.ver_ident = 0 AND pr.role_name = ? AND prm.user_ident = ? "
        "AND pmd.year = ?) ";
    params << QString::fromUtf8(codes::role_department_user) << session.user_ident.toLongLong()
           << year;
  }
  // Missing levels, parents and orders sort first on either engine, so both
  // build the same tree.
  sql +=
      "AND d1.dep_code IN (?, ?, ?, ?, ?) ORDER BY d1.dep_level NULLS FIRST, "
      "d1.parent NULLS FIRST, d.d_order NULLS FIRST, d1.dorder NULLS FIRST";
  for (const QString& c : tree_dep_codes) params << c;
  dm.run_select(q1, sql, params);

  QTreeWidget* tree = w_.tr_;
  clear_nodes(tree);
  if (dm.record_count(q1) == 0) {
    w_.dialogs.message("無助理權限資料!!請洽課務組!!");
    return;
  }
  while (!dm.at_end(q1)) {
    Tnodedata unit;
    unit.depyr_id = static_cast<int>(dm.field_int(q1, "depyr_id1"));
    unit.parent = static_cast<int>(dm.field_int(q1, "parent"));
    unit.dep_level = static_cast<int>(dm.field_int(q1, "dep_level"));
    unit.d_type = dm.field_text(q1, "d_type");
    unit.depyr_code = dm.field_text(q1, "depyr_code");
    unit.dep_code = dm.field_text(q1, "dep_code");
    unit.dep_name = dm.field_text(q1, "dep_name1");

    auto* node = new QTreeWidgetItem(QStringList{unit.dep_name});
    if (tree->topLevelItemCount() == 0) {
      tree->addTopLevelItem(node);
    } else {
      // Colleges follow their earlier siblings; every other unit goes first.
      // A unit whose parent is not in the tree stands at the top level.
      QTreeWidgetItem* parent = find_parent(tree, unit.parent);
      const bool last = is_college(unit.d_type);
      if (parent)
        parent->insertChild(last ? parent->childCount() : 0, node);
      else
        tree->insertTopLevelItem(last ? tree->topLevelItemCount() : 0, node);
    }
    node->setData(0, data_role, QVariant::fromValue(unit));
    dm.next_row(q1);
  }
  tree->topLevelItem(0)->setExpanded(true);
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
    w_.dm.run_select(q_tmp,
                     "SELECT p.dep_name AS parent_name, p.d_type AS parent_type, "
                     "g.dep_name AS grand_name FROM academic.tbZT_DEPYEAR p "
                     "LEFT OUTER JOIN academic.tbZT_DEPYEAR g ON g.depyr_id = p.parent "
                     "WHERE p.depyr_id = ?",
                     {unit.parent});
    if (w_.dm.record_count(q_tmp) > 0) {
      if (!have_parent) {
        have_parent = true;
        parent_name = w_.dm.field_text(q_tmp, "parent_name");
        parent_type = w_.dm.field_text(q_tmp, "parent_type");
      }
      if (!have_grand) grand_name = w_.dm.field_text(q_tmp, "grand_name");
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
  SessionState& session = w_.session;
  w_.screen_hooks->reset_for_tree_click();

  const QList<QTreeWidgetItem*> selected = w_.tr_->selectedItems();
  const QTreeWidgetItem* node = selected.isEmpty() ? nullptr : selected.first();
  const std::optional<Tnodedata> unit = node_data(node);
  if (!unit) return;
  session.cur_depyr_code.clear();
  const QString class_text = unit->dep_name;
  if (!is_department(unit->d_type)) {
    w_.Page_bs->setVisible(false);
    return;
  }
  session.cur_dep_id = unit->dep_code;
  session.cur_depyr_code = unit->depyr_code;
  w_.Page_bs->setVisible(true);

  const Captions captions = unit_captions(node, *unit);
  set_display_text(w_.login_college, captions.college);
  set_display_text(w_.login_dep, captions.department);
  set_display_text(w_.login_class, class_text);

  w_.scope_fetch->btn_getClick();
  w_.set_status_text(1,
                     session.cur_dep_id + ":" + session.cur_depyr_code + ":" + session.user_cname);
}
