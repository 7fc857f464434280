/*
 * Reads change history rows and turns them into entries ready for display. The public queries each
 * supply only a condition and its parameters; read() puts the condition into one shared statement,
 * adds the date range, page start, reader's rights and row limit, and decodes the result. The old
 * and new values arrive as JSON objects, which fields_of merges into one captioned, ordered field
 * list. Parameters are bound by position, so a condition's question marks and its parameter list
 * must change together.
 */
#include "history/history_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimeZone>
#include <algorithm>
#include <iterator>
#include <limits>

#include "datamodule/data_module.h"
#include "datamodule/params.h"
#include "datamodule/session_state.h"

namespace {

// Pairs a database name with its screen text. Names are compared as Latin-1 and captions converted
// from UTF-8 at lookup.
struct Caption {
  const char* name;
  const char* caption;
};

// The rule tables in the order a rule is built.
const Caption tables[] = {
    {"rule_basic_definition", "課規基本定義"},
    {"rule_program_basic", "課程課群"},
    {"rule_college_use", "他系使用"},
    {"rule_program_relation", "科目明細"},
    {"rule_subject", "科目"},
    {"rule_subject_previous", "先修／背景科目"},
    {"rule_subject_selmas", "科目N選M"},
    {"rule_subject_seldet", "N選M科目"},
    {"rule_program_seldet", "學程N選M明細"},
};

// Every column the history may name, in the order the fields are listed.
const Caption columns[] = {
    {"rule_year", "課規年度"},
    {"dep_id", "系所代碼"},
    {"class_id", "使用系所代碼"},
    {"depyr_code", "系所年度代碼"},
    {"program_id", "課程課群代碼"},
    {"subject_selmas_id", "N選M代碼"},
    {"subject_sysno", "科目系統號"},
    {"ep_must_credit", "專業必修最低學分"},
    {"ep_sele_credit", "專業選修最低學分"},
    {"graduate_credit", "畢業最低學分"},
    {"rule_memo", "重要事項說明"},
    {"program_seq", "課群順序"},
    {"program_name", "課群名稱"},
    {"program_must_sele", "課群必選修"},
    {"program_note", "課群備註"},
    {"program_credit", "課群學分"},
    {"general_id", "通識類別"},
    {"program_type_id", "課群類別"},
    {"program_memo", "課群說明"},
    {"unit_level", "開課層級"},
    {"subject_id", "科目代碼"},
    {"subject_name", "科目名稱"},
    {"subject_engname", "英文名稱"},
    {"subject_credit", "學分數"},
    {"subject_eptype", "科目類別"},
    {"subject_must_sele", "必選修"},
    {"subject_seq", "科目順序"},
    {"subject_note", "科目備註"},
    {"pre_type", "先修類別"},
    {"pre_subject_sysno", "先修科目系統號"},
    {"subject_n", "N"},
    {"subject_m", "M"},
    {"least_credit", "最低學分"},
    {"copied_from", "複製來源"},
};

// The position in columns is the sort key. An unlisted column gets the table's size, which puts it
// after all the listed ones.
int column_order(const QString& column) {
  for (int i = 0; i < int(std::size(columns)); ++i)
    if (column == QLatin1String(columns[i].name)) return i;
  return int(std::size(columns));
}

// Numbers read the same from both engines (SQLite writes 2.0, PostgreSQL 2).
QString json_text(const QJsonValue& v) {
  // Undefined is what a lookup of an absent key returns, so a column missing on one side reads as
  // empty, just like a null.
  if (v.isNull() || v.isUndefined()) return {};
  // Fifteen significant digits drop trailing zeros and hide binary rounding: 1.50 gives "1.5" and
  // 0.1 stays "0.1".
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  if (v.isBool()) return v.toBool() ? "true" : "false";
  return v.toString();
}

QJsonObject json_object(const QString& text) {
  // Empty text gives an object without keys, and so does text that is not a JSON object, so
  // fields_of needs no special case for a missing side.
  if (text.isEmpty()) return {};
  return QJsonDocument::fromJson(text.toUtf8()).object();
}

QList<HistoryEntry::Field> fields_of(HistoryEntry::Action action, const QJsonObject& old_values,
                                     const QJsonObject& new_values) {
  // Collects the column names of both sides without duplicates, so a column present on only one
  // side is still listed.
  QStringList names = old_values.keys();
  for (const QString& n : new_values.keys())
    if (!names.contains(n)) names << n;
  // JSON keys come out alphabetically, with subject_credit before subject_name; the sort restores
  // the order of columns, where the name comes first. Being stable, it keeps unlisted columns in
  // the order they were collected.
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return column_order(a) < column_order(b);
  });
  QList<HistoryEntry::Field> fields;
  for (const QString& n : names) {
    HistoryEntry::Field f{n, HistoryStore::column_caption(n), json_text(old_values.value(n)),
                          json_text(new_values.value(n))};
    // An added or deleted row lists the fields that hold something.
    if (action != HistoryEntry::Action::changed && f.old_value.isEmpty() && f.new_value.isEmpty())
      continue;
    fields << f;
  }
  return fields;
}

