#pragma once

#include <QDialog>
#include <QPrinter>
#include <functional>

#include "report/engine/prepared_report.h"
#include "report/engine/report_engine.h"

class QAction;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QSpinBox;

namespace report {

enum class ExportFormat { pdf, html, rtf, xlsx };

// Progress of long work in a window of its own, with a cancel button.
Progress progress_window(QWidget* parent, const QString& label);

// The preview of a prepared report: zoom, page navigation, find, printing with
// the system's printer dialog, page setup and the exports.
class PreviewWindow : public QDialog {
  Q_OBJECT
 public:
  // `buttons` names the tool groups shown (print, page_setup, export, zoom,
  // find, navigator); empty shows them all.
  PreviewWindow(PreparedReport report, const QString& title, int zoom_percent,
                const QStringList& buttons = {}, QWidget* parent = nullptr);

  const PreparedReport& prepared() const { return report_; }
  int current_page() const;  // from 1
  void go_to_page(int page);
  double zoom() const;
  void set_zoom(double factor);
  // Finds the text from the page after the current one on; false when absent.
  bool find_next(const QString& text);
  // The prepared report as a file of its own, and back; std::runtime_error on failure.
  void save_to(const QString& path) const;
  void load_from(const QString& path);
  // Writes the document; false when cancelled, std::runtime_error on failure.
  bool export_to(ExportFormat format, const QString& path, const Progress& progress = {});
  // The workbook the spreadsheet export writes; the export shows once one is set
  // (the engine lays out pages, the report's owner knows its records).
  void set_workbook(std::function<QByteArray()> workbook);
  // Where failures of the window's own commands are told (a message box by default).
  void set_error_sink(std::function<void(const QString&)> sink) { error_sink_ = std::move(sink); }

 private:
  void print_dialog();
  void page_setup();
  void export_dialog(ExportFormat format);
  void save_dialog();
  void load_dialog();
  void update_page_label();

  PreparedReport report_;
  QString title_;
  QPrinter printer_;
  QPrintPreviewWidget* view_;
  QSpinBox* page_box_;
  QLabel* page_count_;
  QLineEdit* find_box_;
  std::function<void(const QString&)> error_sink_;
  std::function<QByteArray()> workbook_;
  QAction* export_xlsx_;
};

}  // namespace report
