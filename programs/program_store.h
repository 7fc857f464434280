#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "datamodule/scope.h"

class DataModule;

// One program of a scope, as the list and the editor show it.
struct ProgramRow {
  QString program_seq;
  QString program_id;
  QString program_name;
  QString program_must_sele;
  QString program_note;
  // The chooser item of the program: id, ":" and name.
  QString chooser_item() const { return program_id + ":" + program_name; }
};

// The statements of the program list and editor.
class ProgramStore {
 public:
  explicit ProgramStore(DataModule& dm) : dm_(dm) {}

  // The scope's programs in program order.
  QList<ProgramRow> list(const Scope& scope);
  // The largest program id of the scope; empty when it has none.
  QString newest_program_id(const Scope& scope);
  std::optional<ProgramRow> find(const Scope& scope, const QString& program_id);

  // What still refers to a program, in the order a delete checks it.
  enum class Use { none, lines, group_details, prerequisites };
  Use first_use(const QString& program_id);
  // The department-year codes, other than the scope's own, whose rows keep
  // the program (a class that uses it): the deleting user is told who holds them.
  QStringList other_users(const Scope& scope, const QString& program_id);

  struct Fields {
    QString must_sele, name, note;
  };
  // A new program at the end of the scope's order (the sequence taken in the
  // insert), with a new id taken before the save.
  void add(const Scope& scope, const Fields& fields);
  // Raises DbError when the program no longer exists.
  void change(const Scope& scope, const QString& program_id, const Fields& fields);
  // Deletes the program unless it is in use at that moment; returns the use
  // that kept it (none when deleted). Raises DbError when it no longer exists.
  Use remove(const Scope& scope, const QString& program_id, const QString& program_name);

 private:
  DataModule& dm_;
};