// A local calendar day's start as the history's UTC text.
QString utc_text(const QDate& day) {
  // Stored times are UTC, so the local midnight is shifted before comparing. In a UTC+8 zone,
  // 2026-09-01 becomes "2026-08-31 16:00:00".
  return QDateTime(day, QTime(0, 0)).toUTC().toString("yyyy-MM-dd HH:mm:ss");
}

// The brackets around %1 keep an OR inside a condition from bypassing the range and rights filters
// after it. Sorting by ident descending matches the "h.ident < ?" test, so reading on from the
// last ident neither repeats nor skips rows.
const QString select_history = QStringLiteral(
    "SELECT h.ident, h.table_name, h.row_ident, h.action, h.rule_year, h.dep_id, h.depyr_code, "
    "h.program_id, h.subject_sysno, h.subject_selmas_id, h.account, "
    "CAST(h.changed_at AS text) AS changed_at, h.old_values, h.new_values "
    "FROM vesk_dbase.rule_history h WHERE (%1) "
    "AND h.changed_at >= ? AND h.changed_at < ? AND h.ident < ? "
    // The office reads every scope, anyone else the scopes assigned to them.
    "AND (CAST(? AS integer) = 1 OR EXISTS (SELECT 1 FROM veskcc_db.prog_role pr "
    "JOIN veskcc_db.prog_role_member prm ON prm.role_ident = pr.ident "
    "JOIN veskcc_db.prog_member_depyr pmd ON pmd.member_ident = prm.ident "
    "WHERE pr.ver_ident = 0 AND pr.role_name = '課務系統使用人員' "
    "AND prm.user_ident = CAST(? AS integer) "
    "AND pmd.year = h.rule_year AND pmd.DEPYR_CODE = h.depyr_code)) "
    "ORDER BY h.ident DESC LIMIT ?");

}  // namespace

QString HistoryEntry::action_text() const {
  switch (action) {
    case Action::added:
      return "新增";
    case Action::deleted:
      return "刪除";
    case Action::changed:
      break;
  }
  return "修改";
}

QString HistoryEntry::table_caption() const {
  return HistoryStore::table_caption(table_name);
}

QString HistoryEntry::fields_text() const {
  // Only changed rows need the placeholder, since fields_of has already dropped the empty fields
  // of added and deleted ones.
  const auto shown = [](const QString& v) { return v.isEmpty() ? QString("（空白）") : v; };
  QStringList parts;
  for (const Field& f : fields) {
    switch (action) {
      case Action::added:
        parts << f.caption + "：" + f.new_value;
        break;
      case Action::deleted:
        parts << f.caption + "：" + f.old_value;
        break;
      case Action::changed:
        parts << f.caption + "：" + shown(f.old_value) + " → " + shown(f.new_value);
        break;
    }
  }
  return parts.join("；");
}

// A table not listed above is shown under its database name rather than left blank.
QString HistoryStore::table_caption(const QString& table_name) {
  for (const Caption& t : tables)
    if (table_name == QLatin1String(t.name)) return QString::fromUtf8(t.caption);
  return table_name;
}

QString HistoryStore::column_caption(const QString& column) {
  for (const Caption& c : columns)
    if (column == QLatin1String(c.name)) return QString::fromUtf8(c.caption);
  return column;
}

