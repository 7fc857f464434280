#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "datamodule/scope.h"

class DataModule;

// One choose-M-of-N group as the list shows it.
struct GroupRow {
  QString program_name;
  QString subject_n;
  QString subject_m;
  QString least_credit;  // shortest decimal form
  QString subject_selmas_id;
  QString program_id;
};

// One group with its members, as the editor shows it.
struct GroupDetail {
  QString subject_selmas_id;
  QString program_id;
  QString program_name;
  QString subject_n;
  QString subject_m;
  QString least_credit;
  // Member entries, in the order of the program's lines.
  QStringList members;
};

// The figures a store writes, N and M already read as whole numbers; the
// least credits as typed.
struct GroupFigures {
  qlonglong n = 0;
  qlonglong m = 0;
  QString least_credit;
};

// A member entry: system number, ":" and name, then the code in brackets when
// it has one.
QString member_entry(const QString& sysno, const QString& name, const QString& code);
// The system number of an entry: the text before its first ":"; empty when it
// has none.
QString entry_sysno(const QString& entry);
// Full-width digits to ASCII digits; nothing else changes.
QString half_width_digits(const QString& text);

// The statements of the choose-M-of-N groups and their members.
class GroupStore {
 public:
  explicit GroupStore(DataModule& dm) : dm_(dm) {}

  // The scope's groups whose program exists, in program order then by id.
  QList<GroupRow> list(const Scope& scope);
  // The highest group id of the scope; empty when it has none.
  QString max_group_id(const Scope& scope);
  // One group of the scope with the members that are still lines of its program.
  std::optional<GroupDetail> find(const Scope& scope, const QString& group_id);
  // Member entries of every subject line of the program in the scope.
  QStringList candidates(const Scope& scope, const QString& program_id);
  // Whether the subject already belongs to a group of the program in the
  // scope's year and department, whatever the department-year code.
  bool in_a_group(const Scope& scope, const QString& program_id, const QString& sysno);

  // A new group and all its members, together or not at all; returns its id.
  // Entries without a system number are skipped.
  qlonglong add(const Scope& scope, const QString& program_id, const GroupFigures& figures,
                const QStringList& members);
  // The group's figures and the members not stored yet, together or not at
  // all; raises DbError when the group no longer exists.
  void change(const Scope& scope, const QString& program_id, const QString& group_id,
              const GroupFigures& figures, const QStringList& members);
  // The group and all its member rows, together: false, with nothing deleted,
  // when the group is no longer stored.
  bool remove(const Scope& scope, const QString& program_id, const QString& group_id);
  // Deletes one stored member at once; nothing when it is not stored.
  void remove_member(const QString& group_id, const QString& sysno);

 private:
  DataModule& dm_;
};
