#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "scope/tnodedata.h"

class DataModule;

// The statements of the department tree: a year's units and the names above a unit.
class DepartmentTreeStore {
 public:
  explicit DepartmentTreeStore(DataModule& dm) : dm_(dm) {}

  // The units of a year that the tree shows, in the order the tree is built
  // from. With `assigned_to`, only the units assigned to that person as a
  // department user in that year. A year that is no number finds none.
  QList<Tnodedata> year_units(const QString& rule_year, std::optional<qint64> assigned_to);

  // The unit with this depyr_id and the one above it.
  struct Parent {
    QString parent_name;
    QString parent_type;
    QString grand_name;  // empty when the unit has no parent of its own
  };
  std::optional<Parent> parent_of(int parent_id);

 private:
  DataModule& dm_;
};
