#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "report/engine/prepared_report.h"
#include "report/engine/report_engine.h"

class QPainter;
class QPrinter;

// Every output draws from the prepared pages.
namespace report {

class GlyphTexts;
// Draws a page with the painter working in millimetres from the paper's corner.
void paint_page(QPainter& painter, const PreparedReport& report, int page,
                GlyphTexts* record = nullptr);
// Prints the pages (all, or from..to counted from 1) on a printer set up by the caller.
// False when cancelled.
bool print_report(const PreparedReport& report, QPrinter& printer, const Progress& progress = {},
                  int from = 0, int to = 0);

// The documents, each complete in memory; nullopt when cancelled.
// PDF: fonts embedded, every character drawn readable from the text layer.
std::optional<QByteArray> pdf_document(const PreparedReport& report, const QString& title,
                                       const Progress& progress = {});
// Several reports one after the other in one PDF, each an entry of the outline.
struct Chapter {
  const PreparedReport* report = nullptr;
  QString bookmark;
};
std::optional<QByteArray> pdf_book(const std::vector<Chapter>& chapters, const QString& title,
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
// Several files, all or none: each is written beside its name first, and only
// when all are written are they renamed into place; a failing rename puts the
// files already replaced back. Throws std::runtime_error naming the file.
void save_documents(const std::vector<std::pair<QString, QByteArray>>& files);

}  // namespace report
