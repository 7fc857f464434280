#pragma once

#include <QString>
#include <QVariant>

#include "support/screen_fixture.h"

// A signed-in client on a fresh demo database of the backend under test, with
// the working scope set as a tree click sets it.
struct ProgramFixture : ScreenFixture {
  explicit ProgramFixture(const QString& depyr_code = "115EP01", const QString& year = "115",
                          const QString& dep_id = "EP__");

  // What the fetch runs for the program tab and the rule header, in its order.
  void fetch();
  // A program row of the working scope, written as the administrator.
  void add_program(qint64 program_id, int seq, const QString& name,
                   const QString& must_sele = "必");
  QVariant stored(const QString& sql, const QVariantList& params = {}) {
    return db.value(sql, params);
  }
};
