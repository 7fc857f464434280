#pragma once

#include <QMetaType>
#include <QString>

// One unit of the department tree, from one row of the year query. Travels
// with its node as the node's data and goes when the node goes.
struct Tnodedata {
  int depyr_id = 0;
  int parent = 0;  // depyr_id of the parent unit
  int dep_level = 0;
  QString d_type;
  QString depyr_code;
  QString dep_code;
  QString dep_name;  // also the node's caption
};

Q_DECLARE_METATYPE(Tnodedata)
