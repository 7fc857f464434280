/*
 * Lays a loaded rule summary out as a one-sheet workbook and returns the file's bytes.
 * libxlsxwriter writes to a path, so the book is built in a temporary folder, closed, and only
 * then read back. A single running row counter places the titles, header, subject lines and memo
 * from top to bottom, so the order of the blocks in the code is their order on the sheet. The
 * saving function loads the summary, has the bytes built and hands them on to be stored.
 */
#include "report/rule_summary_workbook.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <stdexcept>

#include "report/engine/report_output.h"
#include "report/engine/report_template.h"
#include "report/engine/text_measure.h"

namespace rule_summary {
namespace {

// The first entry with a matching name wins; a missing one gives an empty string, so its title row
// simply stays blank.
QString text_of(const RuleSummary& s, const char* object) {
  for (const auto& [name, text] : s.texts)
    if (name == QLatin1String(object)) return text;
  return {};
}

// Cells hold text as stored, without control characters (not allowed in the file).
QByteArray cell(const QString& text) {
  return report::printable_text(text).toUtf8();
}

void check(lxw_error e) {
  if (e != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(e));
}

}  // namespace

QByteArray workbook(const RuleSummary& s, const QString& program_id) {
  // Declared before the file opened below, so that file is closed before the folder and its
  // contents are deleted on return or on a throw.
  QTemporaryDir dir;
  if (!dir.isValid()) throw std::runtime_error(dir.errorString().toStdString());
  const QByteArray path = QFile::encodeName(dir.filePath("summary.xlsx"));
  lxw_workbook* book = workbook_new(path.constData());
  if (!book) throw std::runtime_error("無法建立試算表");
  lxw_worksheet* sheet = workbook_add_worksheet(book, "學程總表");
  lxw_format* title = workbook_add_format(book);
  format_set_bold(title);
  format_set_font_size(title, 14);
  lxw_format* head = workbook_add_format(book);
  format_set_bold(head);
  format_set_border(head, LXW_BORDER_THIN);
  format_set_bg_color(head, 0xE8E8E8);
  format_set_text_wrap(head);
  lxw_format* text = workbook_add_format(book);
  format_set_border(text, LXW_BORDER_THIN);
  format_set_text_wrap(text);
  format_set_align(text, LXW_ALIGN_VERTICAL_TOP);
  lxw_format* number = workbook_add_format(book);
  format_set_border(number, LXW_BORDER_THIN);
  format_set_align(number, LXW_ALIGN_VERTICAL_TOP);
  lxw_format* wrap = workbook_add_format(book);
  format_set_text_wrap(wrap);
  format_set_align(wrap, LXW_ALIGN_VERTICAL_TOP);

  lxw_row_t row = 0;
  // The titles, each without the spacing that centres it on paper.
  for (const char* t : {"memo_t1", "memo_t2", "memo_t3"})
    worksheet_write_string(sheet, row++, 0,
                           cell(text_of(s, t).simplified().remove(' ')).constData(), title);
  for (const char* t : {"memo_t4", "memo_t5", "memo_t6"})
    worksheet_write_string(sheet, row++, 0, cell(text_of(s, t).trimmed()).constData(), nullptr);
  ++row;
  // Headers, widths and the values of each line are matched by position: a column added or moved
  // must change in all three, along with the 8, 7 and 3 used below.
  const char* headers[] = {"課程",     "必選修", "科目名稱", "學分", "*先修科目或#背景科目",
                           "科目代碼", "備註",   "科目N選M"};
  const double widths[] = {24, 7, 28, 7, 30, 12, 28, 26};
  for (int c = 0; c < 8; ++c) {
    worksheet_write_string(sheet, row, c, headers[c], head);
    check(worksheet_set_column(sheet, c, c, widths[c], nullptr));
  }
  const lxw_row_t header_row = row++;
  for (int r = 0; r < int(s.rows.size()); ++r) {
    // A skipped line does not advance the sheet row, so the program's lines stay contiguous.
    if (!program_id.isEmpty() && s.value(r, "program_id") != program_id) continue;
    // The subject's own setting takes precedence; the program's fills in when it is empty.
    const QString sele = s.value(r, "subject_must_sele").isEmpty()
                             ? s.value(r, "program_must_sele")
                             : s.value(r, "subject_must_sele");
    QString group;
    // Empty or non-numeric text converts to 0 and leaves the group blank. With n 2, m 5 and least
    // credit 6 the cell reads "2選5，至少需修習 6 學分".
    if (s.value(r, "subject_n").toDouble() != 0)
      group =
          QStringLiteral("%1選%2，至少需修習 %3 學分")
              .arg(s.value(r, "subject_n"), s.value(r, "subject_m"), s.value(r, "least_credit"));
    // Prerequisites are keyed by the index in the summary, not by the sheet row; the empty fourth
    // value holds the place of the credits.
    const QString values[] = {s.value(r, "program_name"), sele,
                              s.value(r, "subject_name"), QString(),
                              s.prerequisites.value(r),   s.value(r, "subject_id"),
                              s.value(r, "subject_note"), group};
    for (int c = 0; c < 8; ++c) {
      if (c == 3) {
        // Credits that do not parse leave a bordered blank cell, not a misleading 0.
        bool ok = false;
        const double credit = s.value(r, "subject_credit").toDouble(&ok);
        if (ok)
          worksheet_write_number(sheet, row, c, credit, number);
        else
          worksheet_write_blank(sheet, row, c, number);
        continue;
      }
      worksheet_write_string(sheet, row, c, cell(values[c]).constData(), text);
    }
    ++row;
  }
  // The last row is inclusive: with the header at row 7 and two lines, row has reached 10 and the
  // filter ends at 9. Without lines it covers the header alone.
  check(worksheet_autofilter(sheet, header_row, 0, row > header_row + 1 ? row - 1 : header_row, 7));
  worksheet_freeze_panes(sheet, header_row + 1, 0);
  // The memo goes only into the export of all programs.
  if (program_id.isEmpty()) {
    ++row;
    worksheet_write_string(sheet, row++, 0, "四、重要相關事項", head);
    QTextDocument memo;
    memo.setHtml(report::sanitize_html(report::printable_text(text_of(s, "prt_memo1"))));
    const QString plain = memo.toPlainText().replace(QChar::LineSeparator, '\n');
    for (const QString& line : plain.split('\n')) {
      if (line.trimmed().isEmpty()) continue;
      check(worksheet_merge_range(sheet, row, 0, row, 7, cell(line).constData(), wrap));
      ++row;
    }
  }
  // Closing is what writes the file, and it also frees the book, so neither book nor sheet may be
  // used afterwards.
  check(workbook_close(book));
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
  return file.readAll();
}

// The program id plays no part in loading; workbook() narrows the lines. The bytes are complete
// before saving starts, so a failed build never reaches the target path.
void save_program_workbook(DataModule& dm, const Scope& scope, const QString& program_id,
                           const QString& path) {
  RuleSummaryStore store(dm);
  const RuleSummary s = store.load(scope, store.class_text(scope), std::nullopt);
  report::save_document(path, workbook(s, program_id));
}

}  // namespace rule_summary