HistoryList HistoryStore::read(const QString& condition, const QVariantList& params,
                               const HistoryRange& range) {
  // The condition stands first in the WHERE clause, so its parameters go first; the rest follow in
  // the order of the statement's question marks.
  QVariantList values = params;
  // Open sides get extreme bounds so that one statement serves every range. The upper bound is
  // exclusive, so until moves on a day: 2026-09-01 reads up to the start of 2026-09-02 and
  // includes the whole day. One row above the limit is requested to learn whether more exist.
  values << (range.since.isValid() ? utc_text(range.since) : QString("0001-01-01 00:00:00"))
         << (range.until.isValid() ? utc_text(range.until.addDays(1))
                                   : QString("9999-12-31 23:59:59"))
         << (range.before > 0 ? range.before : std::numeric_limits<qint64>::max())
         << (session_.is_admin() ? 1 : 0) << integer_param(session_.user_ident)
         << history_row_limit + 1;
  HistoryList list;
  const StatementRun run = dm_.execute_prepared(select_history.arg(condition), values);
  QSqlQuery& q = run.query();
  while (q.next()) {
    // Reached only when row 5001 arrives: it sets the flag and is not kept. Exactly 5000 matches
    // are therefore not reported as truncated.
    if (list.entries.size() == history_row_limit) {
      list.truncated = true;
      break;
    }
    HistoryEntry e;
    // The indexes follow the select list of select_history; a column inserted there shifts the
    // ones after it.
    e.ident = value_integer(q.value(0));
    e.table_name = q.value(1).toString();
    e.row_ident = value_integer(q.value(2));
    const QString action = q.value(3).toString();
    // Any code other than "I" or "D" is read as a change.
    e.action = action == "I"   ? HistoryEntry::Action::added
               : action == "D" ? HistoryEntry::Action::deleted
                               : HistoryEntry::Action::changed;
    e.rule_year = static_cast<int>(value_integer(q.value(4)));
    e.dep_id = q.value(5).toString();
    e.depyr_code = q.value(6).toString();
    e.program_id = value_integer(q.value(7));
    e.subject_sysno = value_integer(q.value(8));
    e.subject_selmas_id = value_integer(q.value(9));
    e.account = q.value(10).toString();
    // The first 19 characters hold the date and time to the second; a fraction or zone offset
    // after them would not fit the format.
    e.changed_at = QDateTime::fromString(q.value(11).toString().left(19), "yyyy-MM-dd HH:mm:ss");
    // Labels the parsed clock time as UTC without shifting it. Otherwise it would count as local
    // time and the dialog's toLocalTime would change nothing.
    e.changed_at.setTimeZone(QTimeZone::utc());
    e.fields = fields_of(e.action, json_object(q.value(12).toString()),
                         json_object(q.value(13).toString()));
    list.entries << e;
  }
  return list;
}

// The subject's own row is matched by subject_sysno alone, while the line and prerequisite rows
// must also belong to the program. The parameters run subject first, the reverse of the arguments.
HistoryList HistoryStore::line(qint64 program_id, qint64 subject_sysno, const HistoryRange& range) {
  return read(
      "h.subject_sysno = ? AND ((h.program_id = ? AND h.table_name IN "
      "('rule_program_relation', 'rule_subject_previous')) OR h.table_name = 'rule_subject')",
      {subject_sysno, program_id}, range);
}

// Rows that carry a subject number are left out, so changes to the program's lines do not appear
// here.
HistoryList HistoryStore::program(qint64 program_id, const HistoryRange& range) {
  return read(
      "h.program_id = ? AND h.subject_sysno IS NULL "
      "AND h.table_name IN ('rule_program_basic', 'rule_college_use')",
      {program_id}, range);
}

HistoryList HistoryStore::header(int rule_year, const QString& dep_id, const QString& depyr_code,
                                 const HistoryRange& range) {
  // The parameters follow the condition, with depyr_code before dep_id, unlike the argument order.
  return read(
      "h.rule_year = ? AND h.depyr_code = ? AND h.dep_id = ? "
      "AND h.table_name = 'rule_basic_definition'",
      {rule_year, depyr_code, dep_id}, range);
}

HistoryList HistoryStore::group(qint64 subject_selmas_id, const HistoryRange& range) {
  return read(
      "h.subject_selmas_id = ? AND h.table_name IN ('rule_subject_selmas', 'rule_subject_seldet')",
      {subject_selmas_id}, range);
}

HistoryList HistoryStore::scope(int rule_year, const QString& depyr_code,
                                const HistoryRange& range) {
  // No table filter, so changes to any recorded table in the scope are listed together.
  return read("h.rule_year = ? AND h.depyr_code = ?", {rule_year, depyr_code}, range);
}

HistoryList HistoryStore::year(int rule_year, const HistoryRange& range) {
  // The condition names no department; the rights filter in read() still narrows the rows for
  // anyone outside the office.
  return read("h.rule_year = ?", {rule_year}, range);
}
