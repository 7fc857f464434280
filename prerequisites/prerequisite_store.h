#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "datamodule/scope.h"

class DataModule;

// The prerequisite ("*") and background ("#") subjects of one subject line:
// the text shown for the line and the entries of the two editor lists.
struct PreNames {
  QString text;            // e.g. "*A/*B/#C"
  QStringList pre;         // entries of "*" rows: "[program]sysno:name"
  QStringList background;  // entries of every other row
};

// Reads the stored prerequisite rows of subject lines. A row stored for a
// program counts for every department or class that uses the same program in
// that year; rows whose required subject no longer exists are left out.
class PrerequisiteStore {
 public:
  explicit PrerequisiteStore(DataModule& dm) : dm_(dm) {}

  // One line of the scope's program, one statement.
  PreNames build_pre_name(const Scope& scope, const QString& program_id,
                          const QString& subject_sysno);
  // Every line of a program in one statement, by the line's subject system
  // number; each value equals what build_pre_name() gives for that line.
  QHash<QString, PreNames> build_program(const Scope& scope, const QString& program_id);

 private:
  DataModule& dm_;
};
