#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "datamodule/scope.h"

class DataModule;
class Transaction;

// The statements of the subject-line page: the lines it shows and the rows a
// save writes, for one working scope. Reads return values; writes take typed
// values and raise DbError when a value cannot be stored.
class SubjectLineStore {
 public:
  SubjectLineStore(DataModule& dm, Scope scope) : dm_(dm), scope_(std::move(scope)) {}

  // A subject line with its subject, as the grid and the editor show it.
  struct Line {
    QString rule_year, program_id, dep_id, depyr_code;
    QString rel_ident, subject_sysno, subject_must_sele, subject_seq, subject_note;
    QString subject_id, subject_name, subject_engname, subject_eptype;
    double subject_credit = 0;
    QString subj_dep, subj_ident;
  };

  // The lines of one program of the scope, in the grid's order.
  QList<Line> lines(const QString& program_id);
  // The largest line ident of the program in the scope's year and department;
  // empty when the program has none.
  QString newest_line(const QString& program_id);
  // One line of the scope with its subject; none when it is not there.
  std::optional<Line> line(const QString& rel_ident);
  // Trimmed short name of a department; empty when unknown.
  QString department_short_name(const QString& dep_id);
  // Whether prerequisite rows of the scope name the subject, as the line's own
  // subject in the program or as a required subject anywhere in the scope.
  bool prerequisites_refer_to(const QString& subject_sysno, const QString& program_id);

  // What a save writes, as typed in the editor (already trimmed).
  struct Entry {
    QString code, name, engname, credit, must, eptype, note;
  };
  // System number of the scope's subject with this name and credits, for a
  // department year of type "B" or "G" under a "B"; empty when there is none.
  QString find_subject(const Entry& entry);
  bool line_exists(const QString& program_id, const QString& subject_sysno);
  // A line joining an existing subject; returns the new line's ident.
  qint64 add_line(const QString& program_id, const QString& subject_sysno, const Entry& entry);
  // A new subject and its line, together or not at all; returns the line's ident.
  qint64 add_subject_and_line(const QString& program_id, const Entry& entry);

  enum class SubjectWrite { everything, all_but_code, nothing };
  // The line's must/select and note and, as `write` allows, the subject's fields.
  void change(const QString& program_id, const QString& rel_ident, const QString& subject_sysno,
              const QString& subj_ident, SubjectWrite write, const Entry& entry);

  // Deletes the line; deletes the subject with it when this line is the
  // subject's only use and belongs to the subject's own department.
  void delete_line(const QString& program_id, const QString& subject_sysno,
                   const QString& rel_ident, const QString& subj_ident, bool may_delete_subject);

 private:
  void lock_program(Transaction& t, qlonglong program);
  bool lock_subject(Transaction& t, const QVariant& sysno, bool shared);
  qint64 insert_line(Transaction& t, qlonglong program, qlonglong sysno, const Entry& entry);

  DataModule& dm_;
  Scope scope_;
};

// Texts and a number only: a list of lines grows by moving its memory.
Q_DECLARE_TYPEINFO(SubjectLineStore::Line, Q_RELOCATABLE_TYPE);
