#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class DataModule;
struct SessionState;

// One recorded change: a row of a rule table added ("新增"), changed ("修改")
// or deleted ("刪除"), by whom and when, with the fields it changed.
struct HistoryEntry {
  enum class Action { added, changed, deleted };
  struct Field {
    QString column;
    QString caption;    // "科目名稱"
    QString old_value;  // empty for an added row
    QString new_value;  // empty for a deleted row
  };
  qint64 ident = 0;
  QString table_name;  // rule_program_relation
  qint64 row_ident = 0;
  Action action = Action::changed;
  int rule_year = 0;
  QString dep_id;
  QString depyr_code;
  qint64 program_id = 0;
  qint64 subject_sysno = 0;
  qint64 subject_selmas_id = 0;
  QString account;
  QDateTime changed_at;  // UTC
  // Added and deleted rows: every field that holds a value (a deleted row's
  // last values); changed rows: the fields that changed, in column order.
  QList<Field> fields;

  QString action_text() const;    // 新增 / 修改 / 刪除
  QString table_caption() const;  // 科目明細
  // "科目備註：舊 → 新；學分數：2 → 3"; a field without a value shows as "（空白）".
  QString fields_text() const;
};

// Dates of the local calendar, both included; a null date leaves that side open.
// `before` reads on from a page: only rows older than that history row.
struct HistoryRange {
  QDate since;
  QDate until;
  qint64 before = 0;
};

struct HistoryList {
  QList<HistoryEntry> entries;  // newest first
  bool truncated = false;       // more rows matched than history_row_limit
  // Where the next page begins: pass it as `before` to read on.
  qint64 next_before() const { return entries.isEmpty() ? 0 : entries.last().ident; }
};

// The most rows one read returns: a year's history is read in one statement
// and shown at once, so it stops here and says so.
inline constexpr int history_row_limit = 5000;

// Reads the change history that the database's triggers write. Each read is
// one statement, newest first. The office reads every scope; anyone else
// only the scopes assigned to them (on PostgreSQL the server enforces this
// as well).
class HistoryStore {
 public:
  HistoryStore(DataModule& dm, const SessionState& session) : dm_(dm), session_(session) {}

  // A subject line: its own row, its prerequisite and background rows, and
  // its subject's row (which other lines may share).
  HistoryList line(qint64 program_id, qint64 subject_sysno, const HistoryRange& range = {});
  // A program: its row and the other departments' uses of it.
  HistoryList program(qint64 program_id, const HistoryRange& range = {});
  // The rule header of a scope.
  HistoryList header(int rule_year, const QString& dep_id, const QString& depyr_code,
                     const HistoryRange& range = {});
  // A choose-M-of-N group and its members.
  HistoryList group(qint64 subject_selmas_id, const HistoryRange& range = {});
  // Every row of a scope (a department-year code in a year).
  HistoryList scope(int rule_year, const QString& depyr_code, const HistoryRange& range = {});
  // Every row of a year, of every scope the reader may read.
  HistoryList year(int rule_year, const HistoryRange& range = {});

  // The caption of a rule table and of one of its columns, as the screens name them.
  static QString table_caption(const QString& table_name);
  static QString column_caption(const QString& column);

 private:
  HistoryList read(const QString& condition, const QVariantList& params, const HistoryRange& range);

  DataModule& dm_;
  const SessionState& session_;
};
