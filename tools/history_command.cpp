/*
 * Reads the change history of a year or of one scope and prints it as tab-separated lines or saves
 * it as CSV. The arguments are checked first, then the pages are gathered from the store into one
 * list, since the total is printed before or instead of the entries. The two outputs escape text
 * differently: the terminal form keeps an entry on one line, while the CSV form quotes each field
 * and gives a changed entry one line per field.
 */
#include "tools/history_command.h"

#include <QCommandLineParser>
#include <QSaveFile>

#include "datamodule/data_module.h"
#include "datamodule/db_error.h"
#include "datamodule/session_state.h"
#include "history/history_store.h"
#include "tools/admin_commands.h"

namespace {

// The time is given the local offset valid at that moment, so the ISO text carries it: 08:00 UTC
// on a machine at UTC+8 is written as 16:00:00+08:00. A plain local time would be written without
// an offset.
QString when(const HistoryEntry& e) {
  return e.changed_at.toOffsetFromUtc(e.changed_at.toLocalTime().offsetFromUtc())
      .toString(Qt::ISODate);
}

// One entry, one line on the terminal: line breaks and tabs inside values
// are written as \n and \t.
QString one_line(QString text) {
  // Backslashes are doubled first; done later, this would also double those added for line breaks
  // and tabs. Carriage returns are dropped, so a CR LF pair becomes a single \n.
  return text.replace('\\', "\\\\").replace('\r', "").replace('\n', "\\n").replace('\t', "\\t");
}

// A spreadsheet runs a cell that starts like a formula: such a text is kept
// as text. Every field is quoted.
QString csv_field(QString v) {
  // Numbers are let through, so "-5" stays "-5" while "=1+1" becomes "'=1+1".
  if (!v.isEmpty() && QString("=+-@\t\r").contains(v.front())) {
    bool number = false;
    v.toDouble(&number);
    if (!number) v.prepend('\'');
  }
  // A quote inside the field is doubled, as CSV expects: 5" is written as "5""".
  return '"' + v.replace('"', "\"\"") + '"';
}

QString csv_line(const QStringList& fields) {
  QStringList quoted;
  for (const QString& f : fields) quoted << csv_field(f);
  return quoted.join(',') + "\r\n";
}

// One CSV line per field (an added or deleted row: one line with every value).
QString csv_lines(const HistoryEntry& e) {
  // These seven values open each line of the entry. With the three added below they must match, in
  // number and order, the ten headings written by run_history_command.
  const QStringList head{when(e),
                         e.account,
                         e.action_text(),
                         e.table_caption(),
                         e.dep_id,
                         e.depyr_code,
                         QString::number(e.row_ident)};
  // The values of a deleted row go in the old value column, those of an added row in the new value
  // column.
  if (e.action != HistoryEntry::Action::changed) {
    const QString values = e.fields_text();
    return csv_line(head + QStringList{"（整筆）",
                                       e.action == HistoryEntry::Action::deleted ? values : "",
                                       e.action == HistoryEntry::Action::added ? values : ""});
  }
  // An entry without fields yields no line here, though it still counts in the total.
  QString text;
  for (const HistoryEntry::Field& f : e.fields)
    text += csv_line(head + QStringList{f.caption, f.old_value, f.new_value});
  return text;
}

}  // namespace

int run_history_command(const Settings& settings, const QStringList& args, QTextStream& out,
                        QTextStream& err) {
  QCommandLineParser parser;
  const QCommandLineOption year_opt("year", "", "Y"), depyr_opt("depyr", "", "CODE"),
      since_opt("since", "", "DATE"), csv_opt("csv", "", "FILE");
  parser.addOptions({year_opt, depyr_opt, since_opt, csv_opt});
  // The parser takes the first item as the program name, so one is put in front. parse() is used
  // because process() would print its own message and end the program.
  if (!parser.parse(QStringList{"history"} + args))
    return admin_usage_error(err,
                             parser.unknownOptionNames().isEmpty()
                                 ? "history 的參數不完整：" + parser.errorText()
                                 : "history 不認得的參數 --" + parser.unknownOptionNames().first());
  if (!parser.positionalArguments().isEmpty())
    return admin_usage_error(err, "history 不認得的參數 " + parser.positionalArguments().first());
  bool ok = false;
  const int year = parser.value(year_opt).toInt(&ok);
  if (!parser.isSet(year_opt) || !ok || year < 1)
    return admin_usage_error(err, "history 需要 --year 與正確的學年度");
  HistoryRange range;
  if (parser.isSet(since_opt)) {
    // A date that fits the pattern but does not exist, such as 2024-02-30, is refused as well.
    range.since = QDate::fromString(parser.value(since_opt), "yyyy-MM-dd");
    if (!range.since.isValid())
      return admin_usage_error(
          err, "--since 的日期不正確，請以 yyyy-mm-dd 輸入：" + parser.value(since_opt));
  }
  // A code of blanks alone becomes empty and so selects the whole year.
  const QString code = parser.value(depyr_opt).trimmed();

  try {
    DataModule dm(settings);
    dm.open_for_admin(false);
    SessionState office;
    office.user_is_admin = true;
    HistoryStore store(dm, office);
    // Page by page, each one statement, until every row is read.
    QList<HistoryEntry> entries;
    for (;;) {
      const HistoryList page =
          code.isEmpty() ? store.year(year, range) : store.scope(year, code, range);
      entries += page.entries;
      if (!page.truncated) break;
      // The next page starts where this one ended; the since limit stays in the range. Without
      // this step the same page would be read again without end.
      range.before = page.next_before();
    }
    const QString what = code.isEmpty() ? QString("%1 學年度").arg(year)
                                        : QString("%1 學年度 %2 ").arg(year).arg(code);
    const QString from =
        range.since.isValid() ? QString("（%1 起）").arg(range.since.toString("yyyy-MM-dd")) : "";
    if (parser.isSet(csv_opt)) {
      QSaveFile file(parser.value(csv_opt));
      QString text = QString(QChar(0xFEFF)) +  // so that spreadsheets read it as UTF-8
                     csv_line({"時間", "帳號", "動作", "項目", "系所代碼", "系所年度代碼", "流水號",
                               "欄位", "舊值", "新值"});
      for (const HistoryEntry& e : entries) text += csv_lines(e);
      // The tests run in order and stop at the first failure. QSaveFile puts the new content in
      // place only at commit, so a failed write leaves an existing file as it was.
      if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return admin_failed(err,
                            QString("無法寫入 %1：%2").arg(file.fileName(), file.errorString()));
      out << QString("%1的異動紀錄%2共 %3 筆，已寫入 %4\n")
                 .arg(what, from)
                 .arg(entries.size())
                 .arg(file.fileName());
      out.flush();
      return 0;
    }
    out << QString("%1的異動紀錄%2：共 %3 筆\n").arg(what, from).arg(entries.size());
    // Account and values pass through one_line, so a tab or line break in them cannot shift the
    // columns.
    for (const HistoryEntry& e : entries)
      out << when(e) << '\t' << one_line(e.account) << '\t' << e.action_text() << '\t'
          << e.table_caption() << '\t' << e.depyr_code << '\t' << one_line(e.fields_text()) << '\n';
    out.flush();
    return 0;
  } catch (const DbError& e) {
    return admin_failed(err, e.message());
  }
}
