#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "datamodule/scope.h"

class DataModule;

// One entry of the prerequisite editor's lists: a subject placed in a program.
// Lists compare entries by their text; the parts are kept so that storing and
// removing never have to take the text apart again.
struct PreEntry {
  QString program_name;
  QString subject_sysno;
  QString subject_name;

  // "[program]sysno:name"
  QString text() const { return "[" + program_name + "]" + subject_sysno + ":" + subject_name; }
  // Whether the text splits back into these parts at its first "]" and its
  // first ":", as the entry's reader takes it.
  bool splits_back() const { return !program_name.contains(']') && !program_name.contains(':'); }
};

// The prerequisite ("*") and background ("#") subjects of one subject line:
// the text shown for the line and the entries of the two editor lists.
struct PreNames {
  QString text;                // e.g. "*A/*B/#C"
  QList<PreEntry> pre;         // entries of "*" rows
  QList<PreEntry> background;  // entries of every other row
};

inline QString scope_line_key(const QString& program_id, const QString& subject_sysno) {
  return program_id + ':' + subject_sysno;
}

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
  // These lines of a program (by subject system number), one statement per
  // `block` of them; each value equals what build_pre_name() gives for that line.
  static constexpr int block = 64;
  QHash<QString, PreNames> build_lines(const Scope& scope, const QString& program_id,
                                       const QStringList& subject_sysnos);
  // Every line of the scope in one statement, by scope_line_key(program id,
  // subject system number); each value equals what build_pre_name() gives for that line.
  QHash<QString, PreNames> build_scope(const Scope& scope);

  // The subject lines of every program the scope's department owns (also once
  // more for every class using it) whose subject name matches `name_part`
  // inside "%" ("%" and "_" typed in it are wildcards); every line when it is
  // empty. Entries name the program the line is placed in.
  QList<PreEntry> search(const Scope& scope, const QString& name_part);
  // Deletes the entry of one line stored under the scope; the rows deleted
  // (none when it was only picked, or stored under another scope).
  qint64 remove(const Scope& scope, const QString& program_id, const QString& subject_sysno,
                const QString& pre_type, const QString& pre_subject_sysno);
  // Stores the line's entries that the scope does not hold yet, all or none:
  // one statement, in which an entry stored meanwhile by another user is
  // skipped rather than refused. Never deletes.
  void store(const Scope& scope, const QString& program_id, const QString& subject_sysno,
             const QList<PreEntry>& pre, const QList<PreEntry>& background);

 private:
  DataModule& dm_;
};
