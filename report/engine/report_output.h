#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "report/engine/prepared_report.h"
#include "report/engine/report_engine.h"

class QPainter;
class QPrinter;

// Every output draws from the prepared pages.
namespace report {

// Draws a page with the painter working in millimetres from the paper's corner.
void paint_page(QPainter& painter, const PreparedReport& report, int page);
// Prints the pages (all, or from..to counted from 1) on a printer set up by the caller.
// False when cancelled.
bool print_report(const PreparedReport& report, QPrinter& printer, const Progress& progress = {},
                  int from = 0, int to = 0);

// The documents, each complete in memory; nullopt when cancelled.
// PDF: fonts embedded, text selectable.
std::optional<QByteArray> pdf_document(const PreparedReport& report, const QString& title,
                                       const Progress& progress = {});
// HTML: well-formed UTF-8 XHTML, one block per page, every text at its place
// with a fixed width.
std::optional<QByteArray> html_document(const PreparedReport& report, const QString& title,
                                        const Progress& progress = {});
// RTF: the rows of a page as table rows and every other text as a frame, at their
// places; Chinese text as Unicode escapes with fonts of the Chinese character set.
std::optional<QByteArray> rtf_document(const PreparedReport& report, const Progress& progress = {});

// Writes beside the file and renames it into place, so a failure never leaves
// a half-written file under its name. Throws std::runtime_error with the reason.
void save_document(const QString& path, const QByteArray& bytes);

}  // namespace report
