#pragma once

#include <QDialog>
#include <QList>
#include <QPrinter>
#include <QRectF>
#include <functional>
#include <optional>

#include "report/engine/prepared_report.h"
#include "report/engine/report_engine.h"

class QAction;
class QGraphicsItem;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QSpinBox;

namespace report {

enum class ExportFormat { pdf, html, rtf, xlsx };

// Progress of long work in a window of its own, with a cancel button.
Progress progress_window(QWidget* parent, const QString& label);

// The boxes and file choices of the preview's commands, for its owner to show
// its own way (and for tests to script). Each one left empty is the window's
// own message box or file dialog.
struct PreviewDialogs {
  std::function<void(const QString&)> message;      // a plain notice (nothing found)
  std::function<void(const QString&)> information;  // a file was written
  std::function<void(const QString&)> error;        // a command failed
  // The file to write; empty when cancelled.
  std::function<QString(const QString& caption, const QString& suggested, const QString& filter)>
      save_path;
};

// The preview of a prepared report: zoom, page navigation, find, printing with
// the system's printer dialog, page setup and the exports.
class PreviewWindow : public QDialog {
  Q_OBJECT
 public:
  // `buttons` names the tool groups shown (print, page_setup, export, zoom,
  // find, navigator); empty shows them all.
  PreviewWindow(PreparedReport report, const QString& title, int zoom_percent,
                const QStringList& buttons = {}, QWidget* parent = nullptr);
  // The size the window opens at on a screen of that free area.
  static QSize default_size(const QSize& available);

  const PreparedReport& prepared() const { return report_; }
  int current_page() const;  // from 1
  void go_to_page(int page);
  double zoom() const;
  void set_zoom(double factor);
  // Finds the text after the match shown last (at first, and after another
  // page was chosen, from the top of the page shown), marks it and scrolls it
  // into view; after the last page it goes on from the first. False when absent.
  bool find_next(const QString& text);
  // The match shown: its page (from 1), the page item it is in and where in
  // that item's text.
  struct Found {
    int page = 0;
    int item = 0;
    qsizetype at = 0;
    qsizetype length = 0;
  };
  std::optional<Found> found() const { return found_; }
  // Where the match is marked on its page, mm from the paper's corner.
  QList<QRectF> found_marks() const;
  // Whether that part of a page (mm) is in the view now.
  bool in_view(int page, const QRectF& area) const;
  // The prepared report as a file of its own, and back; std::runtime_error on failure.
  void save_to(const QString& path) const;
  void load_from(const QString& path);
  // Writes the document; false when cancelled, std::runtime_error on failure.
  bool export_to(ExportFormat format, const QString& path, const Progress& progress = {});
  // The workbook the spreadsheet export writes; the export shows once one is set
  // (the engine lays out pages, the report's owner knows its records).
  void set_workbook(std::function<QByteArray()> workbook);
  // Where the window's commands tell their outcome and ask for file names.
  void set_dialogs(PreviewDialogs dialogs);

 private:
  void print_dialog();
  void page_setup();
  void export_dialog(ExportFormat format);
  void save_dialog();
  void load_dialog();
  void update_page_label();
  void find_clicked();
  // Marks the match shown, scrolls it into view; removes the mark without one.
  void show_found();
  QGraphicsView* page_view() const;
  QGraphicsItem* page_item(int page) const;  // from 1; null when not laid out

  PreparedReport report_;
  QString title_;
  QPrinter printer_;
  QPrintPreviewWidget* view_;
  QSpinBox* page_box_;
  QLabel* page_count_;
  QLineEdit* find_box_;
  std::optional<Found> found_;
  PreviewDialogs dialogs_;
  std::function<QByteArray()> workbook_;
  QAction* export_xlsx_;
};

}  // namespace report
